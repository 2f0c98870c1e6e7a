// Nothing drops off: a full record updated for a year keeps every dropped date in the archive,
// through the screen and through update alike; a fund's dividends beyond 51 count in every
// table; twenty years of downloads make a record and its archive.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "analyses/risk.h"
#include "chart/growth.h"
#include "core/datevalue.h"
#include "exchange/tablereport.h"
#include "performance/performance.h"
#include "prices/update.h"
#include "store/archive.h"
#include "store/ownfiles.h"
#include "support/run_binary.h"
#include "support/test_app.h"

namespace torvex {
namespace {

using testing::AddFunds;
using testing::Data;
using testing::DateRecord;
using testing::MonthEndDates;
using testing::ReadFile;
using testing::Result;
using testing::ScreenTest;
using testing::TempDir;
using testing::WriteFile;

uint32_t Bits(float v) { return std::bit_cast<uint32_t>(v); }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> Cells(const std::string& line) {
  std::vector<std::string> cells;
  std::istringstream in(line);
  for (std::string cell; std::getline(in, cell, ',');) cells.push_back(cell);
  return cells;
}

// The row of a CSV report that starts with name.
std::vector<std::string> RowOf(const std::string& csv, const std::string& name) {
  for (const std::string& line : Lines(csv)) {
    if (line.rfind(name + ",", 0) == 0) return Cells(line);
  }
  return {};
}

std::string MonthEndIso(int month_number) {  // year * 12 + month - 1
  char text[48];
  const int y = month_number / 12, m = month_number % 12 + 1;
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", y, m, MonthLength(y, m));
  return text;
}

class ArchiveCommandTest : public ScreenTest {
 protected:
  // Three funds and the index "Stock Index" on month ends to 11/30/26, no round prices.
  void Fill(int dates) {
    store = Store();
    store.dir = dir.path();
    AddFunds(store, 3);
    store.FundName(kIndexSeries).name = NameText::From("Stock Index");
    MonthEndDates(store, dates, 2026, 11);
    for (int d = 1; d <= dates; ++d) {
      for (int s : {1, 2, 3, kIndexSeries}) {
        store.Price(d, s) = (100.0f * static_cast<float>(s) + 300.0f - d) / 7.0f;
      }
    }
    store.Tables(1).periods = {12, 36, 60, 120};
    SaveAll();
  }
  TempDir command_dir;
};

TEST_F(ArchiveCommandTest, TwelveUpdatesOfAFullRecordKeepEveryDroppedDateByteForByte) {
  Fill(kPriceDates);
  for (const DataFileSpec& spec : kDataFiles) {
    WriteFile(command_dir.path() / spec.name, ReadFile(dir.path() / spec.name));
  }
  const Store before = store;
  for (int month = 1; month <= 12; ++month) {
    const int n = 2026 * 12 + 10 + month;
    const std::string iso = MonthEndIso(n);
    char typed[32];
    std::snprintf(typed, sizeof typed, "%s%s%s", iso.substr(5, 2).c_str(), iso.substr(8, 2).c_str(),
                  iso.substr(2, 2).c_str());
    SCOPED_TRACE(iso);
    const std::vector<std::string> prices = {
        std::to_string(40 + month) + ".125", std::to_string(50 + month) + ".5",
        std::to_string(60 + month) + ".75", std::to_string(3000 + month) + ".01"};
    terminal.Type(typed).Press(keys::kEnter);
    for (const std::string& p : prices) terminal.Type(p).Press(keys::kEnter);
    terminal.Press(keys::kEnter);  // "Accept the prices shown  "
    ASSERT_TRUE(Run(UpdateSharePrices));
    WriteFile(command_dir.path() / "q.journal", "P " + iso + " \"Fund 1\" " + prices[0] + "\nP " +
                                                    iso + " \"Fund 2\" " + prices[1] + "\nP " +
                                                    iso + " \"Fund 3\" " + prices[2] + "\nP " +
                                                    iso + " \"Stock Index\" " + prices[3] + "\n");
    // The months after today (by the clock) take --yes, which changes nothing else here.
    Result r = Data(command_dir.path(), "update --date " + iso + " --quotes q.journal --yes");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("went to the archive (archive.csv)"), std::string::npos) << r.out;
  }
  // The screen and the command wrote the same files, the archive among them.
  for (const DataFileSpec& spec : kDataFiles) {
    EXPECT_EQ(ReadFile(command_dir.path() / spec.name), ReadFile(dir.path() / spec.name))
        << spec.name;
  }
  EXPECT_EQ(ReadFile(command_dir.path() / kArchiveFile), ReadFile(dir.path() / kArchiveFile));

