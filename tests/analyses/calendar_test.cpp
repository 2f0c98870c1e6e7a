// Calendar years against figures worked out by hand for small records.
#include "analyses/calendar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "analyses/record_fixture.h"
#include "analyses/reports.h"
#include "analyses/span.h"
#include "core/datevalue.h"
#include "core/numfmt.h"
#include "support/test_app.h"

namespace torvex {
namespace {

using testing::DateRecord;
using testing::Record;

using Figures = std::vector<std::optional<double>>;  // percent per column, none: no figure

struct CalendarCase {
  const char* name;
  Store store;
  int end_record;
  std::vector<std::string> headings;  // as the CSV writes them
  Figures fund, index;
};

double Months(int y0, int m0, int d0, int y1, int m1, int d1) {
  return static_cast<double>(DateValue(y1, m1, d1)) - DateValue(y0, m0, d0);
}

std::vector<CalendarCase> Cases() {
  const std::nullopt_t none = std::nullopt;
  return {
      {"a dividend on Dec 31 counts in the year it ends, not in the one it starts",
       Record({{2025, 12, 31, 11, 110},
               {2025, 6, 30, 10.5f, 105},
               {2024, 12, 31, 10, 100},
               {2023, 12, 31, 8, 80}},
              {{2025, 12, 31, 0.05f}, {2024, 12, 31, 0.10f}}),
       1,
       {"fund", "2025", "2024"},
       {100 * 11 * 1.05 / 10 - 100, 100 * 10 * 1.10 / 8 - 100},
       {10.0, 25.0}},
      {"a missing price at a year's end blanks both years it bounds",
       Record({{2025, 12, 31, 11, 110}, {2024, 12, 31, 0, 100}, {2023, 12, 31, 8, 80}}),
       1,
       {"fund", "2025", "2024"},
       {none, none},
       {10.0, 25.0}},
      {"a year the record covers only in part has no column; the year so far comes first",
       Record({{2025, 11, 30, 12, 90}, {2024, 12, 31, 10, 100}, {2024, 3, 31, 9, 95}}),
       1,
       {"fund", "YTD to 2025-11-30"},
       {20.0},
       {-10.0}},
      {"10 days after Dec 31 still starts the year; the index is credited over the months between",
       Record({{2025, 12, 31, 11, 100}, {2025, 1, 10, 10, 100}}, {}, 0.04f),
       1,
       {"fund", "2025"},
       {10.0},
       {100 * std::pow(1.04, Months(2025, 1, 10, 2025, 12, 31) / 12) - 100}},
      {"11 days after Dec 31 does not: no year at all",
       Record({{2025, 12, 31, 11, 100}, {2025, 1, 11, 10, 100}}, {}, 0.04f),
       1,
       {"fund"},
       {},
       {}},
      {"10 days before Dec 31 ends the year",
       Record({{2025, 12, 21, 11, 100}, {2024, 12, 31, 10, 80}}),
       1,
       {"fund", "2025"},
       {10.0},
       {25.0}},
      {"11 days before does not: the year so far",
       Record({{2025, 12, 20, 11, 100}, {2024, 12, 31, 10, 80}}),
       1,
       {"fund", "YTD to 2025-12-20"},
       {10.0},
       {25.0}},
      {"an end date early in January is the last year's end: no year so far",
       Record({{2026, 1, 5, 12, 120}, {2024, 12, 31, 10, 100}}),
       1,
       {"fund", "2025"},
       {20.0},
       {20.0}},
      {"an older end date leaves the newer dates out",
       Record({{2026, 1, 31, 13, 130}, {2025, 12, 31, 12, 120}, {2024, 12, 31, 10, 100}}),
       2,
       {"fund", "2025"},
       {20.0},
       {20.0}},
      {"the newest end date: the year so far, then the full year",
       Record({{2026, 1, 31, 13, 130}, {2025, 12, 31, 12, 120}, {2024, 12, 31, 10, 100}}),
       1,
       {"fund", "YTD to 2026-01-31", "2025"},
       {100.0 * 13 / 12 - 100, 20.0},
       {100.0 * 130 / 120 - 100, 20.0}},
      {"the year so far without a start, before older years: an empty column",
       Record({{2025, 6, 30, 12, 120},
               {2024, 11, 30, 11, 110},
               {2023, 12, 31, 10, 100},
               {2022, 12, 31, 8, 80}}),
       1,
       {"fund", "YTD to 2025-06-30", "2024", "2023"},
       {none, none, 25.0},
       {none, none, 25.0}},
      {"a year's end without a stored date: an empty column between full ones",
       Record({{2025, 12, 31, 12, 120}, {2024, 11, 30, 11, 110}, {2023, 12, 31, 10, 100}}),
       1,
       {"fund", "2025", "2024"},
       {none, none},
       {none, none}},
  };
}

TEST(CalendarTest, YearsAgainstFiguresWorkedByHand) {
  for (const CalendarCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    const CalendarYears years = ComputeCalendarYears(c.store, c.end_record);
    const CellRows cells = CalendarCells(c.store, years);
    for (const std::string& note : CalendarNotes(c.store, years)) {
      EXPECT_EQ(note.find("  "), std::string::npos) << note;  // no date left out
    }
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(cells[0], c.headings);
    ASSERT_EQ(years.rows.size(), 2u);
    ASSERT_EQ(years.rows[1].series, kIndexSeries);
    for (int r = 0; r < 2; ++r) {
      const Figures& want = r == 0 ? c.fund : c.index;
      const auto& got = years.rows[r].percent;
      ASSERT_EQ(got.size(), want.size());
      for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(cells[0][i + 1] + (r == 0 ? " fund" : " index"));
        ASSERT_EQ(got[i].has_value(), want[i].has_value());
        if (want[i]) {
          EXPECT_NEAR(*got[i], *want[i], 1e-4);
        }
      }
    }
  }
}

TEST(CalendarTest, AtMostTenYearsNewestFirst) {
  // Quarter ends over 30 years: ten full years and no more.
  Store store;
  testing::AddFunds(store, 1);
  int m = 2026 * 12 + 11;
  for (int d = 1; d <= kPriceDates; ++d, m -= 3) {
    store.PriceDate(d) = DateRecord(m / 12, m % 12 + 1, MonthLength(m / 12, m % 12 + 1));
    store.Price(d, 1) = static_cast<float>(10 + d);
    store.Price(d, kIndexSeries) = 100;
  }
  const CalendarYears years = ComputeCalendarYears(store, 1);
  ASSERT_EQ(years.columns.size(), 10u);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(years.columns[i].year, 2026 - i);
    EXPECT_FALSE(years.columns[i].to_date);
    // Four quarters to each year: the end of the year is 4 records newer than its start.
    EXPECT_EQ(years.columns[i].start_record, years.columns[i].end_record + 4);
    EXPECT_NEAR(*years.rows[0].percent[i], 100.0 * (11 + 4 * i) / (15 + 4 * i) - 100, 1e-4);
  }
}

