#include "funds/reorder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <vector>

#include "support/test_app.h"

namespace torvex {
namespace {

using testing::AddFunds;
using testing::MonthEndDates;
using testing::NameField;
using testing::ScreenTest;

class ReorderTest : public ScreenTest {
 protected:
  // `count` funds "Fund 1".. in slot order, each with a price of its own; saved, with the
  // fund names file's time set back so that a rewrite shows even within one clock tick.
  void Funds(int count) {
    store = Store();
    store.dir = dir.path();
    AddFunds(store, count);
    MonthEndDates(store, 1, 1995, 1);
    for (int s = 1; s <= count; ++s) store.Price(1, s) = 10.0f * s;
    SaveAll();
    std::filesystem::last_write_time(
        NamesFile(), std::filesystem::file_time_type::clock::now() - std::chrono::hours(24));
    names_before_ = NamesStamp();
  }
  std::filesystem::path NamesFile() const { return dir.path() / "fundnam.dta"; }
  std::pair<std::vector<char>, std::filesystem::file_time_type> NamesStamp() const {
    std::ifstream in(NamesFile(), std::ios::binary);
    return {{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()},
            std::filesystem::last_write_time(NamesFile())};
  }
  bool NamesWritten() const { return NamesStamp() != names_before_; }
  // The slots in display order.
  static std::vector<int> Order(const Store& s) {
    std::vector<int> slots;
    for (int p = 1; p <= s.FundCount(); ++p) slots.push_back(s.DisplayOrder(p));
    return slots;
  }
  bool Reorder() { return Run(ReorderFunds); }
  void Digits(std::string_view digits) {
    for (char d : digits) terminal.Press(keys::Char(d));
  }

