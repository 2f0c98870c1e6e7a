#include "exchange/records.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/datevalue.h"
#include "demodata.h"
#include "support/test_app.h"

namespace torvex::exchange {
namespace {

using testing::DateRecord;
using testing::MonthEndDates;

// Two funds, "Alpha" and "Beta, Inc" shown in that order from slots 2 and 1, an index, three
// month-end dates from 01/31/20 to 03/31/20 and two dividends of Alpha.
Store Small() {
  Store s;
  FillInitial(s);
  s.FundName(1) = {NameText::From("Beta, Inc"), 2};
  s.FundName(2) = {NameText::From("Alpha"), 1};
  s.FundName(kIndexSeries).name = NameText::From("Index");
  s.BuildDisplayOrder();
  MonthEndDates(s, 3, 2020, 3);
  for (int d = 1; d <= 3; ++d) {
    s.Price(d, 2) = 10.0f + d;           // Alpha 11, 12, 13
    s.Price(d, 1) = 20.0f + d;           // Beta 21, 22, 23
    s.Price(d, kIndexSeries) = 1000.0f;  // index
  }
  s.Dividend(1, 2) = {0.01f, DateRecord(2020, 3, 15).date_value, DateText::From("03/15/20")};
  s.Dividend(2, 2) = {0.02f, DateRecord(2020, 1, 15).date_value, DateText::From("01/15/20")};
  return s;
}

// Every table of the store, as the files hold them.
std::vector<std::vector<uint8_t>> Tables(const Store& s) {
  std::vector<std::vector<uint8_t>> out;
  for (const DataFileSpec& spec : kDataFiles) out.push_back(EncodeTable(s, spec.file));
  return out;
}

struct Expected {
  int line;
  int column;
  const char* fragment;
};

void ExpectProblems(const ImportResult& r, const std::vector<Expected>& expected,
                    const Store& input, const char* name) {
  ASSERT_EQ(r.problems.size(), expected.size())
      << name << ": " << (r.problems.empty() ? "" : r.problems[0].message);
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(r.problems[i].line, expected[i].line) << name << ": " << r.problems[i].message;
    EXPECT_EQ(r.problems[i].column, expected[i].column) << name << ": " << r.problems[i].message;
    EXPECT_NE(r.problems[i].message.find(expected[i].fragment), std::string::npos)
        << name << ": " << r.problems[i].message;
  }
  if (!expected.empty()) {
    EXPECT_EQ(Tables(r.store), Tables(input)) << name << ": a refused file changes nothing";
    EXPECT_TRUE(r.summary.Empty()) << name;
  }
}

std::string Header() { return "date,Alpha,\"Beta, Inc\",Index\n"; }

struct PriceCase {
  const char* name;
  std::string text;
  bool drop_oldest;
  std::vector<Expected> problems;
  std::function<void(const Store&, const ImportSummary&)> check;
  std::function<void(Store&)> prepare = nullptr;
};

TEST(ImportPricesTest, Cases) {
  std::string dates_122 = "date,Alpha\n";
  for (int i = 0; i < 119; ++i) {
    int m = 2019 * 12 + 11 - i;  // December 2019 and back
    char row[32];
    std::snprintf(row, sizeof row, "%04d-%02d-%02d,1\n", m / 12, m % 12 + 1,
                  MonthLength(m / 12, m % 12 + 1));
    dates_122 += row;
  }
  const PriceCase cases[] = {
      {"a new date in its place, names quoted",
       Header() + "2020-04-30,14,24,1100\n",
       false,
       {},
       [](const Store& s, const ImportSummary& sum) {
         EXPECT_EQ(s.PriceDate(1).date_text, "04/30/20");
         EXPECT_EQ(s.PriceDate(1).date_value, DateValue(2020, 4, 30));
         EXPECT_EQ(s.Price(1, 2), 14.0f);
         EXPECT_EQ(s.Price(1, 1), 24.0f);
         EXPECT_EQ(s.Price(1, kIndexSeries), 1100.0f);
         EXPECT_EQ(s.PriceDate(4).date_text, "01/31/20");
         EXPECT_EQ(s.Price(4, 2), 11.0f + 2);
         EXPECT_EQ(sum.dates_added, std::vector<std::string>{"04/30/20"});
       }},
      {"a header in another order",
       "date,\"Beta, Inc\",Alpha,Index\n2020-02-29,32,31,\n",
       false,
       {},
       [](const Store& s, const ImportSummary& sum) {
         EXPECT_EQ(s.Price(2, 2), 31.0f);
         EXPECT_EQ(s.Price(2, 1), 32.0f);
         EXPECT_EQ(s.Price(2, kIndexSeries), 1000.0f);
         EXPECT_EQ(sum.values_changed.size(), 2u);
       }},
      {"a missing column and an empty cell",
       "date,Alpha,Index\n2020-03-31,,900\n2019-12-31,9,\n",
       false,
       {},
       [](const Store& s, const ImportSummary& sum) {
         EXPECT_EQ(s.Price(1, 2), 11.0f);  // empty cell: the stored price stays
         EXPECT_EQ(s.Price(1, 1), 21.0f);  // missing column: stays
         EXPECT_EQ(s.Price(1, kIndexSeries), 900.0f);
         EXPECT_EQ(s.PriceDate(4).date_text, "12/31/19");
         EXPECT_EQ(s.Price(4, 2), 9.0f);
         EXPECT_EQ(s.Price(4, 1), 0.0f);  // a new date has no price where none is given
         EXPECT_EQ(s.Price(4, kIndexSeries), 0.0f);
         ASSERT_EQ(sum.values_changed.size(), 1u);
         EXPECT_EQ(sum.values_changed[0].name, "Index");
         EXPECT_EQ(sum.values_changed[0].before, 1000.0f);
       }},
      {"ISO and MM/DD/YY dates, blanks around cells",
       Header() + "04/30/20, 14 ,24,1\n 2020-05-31 ,15,25,2\n",
       false,
       {},
       [](const Store& s, const ImportSummary&) {
         EXPECT_EQ(s.PriceDate(1).date_text, "05/31/20");
         EXPECT_EQ(s.PriceDate(2).date_text, "04/30/20");
         EXPECT_EQ(s.Price(2, 2), 14.0f);
       }},
      {"the index column may be called index",
       "date,Alpha,INDEX\n2020-03-31,,5\n",
       false,
       {},
       [](const Store& s, const ImportSummary&) { EXPECT_EQ(s.Price(1, kIndexSeries), 5.0f); }},
      {"a new fund takes the next free slot",
       "date,Alpha,Gamma,Index\n2020-03-31,,7.25,\n",
       false,
       {},
       [](const Store& s, const ImportSummary& sum) {
         EXPECT_EQ(s.FundCount(), 3);
         EXPECT_EQ(s.FundName(3).name, "Gamma            ");
         EXPECT_EQ(s.FundName(3).position, 3);
         EXPECT_EQ(s.DisplayOrder(3), 3);
         EXPECT_EQ(s.Price(1, 3), 7.25f);
         EXPECT_EQ(s.Price(2, 3), 0.0f);
         EXPECT_EQ(s.Dividend(1, 3).date_text, kEmptyDateMarker);  // the slot was cleared
         EXPECT_EQ(sum.funds_added, std::vector<std::string>{"Gamma"});
       },
       [](Store& s) {
         // Left over from an erased fund: cleared when a new fund takes the slot.
         s.Price(2, 3) = 99.0f;
         s.Dividend(1, 3) = {0.5f, 100.0f, DateText::From("01/15/20")};
       }},
      {"no free slot for a new fund",
       "date,Alpha,Gamma,Index\n2020-03-31,1,2,3\n",
       false,
       {{1, 3, "no fund is named \"Gamma\" and all 16 fund slots are taken"}},
       nullptr,
       [](Store& s) {
         for (int slot = 3; slot <= kMaxFunds; ++slot) {
           s.FundName(slot) = {NameText::From("F" + std::to_string(slot)),
                               static_cast<int16_t>(slot)};
         }
         s.BuildDisplayOrder();
       }},
      {"a date out of range",
       Header() + "2080-01-31,1,2,3\n",
       false,
       {{2, 1, "\"2080-01-31\" is outside the years 1980 to 2079"}},
       nullptr},
      {"a non-number, named with its column",
       Header() + "2020-04-30,1,\"12,5\",3\n",
       false,
       {{2, 3, "\"12,5\" is not a number (Beta, Inc)"}},
       nullptr},
      {"a negative price cannot be typed",
       Header() + "2020-04-30,-1,2,3\n",
       false,
       {{2, 2, "is negative"}},
       nullptr},
      {"a duplicate date, in either form",
       Header() + "2020-04-30,1,2,3\n04/30/20,1,2,3\n",
       false,
       {{3, 1, "the date 04/30/20 is also on line 2"}},
       nullptr},
      {"every problem is listed",
       Header() + "2020-13-01,1,2,3\n2020-04-30,x,2,y\n",
       false,
       {{2, 1, "\"2020-13-01\" is not a date: there is no month 13"},
        {3, 2, "\"x\" is not a number"},
        {3, 4, "\"y\" is not a number"}},
       nullptr},
      {"a row of the wrong length",
       Header() + "2020-04-30,1,2\n",
       false,
       {{2, 0, "the row has 3 fields, the header 4"}},
       nullptr},
      {"the first column is the date",
       "day,Alpha\n",
       false,
       {{1, 1, "the first column must be \"date\""}},
       nullptr},
      {"the index comes last",
       "date,Index,Alpha\n",
       false,
       {{1, 2, "the market index must be the last column"}},
       nullptr},
      {"a fund called index before the last column is that fund",
       "date,Alpha,INDEX,Market\n2020-02-29,31,32,900\n",
       false,
       {},
       [](const Store& s, const ImportSummary&) {
         EXPECT_EQ(s.Price(2, 2), 31.0f);
         EXPECT_EQ(s.Price(2, 1), 32.0f);
         EXPECT_EQ(s.Price(2, kIndexSeries), 900.0f);
       },
       [](Store& s) {
         s.FundName(1).name = NameText::From("INDEX");
         s.FundName(kIndexSeries).name = NameText::From("Market");
       }},
      {"prices the price field cannot take",
       Header() +
           "2020-02-29,200000000000,0.00000000009,99999999999\n2020-04-30,1e-10,1e-45,3e38\n",
       false,
       {{2, 2,
         "\"200000000000\" is too large for a price: the price field takes 11 digits at most"},
        {2, 3, "\"0.00000000009\" is too small for a price"},
        {3, 3, "is too small"},
        {3, 4, "is too large"}},
       nullptr},
      {"a fund named twice",
       "date,Alpha,Alpha,Index\n",
       false,
       {{1, 3, "\"Alpha\" is also column 2"}},
       nullptr},
      {"a name too long for the record",
       "date,A name far too long for it,Index\n",
       false,
       {{1, 2, "has 26 characters; a name holds at most 17"}},
       nullptr},
      {"122 dates: the oldest goes to the archive with its prices",
       dates_122,
       false,
       {},
       [](const Store& s, const ImportSummary& sum) {
         EXPECT_EQ(s.PriceDate(121).date_text, "03/31/10");
         EXPECT_EQ(sum.dates_archived, std::vector<std::string>{"02/28/10"});
         ASSERT_EQ(s.archive.View().dates.size(), 1u);
         EXPECT_EQ(s.archive.View().dates[0].date.date_text, "02/28/10");
         EXPECT_EQ(s.archive.View().funds, std::vector<std::string>{"Alpha"});
         EXPECT_EQ(s.archive.View().dates[0].prices, std::vector<float>{1.0f});
       }},
      {"122 dates with --drop-oldest",
       dates_122,
       true,
       {},
       [](const Store& s, const ImportSummary& sum) {
         EXPECT_EQ(s.PriceDate(1).date_text, "03/31/20");
         EXPECT_EQ(s.PriceDate(121).date_text, "03/31/10");
         EXPECT_EQ(sum.dates_archived, std::vector<std::string>{"02/28/10"});
         EXPECT_EQ(s.archive.View().dates.size(), 1u);
         EXPECT_EQ(sum.dates_added.size(), 118u);
         for (int d = 2; d <= kPriceDates; ++d) {
           EXPECT_GT(s.PriceDate(d - 1).date_value, s.PriceDate(d).date_value) << d;
         }
       }},
  };
  for (const PriceCase& c : cases) {
    Store input = Small();
    if (c.prepare) c.prepare(input);
    ImportResult r = ImportPrices(input, c.text, c.drop_oldest);
    ExpectProblems(r, c.problems, input, c.name);
    if (c.check && r.problems.empty()) c.check(r.store, r.summary);
  }
}

TEST(ImportPricesTest, TheLastColumnNamesAnIndexThatHasNoNameYet) {
  Store input = Small();
  input.FundName(kIndexSeries).name = NameText::From(kDefaultIndexName);
  ImportResult r = ImportPrices(input, "date,Alpha,S&P 500\n2020-03-31,,3100\n", false);
  ASSERT_TRUE(r.problems.empty());
  EXPECT_EQ(r.store.FundName(kIndexSeries).name, "S&P 500          ");
  EXPECT_EQ(r.store.Price(1, kIndexSeries), 3100.0f);
  EXPECT_EQ(r.store.FundCount(), 2);
  EXPECT_EQ(r.summary.index_named, "S&P 500");
  // Once named, another last column is a fund.
  r = ImportPrices(Small(), "date,Alpha,S&P 500\n2020-03-31,,3100\n", false);
  EXPECT_EQ(r.store.FundCount(), 3);
}

TEST(ImportPricesTest, DatesOffTheMonthlyRhythmAreAcceptedWithAWarning) {
  ImportResult r = ImportPrices(Small(), Header() + "2020-04-10,1,2,3\n2020-05-31,1,2,3\n", false);
  ASSERT_TRUE(r.problems.empty());
  ASSERT_EQ(r.warnings.size(), 2u);
  EXPECT_EQ(r.warnings[0].line, 3);
  EXPECT_EQ(r.warnings[0].message,
            "05/31/20 is more than two weeks off the one-month interval after 04/10/20");
  EXPECT_EQ(r.warnings[1].line, 2);
}

TEST(ImportPricesTest, AnExportReadsBackToTheSameRecord) {
  Store demo;
  FillDemo(demo);
  std::string csv = PricesCsv(demo);
  ImportResult same = ImportPrices(demo, csv, false);
  ASSERT_TRUE(same.problems.empty());
  EXPECT_TRUE(same.summary.Empty());
  EXPECT_EQ(Tables(same.store), Tables(demo));
}

struct DividendCase {
  const char* name;
  std::string text;
  std::vector<Expected> problems;
  std::function<void(const Store&, const ImportResult&)> check;
  std::function<void(Store&)> prepare = nullptr;
};

TEST(ImportDividendsTest, Cases) {
  std::string fifty = "fund,date,fraction\n";
  for (int i = 0; i < 50; ++i) {
    int m = 2019 * 12 + 11 - i;
    fifty += "Alpha," + std::to_string(m / 12) + "-" + (m % 12 < 9 ? "0" : "") +
             std::to_string(m % 12 + 1) + "-10,0.001\n";
  }
  const DividendCase cases[] = {
      {"inserted in date order, the same date takes the new fraction",
       "fund,date,fraction\nAlpha,2020-02-15,0.03\nAlpha,03/15/20,0.011\n\"Beta, Inc\",2020-01-20,"
       "0.004\n",
       {},
       [](const Store& s, const ImportResult& r) {
         EXPECT_EQ(s.Dividend(1, 2).date_text, "03/15/20");
         EXPECT_EQ(s.Dividend(1, 2).fraction, 0.011f);
         EXPECT_EQ(s.Dividend(2, 2).date_text, "02/15/20");
         EXPECT_EQ(s.Dividend(2, 2).date_value, DateValue(2020, 2, 15));
         EXPECT_EQ(s.Dividend(3, 2).date_text, "01/15/20");
         EXPECT_EQ(s.Dividend(4, 2).date_text, kEmptyDateMarker);
         EXPECT_EQ(s.Dividend(1, 1).fraction, 0.004f);
         EXPECT_EQ(r.summary.dividends_added.size(), 2u);
         ASSERT_EQ(r.summary.dividends_changed.size(), 1u);
         EXPECT_EQ(r.summary.dividends_changed[0].before, 0.01f);
       }},
      {"a header in another order",
       "date,fraction,fund\n2020-02-15,0.03,Alpha\n",
       {},
       [](const Store& s, const ImportResult&) { EXPECT_EQ(s.Dividend(2, 2).fraction, 0.03f); }},
      {"a large fraction is accepted with a warning",
       "fund,date,fraction\nAlpha,2020-02-15,0.6\n",
       {},
       [](const Store& s, const ImportResult& r) {
         EXPECT_EQ(s.Dividend(2, 2).fraction, 0.6f);
         ASSERT_EQ(r.warnings.size(), 1u);
         EXPECT_EQ(r.warnings[0], (Problem{2, 3,
                                           "the fraction 0.6 is unusually large; make sure it is "
                                           "not a percentage"}));
       }},
      {"exactly 0.5 and 9.999 pass the tests",
       "fund,date,fraction\nAlpha,2020-02-15,0.5\nAlpha,2020-02-16,9.999\n",
       {},
       [](const Store& s, const ImportResult& r) {
         EXPECT_EQ(s.Dividend(2, 2).fraction, 9.999f);
         EXPECT_EQ(r.warnings.size(), 1u);  // 9.999 is above 0.5
       }},
      {"a new fund",
       "fund,date,fraction\nGamma,2020-02-15,0.01\n",
       {},
       [](const Store& s, const ImportResult& r) {
         EXPECT_EQ(s.FundCount(), 3);
         EXPECT_EQ(s.Dividend(1, 3).fraction, 0.01f);
         EXPECT_EQ(r.summary.funds_added, std::vector<std::string>{"Gamma"});
       }},
      {"a fraction of 10 or more",
       "fund,date,fraction\nAlpha,2020-02-15,10\n",
       {{2, 3, "the fraction 10 is too large"}},
       nullptr},
      {"no fraction",
       "fund,date,fraction\nAlpha,2020-02-15,\n",
       {{2, 3, "no fraction is given"}},
       nullptr},
      {"the index has no dividends",
       "fund,date,fraction\nIndex,2020-02-15,0.1\n",
       {{2, 1, "the market index has no dividends"}},
       nullptr},
      {"a fund called index has its dividends",
       "fund,date,fraction\nindex,2020-02-15,0.03\n",
       {},
       [](const Store& s, const ImportResult&) { EXPECT_EQ(s.Dividend(1, 1).fraction, 0.03f); },
       [](Store& s) {
         s.FundName(1).name = NameText::From("index");
         s.FundName(kIndexSeries).name = NameText::From("Market");
       }},
      {"a duplicate dividend",
       "fund,date,fraction\nAlpha,2020-02-15,0.1\nAlpha,02/15/20,0.2\n",
       {{3, 2, "the dividend of Alpha on 02/15/20 is also on line 2"}},
       nullptr},
      {"an unknown column",
       "fund,date,fraction,note\n",
       {{1, 4, "unknown column \"note\" (the columns are fund, date and fraction, or amount"}},
       nullptr},
      {"a missing column",
       "fund,date\n",
       {{1, 0, "the header has no \"fraction\" column"}},
       nullptr},
      {"a 52nd dividend: the oldest goes to the archive",
       fifty,
       {},
       [](const Store& s, const ImportResult& r) {
         EXPECT_EQ(s.Dividend(1, 2).date_text, "03/15/20");
         EXPECT_EQ(s.Dividend(kDividendEntries, 2).date_text, "12/10/15");
         const std::vector<DividendEntry>& archived = s.archive.View().dividends.at("Alpha");
         ASSERT_EQ(archived.size(), 1u);
         EXPECT_EQ(archived[0].date_text, "11/10/15");
         EXPECT_EQ(archived[0].fraction, 0.001f);
         ASSERT_EQ(r.summary.dividends_archived.size(), 1u);
         EXPECT_EQ(r.summary.dividends_archived[0].date, "11/10/15");
       }},
  };
  for (const DividendCase& c : cases) {
    Store input = Small();
    if (c.prepare) c.prepare(input);
    ImportResult r = ImportDividends(input, c.text);
    ExpectProblems(r, c.problems, input, c.name);
    if (c.check && r.problems.empty()) c.check(r.store, r);
  }
  // 49 new and 2 stored is the most a fund holds.
  std::string fortynine = fifty.substr(0, fifty.rfind("Alpha,"));
  ImportResult full = ImportDividends(Small(), fortynine);
  ASSERT_TRUE(full.problems.empty());
  EXPECT_NE(full.store.Dividend(51, 2).date_text, kEmptyDateMarker);
}

TEST(ImportFundsTest, Cases) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<Expected> problems;
    std::function<void(const Store&, const ImportResult&)> check;
  };
  const Case cases[] = {
      {"positions, a new fund, the index and the settings",
       "position,name\n1,Gamma\n2,\"Beta, Inc\"\nindex,New Index\n\nsetting,value\n"
       "table 2 periods,1 2 3 120\nindex annual return,0.05\n",
       {},
       [](const Store& s, const ImportResult& r) {
         EXPECT_EQ(s.FundCount(), 3);
         EXPECT_EQ(s.FundName(3).name, "Gamma            ");
         EXPECT_EQ(s.DisplayOrder(1), 3);  // Gamma
         EXPECT_EQ(s.DisplayOrder(2), 1);  // Beta
         EXPECT_EQ(s.DisplayOrder(3), 2);  // Alpha, left out of the file, comes after
         EXPECT_EQ(s.FundName(kIndexSeries).name, "New Index        ");
         EXPECT_EQ(s.Tables(2).periods, (std::array<int16_t, 4>{1, 2, 3, 120}));
         EXPECT_EQ(s.Tables(1).index_annual_return, 0.05f);
         EXPECT_EQ(r.summary.funds_moved, std::vector<std::string>{"Alpha: position 1 -> 3"});
         EXPECT_EQ(r.summary.funds_added, std::vector<std::string>{"Gamma"});
         EXPECT_EQ(r.summary.settings_changed.size(), 2u);
       }},
      {"a large annual return is accepted with a warning",
       "position,name\nsetting,value\nindex annual return,0.2\n",
       {},
       [](const Store& s, const ImportResult& r) {
         EXPECT_EQ(s.Tables(1).index_annual_return, 0.2f);
         EXPECT_EQ(r.warnings.size(), 1u);
       }},
      {"an annual return near 10",
       "position,name\nsetting,value\nindex annual return,10\n",
       {{3, 2, "the annual return 10 is too large"}},
       nullptr},
      {"a period the table screen cannot set",
       "position,name\nsetting,value\ntable 1 periods,1 3 5 12\n",
       {{3, 2, "is not four periods in months"}},
       nullptr},
      {"three periods",
       "position,name\nsetting,value\ntable 1 periods,1 3 6\n",
       {{3, 2, "is not four periods in months"}},
       nullptr},
      {"an unknown setting",
       "position,name\nsetting,value\ncolour,7 1\n",
       {{3, 1, "unknown setting \"colour\""}},
       nullptr},
      {"positions with a gap",
       "position,name\n1,Alpha\n3,Gamma\n",
       {{3, 1, "the positions of the 2 funds must be the numbers 1 to 2, each once"}},
       nullptr},
      {"a position twice",
       "position,name\n1,Alpha\n1,Gamma\n",
       {{3, 1, "position 1 is also on line 2"}},
       nullptr},
      {"a name twice",
       "position,name\n1,Alpha\n2,Alpha\n",
       {{3, 2, "\"Alpha\" is also on line 2"}},
       nullptr},
      {"a bad header", "slot,name\n", {{1, 0, "the header must be position,name"}}, nullptr},
      {"funds without a position: new ones are added last, the others keep their places",
       "position,name\n,Gamma\n,Alpha\n,Delta\n",
       {},
       [](const Store& s, const ImportResult& r) {
         EXPECT_EQ(s.FundCount(), 4);
         EXPECT_EQ(s.DisplayOrder(1), 2);  // Alpha, as it was
         EXPECT_EQ(s.DisplayOrder(2), 1);  // Beta
         EXPECT_EQ(s.FundName(s.DisplayOrder(3)).name, "Gamma            ");
         EXPECT_EQ(s.FundName(s.DisplayOrder(4)).name, "Delta            ");
         EXPECT_EQ(r.summary.funds_added, (std::vector<std::string>{"Gamma", "Delta"}));
         EXPECT_TRUE(r.summary.funds_moved.empty());
       }},
      {"positions and funds without one: the listed first, the rest, then the new",
       "position,name\n,Gamma\n1,\"Beta, Inc\"\n",
       {},
       [](const Store& s, const ImportResult& r) {
         EXPECT_EQ(s.FundName(s.DisplayOrder(1)).name, "Beta, Inc        ");
         EXPECT_EQ(s.FundName(s.DisplayOrder(2)).name, "Alpha            ");
         EXPECT_EQ(s.FundName(s.DisplayOrder(3)).name, "Gamma            ");
         EXPECT_EQ(r.summary.funds_moved.size(), 2u);
       }},
      {"a position that is none",
       "position,name\n0,Gamma\n",
       {{2, 1, "\"0\" is not a display position (1 to 16), \"index\", or empty"}},
       nullptr},
      {"a fund without a position twice",
       "position,name\n,Gamma\n,Gamma\n",
       {{3, 2, "\"Gamma\" is also on line 2"}},
       nullptr},
      {"no free slot for a fund without a position",
       "position,name\n" +
           [] {
             std::string rows;
             for (int i = 3; i <= 17; ++i) rows += ",Fund " + std::to_string(i) + "\n";
             return rows;
           }(),
       {{16, 2, "no fund is named \"Fund 17\" and all 16 fund slots are taken"}},
       nullptr},
  };
  for (const Case& c : cases) {
    Store input = Small();
    ImportResult r = ImportFunds(input, c.text);
    ExpectProblems(r, c.problems, input, c.name);
    if (c.check && r.problems.empty()) c.check(r.store, r);
  }
}

