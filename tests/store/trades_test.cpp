#include "store/trades.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/datevalue.h"
#include "demodata.h"
#include "funds/namelist.h"
#include "store/archive.h"
#include "support/run_binary.h"
#include "support/test_app.h"

namespace torvex {
namespace {

std::string Text(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

constexpr const char* kHeading = "date,fund,action,units,price,fee\r\n";

// Every number reads back as the very value written, a name with a comma is quoted, and the
// trades of a day keep their order when the file is put in date order.
TEST(TradesFileTest, ReadsBackWhatItWrites) {
  const std::string file = std::string(kHeading) +
                           "2026-12-15,Demo Growth Fund,buy,10,51.5,0\r\n"
                           "2026-03-01,\"Smith, Jones Fund\",buy,0.1,18.3333333,4.95\r\n"
                           "2026-12-15,Demo Growth Fund,sell,3.125,52,1\r\n"
                           "\r\n"
                           "2026-03-01,Caf\xC3\xA9 Fund,buy,123456.789,0.0001,0\r\n";
  std::vector<Trade> trades;
  ASSERT_TRUE(ParseTrades(file, trades).empty());
  ASSERT_EQ(trades.size(), 4u);
  EXPECT_EQ(trades[0].fund, "Smith, Jones Fund");
  EXPECT_EQ(trades[0].line, 3);
  EXPECT_EQ(trades[1].fund, "Caf\xC3\xA9 Fund");
  EXPECT_EQ(trades[2].action, TradeAction::kBuy);
  EXPECT_EQ(trades[3].action, TradeAction::kSell);
  EXPECT_EQ(trades[3].date.date_text, DateText::From("12/15/26"));
  EXPECT_FLOAT_EQ(trades[3].date.date_value, DateValue(2026, 12, 15));
  EXPECT_EQ(trades[0].price, 18.3333333);
  const std::string written = Text(EncodeTrades(trades));
  EXPECT_EQ(written, std::string(kHeading) +
                         "2026-03-01,\"Smith, Jones Fund\",buy,0.1,18.3333333,4.95\r\n"
                         "2026-03-01,Caf\xC3\xA9 Fund,buy,123456.789,0.0001,0\r\n"
                         "2026-12-15,Demo Growth Fund,buy,10,51.5,0\r\n"
                         "2026-12-15,Demo Growth Fund,sell,3.125,52,1\r\n");
  std::vector<Trade> again;
  ASSERT_TRUE(ParseTrades(written, again).empty());
  EXPECT_EQ(again, trades);
  EXPECT_EQ(Text(EncodeTrades({})), kHeading);
}

TEST(TradesFileTest, EveryFaultIsNamedByItsLine) {
  struct Case {
    const char* name;
    std::string file;
    std::vector<std::string> faults;
  };
  const std::vector<Case> cases = {
      {"no heading",
       "2026-12-15,Demo Growth Fund,buy,10,51.5,0\r\n",
       {"trades.csv: line 1: the first line must be the heading date,fund,action,units,price,fee"}},
      {"empty",
       "",
       {"trades.csv: line 1: the first line must be the heading date,fund,action,units,price,fee"}},
      {"every kind of bad row",
       std::string(kHeading) + "2026-12-15,Demo Growth Fund,buy,10,51.5\r\n"
                               "12/15/26,Demo Growth Fund,buy,10,51.5,0\r\n"
                               "2026-02-30,Demo Growth Fund,buy,10,51.5,0\r\n"
                               "2026-12-15,,buy,10,51.5,0\r\n"
                               "2026-12-15,A name far longer than seventeen,buy,10,51.5,0\r\n"
                               "2026-12-15,Demo Growth Fund,Buy,10,51.5,0\r\n"
                               "2026-12-15,Demo Growth Fund,sell,0,51.5,0\r\n"
                               "2026-12-15,Demo Growth Fund,sell,-1,51.5,0\r\n"
                               "2026-12-15,Demo Growth Fund,sell,1,nan,0\r\n"
                               "2026-12-15,Demo Growth Fund,sell,1,2,-0.5\r\n"
                               "2026-12-15,Demo Growth Fund,sell,1e12,2,0\r\n"
                               "2026-12-15,\xFF,buy,1,2,0\r\n"
                               "2026-12-15,Ends in a blank ,buy,1,2,0\r\n"
                               "2026-12-15,Demo Growth Fund,buy,1,2,0\r\n",
       {"trades.csv: line 2: a trade has 6 fields (date,fund,action,units,price,fee), this one 5",
        "trades.csv: line 3: \"12/15/26\" is no date of 1980 to 2079 written YYYY-MM-DD",
        "trades.csv: line 4: \"2026-02-30\" is no date of 1980 to 2079 written YYYY-MM-DD",
        "trades.csv: line 5: the fund's name is empty",
        "trades.csv: line 6: the name \"A name far longer than seventeen\" is longer than the 17 "
        "characters of a fund's name",
        "trades.csv: line 7: the action \"Buy\" is neither buy nor sell",
        "trades.csv: line 8: the units \"0\" are not a number above 0 (at most 100000000000)",
        "trades.csv: line 9: the units \"-1\" are not a number above 0 (at most 100000000000)",
        "trades.csv: line 10: the price \"nan\" is not a number above 0 (at most 100000000000)",
        "trades.csv: line 11: the fee \"-0.5\" is not a number of 0 or more (at most 100000000000)",
        "trades.csv: line 12: the units \"1e12\" are not a number above 0 (at most 100000000000)",
        "trades.csv: line 13: the fund's name is not UTF-8 text",
        "trades.csv: line 14: the name \"Ends in a blank \" ends in a blank, which no fund's name "
        "does"}},
      {"a broken quote",
       std::string(kHeading) + "2026-12-15,\"Demo,buy,1,2,0\r\n",
       {"trades.csv: line 2: the quoted field is never closed (a quote is missing)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Trade> trades;
    std::vector<std::string> got;
    for (const LoadError& e : ParseTrades(c.file, trades)) got.push_back(e.what());
    EXPECT_EQ(got, c.faults);
    EXPECT_TRUE(trades.empty()) << "a file with faults gives no trades";
  }
}

// A number reads as the very double its decimal text names however it is written, short or
// long, with an exponent or leading zeros, whatever ends its line; a row that is nearly plain
// is read as carefully as any other.
TEST(TradesFileTest, EveryFormOfARowReadsAsItsDecimals) {
  struct Case {
    const char* row;  // after the heading
    double units, price, fee;
  };
  const std::vector<Case> cases = {
      {"2026-12-15,Fund A,buy,10,51.37,0\r\n", 10, 51.37, 0},
      {"2026-12-15,Fund A,buy,0.1,0.2,0.3\n", 0.1, 0.2, 0.3},
      {"2026-12-15,Fund A,buy,12345678901.2345,99999999999.999,4.95", 12345678901.2345,
       99999999999.999, 4.95},
      {"2026-12-15,Fund A,buy,0.123456789012345678,1234567890.12345678,0.000000000000001\r",
       0.123456789012345678, 1234567890.12345678, 0.000000000000001},
      {"2026-12-15,Fund A,buy,1e3,2.5E-1,00012.50\r\n", 1e3, 2.5e-1, 12.5},
      {"2026-12-15,Fund A,buy,12.,.5,0\r\n", 12, 0.5, 0},
      {"2026-12-15,\"Fund A\",buy,3,4,5\r\n", 3, 4, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    std::vector<Trade> trades;
    const std::vector<LoadError> faults = ParseTrades(std::string(kHeading) + c.row, trades);
    ASSERT_TRUE(faults.empty()) << faults[0].what();
    ASSERT_EQ(trades.size(), 1u);
    EXPECT_EQ(trades[0].fund, "Fund A");
    EXPECT_EQ(trades[0].units, c.units);
    EXPECT_EQ(trades[0].price, c.price);
    EXPECT_EQ(trades[0].fee, c.fee);
    EXPECT_EQ(trades[0].line, 2);
  }
  std::vector<Trade> trades;
  const std::vector<LoadError> extra =
      ParseTrades(std::string(kHeading) + "2026-12-15,Fund A,buy,1,2,3,\r\n", trades);
  ASSERT_EQ(extra.size(), 1u);
  EXPECT_STREQ(extra[0].what(),
               "trades.csv: line 2: a trade has 6 fields (date,fund,action,units,price,fee), "
               "this one 7");
  // A row cut short: the next line's comma is not its.
  const std::vector<LoadError> cut = ParseTrades(
      std::string(kHeading) + "2026-12-15,Fund A\n2026-12-16,Fund B,buy,1,2,3\n", trades);
  ASSERT_EQ(cut.size(), 1u);
  EXPECT_STREQ(cut[0].what(),
               "trades.csv: line 2: a trade has 6 fields (date,fund,action,units,price,fee), "
               "this one 2");
  const std::vector<LoadError> two_returns =
      ParseTrades(std::string(kHeading) + "2026-12-15,Fund A,buy,1,2,3\r\r\n", trades);
  ASSERT_EQ(two_returns.size(), 1u);
  EXPECT_NE(std::string(two_returns[0].what()).find("line 2: the fee"), std::string::npos);
}

// The file beside the five: none is no trades; a link, a folder or a damaged file stops the
// load with the file's name.
TEST(TradesFileTest, LoadsFromTheFolder) {
  testing::TempDir dir;
  Store store;
  store.dir = dir.path();
  LoadTrades(store);
  EXPECT_TRUE(store.trades.empty());
  EXPECT_TRUE(TradesFaults(dir.path()).empty());
  testing::WriteFile(dir.path() / "trades.csv",
                     std::string(kHeading) + "2026-12-15,Demo Growth Fund,buy,10,51.5,0\r\n");
  LoadTrades(store);
  ASSERT_EQ(store.trades.size(), 1u);
  testing::WriteFile(dir.path() / "trades.csv", std::string(kHeading) + "2026-12-15,x\r\n");
  EXPECT_THROW(LoadTrades(store), LoadError);
  ASSERT_EQ(TradesFaults(dir.path()).size(), 1u);
  std::filesystem::remove(dir.path() / "trades.csv");
  std::filesystem::create_symlink("elsewhere.csv", dir.path() / "trades.csv");
  ASSERT_EQ(TradesFaults(dir.path()).size(), 1u);
  EXPECT_NE(std::string(TradesFaults(dir.path())[0].what()).find("trades.csv: is a symbolic link"),
            std::string::npos);
  std::filesystem::remove(dir.path() / "trades.csv");
  std::filesystem::create_directory(dir.path() / "trades.csv");
  EXPECT_STREQ(TradesFaults(dir.path())[0].what(), "trades.csv: is a folder, not a file");
}

TEST(TradesFileTest, RenameCarriesAndEraseTakesAFundsTrades) {
  Store store;
  FillDemo(store);
  store.BuildDisplayOrder();
  const NameText growth = store.FundName(1).name;
  const std::string name = ArchiveNameOf(growth);
  ASSERT_TRUE(ParseTrades(std::string(kHeading) + "2026-01-15," + name +
                              ",buy,10,20,0\r\n"
                              "2026-01-15,Left Behind,buy,1,2,0\r\n"
                              "2026-02-15,Renamed,buy,1,2,0\r\n",
                          store.trades)
                  .empty());
  ASSERT_EQ(TradesWarnings(store).size(), 2u);
  EXPECT_EQ(TradesWarnings(store)[0],
            "trades.csv: line 3: \"Left Behind\" is no fund of the record; its trades count for "
            "nothing");
  EXPECT_TRUE(TradesRenameFund(store, growth, NameText::From("Renamed")));
  ASSERT_EQ(store.trades.size(), 2u) << "the trades left under the new name give way";
  EXPECT_EQ(store.trades[0].fund, "Renamed");
  EXPECT_FALSE(TradesRenameFund(store, growth, NameText::From("Other")));
  EXPECT_TRUE(TradesEraseFund(store, NameText::From("Renamed")));
  ASSERT_EQ(store.trades.size(), 1u);
  EXPECT_EQ(store.trades[0].fund, "Left Behind");
  EXPECT_FALSE(TradesEraseFund(store, NameText::From("Renamed")));
}

// Erasing a fund, as its screen does, takes its trades and says so, that its save carries
// trades.csv.
TEST(TradesFileTest, ErasingAFundTakesItsTrades) {
  Store store;
  FillDemo(store);
  store.BuildDisplayOrder();
  const std::string third = ArchiveNameOf(store.FundName(3).name);
  ASSERT_TRUE(ParseTrades(std::string(kHeading) + "2026-01-15," + third + ",buy,1,2,0\r\n" +
                              "2026-01-15,Demo Growth Fund,buy,1,2,0\r\n",
                          store.trades)
                  .empty());
  bool traded = false;
  EraseFund(store, 3, &traded);
  EXPECT_TRUE(traded);
  ASSERT_EQ(store.trades.size(), 1u);
  EXPECT_EQ(store.trades[0].fund, "Demo Growth Fund");
  EraseFund(store, 3, &traded);
  EXPECT_FALSE(traded);
  EXPECT_EQ(WithTrades({DataFile::kFundNames}, true),
            (std::vector<DataFile>{DataFile::kFundNames, DataFile::kTrades}));
}

TEST(TradesFileTest, ATradeGoesAfterTheOthersOfItsDay) {
  std::vector<Trade> trades(3);
  trades[0].date.date_value = 10;
  trades[1].date.date_value = 20;
  trades[2].date.date_value = 20;
  Trade t;
  t.date.date_value = 20;
  t.units = 7;
  AddTrade(trades, t);
  ASSERT_EQ(trades.size(), 4u);
  EXPECT_EQ(trades[3].units, 7);
  t.date.date_value = 15;
  t.units = 8;
  AddTrade(trades, t);
  EXPECT_EQ(trades[1].units, 8);
}

}  // namespace
}  // namespace torvex
