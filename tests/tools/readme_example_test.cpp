// The README's path to a first record and its figure worked by hand, read out of README.md
// itself: the commands it shows run as written, the table they print is the one it shows, and
// every result of the worked example is what the arithmetic gives from the README's own files
// and what torvex-data prints.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_binary.h"

namespace torvex {
namespace {

using testing::Quote;
using testing::ReadFile;
using testing::Result;
using testing::Shell;
using testing::TempDir;
using testing::WriteFile;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Readme() {
  return ReadFile(std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() /
                  "README.md");
}

// From a "## " heading to the next one.
std::string Section(const std::string& readme, const std::string& heading) {
  const size_t at = readme.find("\n" + heading + "\n");
  if (at == std::string::npos) {
    ADD_FAILURE() << "the README has no section " << heading;
    return "";
  }
  return readme.substr(at, readme.find("\n## ", at + 1) - at);
}

// The fenced code blocks of a text, each without the indent of its fence (a block in a list).
std::vector<std::string> Blocks(const std::string& text) {
  std::vector<std::string> blocks;
  bool inside = false;
  size_t indent = 0;
  for (const std::string& line : Lines(text)) {
    const size_t first = line.find_first_not_of(' ');
    if (first != std::string::npos && line.compare(first, std::string::npos, "```") == 0) {
      if (!inside) blocks.emplace_back();
      inside = !inside;
      indent = first;
    } else if (inside) {
      blocks.back() += (line.size() > indent ? line.substr(indent) : "") + "\n";
    }
  }
  return blocks;
}

std::string BlockStarting(const std::vector<std::string>& blocks, const std::string& start) {
  for (const std::string& b : blocks) {
    if (b.rfind(start, 0) == 0) return b;
  }
  ADD_FAILURE() << "no block starts with " << start;
  return "";
}

std::vector<std::string> Cells(const std::string& line, char separator) {
  std::vector<std::string> cells;
  std::istringstream in(line);
  for (std::string cell; std::getline(in, cell, separator);) {
    const size_t b = cell.find_first_not_of(' '), e = cell.find_last_not_of(" \r");
    cells.push_back(b == std::string::npos ? "" : cell.substr(b, e - b + 1));
  }
  return cells;
}

// The lines of a block that run torvex-data from the build folder, each as the shell reads it
// (its comment too), with the binary built for the tests and ~/funds a folder of the test.
void RunAsWritten(const std::filesystem::path& dir, const std::string& block,
                  const std::string& extra = "") {
  const std::string tree_binary = "build/release/torvex-data ";
  for (std::string line : Lines(block)) {
    if (line.rfind(tree_binary, 0) != 0) continue;
    line.replace(0, tree_binary.size(), Quote(TORVEX_DATA_BIN) + " ");
    for (size_t at; (at = line.find("~/funds")) != std::string::npos;) line.replace(at, 7, "funds");
    const Result r = Shell(dir, "env -u TORVEX_DIR " + line + extra);
    EXPECT_EQ(r.status, 0) << line << "\n" << r.out << r.err;
  }
}

// A date's value in months, as the README defines it.
double MonthValue(int year, int month, int day) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const int length = month == 2 && year % 4 == 0 ? 29 : kDays[month - 1];
  return 12.0 * (year - 1980) + (month - 1) + static_cast<double>(day) / length;
}

struct Day {
  int year, month, day;
  double Value() const { return MonthValue(year, month, day); }
  std::string Text() const {  // MM/DD/YY
    char text[16];
    std::snprintf(text, sizeof text, "%02d/%02d/%02d", month, day, year % 100);
    return text;
  }
  std::string Iso() const {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
    return text;
  }
};

Day FromIso(const std::string& iso) {
  return {std::stoi(iso.substr(0, 4)), std::stoi(iso.substr(5, 2)), std::stoi(iso.substr(8, 2))};
}

Day FromText(const std::string& text) {  // MM/DD/YY, the years 80 to 99 being 1980 to 1999
  const int yy = std::stoi(text.substr(6, 2));
  return {yy >= 80 ? 1900 + yy : 2000 + yy, std::stoi(text.substr(0, 2)),
          std::stoi(text.substr(3, 2))};
}

// The day whose value is the given one (a target that falls on a day, as a month end's does).
Day DayOfValue(double value) {
  for (int y = 1980; y < 2080; ++y) {
    for (int m = 1; m <= 12; ++m) {
      for (int d = 1; d <= 31 && MonthValue(y, m, d) <= value + 1e-9; ++d) {
        if (std::fabs(MonthValue(y, m, d) - value) < 1e-9) return {y, m, d};
      }
    }
  }
  ADD_FAILURE() << "no day has the value " << value;
  return {1980, 1, 1};
}

// A number as the README writes it: as many decimals as its text shows.
std::string Like(const std::string& shown, double value) {
  const size_t point = shown.find('.');
  const int decimals = point == std::string::npos ? 0 : static_cast<int>(shown.size() - point - 1);
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// The README's own files, read as a spreadsheet would: the prices by date (oldest first, as the
// README lists them) and series, the dividends, the index annual return.
struct ExampleRecord {
  double annual_return = 0;
  std::vector<Day> dates;
  std::vector<std::map<std::string, double>> prices;  // by the dates' order
  std::vector<std::vector<std::string>> dividends;    // fund, date, fraction
};

ExampleRecord ReadRecord(const std::string& funds, const std::string& prices,
                         const std::string& dividends) {
  ExampleRecord record;
  for (const std::string& line : Lines(funds)) {
    if (line.rfind("index annual return,", 0) == 0) {
      record.annual_return = std::stod(Cells(line, ',')[1]);
    }
  }
  const std::vector<std::string> lines = Lines(prices);
  const std::vector<std::string> header = Cells(lines.at(0), ',');
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::vector<std::string> cells = Cells(lines[i], ',');
    record.dates.push_back(FromIso(cells[0]));
    record.prices.emplace_back();
    for (size_t c = 1; c < cells.size(); ++c) record.prices.back()[header[c]] = std::stod(cells[c]);
  }
  for (const std::string& line : Lines(dividends)) record.dividends.push_back(Cells(line, ','));
  return record;
}

// The worked example by the rules the README states: the nearest stored date (ties to the
// older), exact under 0.02 month and approximate under the six months' tolerance of 0.3218,
// the dividends after the start and not after the end, the rescaling, the index credit over the
// nominal months, the annualizing and the difference. Each number is written with as many
// decimals as the README shows it with.
std::map<std::string, std::string> ByHand(const ExampleRecord& record,
                                          const std::map<std::string, std::string>& shown) {
  const int months = 6;
  const Day end = record.dates.back();
  const double target = end.Value() - months;
  size_t start = 0;
  for (size_t i = 0; i < record.dates.size(); ++i) {
    const double d = std::fabs(record.dates[i].Value() - target);
    if (d < std::fabs(record.dates[start].Value() - target)) start = i;  // a tie keeps the older
  }
  const double distance = std::fabs(record.dates[start].Value() - target);
  EXPECT_LT(distance, 0.3218);
  const double length = end.Value() - record.dates[start].Value();
  const double scale = months / length;
  const auto& first = record.prices[start];
  const auto& last = record.prices.back();
  double p1 = last.at("Alpha Growth Fund");
  for (const std::vector<std::string>& d : record.dividends) {
    const double on = d[0] == "Alpha Growth Fund" ? FromIso(d[1]).Value() : 0;
    if (on > record.dates[start].Value() && on <= end.Value()) p1 *= 1 + std::stod(d[2]);
  }
  const double p0 = first.at("Alpha Growth Fund"), x0 = first.at("Stock Index");
  const double rescaled = p0 + (p1 - p0) * scale;
  const double credited =
      last.at("Stock Index") * std::pow(1 + record.annual_return, months / 12.0);
  const double x_rescaled = x0 + (credited - x0) * scale;
  const double annual = (std::pow(rescaled / p0, 12.0 / months) - 1) * 100;
  const double index_annual = (std::pow(x_rescaled / x0, 12.0 / months) - 1) * 100;
  std::map<std::string, std::string> by_hand = {{"the target", DayOfValue(target).Text()},
                                                {"the start found", record.dates[start].Text()},
                                                {"its mark", distance < 0.02 ? "" : "*"}};
  for (const auto& [step, value] :
       std::map<std::string, double>{{"the period's length", length},
                                     {"the scale to six months", scale},
                                     {"the end price, the dividend reinvested", p1},
                                     {"the end price, rescaled", rescaled},
                                     {"percent (table 1)", (rescaled / p0 - 1) * 100},
                                     {"annualized (table 2)", annual},
                                     {"the index's end value, credited", credited},
                                     {"the index's end value, rescaled", x_rescaled},
                                     {"the index's percent", (x_rescaled / x0 - 1) * 100},
                                     {"the index annualized", index_annual},
                                     {"relative to the market (table 3)", annual - index_annual}}) {
    const auto it = shown.find(step);
    by_hand[step] = Like(it == shown.end() ? "0.0" : it->second, value);
  }
  return by_hand;
}

// The results of the worked example's table: its first cell names the step, its last the result.
std::map<std::string, std::string> ShownResults(const std::string& section) {
  std::map<std::string, std::string> results;
  for (const std::string& line : Lines(section)) {
    if (line.rfind("| ", 0) != 0) continue;
    std::vector<std::string> cells = Cells(line.substr(1, line.size() - 2), '|');
    std::string result = cells.back();
    for (size_t at; (at = result.find_first_of(",`")) != std::string::npos;) result.erase(at, 1);
    results[cells.front()] = result;
  }
  return results;
}

// The "Six Months" cell of a series in the CSV of a report, and that column's heading.
std::pair<std::string, std::string> SixMonths(const std::string& csv, const std::string& series) {
  const std::vector<std::string> lines = Lines(csv);
  const std::vector<std::string> header = Cells(lines.at(0), ',');
  for (size_t c = 0; c < header.size(); ++c) {
    if (header[c].rfind("Six Months from ", 0) != 0) continue;
    for (const std::string& line : lines) {
      const std::vector<std::string> cells = Cells(line, ',');
      if (cells[0] == series) return {header[c], cells.at(c)};
    }
  }
  ADD_FAILURE() << "no Six Months cell of " << series << " in\n" << csv;
  return {};
}

std::string WithoutTrailingBlanks(const std::string& text) {
  std::string out;
  for (std::string line : Lines(text)) {
    line.erase(line.find_last_not_of(' ') + 1);
    out += line + "\n";
  }
  while (out.size() > 1 && out.compare(out.size() - 2, 2, "\n\n") == 0) out.pop_back();
  return out;
}

// The first record of the README, made in a folder of the test by the commands it shows.
class ReadmeExampleTest : public ::testing::Test {
 protected:
  ReadmeExampleTest()
      : readme(Readme()), blocks(Blocks(Section(readme, "## Your own record in five minutes"))) {
    funds = BlockStarting(blocks, "position,name\n");
    prices = BlockStarting(blocks, "date,");
    dividends = BlockStarting(blocks, "fund,date,fraction\n");
    WriteFile(dir.path() / "funds.csv", funds);
    WriteFile(dir.path() / "prices.csv", prices);
    WriteFile(dir.path() / "dividends.csv", dividends);
    RunAsWritten(dir.path(), BlockStarting(blocks, "make "));
    commands = BlockStarting(blocks, "build/release/torvex-data import");
    RunAsWritten(dir.path(), commands);
  }
  TempDir dir;
  std::string readme;
  std::vector<std::string> blocks;
  std::string funds, prices, dividends, commands;
};

// The table that the last of the commands prints is the one the README shows after them.
TEST_F(ReadmeExampleTest, TheCommandsPrintTheTableShown) {
  const Result report = testing::Data(dir.path(), "report funds");
  ASSERT_EQ(report.status, 0) << report.err;
  const auto after = std::find(blocks.begin(), blocks.end(), commands);
  ASSERT_LT(after + 1, blocks.end());
  EXPECT_EQ(*(after + 1), WithoutTrailingBlanks(report.out));
}

// Each result of the worked example is the arithmetic of its rules on the README's files, and
// its figures are what torvex-data prints, in the column that starts where the example says.
TEST_F(ReadmeExampleTest, TheFigureWorkedByHandIsTheOnePrinted) {
  const std::map<std::string, std::string> shown =
      ShownResults(Section(readme, "## One figure, worked by hand"));
  const std::map<std::string, std::string> by_hand =
      ByHand(ReadRecord(funds, prices, dividends), shown);
  for (const auto& [step, result] : by_hand) {
    ASSERT_TRUE(shown.count(step)) << "the worked example has no step " << step;
    EXPECT_EQ(shown.at(step), result) << step;
  }
  const std::string heading =
      "Six Months from " + FromText(shown.at("the start found")).Iso() + by_hand.at("its mark");
  const struct {
    const char* kind;
    const char* series;
    const char* step;
  } figures[] = {{"percent", "Alpha Growth Fund", "percent (table 1)"},
                 {"annual", "Alpha Growth Fund", "annualized (table 2)"},
                 {"relative", "Alpha Growth Fund", "relative to the market (table 3)"},
                 {"percent", "Stock Index", "the index's percent"},
                 {"annual", "Stock Index", "the index annualized"}};
  for (const auto& f : figures) {
    const Result r =
        testing::Data(dir.path(), std::string("report funds --format csv --kind ") + f.kind);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(SixMonths(r.out, f.series), std::make_pair(heading, shown.at(f.step))) << f.step;
  }
}

// The monthly job's update from a file of price directives adds the month.
TEST_F(ReadmeExampleTest, TheMonthlyUpdateAddsTheMonth) {
  const std::vector<std::string> monthly = Blocks(Section(readme, "## Every month"));
  WriteFile(dir.path() / "december.journal", BlockStarting(monthly, "P "));
  // On a machine whose clock is still before the date, the update would take --yes.
  const std::time_t now = std::time(nullptr);
  std::tm today{};
  gmtime_r(&now, &today);
  RunAsWritten(dir.path(), BlockStarting(monthly, "build/release/torvex-data update"),
               today.tm_year + 1900 < 2027 ? " --yes" : "");
  const Result check = testing::Data(dir.path(), "check funds");
  EXPECT_NE(check.out.find("2 funds, 8 price dates in use, newest 12/31/26"), std::string::npos)
      << check.out << check.err;
}

}  // namespace
}  // namespace torvex