TEST(ExportTest, TheThreeTables) {
  Store s = Small();
  EXPECT_EQ(PricesCsv(s),
            "date,Alpha,\"Beta, Inc\",Index\r\n"
            "2020-03-31,11,21,1000\r\n"
            "2020-02-29,12,22,1000\r\n"
            "2020-01-31,13,23,1000\r\n");
  s.Price(2, 1) = 0.0f;
  EXPECT_NE(PricesCsv(s).find("2020-02-29,12,,1000\r\n"), std::string::npos);
  EXPECT_EQ(DividendsCsv(s),
            "fund,date,fraction\r\n"
            "Alpha,2020-03-15,0.01\r\n"
            "Alpha,2020-01-15,0.02\r\n");
  EXPECT_EQ(FundsCsv(s),
            "position,name\r\n"
            "2,\"Beta, Inc\"\r\n"
            "1,Alpha\r\n"
            "index,Index\r\n"
            "\r\n"
            "setting,value\r\n"
            "table 1 periods,1 3 6 12\r\n"
            "table 2 periods,12 24 36 60\r\n"
            "table 3 periods,3 12 60 120\r\n"
            "table 4 periods,1 2 3 6\r\n"
            "table 5 periods,6 12 24 48\r\n"
            "index annual return,0\r\n");
  s.PriceDate(2).date_text = DateText::From("02/30/20");
  EXPECT_THROW(PricesCsv(s), std::runtime_error);
}

}  // namespace
}  // namespace torvex::exchange

