// While a print-out goes to a printer command that takes its time, the terminal shows that the
// table is being printed instead of a frozen table.
#include <gtest/gtest.h>

#include "support/test_app.h"
#include "tables/performance.h"
#include "tables/printout.h"

namespace torvex {
namespace {

// A printer that looks at what the terminal shows while it prints.
class WatchingPrinter : public PrintSink {
 public:
  explicit WatchingPrinter(testing::ScriptedTerminal& terminal) : terminal_(terminal) {}
  std::string Print(const std::vector<std::string>&, const PrintWatch&) override {
    const Frame& shown = terminal_.last_frame;
    for (int c = 1; c <= kCols; ++c) seen += static_cast<char>(shown.At(11, c).ch);
    return "";
  }
  std::string seen;

 private:
  testing::ScriptedTerminal& terminal_;
};

class PrintingNoticeTest : public testing::ScreenTest {};

TEST_F(PrintingNoticeTest, TheTerminalShowsThePrintingWhileThePrinterWorks) {
  testing::AddFunds(store, 1);
  testing::MonthEndDates(store, 2, 1990, 6);
  store.Price(1, 1) = 11.0f;
  store.Price(2, 1) = 10.0f;
  WatchingPrinter watching(terminal);
  App printing_app{store, screen, settings, menu, watching, nullptr};
  PerformanceResult result = ComputePerformance(store, 1, 1);
  PrintTable(printing_app, 1, result);
  EXPECT_EQ(watching.seen.substr(27, 22), "Printing the table ...");
}

}  // namespace
}  // namespace torvex
