// Where print-outs go: appended to a file in the data folder (each print-out one block of
// lines, with no paging and no form feed), or to the standard input of a command, run
// without a shell.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/app.h"

namespace torvex {

class SettingsPrinter : public PrintSink {
 public:
  // setting: a file name (relative to dir) or "|command words".
  SettingsPrinter(std::filesystem::path dir, std::string setting)
      : dir_(std::move(dir)), setting_(std::move(setting)) {}
  std::string Print(const std::vector<std::string>& lines) override;

 private:
  std::filesystem::path dir_;
  std::string setting_;
};

// The lines as the printer gets them: UTF-8, each ended by a line break.
std::string PrintText(const std::vector<std::string>& lines);
// Appends to the print file; refuses (printing nothing) a file that turns out to be one of the
// program's own files in data_dir, reached through a link, say.
std::string AppendToPrintFile(const std::filesystem::path& file, const std::string& text,
                              const std::filesystem::path& data_dir = {});
std::string PipeToCommand(const std::string& command_line, const std::string& text);

}  // namespace torvex
