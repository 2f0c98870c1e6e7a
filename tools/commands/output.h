// Where the commands' text goes and where their input comes from: the standard streams or
// files, with every failure reported with the system's reason.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace torvex {
class SaveError;
}

namespace torvex::cli {

struct Args;

// Reads a whole input file, "-" being the standard input, refusing one larger than any
// record's file could be. Returns false with error set ("FILE: reason").
bool ReadInput(const std::string& file, std::string& text, std::string& error);

// Writes text to the standard output (output empty or "-") or to the file output. A file is
// written to a temporary beside it, synced and renamed over it, so a failed write leaves the
// old file (or none), never half a file; a device or pipe named as output is written as it is.
// Returns 0, or 1 after a message naming the file and the reason.
int WriteOutput(const std::filesystem::path& dir, const std::string& output, std::string_view text);

// The format an output file's name asks for: ".csv" for "csv".
struct NamedFormat {
  const char* extension;  // lower case, with its dot
  const char* format;
};
// The format to write: --format's, or the one the name of --output asks for (any case of its
// extension), else fallback (for the standard output, and a name without an extension).
// Returns "" with problem set when the name has an extension of none of the formats and
// --format is not given, or asks for another format than --format.
std::string OutputFormat(const Args& args, const char* command,
                         const std::vector<NamedFormat>& named, const std::string& fallback,
                         std::string& problem);

// Flushes and closes the standard output after the command: a write that failed (a full disk,
// a closed file) turns status into 1 with "cannot write to standard output: reason". A reader
// that closed the pipe early is no failure worth a word.
int FinishStandardOutput(int status);
// After a save went through: prints line and notes it, so that a standard output that fails
// afterwards is reported with the news that the change is saved all the same. Returns 0.
int Saved(const std::string& line);
// After a save failed: standard output says what became of the change ("p.csv: not saved,
// nothing was changed"), standard error why. Returns 1.
int NotSaved(const std::string& what, const SaveError& error);

}  // namespace torvex::cli
