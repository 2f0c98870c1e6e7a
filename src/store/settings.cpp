#include "store/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/commandwords.h"
#include "core/cp437.h"
#include "platform/filekind.h"
#include "store/ownfiles.h"
#include "store/recovery.h"

namespace torvex {

namespace {

// Larger than any settings file could be: a bigger one is not a settings file.
constexpr size_t kMaxSettingsBytes = 64 * 1024;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr int kMaxBackups = 1000;  // as the fault of a bad backups line says

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

std::string LineFault(int number, const std::string& fault) {
  return "line " + std::to_string(number) + ": " + fault;
}

// The name, when a print file named bare would be one of the files that TORVEX keeps in the
// data folder: print-outs are appended, so they would damage it.
std::string OwnFileNamed(const std::string& printer) {
  if (printer.empty() || printer[0] == '|') return "";
  std::filesystem::path path = std::filesystem::path(printer).lexically_normal();
  if (path.has_parent_path()) return "";
  for (const std::string& own : OwnFileNames()) {
    if (path.string() == own) return own;
  }
  return "";
}

std::optional<int> BackupCount(const std::string& value) {
  if (value.empty() || value.size() > 4 ||
      value.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  int count = std::stoi(value);
  if (count > kMaxBackups) return std::nullopt;
  return count;
}

std::string OwnFileFault(const std::string& own) {
  const bool folder = !own.empty() && own.back() == '/';
  return "printer names " + std::string(folder ? "a file in " : "") + own +
         (folder ? ", TORVEX's own folder" : ", one of TORVEX's own files") +
         "; print-outs need a file of their own";
}

// The title as the PC characters that the screen and the print-outs show, with a warning when
// that is not what was written.
std::string TitleFrom(const std::string& value, int number, std::vector<LoadError>* warnings) {
  std::string pc = Utf8ToCp437(value);
  if (warnings != nullptr) {
    bool control = false;
    for (char c : value) control = control || IsControlCode(c);
    if (control) {
      warnings->emplace_back(kSettingsFile,
                             LineFault(number,
                                       "the title holds control codes; they are shown "
                                       "as the PC characters of those codes"));
    }
    if (Cp437ToUtf8(pc) != GlyphsForControlCodes(value)) {
      warnings->emplace_back(kSettingsFile, LineFault(number,
                                                      "the title holds characters that the screen "
                                                      "cannot show; they are shown as \"?\""));
    }
  }
  if (pc.size() > kMaxTitleLength) pc.resize(kMaxTitleLength);
  while (!pc.empty() && pc.back() == ' ') pc.pop_back();
  return pc;
}

// "symbol SYMBOL = NAME": the symbol may be quoted, as price directives quote commodities,
// and may hold "=". Returns the fault, or "" when the line was taken.
std::string ParseSymbolLine(const std::string& line, int number, Settings& settings) {
  auto pair = SplitSymbolPair(std::string_view(line).substr(6));
  if (!pair) return "symbol needs the form symbol SYMBOL = NAME";
  settings.symbols.push_back(*pair);
  settings.symbol_lines.push_back(number);
  return "";
}

bool IsSymbolLine(const std::string& line) {
  return line.compare(0, 6, "symbol") == 0 && line.size() > 6 &&
         (line[6] == ' ' || line[6] == '\t');
}

// One "key = value" line into settings: "" when it is taken, else what is wrong with it.
std::string ApplySetting(const std::string& key, const std::string& value, int number,
                         Settings& settings, std::vector<LoadError>* warnings) {
  if (key == "title") {
    settings.title = TitleFrom(value, number, warnings);
  } else if (key == "printer") {
    if (value.empty() || value == "|") return "printer needs a file name or |command";
    if (std::string own = OwnFileNamed(value); !own.empty()) return OwnFileFault(own);
    std::string why;
    if (value[0] == '|' && !SplitCommandWords(value.substr(1), why)) return "printer: " + why;
    settings.printer = value;
    settings.printer_line = number;
  } else if (key == "backups") {
    std::optional<int> count = BackupCount(value);
    if (!count) return "backups needs a whole number from 0 (no backups) to 1000";
    settings.backups = *count;
  } else if (key == "fetch") {
    if (value.empty())
      return "fetch needs a command, such as bean-price -e USD:yahoo/{symbol} -d {date}";
    settings.fetch = value;
    settings.fetch_line = number;
  } else if (key == "fetch timeout") {
    std::optional<int> seconds = BackupCount(value);
    if (!seconds || *seconds < 1 || *seconds > kMaxFetchTimeout) {
      return "fetch timeout needs a whole number of seconds from 1 to 3600";
    }
    settings.fetch_timeout = *seconds;
  } else if (key == "lock wait") {
    std::optional<int> seconds = BackupCount(value);
    if (!seconds || *seconds > kMaxWriterWait) {
      return "lock wait needs a whole number of seconds from 0 to 3600";
    }
    settings.writer_wait = *seconds;
  } else if (key == "currency") {
    if (!IsCurrencyCode(value)) return kCurrencyRule;
    settings.currency = value;
  } else if (key == "cash dividends") {
    if (value.empty())
      return "cash dividends needs the name of the fund whose dividends are paid out";
    settings.cash_dividends.push_back(value);
    settings.cash_dividend_lines.push_back(number);
  } else if (key == "symbol" || IsSymbolLine(key)) {
    return "symbol needs the form symbol SYMBOL = NAME";
  } else {
    return "unknown setting \"" + Cp437ToUtf8(Utf8ToCp437(key)) +
           "\" (known: title, printer, backups, symbol, currency, fetch, fetch timeout, "
           "lock wait, cash dividends)";
  }
  return "";
}

}  // namespace

Settings ParseSettings(const std::string& text, std::vector<LoadError>& faults,
                       std::vector<LoadError>* warnings) {
  Settings settings;
  std::string body = text;
  if (body.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0) {
    body.erase(0, kByteOrderMark.size());
  }
  // Line by line, as getline splits them; no stream, whose locale costs the start-up more than
  // the whole rest of the parse.
  int number = 0;
  for (size_t start = 0; start < body.size();) {
    const size_t end = body.find('\n', start);
    const std::string line = body.substr(start, end == std::string::npos ? end : end - start);
    start = end == std::string::npos ? body.size() : end + 1;
    ++number;
    std::string t = Trim(line);
    if (t.empty() || t[0] == '#' || t[0] == ';') continue;
    std::string fault;
    size_t eq = t.find('=');
    if (t.find('\0') != std::string::npos) {
      // A file name would end at the NUL: the value would not be what it reads.
      fault = "holds a NUL byte";
    } else if (IsSymbolLine(t)) {
      fault = ParseSymbolLine(t, number, settings);
    } else if (eq == std::string::npos) {
      fault = "not of the form name = value";
    } else {
      fault =
          ApplySetting(Trim(t.substr(0, eq)), Trim(t.substr(eq + 1)), number, settings, warnings);
    }
    if (!fault.empty()) faults.emplace_back(kSettingsFile, LineFault(number, fault));
  }
  return settings;
}

std::optional<std::pair<std::string, std::string>> SplitSymbolPair(std::string_view text) {
  const std::string t = Trim(std::string(text));
  size_t eq = std::string::npos;
  std::string symbol;
  if (!t.empty() && t[0] == '"') {
    const size_t close = t.find('"', 1);
    if (close == std::string::npos) return std::nullopt;
    symbol = t.substr(1, close - 1);
    const size_t after = t.find_first_not_of(" \t", close + 1);
    if (after == std::string::npos || t[after] != '=') return std::nullopt;
    eq = after;
  } else {
    for (size_t i = 0; i < t.size() && eq == std::string::npos; ++i) {
      if (t[i] == '=' && ((i > 0 && (t[i - 1] == ' ' || t[i - 1] == '\t')) ||
                          (i + 1 < t.size() && (t[i + 1] == ' ' || t[i + 1] == '\t')))) {
        eq = i;
      }
    }
    if (eq == std::string::npos) eq = t.find('=');
    if (eq == std::string::npos) return std::nullopt;
    symbol = Trim(t.substr(0, eq));
  }
  std::string name = Trim(t.substr(eq + 1));
  if (symbol.empty() || name.empty()) return std::nullopt;
  return std::make_pair(symbol, name);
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

namespace {

// The text of the settings file at path (shown by that name in faults), or nothing when there is
// none; source learns whose the file and its folder were.
std::optional<std::string> ReadSettingsAt(const std::filesystem::path& path,
                                          const std::string& shown, SettingsSource& source) {
  source.shown = shown;
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    int err = errno;
    if (err == ENOENT) return std::nullopt;
    if (err == ELOOP) throw LoadError(shown, "a symbolic link; TORVEX reads only a regular file");
    throw LoadError(shown, std::strerror(err));
  }
  struct stat& st = source.file;
  if (::fstat(fd, &st) != 0) {
    int err = errno;
    ::close(fd);
    throw LoadError(shown, std::strerror(err));
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    throw LoadError(shown, std::string(FileKindOf(st.st_mode)) +
                               ", not a regular file; TORVEX reads only a regular file");
  }
  std::string text;
  char buf[4096];
  while (true) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      throw LoadError(shown, std::strerror(err));
    }
    if (n == 0) break;
    text.append(buf, static_cast<size_t>(n));
    if (text.size() > kMaxSettingsBytes) {
      ::close(fd);
      throw LoadError(shown, "larger than " + std::to_string(kMaxSettingsBytes / 1024) +
                                 " KiB; not a settings file");
    }
  }
  ::close(fd);
  // Whose the folder is matters as much as whose the file: who may write the folder may put
  // another file in its place.
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  if (::stat(folder.c_str(), &source.folder) != 0) throw LoadError(shown, std::strerror(errno));
  source.folder_shown = folder.string();
  source.read = true;
  return text;
}

// The settings that a user's own file may hold: the commands run as the user, and the fetch
// timeout that goes with the fetch line.
bool OwnSettingKey(const std::string& key) {
  return key == "fetch" || key == "fetch timeout" || key == "printer";
}

}  // namespace

