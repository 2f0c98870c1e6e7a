// Journals read as hledger reads them: where decimal-mark, commodity formats and D hold across
// the files a journal includes, the number spellings hledger takes, and include globs. Each
// layout is read by the quote reader and by `hledger prices` on the same files (made to print
// every amount with a decimal point and no digit groups), and the two must give the same
// prices in the same currencies.
#include <glob.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <tuple>

#include "exchange/quotes.h"
#include "support/run_binary.h"
#include "support/test_app.h"

namespace torvex::exchange {
namespace {

using Price = std::tuple<std::string, std::string, float, std::string>;  // symbol, day, price, in

// Sorted, so that two readings compare equal whatever order they met the symbols in.
std::vector<Price> PricesOf(const Quotes& q) {
  std::vector<Price> out;
  for (const QuoteSeries& s : q.series) {
    for (const DatedPrice& p : s.prices) {
      out.emplace_back(s.symbol, IsoOfDay(p.day), p.price, q.CurrencyOf(p));
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The files of the folder as the command's opener finds them.
QuoteFiles OnDisk() {
  QuoteFiles files;
  files.open = [](const std::string& path, IncludedFile& file) {
    if (!std::filesystem::is_regular_file(path)) {
      file.why = "No such file or directory";
      return false;
    }
    auto text = std::make_shared<std::string>(testing::ReadFile(path));
    QuoteSource over = TextSource(*text);
    // The source is called after open has returned, so the lambda holds the shared text together
    // with the reader over it; the string must live as long as the source.
    file.source = [text, over](char* buffer, size_t size, std::string& why) {
      return over(buffer, size, why);
    };
    // The canonical path gives one identity to a file reached by several spellings or through a
    // link.
    file.identity = std::filesystem::canonical(path).string();
    return true;
  };
  files.glob = [](const std::string& pattern, std::string& why) {
    // Zeroed, since globfree runs below even when glob fails.
    glob_t found{};
    std::vector<std::string> paths;
    // With flags of 0, glob returns its paths sorted, which puts a.journal before b.journal in the
    // last layout.
    if (::glob(pattern.c_str(), 0, nullptr, &found) == 0) {
      for (size_t i = 0; i < found.gl_pathc; ++i) paths.emplace_back(found.gl_pathv[i]);
    }
    ::globfree(&found);
    // No match and a failed search end alike, with an empty list and this reason.
    if (paths.empty()) why = "no file matches it";
    return paths;
  };
  return files;
}

struct Layout {
  const char* name;
  // Keyed by the path within the test's folder, which may go through a subfolder. The key
  // main.journal must be present, as the test looks it up with at().
  std::map<std::string, std::string> files;  // main.journal and what it includes
};

// No prices are listed, because hledger's answer is the expected one. Most layouts turn on 1.234:
// with a decimal comma it is 1234 and with a decimal point 1.234, so the price tells which rule
// was in force on that line. A decimal-mark or D reaches the files included after it but does not
// leak back into the including journal, while a commodity's format set in an included file stays
// in force after the include.
const Layout kLayouts[] = {
    {"a decimal-mark holds in the files included after it",
     {{"main.journal", "decimal-mark ,\ninclude inc.journal\n"},
      {"inc.journal", "P 2026-12-31 \"Demo Growth Fund\" 1.234 EUR\n"}}},
    {"an included file's decimal-mark stays in it",
     {{"main.journal", "include inc.journal\nP 2026-12-31 B 1.234 EUR\n"},
      {"inc.journal", "decimal-mark ,\nP 2026-12-30 A 1.234 EUR\n"}}},
    {"an included file's own decimal-mark wins there",
     {{"main.journal", "decimal-mark ,\nP 2026-12-31 X 1.234 EUR\ninclude inc.journal\n"},
      {"inc.journal", "decimal-mark .\nP 2026-12-31 Y 1.234 EUR\n"}}},
    {"a commodity's format holds for what follows it",
     {{"main.journal",
       "P 2026-12-30 A 1.234 EUR\ncommodity 1.000,00 EUR\nP 2026-12-31 B 1.234 EUR\n"}}},
    {"a commodity's format in an included file holds after the include",
     {{"main.journal", "P 2026-12-30 A 1.234 USD\ninclude inc.journal\nP 2026-12-31 B 1.234 USD\n"},
      {"inc.journal", "commodity 1.000,00 USD\n"}}},
    {"and in the files included after it",
     {{"main.journal", "commodity 1.000,00 EUR\ninclude inc.journal\n"},
      {"inc.journal", "P 2026-12-31 A 1.234 EUR\n"}}},
    {"quoted commodities, blank digit groups and the format line",
     {{"main.journal",
       "commodity \"Demo Growth Fund\" 1.000,00\ncommodity 1 000,00 EUR\ncommodity USD\n"
       "  format 1.000,00 USD\nP 2026-12-31 X 1.234 \"Demo Growth Fund\"\n"
       "P 2026-12-31 Y 1 234,5 EUR\nP 2026-12-31 Z 1,234 EUR\nP 2026-12-31 W 1.234 USD\n"}}},
    {"a decimal-mark wins over a commodity's format",
     {{"main.journal",
       "decimal-mark ,\ncommodity 1,000.00 EUR\nP 2026-12-31 A 1.234 EUR\n"
       "P 2026-12-31 B 1.234 USD\n"}}},
    {"D gives amounts without a commodity its commodity and format, here and in includes",
     {{"main.journal",
       "P 2026-12-30 A 1.234\nD 1.000,00 EUR\nP 2026-12-31 B 1.234\nP 2026-12-31 C 2 EUR\n"
       "include inc.journal\n"},
      {"inc.journal", "P 2026-12-31 D 1.234\n"}}},
    {"D in an included file stays in it",
     {{"main.journal", "include inc.journal\nP 2026-12-31 B 1.234\nP 2026-12-31 C 1.234 EUR\n"},
      {"inc.journal", "D 1.000,00 EUR\n"}}},
    {"a commodity's format wins over D for its commodity",
     {{"main.journal",
       "commodity 1,000.00 EUR\nD 1.000,00 EUR\nP 2026-12-31 A 1.234 EUR\nP 2026-12-31 B "
       "1.234\n"}}},
    {"the number spellings hledger takes",
     {{"main.journal",
       "P 2026-12-31 A 1E3\nP 2026-12-31 B +5 USD\nP 2026-12-31 C 1 234,56 EUR\n"
       "P 2026-12-31 D 1.5E3\nP 2026-12-31 E 1,234.5 USD\nP 2026-12-31 F 1.234.567 EUR\n"
       "P 2026.12.31 G $1 234.5\nP 2026-12-31 H EUR 1.234,56\nP 2026-12-31 I 1e-2 USD\n"}}},
    {"an include glob reads its files in sorted order",
     {{"main.journal", "include sub/*.journal\nP 2026-12-29 A 3 USD\n"},
      {"sub/b.journal", "P 2026-12-31 A 2 USD\n"},
      {"sub/a.journal", "P 2026-12-30 A 1 USD\n"}}},
};

// Writes the files of a layout to a fresh folder, reads them with ReadQuoteFile, runs hledger on
// them, reads its output with the same reader and compares the two lists. Problems are checked on
// both sides, so that a refused line is reported as such and not just as a missing price.
TEST(JournalScopeTest, EachLayoutReadsAsHledgerReadsIt) {
  if (!testing::HaveCommand("hledger")) GTEST_SKIP() << "hledger is not installed";
  for (const Layout& layout : kLayouts) {
    SCOPED_TRACE(layout.name);
    testing::TempDir work;
    for (const auto& [name, text] : layout.files) {
      std::filesystem::create_directories((work.path() / name).parent_path());
      testing::WriteFile(work.path() / name, text);
    }
    const std::string main = (work.path() / "main.journal").string();
    Quotes ours;
    // The main text comes from the table, and its path tells where the included files are looked
    // for.
    ReadQuoteFile(main, layout.files.at("main.journal"), ours, OnDisk());
    FinishQuotes(ours);
    EXPECT_EQ(ours.problems, std::vector<std::string>{});
    // Each -c sets the style of one commodity, the first that of amounts without one. A layout
    // with a further currency needs its own -c here, or hledger may print it in the journal's
    // format and the second reading may take 1.234 for the wrong number.
    testing::Result r = testing::Shell(
        work.path(),
        "hledger -f main.journal prices -c '1.0' -c '1.0 EUR' -c '1.0 USD' -c '$1.0' "
        "-c '1.0 \"Demo Growth Fund\"'");
    ASSERT_EQ(r.status, 0) << r.err;
    Quotes theirs;
    ReadQuoteFile("hledger prices", r.out, theirs);
    FinishQuotes(theirs);
    EXPECT_EQ(theirs.problems, std::vector<std::string>{}) << r.out;
    // Two empty lists would also be equal, so at least one price is required.
    EXPECT_FALSE(PricesOf(ours).empty());
    EXPECT_EQ(PricesOf(ours), PricesOf(theirs)) << r.out;
  }
}

// The stored price is what hledger reads: a thousand times more than the same line read alone.
TEST(JournalScopeTest, TheIncludingJournalsDecimalMarkMakesTheIncludedPriceThousands) {
  // This test runs without hledger. Only inc.journal is on disk: the main journal is passed as
  // text, and its path leads to the folder of the include.
  testing::TempDir work;
  testing::WriteFile(work.path() / "inc.journal", "P 2026-12-31 \"Demo Growth Fund\" 1.234 EUR\n");
  Quotes q;
  ReadQuoteFile((work.path() / "main.journal").string(), "decimal-mark ,\ninclude inc.journal\n", q,
                OnDisk());
  FinishQuotes(q);
  // Asserted before the indexing below, which would be undefined on an empty vector.
  ASSERT_EQ(q.series.size(), 1u);
  ASSERT_EQ(q.series[0].prices.size(), 1u);
  EXPECT_EQ(q.series[0].prices[0].price, 1234.0f);
  Quotes alone;
  // Read without the including journal there is no decimal-mark in force, and the same 1.234 keeps
  // its point as a decimal one.
  ReadQuoteFile("inc.journal", testing::ReadFile(work.path() / "inc.journal"), alone);
  FinishQuotes(alone);
  EXPECT_EQ(alone.series.at(0).prices.at(0).price, 1.234f);
}

}  // namespace
}  // namespace torvex::exchange
