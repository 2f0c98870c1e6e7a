// Where print-outs go: appended to a file (each print-out one block of lines, with no paging
// and no form feed), or to the standard input of a command, run without a shell.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace torvex {

// Asked several times a second while a print-out is under way: true abandons it. It may also
// throw to end the program; a print command still running is stopped first either way.
using PrintWatch = std::function<bool()>;

// What Print returns when the watch abandoned the print-out.
inline constexpr const char* kPrintAbandoned = "the print-out was abandoned";

// Where print-outs go. Lines are PC text without line ends.
class PrintSink {
 public:
  virtual ~PrintSink() = default;
  // Returns an empty string on success, kPrintAbandoned when the watch abandoned the
  // print-out, else why printing failed.
  virtual std::string Print(const std::vector<std::string>& lines, const PrintWatch& watch) = 0;
};

// Which of the data folder's own files a path is ("fundnam.dta"), or an empty string: what a
// print-out must never be appended to. The caller knows which files those are.
using OwnFileCheck = std::function<std::string(const std::filesystem::path&)>;

class SettingsPrinter : public PrintSink {
 public:
  // setting: a file name (relative to dir) or "|command words". refusal: why a command the
  // setting names may not run (a settings file that someone else can write), or "": then
  // every print-out to it fails with that reason and nothing is run.
  SettingsPrinter(std::filesystem::path dir, std::string setting, OwnFileCheck own_file,
                  std::string refusal = "")
      : dir_(std::move(dir)),
        setting_(std::move(setting)),
        own_file_(std::move(own_file)),
        refusal_(std::move(refusal)) {}
  std::string Print(const std::vector<std::string>& lines, const PrintWatch& watch) override;

 private:
  std::filesystem::path dir_;
  std::string setting_;
  OwnFileCheck own_file_;
  std::string refusal_;
};

// The lines as the printer gets them: UTF-8, each ended by a line break.
std::string PrintText(const std::vector<std::string>& lines);
// Appends to the print file, which must be a regular file or absent (then it is created); a
// link, a FIFO, a device or one of the own files is refused before anything is written or
// created, and a failed write leaves the file as it was.
std::string AppendToPrintFile(const std::filesystem::path& file, const std::string& text,
                              const OwnFileCheck& own_file = nullptr);
// Runs the command with the text as its input. While it runs the watch is asked; when it
// abandons the print-out, or throws, the command gets SIGTERM and, after a short grace,
// SIGKILL.
std::string PipeToCommand(const std::string& command_line, const std::string& text,
                          const PrintWatch& watch = nullptr);

}  // namespace torvex