std::optional<std::string> ReadSettingsText(const std::filesystem::path& dir,
                                            SettingsSource* source) {
  SettingsSource scratch;
  return ReadSettingsAt(dir / kSettingsFile, kSettingsFile, source ? *source : scratch);
}

std::filesystem::path OwnSettingsPath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] == '/') {
    return std::filesystem::path(config) / "torvex" / kSettingsFile;
  }
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') return {};
  return std::filesystem::path(home) / ".config" / "torvex" / kSettingsFile;
}

void ReadOwnSettings(Settings& settings, std::vector<LoadError>& faults) {
  const std::filesystem::path path = OwnSettingsPath();
  if (path.empty()) return;
  std::optional<std::string> text = ReadSettingsAt(path, path.string(), settings.own_source);
  if (!text) return;
  std::vector<LoadError> found;
  Settings own = ParseSettings(*text, found);
  // The faults name the file they are in; a line of another setting is one.
  for (const LoadError& e : found) {
    faults.emplace_back(path.string(), std::string(e.what()).substr(e.file().size() + 2));
  }
  int number = 0;
  for (size_t start = 0; start <= text->size();) {
    size_t end = text->find('\n', start);
    if (end == std::string::npos) end = text->size();
    const std::string t = Trim(text->substr(start, end - start));
    start = end + 1;
    ++number;
    if (t.empty() || t[0] == '#' || t[0] == ';' || t.find('=') == std::string::npos) continue;
    if (OwnSettingKey(Trim(t.substr(0, t.find('='))))) continue;
    faults.emplace_back(path.string(),
                        LineFault(number,
                                  "only fetch, fetch timeout and printer lines belong in your own "
                                  "settings file; the others are each data folder's torvex.ini"));
  }
  if (!own.fetch.empty()) {
    settings.fetch = own.fetch;
    settings.fetch_line = own.fetch_line;
    settings.fetch_timeout = own.fetch_timeout;
    settings.fetch_own = true;
  }
  if (own.printer_line > 0) {
    settings.printer = own.printer;
    settings.printer_line = own.printer_line;
    settings.printer_own = true;
  }
}

