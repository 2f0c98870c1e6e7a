#include "platform/printer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/commandwords.h"
#include "core/cp437.h"
#include "platform/filekind.h"

extern char** environ;

namespace torvex {

std::string PrintText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += Cp437ToUtf8(line) + "\n";
  return text;
}

namespace {

// How often the watch is asked while a print command runs, and how long a command asked to
// stop may take before it is killed.
constexpr int kWatchMilliseconds = 100;
constexpr int kGraceMilliseconds = 500;

std::string WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::strerror(errno);
    }
    done += static_cast<size_t>(n);
  }
  return "";
}

std::string OwnFileRefusal(const std::string& name, const std::string& own) {
  constexpr const char* kOwnFile = "one of TORVEX's own files; print-outs need a file of their own";
  if (!own.empty() && own.back() == '/') {
    return name + " is in " + own + ", TORVEX's own folder; print-outs need a file of their own";
  }
  return name + (name == own ? " is " : " is " + own + ", ") + kOwnFile;
}

std::string OpenFailure(const std::filesystem::path& file, const std::string& name, int err) {
  struct stat st {};
  switch (err) {
    case ELOOP: return name + " is a symbolic link; print-outs go only to a regular file";
    case EISDIR: return name + " is a folder; print-outs go only to a regular file";
    case ENXIO:
      // Also a device that is not there.
      if (::lstat(file.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) {
        return name + " is a FIFO that nothing reads; print-outs go only to a regular file";
      }
      [[fallthrough]];
    default: return name + ": " + std::strerror(err);
  }
}

// Opens the print file for appending, never through a link and never waiting (a FIFO, a
// device); created says whether this open made it.
int OpenPrintFile(const std::filesystem::path& file, bool& created) {
  constexpr int kFlags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  for (int attempt = 0; attempt < 2; ++attempt) {
    int fd = ::open(file.c_str(), kFlags);
    if (fd >= 0 || errno != ENOENT) return fd;
    // Never writable by others, whatever the umask: anyone could add to the print-outs.
    fd = ::open(file.c_str(), kFlags | O_CREAT | O_EXCL, 0664);
    if (fd >= 0 || errno != EEXIST) {
      created = fd >= 0;
      return fd;
    }
  }
  return -1;
}

// Why the open file may not take the print-out, or an empty string.
std::string RefusalOf(int fd, const std::filesystem::path& file, const std::string& name,
                      const OwnFileCheck& own_file, off_t& size) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return name + ": " + std::strerror(errno);
  size = st.st_size;
  if (!S_ISREG(st.st_mode)) {
    return name + " is " + FileKindOf(st.st_mode) + "; print-outs go only to a regular file";
  }
  // Made one of the own files under another name since it was looked at: a hard link, say.
  if (own_file) {
    if (std::string own = own_file(file); !own.empty()) return OwnFileRefusal(name, own);
  }
  return "";
}

}  // namespace

std::string AppendToPrintFile(const std::filesystem::path& file, const std::string& text,
                              const OwnFileCheck& own_file) {
  const std::string name = file.filename().empty() ? file.string() : file.filename().string();
  if (own_file) {
    if (std::string own = own_file(file); !own.empty()) return OwnFileRefusal(name, own);
  }
  bool created = false;
  int fd = OpenPrintFile(file, created);
  if (fd < 0) return OpenFailure(file, name, errno);
  off_t size = 0;
  std::string error = RefusalOf(fd, file, name, own_file, size);
  bool refused = !error.empty();
  if (!refused) error = WriteAll(fd, text);
  // Nothing of a refused or failed print-out stays behind: not a file it made, not half a
  // print-out.
  // (The failure already found is the one reported, whether or not the truncation works.)
  if (!error.empty() && !refused && !created && ::ftruncate(fd, size) != 0) {
  }
  if (::close(fd) != 0 && error.empty()) error = std::strerror(errno);
  if (!error.empty() && created) ::unlink(file.c_str());
  if (error.empty() || refused) return error;
  return name + ": " + error;
}

namespace {

// A print command that has been started. However the print ends (abandoned, failed, or an
// exception on its way to the end of the program), a command still running is stopped: SIGTERM
// to it and what it started, then SIGKILL after a short grace.
class RunningCommand {
 public:
  explicit RunningCommand(pid_t pid) : pid_(pid) {}
  ~RunningCommand() { Stop(); }
  RunningCommand(const RunningCommand&) = delete;
  RunningCommand& operator=(const RunningCommand&) = delete;

  // Whether it has ended (its wait status then in status()), without waiting.
  bool Ended() {
    if (pid_ <= 0) return true;
    pid_t got = ::waitpid(pid_, &status_, WNOHANG);
    if (got == 0 || (got < 0 && errno == EINTR)) return false;
    pid_ = 0;
    return true;
  }
  void Stop() {
    if (Ended()) return;
    // Its process group is its own; while it is not waited for, that group cannot be another's.
    ::kill(-pid_, SIGTERM);
    for (int waited = 0; waited < kGraceMilliseconds; waited += 20) {
      ::poll(nullptr, 0, 20);
      if (Ended()) return;
    }
    ::kill(-pid_, SIGKILL);
    while (::waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
    }
    pid_ = 0;
  }
  int status() const { return status_; }

