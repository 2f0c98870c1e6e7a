// The installation settings in torvex.ini, a small text file in the data folder:
//   title = Smith family funds
//   printer = |lp -d office
// Lines starting with "#" or ";" are comments. No screen writes the file.
#pragma once

#include <filesystem>
#include <string>

namespace torvex {

inline constexpr const char* kSettingsFile = "torvex.ini";
inline constexpr int kMaxTitleLength = 72;
inline constexpr const char* kDefaultPrintFile = "printout.txt";

struct Settings {
  // The user's title in PC characters, trailing blanks removed, at most 72 characters.
  std::string title;
  // Where print-outs go: a file name in the data folder (appended to), or "|command words".
  std::string printer = kDefaultPrintFile;
};

// Parses the text of torvex.ini; throws LoadError("torvex.ini", ...) on a malformed line.
Settings ParseSettings(const std::string& text);
// Reads dir/torvex.ini; a missing file gives the defaults.
Settings LoadSettings(const std::filesystem::path& dir);

}  // namespace torvex