void CheckPrintFile(const Settings& settings, const std::filesystem::path& dir,
                    std::vector<LoadError>& faults) {
  // The default print file is checked when a print-out is made, like any print file.
  if (settings.printer_line == 0 || settings.printer[0] == '|') return;
  std::string own = OwnFileAt(dir, PrintFilePath(dir, settings.printer));
  if (own.empty()) return;
  faults.emplace_back(settings.printer_own ? settings.own_source.shown : kSettingsFile,
                      LineFault(settings.printer_line, OwnFileFault(own)));
}

std::filesystem::path PrintFilePath(const std::filesystem::path& dir, const std::string& printer) {
  std::filesystem::path file = printer;
  return file.is_relative() ? dir / file : file;
}

Settings ReadSettings(const std::filesystem::path& dir) {
  SettingsSource source;
  std::optional<std::string> text = ReadSettingsText(dir, &source);
  Settings settings = text ? ParseSettings(*text) : Settings{};
  settings.source = source;
  std::vector<LoadError> faults;
  ReadOwnSettings(settings, faults);
  if (!faults.empty()) throw faults.front();
  return settings;
}

Settings LoadSettings(const std::filesystem::path& dir) {
  Settings settings = ReadSettings(dir);
  std::vector<LoadError> faults;
  CheckPrintFile(settings, dir, faults);
  if (!faults.empty()) throw faults.front();
  return settings;
}

}  // namespace torvex
