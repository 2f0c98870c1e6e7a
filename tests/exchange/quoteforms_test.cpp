// Quote files as users have them: whole journals and ledgers with their includes, the output of
// the price tools, digit groups, decimal commas and times with zones. Each is read for its
// prices alone, and the prices read are the ones the file gives.
#include <fnmatch.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>

#include "exchange/quotes.h"
#include "support/run_binary.h"

namespace torvex::exchange {
namespace {

int Day(int y, unsigned m, unsigned d) {
  using namespace std::chrono;
  return static_cast<int>(sys_days{year{y} / month{m} / day{d}}.time_since_epoch().count());
}

struct Point {
  std::string symbol;
  int day;
  float price;
  bool operator==(const Point&) const = default;
};

void PrintTo(const Point& p, std::ostream* os) {
  *os << p.symbol << "@" << IsoOfDay(p.day) << "=" << p.price;
}

std::vector<Point> PointsOf(const Quotes& q) {
  std::vector<Point> out;
  for (const QuoteSeries& s : q.series) {
    for (const DatedPrice& p : s.prices) out.push_back({s.symbol, p.day, p.price});
  }
  return out;
}

// Files by path, as the opener of include lines finds them; a path's identity is its
// normal form, so that two paths of one file are one file. A glob matches their paths.
QuoteFiles FilesOf(const std::map<std::string, std::string>& files) {
  auto shared = std::make_shared<const std::map<std::string, std::string>>(files);
  QuoteFiles out;
  out.open = [shared](const std::string& path, IncludedFile& file) {
    const std::string normal = std::filesystem::path(path).lexically_normal().string();
    auto found = shared->find(normal);
    if (found == shared->end()) {
      file.why = "No such file or directory";
      return false;
    }
    file.source = TextSource(found->second);
    file.identity = normal;
    return true;
  };
  out.glob = [shared](const std::string& pattern, std::string& why) {
    std::vector<std::string> paths;
    const std::string normal = std::filesystem::path(pattern).lexically_normal().string();
    for (const auto& [path, text] : *shared) {
      if (::fnmatch(normal.c_str(), path.c_str(), FNM_PATHNAME) == 0) paths.push_back(path);
    }
    if (paths.empty()) why = "no file matches it";
    return paths;
  };
  return out;
}

struct FormCase {
  const char* name;
  const char* file;
  std::map<std::string, std::string> files;  // the file itself and what it includes
  std::vector<Point> expected;               // by symbol in order of first appearance, oldest first
};

TEST(RealQuoteFormsTest, EachIsReadForItsPricesAlone) {
  const int oct30 = Day(2026, 10, 30), nov26 = Day(2026, 11, 26), nov27 = Day(2026, 11, 27),
            nov30 = Day(2026, 11, 30), dec31 = Day(2026, 12, 31);
  const FormCase cases[] = {
      {"a whole hledger journal with transactions, directives, a comment block and includes",
       "books/main.journal",
       {{"books/main.journal",
         "; Household journal\n"
         "decimal-mark .\n"
         "account assets:broker  ; type: A\n"
         "commodity $1,000.00\n"
         "commodity VTSAX\n"
         "  format 1,000.000 VTSAX\n"
         "alias checking = assets:checking\n"
         "include prices/2026.journal\n"
         "\n"
         "2026-11-02 * Buy shares  ; P 2026-11-02 VTSAX $1\n"
         "    assets:broker    10 VTSAX @ $110.25\n"
         "    assets:checking\n"
         "\n"
         "P 2026-11-30 VTSAX $112.34   ; the close\n"
         "comment\n"
         "P 2026-11-30 VTSAX $999.00\n"
         "end comment\n"
         "2026-12-01 Dividend\n"
         "    income:dividends   $-5\n"
         "    assets:checking\n"
         "    ; P 2026-12-02 VTSAX $2 in a posting's comment\n"
         "P 2026-12-31 \"Demo Fund\" $4,769.83 # from the site\n"},
        {"books/prices/2026.journal",
         "P 2026-10-30 VTSAX $109.50\n"
         "include ../main.journal\n"
         "include ./more.journal\n"
         "include more.journal\n"},
        {"books/prices/more.journal", "P 2026-10-30 \"Demo Fund\" $4,500\n"}},
       {{"VTSAX", oct30, 109.5f},
        {"VTSAX", nov30, 112.34f},
        {"Demo Fund", oct30, 4500.0f},
        {"Demo Fund", dec31, 4769.83f}}},
      {"a ledger journal: automated and periodic transactions, D, a test block, !include",
       "my.ledger",
       {{"my.ledger",
         "; -*- ledger -*-\n"
         "commodity $\n"
         "    note US dollars\n"
         "    format $1,000.00\n"
         "D $1,000.00\n"
         "Y 2026\n"
         "= expr account =~ /Income/\n"
         "    (Liabilities:Tax)  0.3\n"
         "~ Monthly\n"
         "    Expenses:Rent   $500.00\n"
         "    Assets:Checking\n"
         "2026/11/30 * Opening\n"
         "    Assets:Broker        10 VTSAX @@ $1,100.00\n"
         "    Assets:Checking\n"
         "P 2026/11/30 16:00:00 VTSAX $112.34\n"
         "P 2026/11/27 00:00:00 \"Demo Growth Fund\" 18.40\n"
         "test\n"
         "P 2026/11/30 VTSAX 1\n"
         "end test\n"
         "!include old.ledger\n"},
        {"old.ledger", "P 2026/10/30 VTSAX 1,109.5\n"}},
       {{"VTSAX", oct30, 1109.5f}, {"VTSAX", nov30, 112.34f}, {"Demo Growth Fund", nov27, 18.4f}}},
      {"a beancount ledger: options, plugins, open, commodities with metadata, an include",
       "main.beancount",
       {{"main.beancount",
         "option \"title\" \"Example\"\n"
         "option \"operating_currency\" \"USD\"\n"
         "plugin \"beancount.plugins.auto_accounts\"\n"
         "* Prices\n"
         "2020-01-01 open Assets:Broker VTSAX,USD\n"
         "2020-01-01 commodity VTSAX\n"
         "  name: \"Vanguard Total Stock Market\"\n"
         "  price: \"USD:yahoo/VTSAX\"\n"
         "2026-11-30 price VTSAX                              112.34 USD\n"
         "  source: \"yahoo\"\n"
         "2026-11-30 * \"Broker\" \"Buy\" #tag ^link\n"
         "  Assets:Broker  1 VTSAX {112.34 USD}\n"
         "  Assets:Cash\n"
         "2026-11-30 balance Assets:Cash  0 USD\n"
         "include \"more.beancount\"\n"},
        {"more.beancount", "2026-12-31 price VTSAX 113.00 USD\n"}},
       {{"VTSAX", nov30, 112.34f}, {"VTSAX", dec31, 113.0f}}},
      {"hledger prices with digit groups, the currency before and after",
       "hledger.prices",
       {{"hledger.prices",
         "P 2026-12-31 IDX $4,769.83\n"
         "P 2026-12-31 BIG 1,234,567.5 USD\n"
         "P 2026-12-31 SMALL 0.5 USD\n"}},
       {{"IDX", dec31, 4769.83f}, {"BIG", dec31, 1234567.5f}, {"SMALL", dec31, 0.5f}}},
      {"a decimal-comma journal: decimal-mark, a commodity format, digit groups of points",
       "eur.journal",
       {{"eur.journal",
         "decimal-mark ,\n"
         "commodity 1.000,00 EUR\n"
         "P 2026-11-30 FONDS 1.234,56 EUR\n"
         "P 2026-11-30 ANDERE 12,5 EUR\n"
         "P 2026-11-30 DRITTE EUR 1.234.567,5\n"
         "P 2026-11-30 VIERTE 1.234 EUR\n"}},
       {{"FONDS", nov30, 1234.56f},
        {"ANDERE", nov30, 12.5f},
        {"DRITTE", nov30, 1234567.5f},
        {"VIERTE", nov30, 1234.0f}}},
      {"a decimal comma by a commodity's format alone; other commodities keep the point",
       "mixed.journal",
       {{"mixed.journal",
         "commodity EUR\n"
         "  format 1.000,00 EUR\n"
         "P 2026-11-30 F 1.234 EUR\n"
         "P 2026-11-30 G 1.234 USD\n"
         "P 2026-11-30 H 1,5928 AUD\n"}},
       {{"F", nov30, 1234.0f}, {"G", nov30, 1.234f}, {"H", nov30, 1.5928f}}},
      {"times with zones, in directives and in a fetcher's CSV",
       "zones.journal",
       {{"zones.journal",
         "P 2026-11-30 16:00:00-05:00 VTSAX 112.34 USD\n"
         "P 2026-11-27 16:00:00 +0100 VTSAX 111 USD\n"
         "P 2026-11-26T21:00:00Z VTSAX 110 USD\n"
         "P 2026/10/30 23:59:59.5+05:30 VTSAX 109 USD\n"}},
       {{"VTSAX", oct30, 109.0f},
        {"VTSAX", nov26, 110.0f},
        {"VTSAX", nov27, 111.0f},
        {"VTSAX", nov30, 112.34f}}},
      {"a fetcher's CSV with zone times and a comment before its header",
       "fetched.csv",
       {{"fetched.csv",
         "# pricehist\n"
         "date,base,quote,amount,source,type\n"
         "2026-11-30 16:00:00-05:00,VTSAX,USD,112.34,yahoo,close\n"
         "2026-11-27T16:00:00Z,VTSAX,USD,\"1,111.5\",yahoo,close\n"}},
       {{"VTSAX", nov27, 1111.5f}, {"VTSAX", nov30, 112.34f}}},
      {"pricehist's ledger and beancount output, bean-price's aligned beancount",
       "tools.journal",
       {{"tools.journal",
         "P 2021-01-04 00:00:00 EUR 1.5928 AUD\n"
         "2021-01-05 price EUR 1.5927 AUD\n"
         "2021-01-06 price EUR                                 1.5824 AUD\n"}},
       {{"EUR", Day(2021, 1, 4), 1.5928f},
        {"EUR", Day(2021, 1, 5), 1.5927f},
        {"EUR", Day(2021, 1, 6), 1.5824f}}},
  };
  for (const FormCase& c : cases) {
    SCOPED_TRACE(c.name);
    Quotes q;
    ReadQuoteFile(c.file, c.files.at(c.file), q, FilesOf(c.files), c.file);
    FinishQuotes(q);
    EXPECT_EQ(q.problems, std::vector<std::string>{});
    EXPECT_EQ(PointsOf(q), c.expected);
  }
}

TEST(RealQuoteFormsTest, IncludesThatCannotBeReadAreNamedByTheirLine) {
  const std::map<std::string, std::string> files = {
      {"a.journal",
       "; prices\n\ninclude missing.journal\ninclude none/*.journal\nP 2026-11-30 X 1\n"}};
  Quotes q;
  ReadQuoteFile("a.journal", files.at("a.journal"), q, FilesOf(files), "a.journal");
  ASSERT_EQ(q.problems.size(), 2u) << ::testing::PrintToString(q.problems);
  EXPECT_EQ(q.problems[0], "a.journal:3: include \"missing.journal\": No such file or directory");
  EXPECT_EQ(q.problems[1], "a.journal:4: include \"none/*.journal\": no file matches it");
  // Without a way to open files (a quote file from the standard input, say) an include is named.
  Quotes alone;
  ReadQuoteFile("-", "include x.journal\n", alone);
  ASSERT_EQ(alone.problems.size(), 1u);
  EXPECT_EQ(alone.problems[0].rfind("-:1: ", 0), 0u) << alone.problems[0];
}

// The price directives of a beancount file, read by a scan of the test's own.
std::vector<Point> BeancountPricesOf(const std::string& text) {
  std::vector<Point> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    int y = 0, m = 0, d = 0;
    char symbol[64], amount[64], currency[16];
    if (std::sscanf(line.c_str(), "%d-%d-%d price %63s %63s %15s", &y, &m, &d, symbol, amount,
                    currency) == 6) {
      out.push_back({symbol, Day(y, static_cast<unsigned>(m), static_cast<unsigned>(d)),
                     std::strtof(amount, nullptr)});
    }
  }
  return out;
}

std::vector<Point> Sorted(std::vector<Point> points) {
  std::stable_sort(points.begin(), points.end(), [](const Point& a, const Point& b) {
    return a.symbol != b.symbol ? a.symbol < b.symbol : a.day < b.day;
  });
  return points;
}

TEST(RealQuoteFormsTest, BeanExamplesWholeLedger) {
  if (std::system("command -v bean-example >/dev/null 2>&1") != 0) GTEST_SKIP() << "no beancount";
  testing::TempDir work;
  testing::Result made = testing::Shell(
      work.path(),
      "bean-example --date-begin 2020-01-01 --date-end 2021-07-01 -s 7 -o ex.beancount");
  ASSERT_EQ(made.status, 0) << made.err;
  const std::string text = testing::ReadFile(work.path() / "ex.beancount");
  const std::vector<Point> expected = BeancountPricesOf(text);
  ASSERT_GT(expected.size(), 100u);
  Quotes q;
  ReadQuoteFile("ex.beancount", text, q);
  FinishQuotes(q);
  EXPECT_EQ(q.problems, std::vector<std::string>{});
  EXPECT_EQ(Sorted(PointsOf(q)), Sorted(expected));
  if (std::system("command -v bean-check >/dev/null 2>&1") == 0) {
    EXPECT_EQ(testing::Shell(work.path(), "bean-check ex.beancount").status, 0);
  }
}

TEST(RealQuoteFormsTest, HledgersPricesOfAWholeJournalWithDigitGroups) {
  if (std::system("command -v hledger >/dev/null 2>&1") != 0) GTEST_SKIP() << "no hledger";
  testing::TempDir work;
  const std::vector<Point> expected = {{"IDX", Day(2026, 11, 30), 4769.83f},
                                       {"IDX", Day(2026, 12, 31), 12345.5f},
                                       {"VTSAX", Day(2026, 12, 31), 1112.34f}};
  testing::WriteFile(work.path() / "main.journal",
                     "commodity $1,000.00\n"
                     "include prices.journal\n"
                     "2026-11-02 * Buy\n"
                     "    assets:broker    10 VTSAX @ $1,110.25\n"
                     "    assets:checking\n");
  testing::WriteFile(work.path() / "prices.journal",
                     "P 2026-11-30 IDX $4769.83\nP 2026-12-31 IDX $12345.50\n"
                     "P 2026-12-31 VTSAX $1112.34\n");
  testing::Result prices = testing::Shell(work.path(), "hledger -f main.journal prices");
  ASSERT_EQ(prices.status, 0) << prices.err;
  ASSERT_NE(prices.out.find("$4,769.83"), std::string::npos) << prices.out;
  for (const std::string& file : {std::string("hledger prices"), std::string("main.journal")}) {
    SCOPED_TRACE(file);
    Quotes q;
    if (file == "main.journal") {
      const std::string text = testing::ReadFile(work.path() / file);
      std::map<std::string, std::string> files;
      for (const auto& entry : std::filesystem::directory_iterator(work.path())) {
        files[entry.path().lexically_normal().string()] = testing::ReadFile(entry.path());
      }
      ReadQuoteFile((work.path() / file).string(), text, q, FilesOf(files));
    } else {
      ReadQuoteFile(file, prices.out, q);
    }
    FinishQuotes(q);
    EXPECT_EQ(q.problems, std::vector<std::string>{});
    EXPECT_EQ(Sorted(PointsOf(q)), expected);
  }
}

}  // namespace
}  // namespace torvex::exchange
