#include "store/contentcheck.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "core/datevalue.h"
#include "core/numfmt.h"
#include "demodata.h"
#include "dividends/update.h"
#include "prices/update.h"
#include "support/test_app.h"

namespace torvex {
namespace {

using testing::ScreenTest;
using testing::TempDir;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

PriceDateRecord Date(const char* text) { return {*DateValueOfText(text), DateText::From(text)}; }
DividendEntry Dividend(float fraction, const char* text) {
  return {fraction, *DateValueOfText(text), DateText::From(text)};
}

struct DamageCase {
  const char* name;
  std::function<void(Store&)> damage;
  const char* file;
  const char* record;  // how the message names the record
  const char* fault;   // and the fault
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class DamagedValueTest : public ::testing::TestWithParam<DamageCase> {};

// The demo: eight funds, 121 month-end dates to 11/30/26, quarterly dividends on the 15th.
TEST_P(DamagedValueTest, IsRefusedNamingTheFileAndTheRecord) {
  const DamageCase& c = GetParam();
  TempDir dir;
  Store store;
  store.dir = dir.path();
  FillDemo(store);
  ASSERT_TRUE(ContentFaults(store).empty());
  c.damage(store);
  std::vector<LoadError> faults = ContentFaults(store);
  ASSERT_EQ(faults.size(), 1u) << faults.front().what();
  const std::string what = faults.front().what();
  EXPECT_EQ(faults.front().file(), c.file) << what;
  EXPECT_EQ(what.rfind(std::string(c.file) + ": ", 0), 0u) << what;
  EXPECT_NE(what.find(c.record), std::string::npos) << what;
  EXPECT_NE(what.find(c.fault), std::string::npos) << what;
  // The loader refuses the same files with the same message.
  SaveFiles(store, {DataFile::kFundNames, DataFile::kDividends, DataFile::kSharePrices,
                    DataFile::kDates, DataFile::kTables});
  Store loaded;
  loaded.dir = dir.path();
  try {
    LoadAllFiles(loaded);
    ADD_FAILURE() << "loaded";
  } catch (const LoadError& e) {
    EXPECT_EQ(std::string(e.what()), what);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedValueTest,
    ::testing::Values(
        DamageCase{"PriceNaN", [](Store& s) { s.Price(5, 3) = kNaN; }, "shrprc.dta",
                   "price row 5, fund slot 3: the price", "is not a finite number (NaN)"},
        DamageCase{"IndexValueInfinite", [](Store& s) { s.Price(1, 17) = kInf; }, "shrprc.dta",
                   "price row 1, market index: the index value", "(infinite)"},
        DamageCase{"PriceOfASlotNotInUse", [](Store& s) { s.Price(121, 12) = -kInf; }, "shrprc.dta",
                   "price row 121, fund slot 12", "not a finite number"},
        DamageCase{"DividendFractionNaN", [](Store& s) { s.Dividend(3, 2).fraction = kNaN; },
                   "div.dta", "fund slot 2, dividend 3: the fraction", "(NaN)"},
        DamageCase{"DividendFractionOfASlotNotInUse",
                   [](Store& s) { s.Dividend(51, 16).fraction = kInf; }, "div.dta",
                   "fund slot 16, dividend 51: the fraction", "(infinite)"},
        DamageCase{"DividendDateValueInfinite",
                   [](Store& s) { s.Dividend(1, 1).date_value = kInf; }, "div.dta",
                   "fund slot 1, dividend 1: the date value", "(infinite)"},
        DamageCase{"PriceDateValueNaN", [](Store& s) { s.PriceDate(4).date_value = kNaN; },
                   "shrdts.dta", "price date 4: the date value", "(NaN)"},
        DamageCase{"UnusedPriceDateValueNaN",
                   [](Store& s) {
                     s.PriceDate(121) = {kNaN, DateText::From(kEmptyDateMarker)};
                   },
                   "shrdts.dta", "price date 121: the date value", "(NaN)"},
        DamageCase{"IndexAnnualReturnNaN", [](Store& s) { s.Tables(1).index_annual_return = kNaN; },
                   "tables.dta", "record 1: the index annual return", "(NaN)"},
        DamageCase{"MonthOutOfRange",
                   [](Store& s) { s.PriceDate(2).date_text = DateText::From("13/30/26"); },
                   "shrdts.dta", "price date 2 (\"13/30/26\")", "not a calendar date"},
        DamageCase{"DayOutOfRange",
                   [](Store& s) { s.PriceDate(3).date_text = DateText::From("02/30/26"); },
                   "shrdts.dta", "price date 3 (\"02/30/26\")", "not a calendar date"},
        DamageCase{"LettersForADividendDate",
                   [](Store& s) { s.Dividend(2, 1).date_text = DateText::From("ab/cd/ef"); },
                   "div.dta", "fund slot 1, dividend 2 (\"ab/cd/ef\")", "not a calendar date"},
        DamageCase{"DateValueDisagreesWithItsText",
                   [](Store& s) { s.PriceDate(6).date_value += 1.0f; }, "shrdts.dta",
                   "price date 6 (\"06/30/26\")",
                   "the date value 559 does not agree with its text (558)"},
        DamageCase{"DividendDateValueOffByADay",
                   [](Store& s) { s.Dividend(4, 3).date_value += 1.0f / 30; }, "div.dta",
                   "fund slot 3, dividend 4", "does not agree with its text"},
        DamageCase{"PriceDatesSwapped", [](Store& s) { std::swap(s.PriceDate(8), s.PriceDate(9)); },
                   "shrdts.dta",
                   "price date 9 (\"04/30/26\") is not older than price date 8 (\"03/31/26\")",
                   "newest first"},
        DamageCase{"PriceDateTwice", [](Store& s) { s.PriceDate(10) = s.PriceDate(9); },
                   "shrdts.dta", "price date 10 (\"03/31/26\") is the same date as price date 9",
                   "newest first"},
        DamageCase{"PriceDateAfterAnUnusedOne",
                   [](Store& s) {
                     s.PriceDate(120) = {0.0f, DateText::From(kEmptyDateMarker)};
                   },
                   "shrdts.dta",
                   "price date 121 (\"11/30/16\") is in use after the unused price "
                   "date 120",
                   "no gap"},
        DamageCase{"DividendsOutOfOrder",
                   [](Store& s) { std::swap(s.Dividend(2, 5), s.Dividend(3, 5)); }, "div.dta",
                   "fund slot 5, dividend 3", "is not older than fund slot 5, dividend 2"},
        DamageCase{"DividendTwice", [](Store& s) { s.Dividend(7, 1) = s.Dividend(6, 1); },
                   "div.dta", "fund slot 1, dividend 7",
                   "is the same date as fund slot 1, "
                   "dividend 6"},
        DamageCase{"DividendAfterAGap",
                   [](Store& s) {
                     s.Dividend(10, 2) = {0.0f, 0.0f, DateText::From(kEmptyDateMarker)};
                   },
                   "div.dta", "fund slot 2, dividend 11",
                   "in use after the unused fund slot 2, "
                   "dividend 10"},
        DamageCase{"APositionTwice", [](Store& s) { s.FundName(3).position = 1; }, "fundnam.dta",
                   "fund 3 has position 1", "each once"},
        DamageCase{"APeriodTooLong", [](Store& s) { s.Tables(4).periods[1] = 121; }, "tables.dta",
                   "table 4 column 2", "0 to 120 allowed"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(ContentFaultsTest, ListsEveryFaultAndTheLoaderTellsHowManyMore) {
  Store store;
  FillDemo(store);
  store.Price(2, 1) = kNaN;
  store.PriceDate(3).date_text = DateText::From("ab/cd/ef");
  store.Dividend(1, 1).fraction = kInf;
  store.Tables(1).index_annual_return = kInf;
  std::vector<LoadError> faults = ContentFaults(store);
  ASSERT_EQ(faults.size(), 4u);
  // In the order the files load.
  EXPECT_EQ(faults[0].file(), "div.dta");
  EXPECT_EQ(faults[1].file(), "shrprc.dta");
  EXPECT_EQ(faults[2].file(), "shrdts.dta");
  EXPECT_EQ(faults[3].file(), "tables.dta");
  try {
    CheckContents(store);
    FAIL();
  } catch (const LoadError& e) {
    EXPECT_EQ(std::string(e.what()), std::string(faults[0].what()) +
                                         " (and 3 more faults; torvex-data check lists them all)");
  }
}

// The records that the screens can store, at their edges: dates a day apart at both ends of
// the date scale, the largest typed price, the largest fractions that are not refused, the
// leftovers of an erased fund.
TEST(ContentFaultsTest, EveryRecordAScreenCanStorePasses) {
  std::vector<std::pair<const char*, std::function<void(Store&)>>> cases = {
      {"a fresh set", [](Store&) {}},
      {"one price date and nothing else", [](Store& s) { s.PriceDate(1) = Date("01/01/80"); }},
      {"121 dates a day apart, the last day of the scale first",
       [](Store& s) {
         int year = 2079, month = 12, day = 31;
         for (int d = 1; d <= kPriceDates; ++d) {
           char text[32];
           std::snprintf(text, sizeof text, "%02d/%02d/%02d", month, day, year % 100);
           s.PriceDate(d) = {DateValue(year, month, day), DateText::From(text)};
           if (--day == 0) {
             month = month == 1 ? 12 : month - 1;
             if (month == 12) --year;
             day = MonthLength(year, month);
           }
         }
       }},
      {"dates on either side of a leap day and a month end",
       [](Store& s) {
         s.PriceDate(1) = Date("03/01/00");
         s.PriceDate(2) = Date("02/29/00");
         s.PriceDate(3) = Date("02/28/00");
         s.PriceDate(4) = Date("01/31/00");
         s.PriceDate(5) = Date("01/01/80");
       }},
      {"the largest price that can be typed, and no price",
       [](Store& s) {
         s.PriceDate(1) = Date("11/30/26");
         s.Price(1, 1) = ReadNumberCells("99999999999");
         s.Price(1, 17) = 0.0f;
       }},
      {"51 dividends a day apart, fractions at the limits",
       [](Store& s) {
         s.FundName(1) = {NameText::From("One"), 1};
         for (int k = 1; k <= kDividendEntries; ++k) {
           char text[32];
           // 01/31/95 down to 01/01/95, then 12/31/94 down to 12/12/94.
           std::snprintf(text, sizeof text, k <= 31 ? "01/%02d/95" : "12/%02d/94",
                         k <= 31 ? 32 - k : 63 - k);
           s.Dividend(k, 1) = Dividend(k % 2 == 0 ? 9.999f : 0.0f, text);
         }
       }},
      {"the index annual return at its limit",
       [](Store& s) { s.Tables(1).index_annual_return = 9.999f; }},
      {"the leftovers of an erased fund in a slot not in use",
       [](Store& s) {
         s.FundName(1) = {NameText::From("One"), 1};
         s.FundName(2) = {NameText::From(kVacantFundName), 0};
         s.Dividend(1, 2) = Dividend(0.5f, "01/15/95");
         s.Dividend(2, 2) = Dividend(0.5f, "03/15/95");  // out of order: not in use
         s.Dividend(3, 2).date_text = DateText::From("garbage!");
         s.Price(5, 2) = 12.5f;
       }},
      {"an unused date record holding a stale value",
       [](Store& s) {
         s.PriceDate(1) = Date("11/30/26");
         s.PriceDate(2).date_value = 318.0f;
       }},
  };
  for (const auto& [name, fill] : cases) {
    Store store;
    FillInitial(store);
    fill(store);
    std::vector<LoadError> faults = ContentFaults(store);
    EXPECT_TRUE(faults.empty()) << name << ": " << faults.front().what();
  }
}

// Through the real screens: a price date one day after the newest, a dividend one day after
// the newest, both as large as the screens take; the files load again.
class ScreenStoredTest : public ScreenTest {};

TEST_F(ScreenStoredTest, RecordsStoredByTheUpdatesLoad) {
  FillDemo(store);
  store.dir = dir.path();
  SaveAll();
  terminal.Type("120126").Press(keys::kEnter);  // 12/01/26, the day after 11/30/26
  terminal.Press(keys::Char('Y'));              // off the one-month rhythm: confirmed
  for (int p = 1; p <= store.FundCount() + 1; ++p) terminal.Type("99999999999").Press(keys::kEnter);
  terminal.Press(keys::kEnter);  // "Accept the prices shown  "
  ASSERT_TRUE(Run(UpdateSharePrices));
  ASSERT_EQ(Reload().PriceDate(1).date_text, "12/01/26");

  terminal.Press({keys::kEnter, keys::kEnter});  // fund 1, past its record
  terminal.Type("091626").Press(keys::kEnter);   // 09/16/26, the day after 09/15/26
  terminal.Type("9.999").Press(keys::kEnter);
  terminal.Press({keys::Char('x'), keys::kEnter});  // past the warning, accept
  ASSERT_TRUE(Run(UpdateDividendRecords));
  Store reloaded = Reload();
  EXPECT_EQ(reloaded.Dividend(1, 1).date_text, "09/16/26");
  EXPECT_EQ(reloaded.Dividend(1, 1).fraction, 9.999f);
  EXPECT_TRUE(ContentFaults(reloaded).empty());
}

}  // namespace
}  // namespace torvex
