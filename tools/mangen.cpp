// Writes what is made from the commands' descriptions (`make man`): the COMMANDS section of
// torvex-data(1), so that the manual and --help say the same, and the bash completions of
// both programs. Tests check that the committed files are up to date.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "commands/commands.h"
#include "commands/completion.h"

namespace {

bool Read(const std::filesystem::path& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::cerr << "torvex-mangen: " << path.string() << ": cannot be read\n";
    return false;
  }
  text.assign(std::istreambuf_iterator<char>(in), {});
  return true;
}

// Writes text to path unless the file holds it already.
bool Update(const std::filesystem::path& path, const std::string& text) {
  std::string old;
  if (std::filesystem::exists(path) && Read(path, old) && old == text) return true;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) std::cerr << "torvex-mangen: " << path.string() << ": cannot be written\n";
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::cerr << "usage: torvex-mangen PAGE [COMPLETIONS-FOLDER]\n";
    return 2;
  }
  std::string page;
  if (!Read(argv[1], page)) return 1;
  bool done = Update(argv[1], torvex::cli::WithCommandsSection(page));
  if (argc == 3) {
    const std::filesystem::path folder = argv[2];
    done = Update(folder / "torvex-data", torvex::cli::DataCompletion()) && done;
    done = Update(folder / "torvex", torvex::cli::TorvexCompletion()) && done;
  }
  return done ? 0 : 1;
}