  // The twelve dropped dates, each with every price as it was stored.
  const Store after = Reload();
  ASSERT_EQ(after.archive.View().dates.size(), 12u);
  const PriceHistory history(after);
  ASSERT_EQ(history.Length(), 133);
  for (int d = 110; d <= kPriceDates; ++d) {
    const int record = d + 12;
    EXPECT_EQ(history.Date(record), before.PriceDate(d)) << d;
    for (int s : {1, 2, 3, kIndexSeries}) {
      EXPECT_EQ(Bits(history.Price(record, s)), Bits(before.Price(d, s))) << d << " " << s;
    }
  }

  // export --archive has all 133 dates; without it, the record's 121.
  Result all = Data(dir.path(), "export --what prices --archive");
  ASSERT_EQ(all.status, 0) << all.err;
  EXPECT_EQ(Lines(all.out).size(), 1u + 133u);
  EXPECT_EQ(Lines(all.out).back().rfind("2016-11-30,", 0), 0u) << Lines(all.out).back();
  EXPECT_EQ(Lines(Data(dir.path(), "export --what prices").out).size(), 1u + 121u);
  Result ledger = Data(dir.path(), "export --format ledger --archive");
  EXPECT_EQ(Lines(ledger.out)[2],
            "P 2016-11-30 \"Fund 1\" " + Cells(Lines(all.out).back())[1]);  // oldest first

  // The calendar: the year so far and the ten full years back to 2017, whose start, 12/31/16,
  // only the archive holds.
  Result calendar = Data(dir.path(), "report --kind calendar --years all --format csv");
  ASSERT_EQ(calendar.status, 0) << calendar.err;
  EXPECT_EQ(Lines(calendar.out)[0],
            "fund,YTD to 2027-11-30,2026,2025,2024,2023,2022,2021,2020,2019,2018,2017");
  Result record_only = Data(dir.path(), "report --kind calendar --years 3 --format csv");
  EXPECT_EQ(Lines(record_only.out)[0], "fund,YTD to 2027-11-30,2026,2025,2024");
  // 2017 from the archived dates: 12/31/16 (record 120 before the updates) to 12/31/17 (108).
  const double growth = static_cast<double>(before.Price(108, 1)) / before.Price(120, 1);
  EXPECT_EQ(RowOf(calendar.out, "Fund 1").back(),
            ReportFigure(static_cast<float>(100.0 * growth - 100.0)));

