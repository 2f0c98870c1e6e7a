#include "core/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>

#include "core/cp437.h"
#include "core/recovery.h"

namespace torvex {

namespace {

// Larger than any settings file could be: a bigger one is not a settings file.
constexpr size_t kMaxSettingsBytes = 64 * 1024;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

std::string LineFault(int number, const std::string& fault) {
  return "line " + std::to_string(number) + ": " + fault;
}

const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

// The name, when a print file would be one of the files that TORVEX keeps in the data folder:
// print-outs are appended, so they would damage it.
std::string OwnFileNamed(const std::string& printer) {
  if (printer.empty() || printer[0] == '|') return "";
  std::filesystem::path path = std::filesystem::path(printer).lexically_normal();
  if (path.has_parent_path()) return "";
  const std::string name = path.string();
  if (name == kSettingsFile || name == kCommitRecordName) return name;
  for (const DataFileSpec& spec : kDataFiles) {
    if (name == spec.name || name == TempNameFor(spec.file)) return name;
  }
  return "";
}

}  // namespace

Settings ParseSettings(const std::string& text, std::vector<LoadError>& faults) {
  Settings settings;
  std::string body = text;
  if (body.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0) {
    body.erase(0, kByteOrderMark.size());
  }
  std::istringstream in(body);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    std::string t = Trim(line);
    if (t.empty() || t[0] == '#' || t[0] == ';') continue;
    size_t eq = t.find('=');
    if (eq == std::string::npos) {
      faults.emplace_back(kSettingsFile, LineFault(number, "not of the form name = value"));
      continue;
    }
    std::string key = Trim(t.substr(0, eq));
    std::string value = Trim(t.substr(eq + 1));
    if (key == "title") {
      std::string pc = Utf8ToCp437(value);
      if (pc.size() > kMaxTitleLength) pc.resize(kMaxTitleLength);
      while (!pc.empty() && pc.back() == ' ') pc.pop_back();
      settings.title = pc;
    } else if (key == "printer") {
      if (value.empty() || value == "|") {
        faults.emplace_back(kSettingsFile,
                            LineFault(number, "printer needs a file name or |command"));
        continue;
      }
      if (std::string own = OwnFileNamed(value); !own.empty()) {
        faults.emplace_back(kSettingsFile,
                            LineFault(number, "printer names " + own +
                                                  ", one of TORVEX's own files; print-outs "
                                                  "need a file of their own"));
        continue;
      }
      settings.printer = value;
    } else if (key == "currency") {
      if (!IsCurrencyCode(value)) {
        faults.emplace_back(kSettingsFile, LineFault(number, kCurrencyRule));
        continue;
      }
      settings.currency = value;
    } else {
      faults.emplace_back(
          kSettingsFile,
          LineFault(number, "unknown setting \"" + key + "\" (known: title, printer, currency)"));
    }
  }
  return settings;
}

bool IsCurrencyCode(std::string_view text) {
  if (text.size() < 2 || text.size() > 24) return false;
  for (char c : text) {
    if (c < 'A' || c > 'Z') return false;
  }
  return true;
}

Settings ParseSettings(const std::string& text) {
  std::vector<LoadError> faults;
  Settings settings = ParseSettings(text, faults);
  if (!faults.empty()) throw faults.front();
  return settings;
}

std::optional<std::string> ReadSettingsText(const std::filesystem::path& dir) {
  const std::filesystem::path path = dir / kSettingsFile;
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    int err = errno;
    if (err == ENOENT) return std::nullopt;
    if (err == ELOOP) {
      throw LoadError(kSettingsFile, "a symbolic link; TORVEX reads only a regular file");
    }
    throw LoadError(kSettingsFile, std::strerror(err));
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    int err = errno;
    ::close(fd);
    throw LoadError(kSettingsFile, std::strerror(err));
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    throw LoadError(kSettingsFile, std::string(KindOf(st.st_mode)) +
                                       ", not a regular file; TORVEX reads only "
                                       "a regular file");
  }
  std::string text;
  char buf[4096];
  while (true) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      throw LoadError(kSettingsFile, std::strerror(err));
    }
    if (n == 0) break;
    text.append(buf, static_cast<size_t>(n));
    if (text.size() > kMaxSettingsBytes) {
      ::close(fd);
      throw LoadError(kSettingsFile, "larger than " + std::to_string(kMaxSettingsBytes / 1024) +
                                         " KiB; not a settings file");
    }
  }
  ::close(fd);
  return text;
}

Settings LoadSettings(const std::filesystem::path& dir) {
  std::optional<std::string> text = ReadSettingsText(dir);
  if (!text) return Settings{};
  return ParseSettings(*text);
}

}  // namespace torvex
