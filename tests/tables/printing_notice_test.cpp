// While a print-out goes to a printer command that takes its time, the terminal shows that the
// table is being printed instead of a frozen table.
#include <gtest/gtest.h>

#include "support/test_app.h"
#include "performance/performance.h"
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

namespace torvex {
namespace {

// A printer that asks the watch a few times, as a print command does while it runs.
class AskingPrinter : public PrintSink {
 public:
  std::string Print(const std::vector<std::string>&, const PrintWatch& watch) override {
    for (int i = 0; i < 3; ++i) {
      ++asked;
      if (watch()) return kPrintAbandoned;
    }
    return fail_with;
  }
  int asked = 0;
  std::string fail_with;
};

class PrintBoxTest : public testing::ScreenTest {
 protected:
  PrintBoxTest() {
    testing::AddFunds(store, 1);
    testing::MonthEndDates(store, 2, 1990, 6);
  }
  // Prints table 1 with the keys typed ahead of the print and returns whether it came back.
  bool PrintWith(std::initializer_list<Key> typed_ahead) {
    for (Key key : typed_ahead) terminal.Press(key, true);
    App printing_app{store, screen, settings, menu, asking, nullptr};
    PerformanceResult result = ComputePerformance(store, 1, 1);
    try {
      PrintTable(printing_app, 1, result);
      return true;
    } catch (const testing::ScriptEnded&) {
      return false;
    }
  }
  AskingPrinter asking;
};

TEST_F(PrintBoxTest, EscWhilePrintingAbandonsThePrintOutAndSaysItMayBeIncomplete) {
  EXPECT_FALSE(PrintWith({keys::Char('x'), keys::kEsc}));  // waits on the box for a key
  EXPECT_EQ(asking.asked, 1);                              // both keys were seen at the first look
  EXPECT_EQ(Text(10, 11, 54), "  Printing abandoned; the print-out may be incomplete.");
  EXPECT_EQ(Text(12, 11, 41), "  Press any key to return to the table...");
}

TEST_F(PrintBoxTest, OtherKeysWhilePrintingLeaveThePrintOutAlone) {
  EXPECT_TRUE(PrintWith({keys::Char('x'), keys::kEnter}));
  EXPECT_EQ(asking.asked, 3);
}

// A reason longer than the box is folded at blanks inside it, every word kept.
TEST_F(PrintBoxTest, AReasonTooLongForOneLineFitsTheBox) {
  asking.fail_with =
      "printout.txt is fundnam.dta, one of TORVEX's own files; print-outs need a file of their "
      "own";
  EXPECT_FALSE(PrintWith({}));
  EXPECT_EQ(Text(10, 11, 39), "  Printing failed; nothing was printed.");
  EXPECT_EQ(Row(12), std::string(9, ' ') + "\xB3" +
                         "  printout.txt is fundnam.dta, one of TORVEX's own" +
                         std::string(8, ' ') + "\xB3" + std::string(11, ' '));
  EXPECT_EQ(Text(13, 10, 60),
            "\xB3  files; print-outs need a file of their own" + std::string(14, ' ') + "\xB3");
  EXPECT_EQ(Text(15, 11, 41), "  Press any key to return to the table...");
  EXPECT_EQ(Text(16, 10, 1), "\xC0");
}

}  // namespace
}  // namespace torvex
