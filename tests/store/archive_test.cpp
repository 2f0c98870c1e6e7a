// The archive: its CSV reads back as the very archive that was written, a damaged one is
// refused with its line, and what drops off the five files lands in it, byte for byte.
#include "store/archive.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <fstream>

#include "dividends/update.h"
#include "funds/namelist.h"
#include "performance/performance.h"
#include "store/monthly.h"
#include "store/ownfiles.h"
#include "support/test_app.h"

namespace torvex {
namespace {

using testing::AddFunds;
using testing::DateRecord;
using testing::MonthEndDates;
using testing::TempDir;

uint32_t Bits(float v) { return std::bit_cast<uint32_t>(v); }

std::string Text(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

Archive Sample() {
  Archive a;
  a.dates.push_back(
      {DateRecord(2016, 12, 30), {{"Smith, Jones Fund", 0.1f}}, "\"S&P\" 500", 1.0f / 3});
  a.dates.push_back({DateRecord(2016, 11, 30),
                     {{"Demo Growth Fund", 99999999999.0f}, {" Lead blank", 1e-10f}},
                     "",
                     0.0f});
  a.dividends["Demo Growth Fund"] = {
      {0.0112f, DateRecord(2016, 12, 15).date_value, DateRecord(2016, 12, 15).date_text},
      {7.0f / 9, DateRecord(2016, 6, 15).date_value, DateRecord(2016, 6, 15).date_text}};
  return a;
}

TEST(ArchiveTest, ItIsReadableCsvThatReadsBackAsTheSameArchive) {
  const Archive a = Sample();
  const std::string text = Text(EncodeArchive(a));
  EXPECT_EQ(text,
            "kind,date,name,value\r\n"
            "date,2016-11-30,,\r\n"
            "price,2016-11-30,Demo Growth Fund,1e+11\r\n"
            "price,2016-11-30,\" Lead blank\",1e-10\r\n"
            "date,2016-12-30,,\r\n"
            "price,2016-12-30,\"Smith, Jones Fund\",0.1\r\n"
            "index,2016-12-30,\"\"\"S&P\"\" 500\",0.33333334\r\n"
            "dividend,2016-06-15,Demo Growth Fund,0.7777778\r\n"
            "dividend,2016-12-15,Demo Growth Fund,0.0112\r\n");
  Archive back;
  EXPECT_TRUE(ParseArchive(text, back).empty());
  EXPECT_EQ(back, a);
  // Every value is the very float that was stored.
  EXPECT_EQ(Bits(back.dates[0].index), Bits(1.0f / 3));
  EXPECT_EQ(Bits(back.dividends["Demo Growth Fund"][1].fraction), Bits(7.0f / 9));
  // LF line ends, a byte-order mark and rows in another order read as well.
  std::string lf =
      "\xEF\xBB\xBF"
      "kind,date,name,value\n"
      "dividend,2016-12-15,Demo Growth Fund,0.0112\n"
      "dividend,2016-06-15,Demo Growth Fund,0.7777778\n"
      "date,2016-12-30,,\n"
      "index,2016-12-30,\"\"\"S&P\"\" 500\",0.33333334\n"
      "price,2016-12-30,\"Smith, Jones Fund\",0.1\n"
      "date,2016-11-30,,\n"
      "price,2016-11-30,Demo Growth Fund,1e+11\n"
      "price,2016-11-30,\" Lead blank\",1e-10";
  Archive other;
  EXPECT_TRUE(ParseArchive(lf, other).empty());
  EXPECT_EQ(other.dividends, a.dividends);
  EXPECT_EQ(other.dates.size(), 2u);
  EXPECT_EQ(other.dates[0].date, a.dates[0].date);
}

TEST(ArchiveTest, EveryFaultIsNamedWithItsLine) {
  const std::string head = "kind,date,name,value\r\n";
  struct Case {
    const char* name;
    std::string text;
    std::string fault;
  };
  const Case cases[] = {
      {"no header", "date,2016-11-30,,\r\n", "archive.csv: line 1: the first line must be"},
      {"empty", "", "archive.csv: line 1: the first line must be"},
      {"a broken quote", head + "price,2016-11-30,\"Fund,1\r\n",
       "archive.csv: line 2: a quoted field is never closed"},
      {"three fields", head + "date,2016-11-30,\r\n", "archive.csv: line 2: a row has 4 fields"},
      {"an unknown kind", head + "prize,2016-11-30,Fund,1\r\n",
       "line 2: the kind \"prize\" is none of"},
      {"no date", head + "date,2016-02-30,,\r\n", "line 2: \"2016-02-30\" is no date"},
      {"a date out of range", head + "date,1979-12-31,,\r\n", "line 2: \"1979-12-31\" is no date"},
      {"a date twice", head + "date,2016-11-30,,\r\ndate,2016-11-30,,\r\n",
       "line 3: the price date 2016-11-30 is archived twice"},
      {"a price before its date", head + "price,2016-11-30,Fund,1\r\n",
       "line 2: a price row follows the date row of its date"},
      {"not a number", head + "date,2016-11-30,,\r\nprice,2016-11-30,Fund,1.5x\r\n",
       "line 3: the value \"1.5x\" is not a finite number"},
      {"not finite", head + "date,2016-11-30,,\r\nindex,2016-11-30,,inf\r\n",
       "line 3: the value \"inf\" is not a finite number"},
      {"a name too long", head + "dividend,2016-11-30,A name far too long for it,0.1\r\n",
       "line 2: the name \"A name far too long for it\" is longer than the 17"},
      {"no name", head + "dividend,2016-11-30,,0.1\r\n", "line 2: the name is empty"},
      {"two prices of a fund",
       head + "date,2016-11-30,,\r\nprice,2016-11-30,F,1\r\nprice,2016-11-30,F,2\r\n",
       "line 4: F has two prices on 2016-11-30"},
      {"a dividend twice", head + "dividend,2016-11-30,F,0.1\r\ndividend,2016-11-30,F,0.2\r\n",
       "line 3: the dividend of F on 2016-11-30 is archived twice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Archive a;
    std::vector<LoadError> faults = ParseArchive(c.text, a);
    ASSERT_FALSE(faults.empty());
    EXPECT_EQ(faults[0].file(), kArchiveFile);
    EXPECT_NE(std::string(faults[0].what()).find(c.fault), std::string::npos) << faults[0].what();
  }
  // Every faulty line is listed, not only the first.
  Archive a;
  EXPECT_EQ(
      ParseArchive(head + "date,x,,\r\nprize,2016-11-30,F,1\r\ndate,2016-11-30,,\r\n", a).size(),
      2u);
}

class ArchiveStoreTest : public ::testing::Test {
 protected:
  // Three funds and the index on 121 month ends to 11/30/26, prices that are no round numbers.
  void SetUp() override {
    store.dir = dir.path();
    AddFunds(store, 3);
    store.FundName(kIndexSeries).name = NameText::From("Stock Index");
    MonthEndDates(store, kPriceDates, 2026, 11);
    for (int d = 1; d <= kPriceDates; ++d) {
      for (int s : {1, 2, 3, kIndexSeries}) store.Price(d, s) = (10.0f * s + d) / 3.0f;
    }
    store.Price(kPriceDates, 2) = 0.0f;  // no price of Fund 2 on the oldest date
  }
  void Save() {
    SaveFiles(store, {DataFile::kFundNames, DataFile::kDividends, DataFile::kSharePrices,
                      DataFile::kDates, DataFile::kTables});
  }
  TempDir dir;
  Store store;
};

TEST_F(ArchiveStoreTest, AFolderWithoutAnArchiveLoadsAsBeforeAndADamagedOneIsRefused) {
  Save();
  Store loaded;
  loaded.dir = dir.path();
  LoadAllFiles(loaded);
  EXPECT_TRUE(loaded.archive.Empty());
  EXPECT_FALSE(std::filesystem::exists(dir.path() / kArchiveFile));

  std::ofstream(dir.path() / kArchiveFile, std::ios::binary)
      << "kind,date,name,value\r\ndate,2016-10-31,,\r\nprice,2016-10-31,Fund 1,abc\r\n";
  try {
    LoadAllFiles(loaded);
    ADD_FAILURE() << "a damaged archive loaded";
  } catch (const LoadError& e) {
    EXPECT_EQ(e.file(), kArchiveFile);
    EXPECT_EQ(std::string(e.what()),
              "archive.csv: line 3: the value \"abc\" is not a finite number");
  }
  std::filesystem::remove(dir.path() / kArchiveFile);
  std::filesystem::create_symlink(dir.path() / "fundnam.dta", dir.path() / kArchiveFile);
  EXPECT_THROW(LoadAllFiles(loaded), LoadError);
}

TEST_F(ArchiveStoreTest, TheMonthlyUpdateOfAFullHistoryKeepsTheOldestDateWithEveryPrice) {
  const Store before = store;
  std::array<float, kSeries> prices{};
  prices[0] = 1.5f;
  prices[kIndexSeries - 1] = 2.5f;
  EXPECT_TRUE(StoreMonthlyUpdate(store, prices, DateRecord(2026, 12, 31)));
  ASSERT_EQ(store.archive.dates.size(), 1u);
  const ArchivedDate& kept = store.archive.dates[0];
  EXPECT_EQ(kept.date, before.PriceDate(kPriceDates));
  ASSERT_EQ(kept.prices.size(), 2u);  // Fund 2 had no price
  EXPECT_EQ(kept.prices[0].first, "Fund 1");
  EXPECT_EQ(Bits(kept.prices[0].second), Bits(before.Price(kPriceDates, 1)));
  EXPECT_EQ(kept.prices[1].first, "Fund 3");
  EXPECT_EQ(Bits(kept.prices[1].second), Bits(before.Price(kPriceDates, 3)));
  EXPECT_EQ(Bits(kept.index), Bits(before.Price(kPriceDates, kIndexSeries)));
  EXPECT_EQ(kept.index_name, "Stock Index");

  // The whole history runs on into the archive, in the record's slots.
  const PriceHistory history(store);
  ASSERT_EQ(history.Length(), 122);
  for (int s : {1, 2, 3, kIndexSeries}) {
    EXPECT_EQ(Bits(history.Price(122, s)), Bits(before.Price(kPriceDates, s))) << s;
  }
  EXPECT_EQ(HistoryDateText(store, 122), before.PriceDate(kPriceDates).date_text);

  // A history that is not full drops nothing.
  Store short_record;
  AddFunds(short_record, 1);
  MonthEndDates(short_record, 3, 2026, 11);
  EXPECT_FALSE(StoreMonthlyUpdate(short_record, prices, DateRecord(2026, 12, 31)));
  EXPECT_TRUE(short_record.archive.Empty());
}

TEST_F(ArchiveStoreTest, RenamedFundsRowsFollowErasedFundsRowsGo) {
  for (int m = 1; m <= 3; ++m) {
    ArchiveOldestPriceDate(store);
    ShiftPriceHistory(store);
  }
  // A full record of monthly dividends of Fund 3, the newest in November 2026.
  for (int k = 1; k <= kDividendEntries; ++k) {
    const int m = 2026 * 12 + 10 - (k - 1);
    const PriceDateRecord day = DateRecord(m / 12, m % 12 + 1, 15);
    store.Dividend(k, 3) = {0.001f * static_cast<float>(k), day.date_value, day.date_text};
  }
  EXPECT_TRUE(
      StoreNewestDividend(store, 3, 0.02f, DateRecord(2026, 12, 20).date_value, "12/20/26"));
  ASSERT_EQ(ArchivedDividendsOf(store, 3).size(), 1u);

  EXPECT_TRUE(ArchiveRenameFund(store, store.FundName(3).name, NameText::From("Renamed")));
  store.FundName(3).name = NameText::From("Renamed");
  EXPECT_EQ(ArchivedDividendsOf(store, 3).size(), 1u);
  EXPECT_EQ(store.archive.dates[0].prices.back().first, "Renamed");
  EXPECT_FALSE(ArchiveRenameFund(store, NameText::From("Nobody"), NameText::From("Else")));

  EXPECT_TRUE(EraseFund(store, 3));
  EXPECT_TRUE(store.archive.dividends.empty());
  for (const ArchivedDate& d : store.archive.dates) {
    for (const auto& p : d.prices) EXPECT_NE(p.first, "Renamed");
  }
  // Erasing a fund without archived rows leaves the archive alone.
  store.archive = Archive{};
  EXPECT_FALSE(EraseFund(store, 2));
}

// The one dividend walk counts archived dividends after the start and not after the end, as it
// counts the stored ones, and none that a correction brought back into the record twice.
TEST_F(ArchiveStoreTest, TheDividendWalkGoesOnThroughTheArchive) {
  const float t_start = DateRecord(2016, 11, 30).date_value;
  const float t_end = DateRecord(2026, 11, 30).date_value;
  // 60 monthly dividends on the 15th, from 12/15/21 back to 01/15/17: 51 stored, 9 archived.
  std::vector<DividendEntry> all;
  for (int i = 0; i < 60; ++i) {
    const int m = 2021 * 12 + 11 - i;
    const PriceDateRecord day = DateRecord(m / 12, m % 12 + 1, 15);
    all.push_back({0.004f + 0.0001f * static_cast<float>(i), day.date_value, day.date_text});
  }
  for (int k = 1; k <= kDividendEntries; ++k) store.Dividend(k, 1) = all[k - 1];
  double expected = 20.0;
  for (const DividendEntry& e : all) expected = static_cast<float>(expected * (1.0 + e.fraction));
  const float stored_only = WithDividends(store, 1, 20.0f, t_start, t_end);
  store.archive.dividends["Fund 1"].assign(all.begin() + kDividendEntries, all.end());
  const float with_archive = WithDividends(store, 1, 20.0f, t_start, t_end);
  EXPECT_EQ(with_archive, static_cast<float>(expected));
  EXPECT_GT(with_archive, stored_only * 1.03f);  // nine dividends of about 0.9 %
  // A start inside the archive counts only what lies after it; one on the start is not counted.
  const float mid_start = all[55].date_value;
  double part = 20.0;
  for (int i = 0; i < 55; ++i) part = static_cast<float>(part * (1.0 + all[i].fraction));
  EXPECT_EQ(WithDividends(store, 1, 20.0f, mid_start, t_end), static_cast<float>(part));
  // An archived dividend on a stored one's day counts once.
  store.archive.dividends["Fund 1"].push_back(all[50]);
  EXPECT_EQ(WithDividends(store, 1, 20.0f, t_start, t_end), with_archive);
  // Another fund's archive is not this one's.
  EXPECT_EQ(WithDividends(store, 2, 20.0f, t_start, t_end), 20.0f);
}

}  // namespace
}  // namespace torvex
