#include "platform/printer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "core/cp437.h"
#include "core/datastore.h"
#include "core/recovery.h"
#include "core/settings.h"

extern char** environ;

namespace torvex {

std::string PrintText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += Cp437ToUtf8(line) + "\n";
  return text;
}

namespace {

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

}  // namespace

namespace {

// Whether the open file is one of the program's own files in the data folder, reached through
// a link or another name: a print-out appended there would damage the record.
bool IsOwnFile(int fd, const std::filesystem::path& dir) {
  struct stat opened {};
  if (dir.empty() || ::fstat(fd, &opened) != 0) return false;
  std::vector<std::string> names = {kSettingsFile, kCommitRecordName};
  for (const DataFileSpec& spec : kDataFiles) {
    names.push_back(spec.name);
    names.push_back(std::string(".") + spec.name + ".new");
  }
  for (const std::string& name : names) {
    struct stat own {};
    if (::stat((dir / name).c_str(), &own) == 0 && own.st_dev == opened.st_dev &&
        own.st_ino == opened.st_ino) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::string AppendToPrintFile(const std::filesystem::path& file, const std::string& text,
                              const std::filesystem::path& data_dir) {
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) return file.filename().string() + ": " + std::strerror(errno);
  if (IsOwnFile(fd, data_dir)) {
    ::close(fd);
    return file.filename().string() + " is one of the data files; nothing was printed";
  }
  std::string error = WriteAll(fd, text);
  if (::close(fd) != 0 && error.empty()) error = std::strerror(errno);
  return error.empty() ? "" : file.filename().string() + ": " + error;
}

std::string PipeToCommand(const std::string& command_line, const std::string& text) {
  std::vector<std::string> words;
  std::istringstream split(command_line);
  for (std::string w; split >> w;) words.push_back(w);
  if (words.empty()) return "no printer command is set";
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  int in_pipe[2];
  if (::pipe2(in_pipe, O_CLOEXEC) != 0) return std::strerror(errno);
  // The command's own messages must not land on the full-screen display: keep them aside.
  FILE* messages = std::tmpfile();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  if (messages != nullptr) {
    posix_spawn_file_actions_adddup2(&actions, fileno(messages), 2);
  } else {
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  pid_t pid = 0;
  int spawn_err = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in_pipe[0]);
  if (spawn_err != 0) {
    ::close(in_pipe[1]);
    if (messages != nullptr) std::fclose(messages);
    return words[0] + ": " + std::strerror(spawn_err);
  }
  // A command that stops reading early must not kill the program with SIGPIPE.
  struct sigaction ignore {
  }, old{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &old);
  std::string write_error = WriteAll(in_pipe[1], text);
  ::close(in_pipe[1]);
  sigaction(SIGPIPE, &old, nullptr);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  std::string said;
  if (messages != nullptr) {
    std::rewind(messages);
    char line[200] = {};
    if (std::fgets(line, sizeof line, messages) != nullptr) said = line;
    std::fclose(messages);
    while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) said.pop_back();
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && write_error.empty()) return "";
  std::string why;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127) {
    why = words[0] + ": command not found";
  } else if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
    why = words[0] + " exited with status " + std::to_string(WEXITSTATUS(status));
  } else if (WIFSIGNALED(status)) {
    why = words[0] + " was ended by signal " + std::to_string(WTERMSIG(status));
  } else {
    why = words[0] + ": " + write_error;
  }
  if (!said.empty()) why += ": " + said;
  return why;
}

std::string SettingsPrinter::Print(const std::vector<std::string>& lines) {
  std::string text = PrintText(lines);
  if (!setting_.empty() && setting_[0] == '|') return PipeToCommand(setting_.substr(1), text);
  std::filesystem::path file = setting_;
  if (file.is_relative()) file = dir_ / file;
  return AppendToPrintFile(file, text, dir_);
}

}  // namespace torvex