TEST(CalendarTest, NearestStoredDate) {
  const Store store = Record({{2025, 1, 5, 1, 1}, {2024, 12, 26, 1, 1}, {2024, 12, 20, 1, 1}});
  EXPECT_EQ(NearestStoredDate(store, 1, 2024, 12, 31), 2);  // two 5 days away: the older
  EXPECT_EQ(NearestStoredDate(store, 1, 2025, 1, 4), 1);
  EXPECT_EQ(NearestStoredDate(store, 2, 2025, 1, 4), 2);    // from record 2 on only
  EXPECT_EQ(NearestStoredDate(store, 1, 2024, 12, 10), 3);  // 10 days
  EXPECT_EQ(NearestStoredDate(store, 1, 2024, 12, 9), 0);   // 11 days
  EXPECT_EQ(NearestStoredDate(store, 1, 2025, 1, 16), 0);
  // Across a leap day and the ends of the years.
  EXPECT_EQ(DayNumber(1980, 1, 1), 0);
  EXPECT_EQ(DayNumber(1981, 1, 1), 366);
  EXPECT_EQ(DayNumber(2024, 3, 1) - DayNumber(2024, 2, 28), 2);
  EXPECT_EQ(DayNumber(2025, 1, 1) - DayNumber(2024, 1, 1), 366);
  EXPECT_EQ(DayNumber(2079, 12, 31) - DayNumber(1980, 1, 1), 36524);
}

TEST(CalendarTest, TextFitsEightyColumnsAndSplitsTheYears) {
  Store store;
  testing::AddFunds(store, 2);
  testing::MonthEndDates(store, kPriceDates, 2026, 11);
  for (int d = 1; d <= kPriceDates; ++d) {
    store.Price(d, 1) = static_cast<float>(10 + 0.1 * d);
    store.Price(d, 2) = d == 24 ? 0.0f : static_cast<float>(20 - 0.1 * d);
    store.Price(d, kIndexSeries) = 100;
  }
  const CalendarYears years = ComputeCalendarYears(store, 1);
  ASSERT_EQ(years.columns.size(), 10u);  // the year so far and 2025 back to 2017
  const std::vector<std::string> lines = CalendarLines(store, years, "My funds", 37);
  std::string all;
  for (const std::string& line : lines) {
    EXPECT_LE(line.size(), 80u) << line;
    all += line + "\n";
  }
  EXPECT_NE(all.find("     YTD     2025     2024     2023     2022     2021\n"), std::string::npos)
      << all;
  EXPECT_NE(all.find(" 11/30/26 12/31/25 12/31/24"), std::string::npos) << all;
  EXPECT_NE(all.find("     2020     2019     2018     2017\n"), std::string::npos) << all;
  EXPECT_NE(all.find("YTD runs from 12/31/25 to 11/30/26."), std::string::npos) << all;
  // The first fund's 2025: from record 12 (12/31/25) to record 24.
  const std::string fund1 = FormatUsing(
      "######.#",
      100.0 * static_cast<float>(10 + 0.1 * 12) / static_cast<float>(10 + 0.1 * 24) - 100);
  EXPECT_NE(all.find("Fund 1" + std::string(11, ' ') + " " +
                     FormatUsing("######.#", 100.0 * static_cast<float>(10 + 0.1) /
                                                     static_cast<float>(10 + 0.1 * 12) -
                                                 100) +
                     " " + fund1),
            std::string::npos)
      << all;
  // Fund 2 has no price on 12/31/24: 2025 and 2024 show the dash.
  const size_t fund2 = all.find("      Fund 2");
  ASSERT_NE(fund2, std::string::npos);
  EXPECT_EQ(all.substr(fund2 + 23 + 9, 18), "      -        -  ") << all.substr(fund2, 80);
}

}  // namespace
}  // namespace torvex