  // check tells what the archive holds.
  Result check = Data(dir.path(), "check");
  EXPECT_NE(check.out.find("archive.csv: 12 price dates, 0 dividends"), std::string::npos)
      << check.out;
}

TEST_F(ArchiveCommandTest, AFundsDividendsBeyond51CountInTheTablesTheReportAndThePage) {
  Fill(kPriceDates);
  // 120 monthly dividends of Fund 2 on the 15th, from 11/15/26 back to 12/15/16.
  std::string csv = "fund,date,fraction\n";
  std::vector<std::pair<float, float>> dividends;  // date value, fraction
  for (int i = 0; i < 120; ++i) {
    const int m = 2026 * 12 + 10 - i;
    const PriceDateRecord day = DateRecord(m / 12, m % 12 + 1, 15);
    const std::string fraction = "0.00" + std::to_string(30 + i % 17);
    char date[48];
    std::snprintf(date, sizeof date, "%04d-%02d-15", m / 12, m % 12 + 1);
    csv += std::string("Fund 2,") + date + "," + fraction + "\n";
    dividends.emplace_back(day.date_value, std::stof(fraction));
  }
  WriteFile(dir.path() / "dividends.csv", csv);
  Result imported = Data(dir.path(), "import --dividends dividends.csv");
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_NE(imported.out.find("dividends archived: 69"), std::string::npos) << imported.out;
  const Store loaded = Reload();
  int stored = 0;
  while (stored < kDividendEntries &&
         loaded.Dividend(stored + 1, 2).date_text != kEmptyDateMarker) {
    ++stored;
  }
  EXPECT_EQ(stored, 51);
  EXPECT_EQ(ArchivedDividendsOf(loaded, 2).size(), 69u);

  // Table 1's 5- and 10-year figures against a computation of their own that counts all 120.
  const PerformanceResult shown = ComputePerformance(loaded, 1, 1);
  const std::string report = Data(dir.path(), "report --format csv").out;
  const std::string page = Data(dir.path(), "page").out;
  const std::vector<std::string> row = RowOf(report, "Fund 2");
  ASSERT_EQ(row.size(), 5u) << report;
  for (int col : {2, 3}) {  // 60 and 120 months: both start on exact month ends
    const int months = loaded.Tables(1).periods[static_cast<size_t>(col)];
    const int start = 1 + months;
    const double t0 = loaded.PriceDate(start).date_value;
    double growth = static_cast<double>(loaded.Price(1, 2)) / loaded.Price(start, 2);
    int counted = 0;
    for (const auto& [value, fraction] : dividends) {
      if (value > t0 && value <= loaded.PriceDate(1).date_value) {
        growth *= 1.0 + fraction;
        ++counted;
      }
    }
    EXPECT_EQ(counted, months);
    const double percent = 100.0 * growth - 100.0;
    SCOPED_TRACE(std::to_string(months) + " months, " + std::to_string(percent));
    EXPECT_NEAR(shown.percent[1][static_cast<size_t>(col)], percent, 1e-3 * std::fabs(percent));
    EXPECT_NEAR(std::stod(row[static_cast<size_t>(col) + 1]), percent, 0.051);
    EXPECT_NE(page.find("<td>" + row[static_cast<size_t>(col) + 1] + "</td>"), std::string::npos);
  }
  // Without the archive the 10-year figure would leave out 69 dividends of about 0.4 %.
  Store without = loaded;
  without.archive = Archive{};
  EXPECT_GT(shown.percent[1][3], ComputePerformance(without, 1, 1).percent[1][3] + 30.0f);
}

TEST_F(ArchiveCommandTest, TwentyYearsOfDownloadsMakeTheRecordAndItsArchive) {
  Store empty;
  empty.dir = dir.path();
  AddFunds(empty, 2);
  empty.FundName(kIndexSeries).name = NameText::From("Stock Index");
  store = empty;
  SaveAll();
  // Month-end closes from 11/30/06 to 11/30/26 in the price directives of hledger.
  std::string quotes;
  for (int n = 2006 * 12 + 10; n <= 2026 * 12 + 10; ++n) {
    const std::string iso = MonthEndIso(n);
    const int i = n - 2006 * 12;
    quotes += "P " + iso + " \"Fund 1\" " + std::to_string(10 + i) + ".25\n";
    quotes += "P " + iso + " \"Fund 2\" " + std::to_string(20 + i) + ".5\n";
    quotes += "P " + iso + " \"Stock Index\" " + std::to_string(1000 + 3 * i) + "\n";
  }
  WriteFile(dir.path() / "quotes.journal", quotes);
  Result r = Data(dir.path(), "import --quotes quotes.journal --months 240");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("dates archived: 119"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  month ends made: 240 (121 in the record, 119 in the archive)\n"),
            std::string::npos)
      << r.out;
  const Store loaded = Reload();
  EXPECT_EQ(loaded.PriceDate(kPriceDates).date_text, "11/30/16");
  ASSERT_EQ(loaded.archive.View().dates.size(), 119u);
  EXPECT_EQ(loaded.archive.View().dates.back().date.date_text, "12/31/06");
  const PriceHistory history(loaded);
  EXPECT_EQ(history.Price(240, 1), 21.25f);  // 12/31/06, the oldest of the 240 month ends
  EXPECT_EQ(history.Price(240, kIndexSeries), 1033.0f);

  Result calendar = Data(dir.path(), "report --kind calendar --years all --format csv");
  ASSERT_EQ(calendar.status, 0) << calendar.err;
  const std::vector<std::string> head = Cells(Lines(calendar.out)[0]);
  ASSERT_EQ(head.size(), 1u + 20u) << calendar.out;  // the year so far and 2007 to 2025
  EXPECT_EQ(head[1], "YTD to 2026-11-30");
  EXPECT_EQ(head.back(), "2007");
  // The risk figures and the chart reach back as far.
  EXPECT_EQ(Data(dir.path(), "report --kind risk --months 228 --format csv").status, 0);
  Result chart = Data(dir.path(), "chart --months 228 --index");
  EXPECT_EQ(chart.status, 0) << chart.err;
  EXPECT_NE(Data(dir.path(), "chart --months 230").status, 0);
}

// The long views take an archived date for their end; the tables keep the record's 121 and say
// why. Over 120 months the risk figures and the chart start on the exact month end that the
// archive holds where the record's oldest date is only near it.
TEST_F(ArchiveCommandTest, TheLongViewsReachTheArchivedDates) {
  Fill(kPriceDates);  // 11/30/26 back to 11/30/16
  store.PriceDate(kPriceDates) = DateRecord(2016, 12, 3);
  for (int m = 0; m < 24; ++m) {  // 11/30/16 back to 12/31/14
    const int n = 2016 * 12 + 10 - m;
    const int y = n / 12, mo = n % 12 + 1;
    ArchivePrices(store, DateRecord(y, mo, MonthLength(y, mo)),
                  {10.0f + m, 20.0f + m, 30.0f + m, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 900.0f});
  }
  store.Tables(1).periods = {12, 36, 60, 120};
  SaveAll();
  SaveFiles(store, {DataFile::kArchive});

  const PerformanceResult tables = ComputePerformance(store, 1, 1);
  EXPECT_EQ(tables.start_record[3], kPriceDates);  // 12/03/16, near enough
  EXPECT_EQ(tables.approx_mark[3], '*');
  const RiskFigures risk = ComputeRisk(store, 1, 120);
  EXPECT_EQ(HistoryDateText(store, risk.start_record), "11/30/16");
  EXPECT_FALSE(risk.approx);
  const GrowthChart chart = ComputeGrowthChart(store, {"11/30/26", 120, {}, true});
  EXPECT_EQ(chart.start_text, "11/30/16");
  EXPECT_FALSE(chart.approx);
  // A period the record starts exactly keeps the tables' start.
  EXPECT_EQ(ComputeRisk(store, 1, 60).start_record, 61);

  Result r = Data(dir.path(), "report --kind risk --months 12 --date 2016-06-30");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Monthly returns from 06/30/15 to 06/30/16"), std::string::npos) << r.out;
  r = Data(dir.path(), "report --kind calendar --date 2016-06-30 --format csv");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Lines(r.out)[0], "fund,YTD to 2016-06-30,2015") << r.out;
  r = Data(dir.path(), "chart --months 12 --date 06/30/16");
  EXPECT_EQ(r.status, 0) << r.err;
  r = Data(dir.path(), "page --date 2016-06-30");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("the tables start from the record&apos;s 121 stored dates, and 06/30/16 is "
                       "an archived one"),
            std::string::npos);
  r = Data(dir.path(), "report --date 2016-06-30");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "torvex-data: 2016-06-30 is an archived price date: the performance tables start "
            "from the record's 121 stored dates (report --kind calendar or risk, chart and page "
            "reach the archive)\n");
  r = Data(dir.path(), "chart --months 12 --date 2016-06-15");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("no share prices are stored for 2016-06-15; the nearest stored dates are "
                       "2016-05-31 and 2016-06-30"),
            std::string::npos)
      << r.err;
}

