#include "core/settings.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "core/cp437.h"
#include "core/datastore.h"

namespace torvex {

namespace {

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

}  // namespace

Settings ParseSettings(const std::string& text) {
  Settings settings;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    std::string t = Trim(line);
    if (t.empty() || t[0] == '#' || t[0] == ';') continue;
    size_t eq = t.find('=');
    if (eq == std::string::npos) {
      throw LoadError(kSettingsFile,
                      "line " + std::to_string(number) + " is not of the form name = value");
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
        throw LoadError(kSettingsFile, "line " + std::to_string(number) +
                                           ": printer needs a file name or |command");
      }
      settings.printer = value;
    } else {
      throw LoadError(kSettingsFile, "line " + std::to_string(number) + ": unknown setting \"" +
                                         key + "\" (known: title, printer)");
    }
  }
  return settings;
}

Settings LoadSettings(const std::filesystem::path& dir) {
  std::ifstream in(dir / kSettingsFile, std::ios::binary);
  if (!in) {
    if (errno == ENOENT) return Settings{};
    throw LoadError(kSettingsFile, std::strerror(errno));
  }
  std::ostringstream text;
  text << in.rdbuf();
  return ParseSettings(text.str());
}

}  // namespace torvex
