// Writes the COMMANDS section of torvex-data(1) from the commands' descriptions, so that the
// manual and --help say the same (`make man`). A test checks that the page is up to date.
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "commands/commands.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: torvex-mangen PAGE\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "torvex-mangen: " << argv[1] << ": cannot be read\n";
    return 1;
  }
  const std::string page{std::istreambuf_iterator<char>(in), {}};
  const std::string updated = torvex::cli::WithCommandsSection(page);
  if (updated == page) return 0;
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out << updated;
  return out.good() ? 0 : 1;
}
