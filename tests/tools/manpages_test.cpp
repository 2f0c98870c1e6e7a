// The manual pages as the checkers of the manual tools read them.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/run_binary.h"

namespace torvex {
namespace {

const std::filesystem::path kMan =
    std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "man";

// mandoc's strictest reading finds nothing to say: not a warning, not a style note (a date
// it cannot parse, a line over 80 bytes).
TEST(ManPagesTest, MandocLintIsClean) {
  if (testing::Shell(kMan, "command -v mandoc").status != 0) {
    GTEST_SKIP() << "mandoc is not installed";
  }
  for (const char* page : {"torvex.1", "torvex-data.1"}) {
    testing::Result r = testing::Shell(kMan, std::string("mandoc -T lint ") + page);
    EXPECT_EQ(r.status, 0) << page;
    EXPECT_EQ(r.out + r.err, "") << page;
  }
}

// Each page says what the environment does to its program.
TEST(ManPagesTest, EachPageHasAnEnvironmentSection) {
  for (const char* page : {"torvex.1", "torvex-data.1"}) {
    SCOPED_TRACE(page);
    const std::string text = testing::ReadFile(kMan / page);
    size_t start = text.find("\n.SH ENVIRONMENT\n");
    ASSERT_NE(start, std::string::npos);
    const std::string section = text.substr(start, text.find("\n.SH ", start + 1) - start);
    for (const char* name : {"TERM", "NO_COLOR", "LANG"}) {
      EXPECT_NE(section.find(name), std::string::npos) << name;
    }
  }
}

}  // namespace
}  // namespace torvex
