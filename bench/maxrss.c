/* Runs a command and writes the largest resident set it had, in KiB, to the file named first:
 * maxrss FILE COMMAND [ARGS...]. A process started straight from the bench would count the
 * bench's own memory (the kernel keeps the larger of the memory before and after exec), so the
 * bench starts the commands it measures through this small program. */
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  pid_t pid = fork();
  if (pid < 0) return 2;
  if (pid == 0) {
    execvp(argv[2], argv + 2);
    _exit(127);
  }
  int status = 0;
  struct rusage usage;
  if (wait4(pid, &status, 0, &usage) != pid) return 2;
  FILE* out = fopen(argv[1], "w");
  if (out == NULL || fprintf(out, "%ld\n", usage.ru_maxrss) < 0 || fclose(out) != 0) return 2;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 2;
}
