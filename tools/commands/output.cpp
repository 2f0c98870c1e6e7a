#include "commands/output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "commands/cli.h"
#include "exchange/cells.h"
#include "store/filesystem.h"
#include "store/ownfiles.h"
#include "store/store.h"

namespace torvex::cli {

namespace {

constexpr size_t kLargestInput = 8u << 20;

// The first reason a write to the standard output failed, kept for the closing message: the
// stream's own buffered writes leave no reason behind once errno has moved on.
int standard_output_error = 0;
// What the command saved, once it has; told again when standard output fails.
std::string saved_line;

std::string Reason(int error) { return std::strerror(error); }

// Reads what a descriptor holds up to the limit (one byte more tells that it is larger).
bool ReadAll(int fd, std::string& text, int& error) {
  char buffer[65536];
  for (;;) {
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = errno;
      return false;
    }
    if (got == 0) return true;
    text.append(buffer, static_cast<size_t>(got));
    if (text.size() > kLargestInput) return true;
  }
}

bool WriteAll(int fd, std::string_view text, int& error) {
  while (!text.empty()) {
    ssize_t put = write(fd, text.data(), text.size());
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) {
      error = errno;
      return false;
    }
    text.remove_prefix(static_cast<size_t>(put));
  }
  return true;
}

// The file output stands for once its links are followed; for a name that does not exist yet,
// its folder resolved and the name kept.
std::filesystem::path Resolved(const std::filesystem::path& path) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  std::filesystem::path full = std::filesystem::weakly_canonical(absolute, ec);
  return ec ? absolute : full;
}

// The folder that an output file is written aside in, as the user named it: the folder of the
// name typed, or where its link leads.
std::string FolderShown(const std::filesystem::path& target, const std::string& shown) {
  std::filesystem::path typed = std::filesystem::path(shown).parent_path();
  if (typed.empty()) typed = ".";
  return Resolved(typed) == target.parent_path() ? typed.string() : target.parent_path().string();
}

int WriteThroughTemporary(const std::filesystem::path& target, const std::string& shown,
                          std::string_view text) {
  std::filesystem::path folder = target.parent_path();
  std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  int fd = mkstemp(pattern.data());
  if (fd < 0) {
    // The file is written beside itself: a folder that cannot take a new file is the cause,
    // even when the file itself could be written.
    const int error = errno;
    return Fail(FolderShown(target, shown) + ": " + Reason(error) + " (" + shown +
                " is written aside in its folder and renamed into place)");
  }
  // The new file gets the permissions of the one it replaces and, as far as this process may
  // give them, its group and owner; or those a new file would get, never writable by others
  // whatever the umask.
  struct stat st {};
  int error = 0;
  if (stat(target.c_str(), &st) == 0) {
    error = MatchOwnerAndMode(fd, st);
  } else {
    mode_t mask = umask(0);
    umask(mask);
    if (fchmod(fd, 0666 & ~mask & ~S_IWOTH) != 0) error = errno;
  }
  bool ok = error == 0 && WriteAll(fd, text, error);
  if (ok && fsync(fd) != 0) ok = (error = errno, false);
  if (close(fd) != 0 && ok) ok = (error = errno, false);
  if (ok && rename(pattern.c_str(), target.c_str()) != 0) ok = (error = errno, false);
  if (!ok) {
    unlink(pattern.c_str());
    return Fail(shown + ": " + Reason(error));
  }
  return 0;
}

}  // namespace

bool ReadInput(const std::string& file, std::string& text, std::string& error) {
  const bool standard_input = file == "-";
  const std::string shown = standard_input ? "standard input" : file;
  int fd = standard_input ? STDIN_FILENO : open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = file + ": " + Reason(errno);
    return false;
  }
  int read_error = 0;
  bool ok = ReadAll(fd, text, read_error);
  if (!standard_input) close(fd);
  if (!ok) {
    error = shown + ": " + Reason(read_error);
  } else if (text.size() > kLargestInput) {
    error = shown + ": larger than 8 MiB, which no record's CSV comes near; is it the right file?";
  }
  return error.empty();
}

