#include "platform/runcommand.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>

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

const char* SignalName(int signal) {
  switch (signal) {
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP (the terminal hung up)";
    case SIGQUIT: return "SIGQUIT";
    default: return "a signal";
  }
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

// The signal that came to end us while a command ran, and the command's process group, for the
// handler: it stops the group at once, so that nothing is left running whatever comes next.
volatile sig_atomic_t g_signal = 0;
volatile sig_atomic_t g_group = 0;

void OnEndingSignal(int signal) {
  g_signal = signal;
  if (g_group > 0) ::kill(-static_cast<pid_t>(g_group), SIGTERM);
}

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The handler for the signals that would end us, while a command runs; a signal that we were
// started with ignored (a background job's SIGINT) stays ignored.
class EndingSignalsCaught {
 public:
  EndingSignalsCaught() {
    g_signal = 0;
    g_group = 0;
    for (size_t i = 0; i < std::size(kEndingSignals); ++i) {
      struct sigaction caught {};
      caught.sa_handler = OnEndingSignal;
      sigemptyset(&caught.sa_mask);
      ::sigaction(kEndingSignals[i], nullptr, &old_[i]);
      if (old_[i].sa_handler != SIG_IGN) ::sigaction(kEndingSignals[i], &caught, nullptr);
    }
  }
  ~EndingSignalsCaught() {
    for (size_t i = 0; i < std::size(kEndingSignals); ++i) {
      ::sigaction(kEndingSignals[i], &old_[i], nullptr);
    }
    g_group = 0;
  }
  EndingSignalsCaught(const EndingSignalsCaught&) = delete;
  EndingSignalsCaught& operator=(const EndingSignalsCaught&) = delete;

 private:
  struct sigaction old_[std::size(kEndingSignals)]{};
};

// Starts the command in a group of its own with its input empty and its two outputs on the
// pipes' write ends, in folder when one is given; the spawn's error number, 0 when it started.
int Spawn(const std::vector<std::string>& words, const std::string& folder, const Pipe& out,
          const Pipe& err, pid_t& pid) {
  std::vector<std::string> copy = words;
  std::vector<char*> argv;
  for (std::string& w : copy) argv.push_back(w.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out.fd[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err.fd[1], 2);
  // The folder is entered before the program is looked for: ./fetch.sh is the folder's.
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  const int spawn_err = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return spawn_err;
}

// Reads both pipes until the command has ended and closed them, its time is up, it printed
// too much or a signal came to end us; whether it has ended.
bool Watch(pid_t pid, const CommandLimits& limits, Pipe& out, Pipe& err, CommandRun& run) {
  const long long deadline = NowMs() + limits.timeout_ms;
  bool out_open = true, err_open = true, ended = false;
  for (;;) {
    ended = ended || HasEnded(pid);
    // Done when it has ended and its pipes are closed (what it started may hold them open:
    // that ends with the time limit too).
    if (ended && !out_open && !err_open) break;
    if (g_signal != 0) break;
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
  return ended;
}

}  // namespace

CommandRun RunCommand(const std::vector<std::string>& words, const CommandLimits& limits,
                      const std::string& folder) {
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
  // Caught before the command starts, so that no signal falls between its start and its group
  // being known; a signal that came before it started stops it at once.
  EndingSignalsCaught caught;
  pid_t pid = 0;
  const int spawn_err = Spawn(words, folder, out, err, pid);
  out.CloseWrite();
  err.CloseWrite();
  if (spawn_err != 0) {
    run.why = std::strerror(spawn_err);
    run.signal = g_signal;
    return run;
  }
  g_group = pid;
  if (g_signal != 0) ::kill(-pid, SIGTERM);
  run.started = true;
  ::fcntl(out.fd[0], F_SETFL, O_NONBLOCK);
  ::fcntl(err.fd[0], F_SETFL, O_NONBLOCK);
  const bool ended = Watch(pid, limits, out, err, run);
  run.signal = g_signal;
  if ((run.timed_out || run.too_much || run.signal != 0) && !ended) Stop(pid);
  // It, or what it started and left running, goes with its group; then it is reaped.
  ::kill(-pid, SIGKILL);
  while (::waitpid(pid, &run.wait_status, 0) < 0 && errno == EINTR) {
  }
  if (run.messages.size() > limits.max_messages) run.messages.resize(limits.max_messages);
  if (run.signal == 0) run.signal = g_signal;
  return run;
}

void EndBySignal(int signal) {
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  sigemptyset(&plain.sa_mask);
  ::sigaction(signal, &plain, nullptr);
  sigset_t just;
  sigemptyset(&just);
  sigaddset(&just, signal);
  ::sigprocmask(SIG_UNBLOCK, &just, nullptr);
  ::raise(signal);
  ::_exit(128 + signal);
}

std::string RunFailure(const CommandRun& run, const CommandLimits& limits) {
  if (run.signal == SIGINT) return "was stopped by the user (Ctrl-C)";
  if (run.signal != 0) return std::string("was stopped by ") + SignalName(run.signal);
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