TEST_F(ArchiveCommandTest, CheckListsEveryFaultOfTheArchiveAndNothingLoadsOverOne) {
  Fill(3);
  WriteFile(dir.path() / kArchiveFile,
            "date,Fund 1,Stock Index\r\n2016-13-31,1,2\r\n2016-09-30,1,2\r\n"
            "2016-10-31,x,2\r\n\r\nfund,date,fraction\r\nGone Fund,2016-10-15,0.01\r\n");
  Result check = Data(dir.path(), "check");
  EXPECT_EQ(check.status, 1);
  for (const char* fault : {"torvex-data: archive.csv: line 2: \"2016-13-31\" is no date",
                            "torvex-data: archive.csv: line 4: the value \"x\" (column 2) is not "
                            "a finite number",
                            "torvex-data: archive.csv: line 7: \"Gone Fund\" is no fund of the "
                            "record"}) {
    EXPECT_NE(check.err.find(fault), std::string::npos) << check.err;
  }
  EXPECT_NE(Data(dir.path(), "report").status, 0);
  EXPECT_NE(Data(dir.path(), "export --archive").status, 0);
  // An export of the record alone does not read the archive.
  EXPECT_EQ(Data(dir.path(), "export --what dividends").status, 0);
  // Mended, it loads.
  WriteFile(dir.path() / kArchiveFile,
            "date,Stock Index\r\n\r\nfund,date,fraction\r\nfund 2,2016-10-15,0.01\r\n");
  check = Data(dir.path(), "check");
  EXPECT_EQ(check.status, 0) << check.err;
  EXPECT_NE(check.out.find("archive.csv: 0 price dates, 1 dividend"), std::string::npos)
      << check.out;
}

