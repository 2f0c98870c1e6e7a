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
#include "store/recovery.h"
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
  a.funds = {"Demo Growth Fund", "Smith, Jones Fund", " Lead blank"};
  a.index_name = "\"S&P\" 500";
  a.dates.push_back({DateRecord(2016, 12, 30), {0.0f, 0.1f, 0.0f}, 1.0f / 3});
  a.dates.push_back({DateRecord(2016, 11, 30), {99999999999.0f, 0.0f, 1e-10f}, 0.0f});
  a.dividends["Demo Growth Fund"] = {
      {0.0112f, DateRecord(2016, 12, 15).date_value, DateRecord(2016, 12, 15).date_text},
      {7.0f / 9, DateRecord(2016, 6, 15).date_value, DateRecord(2016, 6, 15).date_text}};
  a.dividends["Smith, Jones Fund"] = {
      {-0.0f, DateRecord(2016, 9, 1).date_value, DateRecord(2016, 9, 1).date_text}};
  return a;
}

TEST(ArchiveTest, ItIsReadableCsvThatReadsBackAsTheSameArchive) {
  const Archive a = Sample();
  const std::string text = Text(EncodeArchive(a));
  // The forms of export and import: the prices, then after an empty line the dividends.
  EXPECT_EQ(text,
            "date,Demo Growth Fund,\"Smith, Jones Fund\",\" Lead blank\",\"\"\"S&P\"\" 500\"\r\n"
            "2016-11-30,1e+11,,1e-10,\r\n"
            "2016-12-30,,0.1,,0.33333334\r\n"
            "\r\n"
            "fund,date,fraction\r\n"
            "Demo Growth Fund,2016-06-15,0.7777778\r\n"
            "\"Smith, Jones Fund\",2016-09-01,-0\r\n"
            "Demo Growth Fund,2016-12-15,0.0112\r\n");
  Archive back;
  EXPECT_TRUE(ParseArchive(text, back).empty());
  EXPECT_EQ(back, a);
  // Every value is the very float that was stored.
  EXPECT_EQ(Bits(back.dates[0].index), Bits(1.0f / 3));
  EXPECT_EQ(Bits(back.dividends["Demo Growth Fund"][1].fraction), Bits(7.0f / 9));
  EXPECT_EQ(Bits(back.dividends["Smith, Jones Fund"][0].fraction), Bits(-0.0f));
  // LF line ends, a byte-order mark, rows in another order and no dividends read as well.
  std::string lf =
      "\xEF\xBB\xBF"
      "date,Demo Growth Fund,\"Smith, Jones Fund\",\" Lead blank\",\"\"\"S&P\"\" 500\"\n"
      "2016-12-30,,0.1,,0.33333334\n"
      "2016-11-30,1e+11,,1e-10,";
  Archive other;
  EXPECT_TRUE(ParseArchive(lf, other).empty());
  EXPECT_EQ(other.dates, a.dates);
  EXPECT_TRUE(other.dividends.empty());
}