int WriteOutput(const std::filesystem::path& dir, const std::string& output,
                std::string_view text) {
  if (output.empty() || output == "-") {
    // Written past the stream, so that the system's reason for a failure is kept; it is
    // reported once, when the command ends.
    int error = 0;
    if (std::fflush(stdout) != 0) {
      error = errno;
    } else {
      WriteAll(STDOUT_FILENO, text, error);
    }
    if (error != 0 && standard_output_error == 0) standard_output_error = error;
    return 0;
  }
  // A slip of the keyboard must not overwrite the record, its settings or its backups.
  if (IsOwnFile(dir, output)) {
    return Fail(output + " is one of the data folder's own files; choose another --output");
  }
  const std::filesystem::path target = Resolved(output);
  struct stat st {};
  if (stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    if (S_ISDIR(st.st_mode)) return Fail(output + ": " + Reason(EISDIR));
    // A terminal, a pipe or /dev/null: written as it is, there is nothing to replace.
    int fd = open(target.c_str(), O_WRONLY | O_CLOEXEC);
    int error = errno;
    bool ok = fd >= 0 && WriteAll(fd, text, error);
    if (fd >= 0 && close(fd) != 0 && ok) ok = (error = errno, false);
    return ok ? 0 : Fail(output + ": " + Reason(error));
  }
  return WriteThroughTemporary(target, output, text);
}

std::string OutputFormat(const Args& args, const char* command,
                         const std::vector<NamedFormat>& named, const std::string& fallback,
                         std::string& problem) {
  const std::string given = args.Value("--format", "");
  const std::string output = args.Value("--output", "-");
  // One of the folder's own files is refused as it is, whatever its name asks for.
  if (output == "-" || IsOwnFile(DirOf(args), output)) return given.empty() ? fallback : given;
  std::string extension = std::filesystem::path(output).extension().string();
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string of_name;  // what the name asks for; nothing without an extension
  // "svg (.svg) or text (.txt)", a format's names together: "ledger (.journal, .ledger)".
  std::vector<std::pair<std::string, std::string>> formats;
  for (const NamedFormat& n : named) {
    if (extension == n.extension) of_name = n.format;
    if (formats.empty() || formats.back().first != n.format) {
      formats.emplace_back(n.format, n.extension);
    } else {
      formats.back().second += std::string(", ") + n.extension;
    }
  }
  std::string known;
  for (size_t i = 0; i < formats.size(); ++i) {
    known += (i == 0                    ? ""
              : i + 1 == formats.size() ? " or "
                                        : ", ") +
             formats[i].first + " (" + formats[i].second + ")";
  }
  if (extension.empty()) return given.empty() ? fallback : given;
  if (given.empty() && of_name.empty()) {
    problem = exchange::Quoted(output) + ": " + command + " writes " + known +
              "; name the file so, or give --format";
    return "";
  }
  if (!given.empty() && !of_name.empty() && given != of_name) {
    problem = exchange::Quoted(output) + " is named as " + of_name + ", not as --format " + given;
    return "";
  }
  return given.empty() ? of_name : given;
}

int Saved(const std::string& line) {
  saved_line = line;
  std::printf("%s\n", line.c_str());
  return 0;
}

int NotSaved(const std::string& what, const SaveError& error) {
  const char* state = "not saved, nothing was changed";
  if (error.outcome() == SaveError::Outcome::kAtNextStart) {
    state = "not saved yet, the next start of TORVEX finishes the change or undoes it whole";
  } else if (error.outcome() == SaveError::Outcome::kUnsynced) {
    state = "written, but not yet safe from a system crash";
  }
  std::printf("%s: %s\n", what.c_str(), state);
  return Fail(error.what());
}

int FinishStandardOutput(int status) {
  errno = 0;
  bool failed = std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
  int error = standard_output_error != 0 ? standard_output_error : errno;
  failed = failed || standard_output_error != 0;
  if (std::fclose(stdout) != 0 && !failed) {
    failed = true;
    error = errno;
  }
  if (!failed) return status;
  // Whoever reads the output may have gone; the one who asked for the change must still learn
  // that it is saved.
  if (!saved_line.empty()) {
    std::fprintf(stderr, "torvex-data: %s (the change is saved, but standard output failed: %s)\n",
                 saved_line.c_str(), Reason(error != 0 ? error : EIO).c_str());
    return 1;
  }
  if (error == EPIPE) return 1;
  std::fprintf(stderr, "torvex-data: cannot write to standard output: %s\n",
               Reason(error != 0 ? error : EIO).c_str());
  return 1;
}

}  // namespace torvex::cli