// An archive cut inside its last number, as a torn copy leaves it: refused, with its line, by
// check and by every command, and nothing is written over it.
TEST_F(ArchiveCommandTest, AnArchiveCutInsideItsLastNumberIsRefusedWithItsLine) {
  Fill(kPriceDates);
  store.archive.Edit().funds = {"Fund 1"};
  store.archive.Edit().index_name = "Stock Index";
  store.archive.Edit().dates.push_back({DateRecord(2016, 10, 31), {12.5f}, 1234.5f});
  store.archive.Edit().dividends["Fund 1"] = {
      {0.0125f, DateRecord(2016, 9, 15).date_value, DateRecord(2016, 9, 15).date_text}};
  SaveFiles(store, {DataFile::kArchive});
  const std::string whole = ReadFile(dir.path() / kArchiveFile);
  EXPECT_EQ(Data(dir.path(), "check").status, 0);
  const std::string cut = whole.substr(0, whole.size() - 4);  // "0.0125\r\n" -> "0.01"
  WriteFile(dir.path() / kArchiveFile, cut);
  Result check = Data(dir.path(), "check");
  EXPECT_EQ(check.status, 1);
  EXPECT_EQ(check.err,
            "torvex-data: archive.csv: line 6: the file ends inside this line: it was cut "
            "(every line of an archive ends with a line end)\n"
            "torvex-data: archive.csv: line 1: the first line counts 1 price date and 1 "
            "dividend of 1 fund, the file holds 1 price date and 0 dividends of 0 funds: it was "
            "cut, or rows were taken out (where that was meant, correct the counts of the first "
            "line)\n");
  WriteFile(command_dir.path() / "q.journal", "P 2026-12-31 \"Fund 1\" 50\n");
  EXPECT_NE(Data(dir.path(), "update --date 2026-12-31 --quotes " +
                                 (command_dir.path() / "q.journal").string() + " --allow-missing")
                .status,
            0);
  EXPECT_EQ(ReadFile(dir.path() / kArchiveFile), cut);
  // Changed by hand and sound, it loads, and check says so.
  std::string changed = whole;
  changed.replace(changed.find("12.5"), 4, "12.6");
  WriteFile(dir.path() / kArchiveFile, changed);
  check = Data(dir.path(), "check");
  EXPECT_EQ(check.status, 0) << check.err;
  EXPECT_NE(check.err.find("warning: archive.csv: the file was changed since TORVEX wrote it"),
            std::string::npos)
      << check.err;
}

}  // namespace
}  // namespace torvex
