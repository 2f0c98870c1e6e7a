#include "settings/indexreturn.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "demodata.h"
#include "support/test_app.h"
#include "tables/reference.h"
#include "wiring/menuwiring.h"

namespace torvex {
namespace {

using testing::ScreenTest;

class IndexReturnTest : public ScreenTest {
 protected:
  IndexReturnTest() {
    InstallNumberHelp(app);
    store.FundName(kIndexSeries).name = NameText::From("S&P 500");
    store.Tables(1).index_annual_return = 0.04f;
    store.Tables(2).index_annual_return = 7.5f;  // unused, kept as it is
    SaveAll();
    before = store;
  }
  bool Select() { return Run(SelectIndexAnnualReturn); }
  bool TablesOnDisk() const { return std::filesystem::exists(dir.path() / "tables.dta"); }
  // The files on disk hold exactly `expected`, byte for byte.
  void ExpectOnDisk(const Store& expected) {
    const Store disk = Reload();
    for (const DataFileSpec& f : kDataFiles) {
      EXPECT_EQ(EncodeTable(disk, f.file), EncodeTable(expected, f.file)) << f.name;
    }
  }
  Store before;
};

std::string Edge(int inner, bool top) {
  return (top ? "\xDA" : "\xC0") + std::string(static_cast<size_t>(inner), '\xC4') +
         (top ? "\xBF" : "\xD9");
}

TEST_F(IndexReturnTest, TheScreenBeforeANewValue) {
  terminal.Then([&] {
    EXPECT_EQ(Text(1, 7, 66), "Select the fractional, long term return rate for S&P 500          ");
    EXPECT_EQ(Text(3, 8, 58), "The fraction now in use for the annual return is  0.040000");
    EXPECT_EQ(Text(5, 15, 33), "Enter the new fractional return: ");
    EXPECT_EQ(Text(8, 30, 43), "<Esc> = reject this change, go back to menu");
    EXPECT_EQ(Text(9, 3, 13), " <F1> = Help ");
    EXPECT_TRUE(IsRole(9, 3, 13, Role::kHelp));
    EXPECT_EQ(Text(9, 30, 40), "<Enter/Return> = accept the new fraction");
    EXPECT_TRUE(IsRole(9, 16, 65, Role::kNormal));
    EXPECT_EQ(Row(10), std::string(80, '-'));
    EXPECT_TRUE(IsRole(5, 48, 11, Role::kHiLite));
    EXPECT_TRUE(IsRole(5, 59, 22, Role::kNormal));
    EXPECT_EQ(screen.CursorRow(), 5);
    EXPECT_EQ(screen.CursorCol(), 48);
    EXPECT_TRUE(screen.CursorVisible());
  });
  EXPECT_FALSE(Select());
}

TEST_F(IndexReturnTest, F1ShowsTheAnnualReturnHelp) {
  terminal.Press(keys::kF1);
  terminal.Then([&] {
    EXPECT_EQ(Text(12, 11, 57), " Type digits and a decimal point.  Entries can be edited ");
    EXPECT_EQ(Text(15, 11, 57), std::string(57, ' '));
    EXPECT_EQ(Text(22, 11, 57), " will be on a fairer basis.                              ");
    for (int row = 12; row <= 22; ++row) EXPECT_TRUE(IsRole(row, 11, 57, Role::kHelp)) << row;
    EXPECT_TRUE(IsRole(11, 1, 80, Role::kNormal));
    EXPECT_TRUE(IsRole(23, 1, 80, Role::kNormal));
    // The hint is blanked; the field goes on in its own colours.
    EXPECT_EQ(Text(9, 3, 14), std::string(14, ' '));
    EXPECT_TRUE(IsRole(9, 3, 14, Role::kNormal));
    EXPECT_EQ(screen.WindowTop(), 1);
    EXPECT_EQ(screen.WindowBottom(), 25);
    EXPECT_EQ(screen.CursorCol(), 48);
  });
  terminal.Type(".05").Press(keys::kEnter);
  terminal.Then([&] {
    // The help is gone once the value is shown.
    for (int row = 11; row <= 24; ++row) EXPECT_EQ(Row(row), std::string(80, ' ')) << row;
    EXPECT_TRUE(IsRole(12, 1, 80, Role::kNormal));
    EXPECT_EQ(Text(9, 23, 27), "Press any key to proceed...");
  });
  terminal.Press(keys::Char('x'));
  ASSERT_TRUE(Select());
  EXPECT_EQ(Reload().Tables(1).index_annual_return, 0.05f);
}

enum class Answer { kPrompt, kWarning, kRefused };

TEST_F(IndexReturnTest, TheValueItsPercentageAndTheAnswer) {
  struct Case {
    const char* typed;
    std::string value;    // row 6
    std::string percent;  // row 7
    Answer answer;
    float stored;
  };
  const Case cases[] = {
      {"", " 0.000000", "(That is 0.0000 percent)", Answer::kPrompt, 0.0f},
      {"0.05", " 0.050000", "(That is 5.0000 percent)", Answer::kPrompt, 0.05f},
      {".0999", " 0.099900", "(That is 9.9900 percent)", Answer::kPrompt, 0.0999f},
      {"0.1", " 0.100000", "(That is  10.0000 percent)", Answer::kPrompt, 0.1f},
      {"0.15", " 0.150000", "(That is  15.0000 percent)", Answer::kWarning, 0.15f},
      {"9.999", " 9.999000", "(That is 999.9000 percent)", Answer::kWarning, 9.999f},
      {"10", "10.000000", "(That is1000.0000 percent)", Answer::kRefused, 0.04f},
      {"9.9991", " 9.999100", "(That is 999.9100 percent)", Answer::kRefused, 0.04f},
  };
  for (const Case& c : cases) {
    store = before;
    SaveAll();
    terminal.Type(c.typed).Press(keys::kEnter);
    terminal.Then([&] {
      EXPECT_EQ(Row(5), std::string(80, ' ')) << c.typed;
      EXPECT_EQ(Text(6, 11, 46), "The new fractional return entered is " + c.value) << c.typed;
      EXPECT_EQ(Text(7, 23, static_cast<int>(c.percent.size())), c.percent) << c.typed;
      EXPECT_EQ(Text(8, 1, 80), std::string(80, ' ')) << c.typed;
      EXPECT_EQ(Row(10), std::string(80, '-'));
      for (int row = 5; row <= 24; ++row) EXPECT_TRUE(IsRole(row, 1, 80, Role::kNormal)) << row;
      const bool prompt = c.answer == Answer::kPrompt;
      EXPECT_EQ(Text(9, 23, 27) == "Press any key to proceed...", prompt) << c.typed;
      if (prompt) {
        EXPECT_EQ(Row(13), std::string(80, ' ')) << c.typed;
      } else if (c.answer == Answer::kWarning) {
        EXPECT_EQ(Text(13, 19, 42), Edge(40, true)) << c.typed;
        EXPECT_EQ(Text(14, 19, 42), "\xB3 This annual return is unusually large. \xB3");
        EXPECT_EQ(Text(17, 19, 42), "\xB3 place of the requested fraction.       \xB3");
        EXPECT_EQ(Text(18, 19, 42), "\xB3" + std::string(40, ' ') + "\xB3");
        EXPECT_EQ(Text(19, 19, 42), "\xB3      Press any key to proceed...       \xB3");
        EXPECT_EQ(Text(20, 19, 42), Edge(40, false));
        EXPECT_EQ(Row(21), std::string(80, ' '));
      } else {
        EXPECT_EQ(Text(13, 7, 65), Edge(63, true)) << c.typed;
        EXPECT_EQ(Text(14, 7, 65),
                  "\xB3 This annual return rate has been rejected because it is too   \xB3");
        EXPECT_EQ(Text(15, 7, 65),
                  "\xB3 large.  The program cannot handle fractions near 10.0.        \xB3");
        EXPECT_EQ(Text(16, 7, 65), "\xB3" + std::string(63, ' ') + "\xB3");
        EXPECT_EQ(Text(18, 7, 65),
                  "\xB3      a percentage which is 100 times as large a number.       \xB3");
        EXPECT_EQ(Text(20, 7, 65),
                  "\xB3               Press any key to proceed...                     \xB3");
        EXPECT_EQ(Text(21, 7, 65), Edge(63, false));
      }
      if (c.answer == Answer::kRefused) std::filesystem::remove(dir.path() / "tables.dta");
    });
    terminal.Press(keys::Char('x'));
    ASSERT_TRUE(Select()) << c.typed;
    EXPECT_EQ(store.Tables(1).index_annual_return, c.stored) << c.typed;
    if (c.answer == Answer::kRefused) {
      EXPECT_FALSE(TablesOnDisk()) << c.typed << ": nothing may be written";
    } else {
      Store expected = before;
      expected.Tables(1).index_annual_return = c.stored;
      ExpectOnDisk(expected);
    }
  }
}

TEST_F(IndexReturnTest, EscChangesNothing) {
  std::filesystem::remove(dir.path() / "tables.dta");
  terminal.Type("0.07").Press(keys::kEsc);
  ASSERT_TRUE(Select());
  EXPECT_EQ(store.Tables(1).index_annual_return, 0.04f);
  EXPECT_FALSE(TablesOnDisk());
  EXPECT_FALSE(screen.CursorVisible());
}

// The tables credit the index with the new return as soon as it is stored.
TEST_F(IndexReturnTest, TheTablesUseTheNewReturnAtOnce) {
  FillDemo(store);  // a return of 0.04
  store.dir = dir.path();
  SaveAll();
  const testing::Reference old_ref = testing::ComputeReference(store, 1, 1);
  WireMenu(menu);
  menu.SetTableLabels(store);
  // Configure, its fourth item; then the Performance Tables menu, table 1, the newest date.
  terminal.Press({keys::kLeft, keys::kLeft, keys::kUp, keys::kUp, keys::kEnter});
  terminal.Then([&] { EXPECT_EQ(Text(3, 57, 9), " 0.040000"); });
  terminal.Type("0.05").Press({keys::kEnter, keys::Char('x')});
  terminal.Press({keys::kLeft, keys::kEnter, keys::kEnter});
  EXPECT_FALSE(Run([&](App& a) { menu.Run(a); }));
  EXPECT_EQ(Reload().Tables(1).index_annual_return, 0.05f);
  const testing::Reference ref = testing::ComputeReference(store, 1, 1);
  const int index_row = store.FundCount() + 5;
  EXPECT_EQ(Text(index_row, 1, 17), "Demo Stock Index ");
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(Text(index_row, 15 * i + 5, 12), ref.cells[0][16][i - 1]) << i;
    EXPECT_NE(ref.cells[0][16][i - 1], old_ref.cells[0][16][i - 1]) << i;
  }
}

}  // namespace
}  // namespace torvex
