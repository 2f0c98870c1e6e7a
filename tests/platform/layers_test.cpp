// The bottom floor: platform/ uses nothing of the layers above it but the code page table, so
// that what the printer must not write over is handed to it rather than looked up.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>

namespace torvex {
namespace {

namespace fs = std::filesystem;

const fs::path kSources = fs::path(__FILE__).parent_path().parent_path().parent_path() / "src";

// The project's own headers that a file includes, as written ("core/cp437.h").
std::set<std::string> OwnIncludes(const fs::path& file) {
  std::ifstream in(file);
  std::set<std::string> included;
  const std::regex include_line(R"(^\s*#\s*include\s*"([^"]+)\")");
  for (std::string line; std::getline(in, line);) {
    if (std::smatch m; std::regex_search(line, m, include_line)) included.insert(m[1]);
  }
  return included;
}

TEST(LayersTest, PlatformIncludesNothingAboveItButTheCodePageTable) {
  int files = 0;
  for (const auto& entry : fs::directory_iterator(kSources / "platform")) {
    ++files;
    for (const std::string& header : OwnIncludes(entry.path())) {
      SCOPED_TRACE(entry.path().filename().string() + " includes " + header);
      EXPECT_TRUE(header.rfind("platform/", 0) == 0 || header == "core/cp437.h");
    }
  }
  EXPECT_GE(files, 4);  // the folder was found
  // The code page table stands on its own, so nothing of core/ comes in through it.
  EXPECT_TRUE(OwnIncludes(kSources / "core" / "cp437.h").empty());
  EXPECT_EQ(OwnIncludes(kSources / "core" / "cp437.cpp"), std::set<std::string>{"core/cp437.h"});
}

}  // namespace
}  // namespace torvex
