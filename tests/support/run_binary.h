// Running the real binaries as a user runs them, with no terminal (input from /dev/null), and
// reading files back whole: shared by the tests of the tools.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "support/test_app.h"

namespace torvex::testing {

struct Result {
  int status;
  std::string out;
  std::string err;
};

// The text in single quotes for the shell.
inline std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

inline std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline void WriteFile(const std::filesystem::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

// Whether a command of that name is on the PATH.
inline bool HaveCommand(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// The headless browser the page tests draw and print with, or "" when none is installed.
inline std::string Browser() {
  for (const char* name : {"chromium", "chromium-browser"}) {
    if (HaveCommand(name)) return name;
  }
  return "";
}

// The pages of a PDF file.
inline size_t PdfPages(const std::string& pdf) {
  size_t pages = 0;
  for (size_t at = pdf.find("/Type /Page"); at != std::string::npos;
       at = pdf.find("/Type /Page", at + 1)) {
    if (pdf.compare(at, 12, "/Type /Pages") != 0) ++pages;
  }
  return pages;
}

// Runs a shell command line in a folder; its output and errors are kept apart.
inline Result Shell(const std::filesystem::path& dir, const std::string& command_line) {
  TempDir capture;
  std::string out = (capture.path() / "out").string(), err = (capture.path() / "err").string();
  std::string command = "cd " + Quote(dir.string()) + " && " + command_line + " </dev/null >" +
                        Quote(out) + " 2>" + Quote(err);
  int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(out), ReadFile(err)};
}

// The data folder of a developer's own TORVEX_DIR is not the test's.
inline Result RunIn(const std::filesystem::path& dir, const std::string& binary,
                    const std::string& args) {
  return Shell(dir, "env -u TORVEX_DIR " + Quote(binary) + " " + args);
}

inline Result Torvex(const std::filesystem::path& dir, const std::string& args = "") {
  return RunIn(dir, TORVEX_BIN, args);
}
inline Result Data(const std::filesystem::path& dir, const std::string& args) {
  return RunIn(dir, TORVEX_DATA_BIN, args);
}

// The files of a folder (not its subfolders) with their contents.
inline std::map<std::string, std::string> Snapshot(const std::filesystem::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    files[entry.path().filename().string()] = ReadFile(entry.path());
  }
  return files;
}

}  // namespace torvex::testing