TEST(ArchiveTest, EveryFaultIsNamedWithItsLine) {
  const std::string head = "date,F,G,Index\r\n";
  const std::string divs = head + "\r\nfund,date,fraction\r\n";
  struct Case {
    const char* name;
    std::string text;
    std::string fault;
  };
  const Case cases[] = {
      {"no heading", "2016-11-30,1,2,3\r\n", "archive.csv: line 1: the first line must be"},
      {"empty", "", "archive.csv: line 1: the first line must be"},
      {"a fund heading two columns", "date,F,F,Index\r\n", "line 1: F heads two columns"},
      {"a name too long", "date,A name far too long for it,Index\r\n",
       "line 1: the name \"A name far too long for it\" is longer than the 17"},
      {"a broken quote", head + "2016-11-30,\"1,2,3\r\n",
       "archive.csv: line 2: the quoted field is never closed"},
      {"three fields", head + "2016-11-30,1,2\r\n", "line 2: the row has 3 fields, the heading 4"},
      {"no date", head + "2016-02-30,1,2,3\r\n", "line 2: \"2016-02-30\" is no date"},
      {"a date out of range", head + "1979-12-31,1,2,3\r\n", "line 2: \"1979-12-31\" is no date"},
      {"a date twice", head + "2016-11-30,1,2,3\r\n2016-11-30,1,2,3\r\n",
       "line 3: the price date 2016-11-30 is archived twice"},
      {"not a number", head + "2016-11-30,1.5x,2,3\r\n",
       "line 2: the value \"1.5x\" (column 2) is not a finite number"},
      {"not finite", head + "2016-11-30,1,2,inf\r\n",
       "line 2: the value \"inf\" (column 4) is not a finite number"},
      {"no dividend heading", head + "\r\nF,2016-11-30,0.1\r\n",
       "line 3: the dividends begin with the heading fund,date,fraction"},
      {"a dividend of two fields", divs + "F,2016-11-30\r\n", "line 4: a dividend has 3 fields"},
      {"no name", divs + ",2016-11-30,0.1\r\n", "line 4: the name is empty"},
      {"a bad fraction", divs + "F,2016-11-30,nan\r\n",
       "line 4: the fraction \"nan\" is not a finite number"},
      {"a dividend twice", divs + "F,2016-11-30,0.1\r\nF,2016-11-30,0.2\r\n",
       "line 5: the dividend of F on 2016-11-30 is archived twice"},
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
  EXPECT_EQ(ParseArchive(head + "x,1,2,3\r\n2016-11-30,y,2,3\r\n2016-10-31,1,2,3\r\n", a).size(),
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
  ASSERT_EQ(store.archive.dates.size(), 1u);
  const ArchivedDate& kept = store.archive.dates[0];
  EXPECT_EQ(kept.date, before.PriceDate(kPriceDates));
  // Fund 2 had no price: it has no column yet.
  EXPECT_EQ(store.archive.funds, (std::vector<std::string>{"Fund 1", "Fund 3"}));
  ASSERT_EQ(kept.prices.size(), 2u);
  EXPECT_EQ(Bits(kept.prices[0]), Bits(before.Price(kPriceDates, 1)));
  EXPECT_EQ(Bits(kept.prices[1]), Bits(before.Price(kPriceDates, 3)));
  EXPECT_EQ(Bits(kept.index), Bits(before.Price(kPriceDates, kIndexSeries)));
  EXPECT_EQ(store.archive.index_name, "Stock Index");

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
  EXPECT_EQ(store.archive.funds, (std::vector<std::string>{"Fund 1", "Renamed", "Fund 2"}));
  EXPECT_FALSE(ArchiveRenameFund(store, NameText::From("Nobody"), NameText::From("Else")));

  EXPECT_TRUE(EraseFund(store, 3));
  EXPECT_TRUE(store.archive.dividends.empty());
  EXPECT_EQ(store.archive.funds, (std::vector<std::string>{"Fund 1", "Fund 2"}));
  for (const ArchivedDate& d : store.archive.dates) EXPECT_EQ(d.prices.size(), 2u);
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

// The commit record's checksum, eight bytes at a step, against the bit-by-bit definition, for
// lengths around every step boundary.
TEST(ArchiveTest, TheChecksumOfALargeFileIsTheCrc32OfItsBytes) {
  std::vector<uint8_t> bytes(1031);
  uint32_t seed = 12345;
  for (uint8_t& b : bytes) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
  for (size_t n : {size_t{0}, size_t{1}, size_t{7}, size_t{8}, size_t{9}, size_t{15}, size_t{16},
                   size_t{1031}}) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
      c ^= bytes[i];
      for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    EXPECT_EQ(Crc32(bytes.data(), n), c ^ 0xFFFFFFFFu) << n;
  }
}

}  // namespace
}  // namespace torvex
