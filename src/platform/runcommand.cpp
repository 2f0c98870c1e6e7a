#include "platform/runcommand.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace torvex {

namespace {

// How long a command asked to stop may take before it is killed.
constexpr int kGraceMilliseconds = 500;

long long NowMs() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

struct Pipe {
  int fd[2] = {-1, -1};
  ~Pipe() { Close(); }
  void CloseRead() {
    if (fd[0] >= 0) ::close(fd[0]);
    fd[0] = -1;
  }
  void CloseWrite() {
    if (fd[1] >= 0) ::close(fd[1]);
    fd[1] = -1;
  }
  void Close() {
    CloseRead();
    CloseWrite();
  }
};

// Whether the command has ended, without reaping it: while it is not waited for, its process
// group cannot become another's, so that what it started can still be stopped by the group.
bool HasEnded(pid_t pid) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid;
}

// Asks it to stop, and kills it after a short grace.
void Stop(pid_t pid) {
  ::kill(-pid, SIGTERM);
  const long long until = NowMs() + kGraceMilliseconds;
  while (NowMs() < until && !HasEnded(pid)) ::poll(nullptr, 0, 20);
}

// Reads what is there; false at the end of the pipe.
bool Drain(int fd, std::string& into, size_t keep) {
  char buffer[65536];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno == EAGAIN || errno == EWOULDBLOCK;
    if (got == 0) return false;
    const size_t room = into.size() < keep ? keep - into.size() : 0;
    // One byte beyond the limit tells that there was more.
    into.append(buffer, std::min(static_cast<size_t>(got), room + 1));
    if (static_cast<size_t>(got) < sizeof buffer) return true;
  }
}

}  // namespace

CommandRun RunCommand(const std::vector<std::string>& words, const CommandLimits& limits) {
  CommandRun run;
  if (words.empty()) {
    run.why = "no command is given";
    return run;
  }
  Pipe out, err;
  if (::pipe2(out.fd, O_CLOEXEC) != 0 || ::pipe2(err.fd, O_CLOEXEC) != 0) {
    run.why = std::strerror(errno);
    return run;
  }
  std::vector<std::string> copy = words;
  std::vector<char*> argv;
  for (std::string& w : copy) argv.push_back(w.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out.fd[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err.fd[1], 2);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid = 0;
  const int spawn_err = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  out.CloseWrite();
  err.CloseWrite();
  if (spawn_err != 0) {
    run.why = std::strerror(spawn_err);
    return run;
  }
  run.started = true;
  ::fcntl(out.fd[0], F_SETFL, O_NONBLOCK);
  ::fcntl(err.fd[0], F_SETFL, O_NONBLOCK);
  const long long deadline = NowMs() + limits.timeout_ms;
  bool out_open = true, err_open = true, ended = false;
  for (;;) {
    ended = ended || HasEnded(pid);
    // Done when it has ended and its pipes are closed (what it started may hold them open:
    // that ends with the time limit too).
    if (ended && !out_open && !err_open) break;
    const long long left = deadline - NowMs();
    if (left <= 0) {
      run.timed_out = true;
      break;
    }
    // A pipe at its end is left out (a negative descriptor), so that poll waits.
    pollfd fds[2] = {{out_open ? out.fd[0] : -1, POLLIN, 0},
                     {err_open ? err.fd[0] : -1, POLLIN, 0}};
    ::poll(fds, 2, static_cast<int>(std::min<long long>(left, ended ? left : 50)));
    if (out_open && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      out_open = Drain(out.fd[0], run.output, limits.max_output);
    }
    if (err_open && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      err_open = Drain(err.fd[0], run.messages, limits.max_messages);
    }
    if (run.output.size() > limits.max_output) {
      run.too_much = true;
      break;
    }
    if (run.messages.size() > limits.max_messages) run.messages.resize(limits.max_messages);
  }
  if ((run.timed_out || run.too_much) && !ended) Stop(pid);
  // It, or what it started and left running, goes with its group; then it is reaped.
  ::kill(-pid, SIGKILL);
  while (::waitpid(pid, &run.wait_status, 0) < 0 && errno == EINTR) {
  }
  if (run.messages.size() > limits.max_messages) run.messages.resize(limits.max_messages);
  return run;
}

std::string RunFailure(const CommandRun& run, const CommandLimits& limits) {
  if (!run.started) return "could not be started: " + run.why;
  if (run.timed_out) {
    return "did not end within " + std::to_string(limits.timeout_ms / 1000) + " s and was stopped";
  }
  if (run.too_much) {
    return "printed more than " + std::to_string(limits.max_output >> 20) + " MiB and was stopped";
  }
  const int s = run.wait_status;
  if (WIFEXITED(s) && WEXITSTATUS(s) == 127) return "exited with status 127 (command not found?)";
  if (WIFEXITED(s) && WEXITSTATUS(s) != 0) {
    return "exited with status " + std::to_string(WEXITSTATUS(s));
  }
  if (WIFSIGNALED(s)) return "was ended by signal " + std::to_string(WTERMSIG(s));
  return "";
}

}  // namespace torvex
