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
#include "store/historyedits.h"
#include "store/monthly.h"
#include "store/ownfiles.h"
#include "store/recovery.h"
#include "support/test_app.h"

namespace torvex {
namespace {

using testing::AddFunds;
using testing::DateRecord;
using testing::MonthEndDates;
using testing::TempDir;

uint32_t Bits(float v) { return std::bit_cast<uint32_t>(v); }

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
      << "date,Fund 1,Stock Index\r\n2016-09-30,1,2\r\n2016-10-31,abc,2\r\n";
  try {
    LoadAllFiles(loaded);
    ADD_FAILURE() << "a damaged archive loaded";
  } catch (const LoadError& e) {
    EXPECT_EQ(e.file(), kArchiveFile);
    EXPECT_EQ(std::string(e.what()),
              "archive.csv: line 3: the value \"abc\" (column 2) is not a finite number");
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
  ASSERT_EQ(store.archive.View().dates.size(), 1u);
  const ArchivedDate& kept = store.archive.View().dates[0];
  EXPECT_EQ(kept.date, before.PriceDate(kPriceDates));
  // Fund 2 had no price: it has no column yet.
  EXPECT_EQ(store.archive.View().funds, (std::vector<std::string>{"Fund 1", "Fund 3"}));
  ASSERT_EQ(kept.prices.size(), 2u);
  EXPECT_EQ(Bits(kept.prices[0]), Bits(before.Price(kPriceDates, 1)));
  EXPECT_EQ(Bits(kept.prices[1]), Bits(before.Price(kPriceDates, 3)));
  EXPECT_EQ(Bits(kept.index), Bits(before.Price(kPriceDates, kIndexSeries)));
  EXPECT_EQ(store.archive.View().index_name, "Stock Index");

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
  // Fund 2's column came with the second date, the first on which it had a price.
  EXPECT_EQ(store.archive.View().funds, (std::vector<std::string>{"Fund 1", "Renamed", "Fund 2"}));
  EXPECT_FALSE(ArchiveRenameFund(store, NameText::From("Nobody"), NameText::From("Else")));

  EXPECT_TRUE(EraseFund(store, 3));
  EXPECT_TRUE(store.archive.View().dividends.empty());
  EXPECT_EQ(store.archive.View().funds, (std::vector<std::string>{"Fund 1", "Fund 2"}));
  for (const ArchivedDate& d : store.archive.View().dates) EXPECT_EQ(d.prices.size(), 2u);
  // Erasing a fund without archived rows leaves the archive alone.
  store.archive = Archive{};
  EXPECT_FALSE(EraseFund(store, 2));
}

// What frees the oldest place takes the newest archived row back into it: date 121 or entry 51
// of a full list, and in a list an older TORVEX left short beside its archive the place after
// its last row, so that the rows stay together.
TEST_F(ArchiveStoreTest, AnErasureTakesTheNewestArchivedRowIntoTheFreedPlace) {
  for (const bool full : {true, false}) {
    SCOPED_TRACE(full ? "full" : "short");
    Store s = store;
    if (!full) {
      s.archive = Archive{};
      EXPECT_FALSE(ErasePriceDateAt(s, 1));  // nothing archived: nothing back
    }
    s.archive = Archive{};
    ArchivePrices(s, DateRecord(2016, 9, 30), {1.5f, 2.5f, 3.5f});
    ArchivePrices(s, DateRecord(2016, 8, 31), {1.25f});
    const int last = full ? kPriceDates : kPriceDates - 1;
    EXPECT_TRUE(ErasePriceDateAt(s, 2));
    EXPECT_EQ(s.PriceDate(last).date_text, "09/30/16");
    EXPECT_EQ(s.Price(last, 3), 3.5f);
    if (!full) {
      EXPECT_EQ(s.PriceDate(kPriceDates).date_text, kEmptyDateMarker);
    }
    EXPECT_EQ(s.archive.DateCount(), 1u);

    for (int k = 1; k <= kDividendEntries - (full ? 0 : 5); ++k) {
      const int m = 2026 * 12 + 10 - k;
      const PriceDateRecord day = DateRecord(m / 12, m % 12 + 1, 15);
      s.Dividend(k, 1) = {0.01f, day.date_value, day.date_text};
    }
    ArchiveDividend(s, 1, {0.02f, DateRecord(2016, 1, 15).date_value, DateText::From("01/15/16")});
    EXPECT_TRUE(EraseDividendAt(s, 1, 1));
    const int entry = full ? kDividendEntries : kDividendEntries - 5;
    EXPECT_EQ(s.Dividend(entry, 1).date_text, "01/15/16");
    EXPECT_EQ(s.Dividend(entry, 1).fraction, 0.02f);
    EXPECT_TRUE(ArchivedDividendsOf(s, 1).empty());
    EXPECT_FALSE(EraseDividendAt(s, 1, 1));
  }
}

// The one dividend walk counts every dividend once, in date order, wherever it is kept: after
// the start and not after the end, the stored and the archived ones merged by their dates.
TEST_F(ArchiveStoreTest, TheDividendWalkCountsEveryDividendOnceInDateOrder) {
  const float t_start = DateRecord(2016, 11, 30).date_value;
  const float t_end = DateRecord(2026, 11, 30).date_value;
  // 60 monthly dividends on the 15th, from 12/15/21 back to 01/15/17: 51 stored, 9 archived.
  std::vector<DividendEntry> all;
  for (int i = 0; i < 60; ++i) {
    const int m = 2021 * 12 + 11 - i;
    const PriceDateRecord day = DateRecord(m / 12, m % 12 + 1, 15);
    all.push_back({0.004f + 0.0001f * static_cast<float>(i), day.date_value, day.date_text});
  }
  // Newest first, each step rounded to float: the walk as the tables define it.
  const auto walk = [](const std::vector<DividendEntry>& list, double after, double until) {
    double p = 20.0;
    for (const DividendEntry& e : list) {
      if (e.date_value > after + kDividendDateSlack && e.date_value <= until + kDividendDateSlack) {
        p = static_cast<float>(p * (1.0 + e.fraction));
      }
    }
    return static_cast<float>(p);
  };
  for (int k = 1; k <= kDividendEntries; ++k) store.Dividend(k, 1) = all[k - 1];
  const float stored_only = WithDividends(store, 1, 20.0f, t_start, t_end);
  store.archive.Edit().dividends["Fund 1"].assign(all.begin() + kDividendEntries, all.end());
  const float with_archive = WithDividends(store, 1, 20.0f, t_start, t_end);
  EXPECT_EQ(with_archive, walk(all, t_start, t_end));
  EXPECT_GT(with_archive, stored_only * 1.03f);  // nine dividends of about 0.9 %
  // A start inside the archive counts only what lies after it; one on the start is not counted,
  // one on the end is.
  EXPECT_EQ(WithDividends(store, 1, 20.0f, all[55].date_value, t_end),
            walk(all, all[55].date_value, t_end));
  EXPECT_EQ(WithDividends(store, 1, 20.0f, t_start, all[52].date_value),
            walk(all, t_start, all[52].date_value));
  EXPECT_EQ(WithDividends(AllDividendsOf(store, 1), 20.0f, t_start, t_end), with_archive);

  // Kept where a torn copy or an older TORVEX left them: the record's oldest older than some
  // archived ones, and an archived one on a stored one's day (counted once, as the record holds
  // it). Every one counts all the same, by its date.
  std::vector<DividendEntry> mixed(all.begin(), all.begin() + 50);
  mixed.push_back(all[58]);  // stored entry 51, older than two archived ones
  for (int k = 1; k <= kDividendEntries; ++k) store.Dividend(k, 1) = mixed[k - 1];
  DividendEntry twin = all[10];
  twin.fraction = 0.5f;  // the archive's copy of stored entry 11, with another fraction
  store.archive.Edit().dividends["Fund 1"] = {all[10], all[50], all[51], all[52], all[53],
                                              all[54], all[55], all[56], all[57], all[59]};
  store.archive.Edit().dividends["Fund 1"][0] = twin;
  EXPECT_EQ(WithDividends(store, 1, 20.0f, t_start, t_end), with_archive);
  EXPECT_EQ(WithDividends(AllDividendsOf(store, 1), 20.0f, t_start, t_end), with_archive);
  EXPECT_EQ(AllDividendsOf(store, 1).size(), 60u);
  // Another fund's archive is not this one's.
  EXPECT_EQ(WithDividends(store, 2, 20.0f, t_start, t_end), 20.0f);
}

}  // namespace
}  // namespace torvex