 private:
  pid_t pid_;
  int status_ = 0;
};

// SIGPIPE ignored while it lives: a command that stops reading early must not kill the program.
class SigpipeIgnored {
 public:
  SigpipeIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &old_);
  }
  ~SigpipeIgnored() { sigaction(SIGPIPE, &old_, nullptr); }
  SigpipeIgnored(const SigpipeIgnored&) = delete;
  SigpipeIgnored& operator=(const SigpipeIgnored&) = delete;

 private:
  struct sigaction old_ {};
};

struct CloseFile {
  void operator()(FILE* file) const { std::fclose(file); }
};

// The writing end of the command's input, closed however the print ends.
struct FileDescriptor {
  explicit FileDescriptor(int descriptor) : fd(descriptor) {}
  ~FileDescriptor() { Close(); }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  void Close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  int fd;
};

bool Abandoned(const PrintWatch& watch) { return watch && watch(); }

// Writes the text to the command's input without ever blocking, asking the watch whenever the
// command does not take it; false when the watch abandoned the print-out.
bool Feed(int fd, const std::string& text, const PrintWatch& watch, std::string& error) {
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n >= 0) {
      done += static_cast<size_t>(n);
    } else if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
      pollfd writable{fd, POLLOUT, 0};
      ::poll(&writable, 1, kWatchMilliseconds);
      if (Abandoned(watch)) return false;
    } else {
      error = std::strerror(errno);
      return true;
    }
  }
  return true;
}

// Waits for the command to end, asking the watch; false when it abandoned the print-out.
bool AwaitEnd(RunningCommand& command, const PrintWatch& watch) {
  while (!command.Ended()) {
    if (Abandoned(watch)) return false;
    ::poll(nullptr, 0, kWatchMilliseconds);
  }
  return true;
}

// The first line the command wrote to its standard error.
std::string FirstLineOf(FILE* messages) {
  if (messages == nullptr) return "";
  std::rewind(messages);
  char line[200] = {};
  std::string said;
  if (std::fgets(line, sizeof line, messages) != nullptr) said = line;
  while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) said.pop_back();
  return GlyphsForControlCodes(said);
}

std::string FailureOf(const std::string& command, int status, const std::string& write_error,
                      const std::string& said) {
  std::string why;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127) {
    why = command + ": command not found";
  } else if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
    why = command + " exited with status " + std::to_string(WEXITSTATUS(status));
  } else if (WIFSIGNALED(status)) {
    why = command + " was ended by signal " + std::to_string(WTERMSIG(status));
  } else {
    why = command + ": " + write_error;
  }
  if (!said.empty()) why += ": " + said;
  return why;
}

// Starts the command with its input from in_fd, its output dropped and its messages kept in
// messages, in a process group of its own; returns 0 or the error number.
int Spawn(std::vector<std::string>& words, int in_fd, FILE* messages, pid_t& pid) {
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in_fd, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  if (messages != nullptr) {
    posix_spawn_file_actions_adddup2(&actions, fileno(messages), 2);
  } else {
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  int err = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return err;
}

}  // namespace

std::string PipeToCommand(const std::string& command_line, const std::string& text,
                          const PrintWatch& watch) {
  // Split as the fetch line is: a quoted word may hold blanks (lp -d "Office Printer").
  std::string why;
  std::optional<std::vector<std::string>> split = SplitCommandWords(command_line, why);
  if (!split) return "the printer command: " + why;
  std::vector<std::string> words = std::move(*split);
  int in_pipe[2];
  if (::pipe2(in_pipe, O_CLOEXEC) != 0) return std::strerror(errno);
  FileDescriptor input(in_pipe[1]);
  // The command's own messages must not land on the full-screen display: keep them aside.
  std::unique_ptr<FILE, CloseFile> messages(std::tmpfile());
  pid_t pid = 0;
  int spawn_err = Spawn(words, in_pipe[0], messages.get(), pid);
  ::close(in_pipe[0]);
  if (spawn_err != 0) return words[0] + ": " + std::strerror(spawn_err);
  SigpipeIgnored no_sigpipe;
  RunningCommand command(pid);
  std::string write_error;
  bool fed = Feed(input.fd, text, watch, write_error);
  input.Close();
  if (!fed || !AwaitEnd(command, watch)) return kPrintAbandoned;
  int status = command.status();
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && write_error.empty()) return "";
  return FailureOf(words[0], status, write_error, FirstLineOf(messages.get()));
}

std::string SettingsPrinter::Print(const std::vector<std::string>& lines, const PrintWatch& watch) {
  std::string text = PrintText(lines);
  if (!setting_.empty() && setting_[0] == '|') {
    if (!refusal_.empty()) return refusal_;
    return PipeToCommand(setting_.substr(1), text, watch);
  }
  std::filesystem::path file = setting_;
  if (file.is_relative()) file = dir_ / file;
  return AppendToPrintFile(file, text, own_file_);
}

}  // namespace torvex
