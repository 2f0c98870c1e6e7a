// Running a step as another user in a child process, as a member of a shared group would run
// it: for the tests of files and folders that several users save in (they run only as root).
#pragma once

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace torvex::testing {

// Runs f in a child process as uid, with gid as its own group and the supplementary groups
// given, under mask when one is given; returns what went wrong ("exit N: what f threw"), or
// "" when f went through.
inline std::string RunAs(uid_t uid, gid_t gid, const std::vector<gid_t>& groups,
                         const std::function<void()>& f,
                         std::optional<mode_t> mask = std::nullopt) {
  int out[2];
  if (pipe(out) != 0) return "no pipe";
  pid_t child = fork();
  if (child == 0) {
    close(out[0]);
    std::string problem;
    if (mask) umask(*mask);
    if (setgroups(groups.size(), groups.data()) != 0 || setresgid(gid, gid, gid) != 0 ||
        setresuid(uid, uid, uid) != 0) {
      problem = "cannot become the user";
    } else {
      try {
        f();
      } catch (const std::exception& e) {
        problem = e.what();
      }
    }
    if (!problem.empty() && write(out[1], problem.data(), problem.size()) < 0) _exit(2);
    _exit(problem.empty() ? 0 : 1);
  }
  close(out[1]);
  std::string said;
  char buffer[512];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) said.append(buffer, n);
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status)) return "the child did not end by itself";
  return WEXITSTATUS(status) == 0 ? ""
                                  : "exit " + std::to_string(WEXITSTATUS(status)) + ": " + said;
}

}  // namespace torvex::testing