  std::pair<std::vector<char>, std::filesystem::file_time_type> names_before_;
};

TEST_F(ReorderTest, ScreenAndBar) {
  Funds(3);
  terminal.Then([&] {
    EXPECT_EQ(Text(1, 5, 49), "Re-order fund names:     Names           Position");
    EXPECT_EQ(Text(2, 28, 24), "--------------      ----");
    EXPECT_EQ(Row(20), std::string(80, '-'));
    EXPECT_EQ(Text(21, 8, 66),
              "Use up or down cursor keys to go to the name which is to be moved.");
    EXPECT_EQ(Text(22, 8, 61), "Type a new position number for the selected name and then....");
    EXPECT_EQ(Text(23, 8, 64), "    press <Enter/Return>.  Repeat if other moves are to be made.");
    EXPECT_EQ(Text(24, 8, 54), "         Press <Esc> when the order is as you want it.");
    // The bar hides the position of its own line.
    EXPECT_EQ(Text(3, 28, 23), NameField("Fund 1") + "      ");
    EXPECT_TRUE(IsRole(3, 28, 23, Role::kHiLite));
    EXPECT_EQ(Text(4, 28, 23), NameField("Fund 2") + "     2");
    EXPECT_TRUE(IsRole(4, 28, 23, Role::kNormal));
    EXPECT_EQ(Text(5, 28, 23), NameField("Fund 3") + "     3");
  });
  terminal.Press(keys::kUp).Then([&] {
    // Up wraps to the last line; the line left shows its position again.
    EXPECT_EQ(Text(3, 28, 23), NameField("Fund 1") + "     1");
    EXPECT_TRUE(IsRole(3, 28, 23, Role::kNormal));
    EXPECT_TRUE(IsRole(5, 28, 23, Role::kHiLite));
    EXPECT_EQ(Text(5, 49, 2), "  ");
  });
  terminal.Press(keys::kDown).Then([&] { EXPECT_TRUE(IsRole(3, 28, 23, Role::kHiLite)); });
  terminal.Press(keys::Char('7')).Then([&] {
    EXPECT_EQ(Text(3, 49, 2), " 7");  // as typed, though there are only three funds
    EXPECT_TRUE(IsRole(3, 49, 2, Role::kHiLite));
  });
  terminal.Press(keys::kEnter).Then([&] {
    // The list is drawn anew in its new order, the bar back on the first line.
    EXPECT_EQ(Text(3, 28, 23), NameField("Fund 2") + "      ");
    EXPECT_TRUE(IsRole(3, 28, 23, Role::kHiLite));
    EXPECT_EQ(Text(5, 28, 23), NameField("Fund 1") + "     3");
    EXPECT_FALSE(NamesWritten());  // moves stay in memory until the screen is left
  });
  terminal.Press(keys::kEsc);
  ASSERT_TRUE(Reorder());
  EXPECT_TRUE(NamesWritten());
  EXPECT_EQ(Order(Reload()), (std::vector<int>{2, 3, 1}));
}

TEST_F(ReorderTest, Moves) {
  struct Case {
    const char* what;
    int funds;
    std::vector<Key> keys;   // Esc is pressed after them unless they end with it
    std::vector<int> order;  // slots in display order afterwards
    const char* shown;       // the number at the bar's position before the last key, if any
  };
  auto down = [](int n) { return std::vector<Key>(static_cast<size_t>(n), keys::kDown); };
  auto join = [](std::vector<std::vector<Key>> parts) {
    std::vector<Key> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  const Key one = keys::Char('1'), two = keys::Char('2'), four = keys::Char('4');
  const Case cases[] = {
      {"D to 1, then A to 4",
       4,
       join({down(3), {one, keys::kEnter}, down(1), {four, keys::kEnter}}),
       {4, 2, 3, 1},
       nullptr},
      {"1 then 2 with 12 funds",
       12,
       {one, two, keys::kEnter},
       {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 1},
       "12"},
      {"1 then 9 is 19, taken as 12",
       12,
       {one, keys::Char('9'), keys::kEnter},
       {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 1},
       "19"},
      {"1 then 0 is 10",
       12,
       join({down(11), {one, keys::Char('0'), keys::kEnter}}),
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 10, 11},
       "10"},
      {"1 then Enter moves at once",
       5,
       join({down(2), {one, keys::kEnter}}),
       {3, 1, 2, 4, 5},
       " 1"},
      {"7 with 5 funds", 5, {keys::Char('7'), keys::kEnter}, {2, 3, 4, 5, 1}, " 7"},
      {"a 0 first is ignored",
       5,
       {keys::Char('0'), keys::Char('3'), keys::kEnter},
       {2, 3, 1, 4, 5},
       " 3"},
      {"letters are ignored",
       5,
       {keys::Char('a'), keys::kDown, keys::Char('x'), four, keys::kEnter},
       {1, 3, 4, 2, 5},
       " 4"},
      {"the bar is back on 1 after Enter",
       3,
       join({down(2), {keys::kEnter, two, keys::kEnter}}),
       {2, 1, 3},
       " 2"},
      {"Esc after 1 leaves, earlier moves kept",
       5,
       join({down(4), {two, keys::kEnter, one, keys::kEsc}}),
       {1, 5, 2, 3, 4},
       " 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Funds(c.funds);
    for (size_t i = 0; i + 1 < c.keys.size(); ++i) terminal.Press(c.keys[i]);
    if (c.shown != nullptr) {
      terminal.Then([&] {
        // The row of the bar is the one the hi-lite covers.
        int bar_row = 0;
        for (int r = 3; r <= 18; ++r) {
          if (RoleAt(r, 28) == Role::kHiLite) bar_row = r;
        }
        ASSERT_NE(bar_row, 0);
        EXPECT_EQ(Text(bar_row, 49, 2), c.shown);
      });
    }
    terminal.Press(c.keys.back());
    if (!(c.keys.back() == keys::kEsc)) terminal.Press(keys::kEsc);
    ASSERT_TRUE(Reorder());
    EXPECT_TRUE(terminal.Finished());
    EXPECT_EQ(Order(store), c.order);
    const Store disk = Reload();
    EXPECT_EQ(Order(disk), c.order);
    EXPECT_TRUE(NamesWritten());
    // Slots keep their names and prices; only the positions change.
    for (int s = 1; s <= c.funds; ++s) {
      EXPECT_EQ(disk.FundName(s).name, NameField("Fund " + std::to_string(s)));
      EXPECT_EQ(disk.Price(1, s), 10.0f * s);
    }
  }
}

TEST_F(ReorderTest, NoRealMoveWritesNothing) {
  struct Case {
    const char* what;
    std::vector<Key> keys;  // Esc is pressed after them
    int bar_row;            // where the bar is before Esc
  };
  const Case cases[] = {
      {"Enter without a digit", {keys::kDown, keys::kEnter}, 3},
      {"the fund's own position", {keys::kDown, keys::Char('2'), keys::kEnter}, 3},
      {"a position beyond the last for the last fund",
       {keys::kUp, keys::Char('9'), keys::kEnter},
       3},
      {"a cursor key after a digit is swallowed", {keys::kDown, keys::Char('4'), keys::kDown}, 4},
      {"a cursor key after 1 and a digit", {keys::Char('1'), keys::Char('0'), keys::kUp}, 3},
      {"moved and moved back",
       {keys::kUp, keys::Char('1'), keys::kEnter, keys::Char('5'), keys::kEnter},
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Funds(5);
    for (Key k : c.keys) terminal.Press(k);
    terminal.Then([&] {
      EXPECT_TRUE(IsRole(c.bar_row, 28, 23, Role::kHiLite));
      // The typed number is gone: the bar hides the position again.
      EXPECT_EQ(Text(c.bar_row, 45, 6), "      ");
    });
    terminal.Press(keys::kEsc);
    ASSERT_TRUE(Reorder());
    EXPECT_TRUE(terminal.Finished());
    EXPECT_EQ(Order(Reload()), (std::vector<int>{1, 2, 3, 4, 5}));
    // A move that changed the order counts even when a later one restores it.
    EXPECT_EQ(NamesWritten(), std::string_view(c.what) == "moved and moved back");
  }
}

TEST_F(ReorderTest, NoNamesOnList) {
  Funds(0);
  terminal.Then([&] {
    EXPECT_EQ(Text(4, 28, 17), "No names on list.");
    EXPECT_EQ(Text(6, 22, 27), "Press any key to proceed...");
  });
  terminal.Press(keys::Char('1'));
  ASSERT_TRUE(Reorder());
  EXPECT_TRUE(terminal.Finished());
  EXPECT_FALSE(NamesWritten());
}

TEST_F(ReorderTest, SixteenFundsFillTheWindow) {
  Funds(16);
  terminal.Then([&] {
    EXPECT_EQ(Text(18, 28, 23), NameField("Fund 16") + "    16");
    EXPECT_EQ(Row(19), std::string(80, ' '));
  });
  // The first fund to 16, the last place; then from there (Up wraps to it) to 15.
  terminal.Press({keys::Char('1'), keys::Char('6'), keys::kEnter, keys::kUp, keys::Char('1'),
                  keys::Char('5'), keys::kEnter, keys::kEsc});
  ASSERT_TRUE(Reorder());
  std::vector<int> order;
  for (int s = 2; s <= 15; ++s) order.push_back(s);
  order.push_back(1);
  order.push_back(16);
  EXPECT_EQ(Order(Reload()), order);
}

}  // namespace
}  // namespace torvex
