#include "exchange/fetch.h"

#include <gtest/gtest.h>

namespace torvex::exchange {
namespace {

TEST(FetchLineTest, WordsAndWhatGoesIntoThem) {
  std::string why;
  auto words = FetchWords("  bean-price  -e USD:yahoo/{symbol} -d {date}\t", why);
  ASSERT_TRUE(words) << why;
  const FetchRequest request{"GBPUSD=X; rm -rf $HOME", "2026-12-31", "2026-12-24", "2026-12-31"};
  EXPECT_EQ(FetchCommand(*words, request),
            (std::vector<std::string>{"bean-price", "-e", "USD:yahoo/GBPUSD=X; rm -rf $HOME", "-d",
                                      "2026-12-31"}));
  auto quoted = FetchWords("\"/opt/my tools/fetch\" '{symbol} x' -s={start} {end}{end}", why);
  ASSERT_TRUE(quoted) << why;
  EXPECT_EQ(FetchCommand(*quoted, request),
            (std::vector<std::string>{"/opt/my tools/fetch", "GBPUSD=X; rm -rf $HOME x",
                                      "-s=2026-12-24", "2026-12-312026-12-31"}));
  const std::pair<const char*, const char*> bad[] = {
      {"fetch {sym}", "\"{sym}\" is none of {symbol}, {date}, {start} and {end}"},
      {"fetch \"x", "a quote (\") is never closed"},
      {"   ", "no command is given"},
  };
  for (const auto& [line, message] : bad) {
    EXPECT_FALSE(FetchWords(line, why)) << line;
    EXPECT_EQ(why, message) << line;
  }
}

TEST(FetchLineTest, MessagesAreShownWithoutControlCodes) {
  EXPECT_EQ(MessagesShown("\n  ERROR: HTTP 404\x1b[2J\r\nsecond\nthird\nfourth\n"),
            "ERROR: HTTP 404\\x1b[2J / second / third");
  EXPECT_EQ(MessagesShown(std::string(200, 'x')), std::string(160, 'x') + "...");
  EXPECT_EQ(MessagesShown(""), "");
}

}  // namespace
}  // namespace torvex::exchange