namespace torvex::exchange {
namespace {

// Every file that names a fund names it as quote symbols do: case and blanks at the ends do
// not matter, and such a name never adds a second fund beside the one it means.
TEST(NamesInFilesTest, CaseAndBlanksAtTheEndsDoNotMatter) {
  const Store input = Small();
  struct Case {
    const char* name;
    std::function<ImportResult(const Store&)> import;
    std::function<void(const Store&)> check;
  };
  const Case cases[] = {
      {"a prices column and the index column",
       [](const Store& s) {
         return ImportPrices(s, "date,ALPHA,\" beta, inc \",index\n2020-03-31,14,24,1001\n", false);
       },
       [](const Store& s) {
         EXPECT_EQ(s.Price(1, 2), 14.0f);
         EXPECT_EQ(s.Price(1, 1), 24.0f);
         EXPECT_EQ(s.Price(1, kIndexSeries), 1001.0f);
       }},
      {"a dividends row",
       [](const Store& s) {
         return ImportDividends(s, "fund,date,fraction\n alpha ,2020-02-15,0.03\n");
       },
       [](const Store& s) {
         EXPECT_EQ(s.Dividend(2, 2).date_text, "02/15/20");
         EXPECT_EQ(s.Dividend(2, 2).fraction, 0.03f);
       }},
      {"a funds row keeps the stored name and moves the fund",
       [](const Store& s) { return ImportFunds(s, "position,name\n1,\"BETA, INC \"\n2,alpha\n"); },
       [](const Store& s) {
         EXPECT_EQ(s.DisplayOrder(1), 1);
         EXPECT_EQ(s.FundName(1).name, NameText::From("Beta, Inc"));
         EXPECT_EQ(s.FundName(2).name, NameText::From("Alpha"));
       }},
  };
  for (const Case& c : cases) {
    ImportResult r = c.import(input);
    ASSERT_TRUE(r.problems.empty()) << c.name << ": " << r.problems[0].message;
    EXPECT_EQ(r.store.FundCount(), 2) << c.name;
    EXPECT_EQ(r.summary.funds_added, std::vector<std::string>{}) << c.name;
    c.check(r.store);
  }
}

TEST(NamesInFilesTest, TwoStoredFundsThatDifferOnlySoAreRefused) {
  Store input = Small();
  input.FundName(3) = {NameText::From("ALPHA"), 3};
  input.SetFundCount(3);
  input.BuildDisplayOrder();
  const std::pair<const char*, std::function<ImportResult(const Store&)>> cases[] = {
      {"prices",
       [](const Store& s) { return ImportPrices(s, "date,alpha\n2020-03-31,1\n", false); }},
      {"dividends",
       [](const Store& s) {
         return ImportDividends(s, "fund,date,fraction\nAlpha,2020-02-15,0.03\n");
       }},
      {"funds", [](const Store& s) { return ImportFunds(s, "position,name\n1,alpha\n"); }},
  };
  for (const auto& [name, import] : cases) {
    ImportResult r = import(input);
    ASSERT_EQ(r.problems.size(), 1u) << name;
    EXPECT_NE(r.problems[0].message.find("the funds at positions 1 and 3 are both named"),
              std::string::npos)
        << name << ": " << r.problems[0].message;
    EXPECT_EQ(Tables(r.store), Tables(input)) << name;
  }
}

}  // namespace
}  // namespace torvex::exchange
