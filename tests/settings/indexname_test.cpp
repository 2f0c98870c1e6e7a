#include "settings/indexname.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "demodata.h"
#include "support/test_app.h"
#include "wiring/menuwiring.h"

namespace torvex {
namespace {

using testing::AddFunds;
using testing::NameField;
using testing::ScreenTest;

class IndexNameTest : public ScreenTest {
 protected:
  IndexNameTest() { Stored("Market Index"); }
  void Stored(std::string_view name) {
    AddFunds(store, 2);
    store.FundName(kIndexSeries).name = NameText::From(name);
    store.Tables(1).index_annual_return = 0.04f;
    SaveAll();
    before = store;
  }
  bool Name() { return Run(SelectMarketIndexName); }
  bool FundNamesOnDisk() const { return std::filesystem::exists(dir.path() / "fundnam.dta"); }
  // The files on disk hold exactly `expected`, byte for byte.
  void ExpectOnDisk(const Store& expected) {
    const Store disk = Reload();
    for (const DataFileSpec& f : kDataFiles) {
      EXPECT_EQ(EncodeTable(disk, f.file), EncodeTable(expected, f.file)) << f.name;
    }
  }
  Store before;
};

TEST_F(IndexNameTest, TheScreenAndTheField) {
  terminal.Then([&] {
    EXPECT_EQ(Text(1, 29, 21), "Select a market index");
    EXPECT_EQ(Text(5, 15, 50), "Type the index name below - Max. of 17 characters.");
    EXPECT_EQ(Text(6, 17, 46), "Press <Enter/Return> to save the name entered.");
    EXPECT_EQ(Text(7, 12, 55), "Press <Esc> to reject the entry and return to the menu.");
    EXPECT_EQ(Text(10, 12, 32), "Type the new market index name: ");
    EXPECT_TRUE(IsRole(10, 12, 32, Role::kNormal));
    EXPECT_EQ(Text(10, 44, 17), std::string(17, ' '));
    EXPECT_TRUE(IsRole(10, 44, 17, Role::kHiLite));
    EXPECT_TRUE(IsRole(10, 61, 20, Role::kNormal));
    EXPECT_TRUE(screen.CursorVisible());
    EXPECT_EQ(screen.CursorRow(), 10);
    EXPECT_EQ(screen.CursorCol(), 44);
  });
  EXPECT_FALSE(Name());
}

TEST_F(IndexNameTest, WhatTheScreenSaysOfTheStoredName) {
  struct Case {
    const char* stored;
    int col;
    std::string row3;
  };
  const Case cases[] = {
      {"Market Index     ", 21, "No market index has been named before."},
      {"Market Index Fund", 21, "No market index has been named before."},
      {"Market index     ", 12, "The previously entered market index is Market index     "},
      {" Market Index    ", 12, "The previously entered market index is  Market Index    "},
      {"S&P 500          ", 12, "The previously entered market index is S&P 500          "},
      {"Wilshire 5000 Ttl", 12, "The previously entered market index is Wilshire 5000 Ttl"},
  };
  for (const Case& c : cases) {
    Stored(c.stored);
    EXPECT_FALSE(Name()) << c.stored;
    EXPECT_EQ(Row(3), std::string(static_cast<size_t>(c.col - 1), ' ') + c.row3 +
                          std::string(static_cast<size_t>(81 - c.col) - c.row3.size(), ' '))
        << c.stored;
  }
}

TEST_F(IndexNameTest, ANewNameIsStoredAtOnce) {
  struct Case {
    std::vector<Key> keys;
    std::string stored;
  };
  const Case cases[] = {
      {{keys::Char('D'), keys::Char('o'), keys::Char('w')}, NameField("Dow")},
      {{keys::Char(' '), keys::Char('X')}, NameField(" X")},
      {{keys::Char('A'), keys::Char('B'), keys::kLeft, keys::kBackspace}, NameField("B")},
      {{keys::Char('Z'), Key{129, 0}, keys::Char('r'), Key{156, 0}}, NameField("Z\x81r\x9C")},
  };
  for (const Case& c : cases) {
    Stored("Market Index");
    for (Key k : c.keys) terminal.Press(k);
    terminal.Press(keys::kEnter);
    ASSERT_TRUE(Name());
    EXPECT_EQ(store.FundName(kIndexSeries).name, c.stored);
    Store expected = before;
    expected.FundName(kIndexSeries).name = NameText::From(c.stored);
    ExpectOnDisk(expected);
  }
}

TEST_F(IndexNameTest, SeventeenCharactersFillTheRecord) {
  const struct {
    const char* typed;
    const char* stored;
  } cases[] = {
      {"Wilshire 5000 Ttl", "Wilshire 5000 Ttl"},
      // Typing on at the last place overwrites it.
      {"Wilshire 5000 Total", "Wilshire 5000 Tol"},
  };
  for (const auto& c : cases) {
    Stored("S&P 500");
    terminal.Type(c.typed).Press(keys::kEnter);
    ASSERT_TRUE(Name());
    Store expected = before;
    expected.FundName(kIndexSeries).name = NameText::From(c.stored);
    ExpectOnDisk(expected);
  }
}

TEST_F(IndexNameTest, NothingIsStoredForEscOrABlankName) {
  struct Case {
    const char* what;
    std::vector<Key> keys;
  };
  const Case cases[] = {
      {"Enter on the untouched field", {keys::kEnter}},
      {"blanks", {keys::Char(' '), keys::Char(' '), keys::kEnter}},
      {"a name rubbed out", {keys::Char('A'), keys::kBackspace, keys::kEnter}},
      {"Esc", {keys::Char('D'), keys::Char('o'), keys::Char('w'), keys::kEsc}},
  };
  for (const Case& c : cases) {
    Stored("S&P 500");
    std::filesystem::remove(dir.path() / "fundnam.dta");
    for (Key k : c.keys) terminal.Press(k);
    ASSERT_TRUE(Name()) << c.what;
    EXPECT_EQ(store.FundName(kIndexSeries).name, NameField("S&P 500")) << c.what;
    EXPECT_FALSE(FundNamesOnDisk()) << c.what << ": nothing may be written";
  }
}

TEST_F(IndexNameTest, ANameBeginningMarketIndexIsStoredButCountsAsNoName) {
  terminal.Type("Market Index 2").Press(keys::kEnter);
  ASSERT_TRUE(Name());
  EXPECT_EQ(Reload().FundName(kIndexSeries).name, NameField("Market Index 2"));
  EXPECT_FALSE(Name());
  EXPECT_EQ(Text(3, 21, 38), "No market index has been named before.");
}

// The name heads the index row of the tables as soon as it is stored.
TEST_F(IndexNameTest, TheTablesShowTheNewNameAtOnce) {
  FillDemo(store);
  store.dir = dir.path();
  SaveAll();
  WireMenu(menu);
  menu.SetTableLabels(store);
  // Configure, its fifth item; then the Performance Tables menu, table 1, the newest date.
  terminal.Press(
      {keys::kLeft, keys::kLeft, keys::kDown, keys::kDown, keys::kDown, keys::kDown, keys::kEnter});
  terminal.Then([&] { EXPECT_EQ(Text(3, 51, 17), "Demo Stock Index "); });
  terminal.Type("Dow Jones").Press(keys::kEnter);
  terminal.Then([&] { EXPECT_EQ(Text(10, 41, 35), " Select name of market index       "); });
  terminal.Press({keys::kLeft, keys::kEnter, keys::kEnter});
  EXPECT_FALSE(Run([&](App& a) { menu.Run(a); }));
  const int index_row = store.FundCount() + 5;
  EXPECT_EQ(Text(1, 9, 30), "Percent changes in share price");
  EXPECT_EQ(Text(index_row, 1, 17), "Dow Jones        ");
}

}  // namespace
}  // namespace torvex
