// The inputs kept in fuzz/regressions, through the same checks as the fuzzer (a broken rule
// aborts the test binary): inputs that once broke a rule of the loader, and hand-made hostile
// ones (foreign header fields, numbers that are not finite, extreme positions, odd settings).
#include <gtest/gtest.h>

#include <fstream>

#include "../../fuzz/loader_target.h"

namespace torvex {
namespace {

TEST(FuzzRegressionTest, EveryKeptInputIsRefusedOrLoadedSafely) {
  const std::filesystem::path cases =
      std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "fuzz" /
      "regressions";
  ASSERT_TRUE(std::filesystem::is_directory(cases)) << cases;
  bool any = false;
  for (const auto& entry : std::filesystem::directory_iterator(cases)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    SCOPED_TRACE(entry.path().filename().string());
    EXPECT_EQ(fuzz::LoadOne(bytes.data(), bytes.size()), 0);
    any = true;
  }
  EXPECT_TRUE(any) << "no inputs in " << cases;
}

}  // namespace
}  // namespace torvex
