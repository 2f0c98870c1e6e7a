// A hand-made folder whose fund names and title hold every control code: nothing that a
// command writes for a person or a file holds one; each code leaves as the glyph the screen
// shows for it.
#include <gtest/gtest.h>

#include <fstream>

#include "store/store.h"
#include "store/settings.h"
#include "platform/printer.h"
#include "support/run_binary.h"
#include "support/test_app.h"
#include "performance/performance.h"
#include "tables/printout.h"

namespace torvex {
namespace {

using testing::Data;
using testing::Quote;
using testing::ReadFile;
using testing::Result;
using testing::TempDir;

// The codes 1 to 17, and 18 to 31 with 127, and as the screen shows them.
const std::string kFirstName =
    "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F\x10\x11";
const std::string kSecondName = "\x12\x13\x14\x15\x16\x17\x18\x19\x1A\x1B\x1C\x1D\x1E\x1F\x7FZZ";
const std::string kFirstShown =
    "\u263A\u263B\u2665\u2666\u2663\u2660\u2022\u25D8\u25CB\u25D9\u2642\u2640\u266A\u266B\u263C"
    "\u25BA\u25C4";
const std::string kSecondShown =
    "\u2195\u203C\u00B6\u00A7\u25AC\u21A8\u2191\u2193\u2192\u2190\u221F\u2194\u25B2\u25BC\u2302ZZ";
// The title: every code but the line break, which would end its line.
const std::string kTitle = "T\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0B\x0C\x0D\x0E\x1B[2J\x7F";
const std::string kTitleShown =
    "T\u263A\u263B\u2665\u2666\u2663\u2660\u2022\u25D8\u25CB\u2642\u2640\u266A\u266B\u2190[2J"
    "\u2302";

// The control codes in a text, line ends apart (a line feed, or CR LF in a CSV file).
std::string ControlCodesIn(const std::string& text) {
  std::string found;
  for (size_t i = 0; i < text.size(); ++i) {
    auto code = static_cast<unsigned char>(text[i]);
    if (code == '\n' || (code == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) continue;
    if (code < 32 || code == 127) found += std::to_string(code) + " ";
  }
  return found;
}

class ControlCodesTest : public ::testing::Test {
 protected:
  ControlCodesTest() {
    EXPECT_EQ(Data(dir.path(), "init --demo .").status, 0);
    store.dir = dir.path();
    LoadAllFiles(store);
    store.FundName(store.DisplayOrder(1)).name = NameText::From(kFirstName);
    store.FundName(store.DisplayOrder(2)).name = NameText::From(kSecondName);
    SaveFiles(store, {DataFile::kFundNames});
    std::ofstream(dir.path() / "torvex.ini") << "title = " << kTitle << "\n";
  }
  TempDir dir;
  Store store;
};

TEST_F(ControlCodesTest, EveryCommandWritesTheGlyphsAndNoControlCode) {
  struct Case {
    std::string args;
    bool names, title;
  };
  const Case cases[] = {
      {"check --list", true, false},
      {"report --table 1 --date 11/30/26", true, true},
      {"report --table 1 --date 11/30/26 --kind relative", true, true},
      {"report --table 1 --date 11/30/26 --format csv", true, false},
      {"export --what prices", true, false},
      {"export --what dividends", true, false},
      {"export --what funds", true, false},
      {"export --format ledger", true, false},
      {"chart --date 11/30/26 --months 24", true, true},
      {"chart --date 11/30/26 --months 24 --ascii", false, false},  // "?" for each, below
      {"chart --date 11/30/26 --months 24 --format svg", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    Result r = Data(dir.path(), c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ControlCodesIn(r.out), "");
    EXPECT_EQ(ControlCodesIn(r.err), "");
    if (c.names) {
      EXPECT_NE(r.out.find(kFirstShown), std::string::npos) << r.out;
      EXPECT_NE(r.out.find(kSecondShown), std::string::npos) << r.out;
    }
    if (c.title) {
      EXPECT_NE(r.out.find(kTitleShown), std::string::npos) << r.out;
    }
  }
  // A text chart in plain ASCII has no glyphs: a "?" stands for each.
  EXPECT_NE(Data(dir.path(), "chart --date 11/30/26 --months 24 --ascii")
                .out.find("T" + std::string(14, '?') + "[2J?"),
            std::string::npos);
}

TEST_F(ControlCodesTest, TheSvgChartIsWellFormedXml) {
  if (std::system("command -v xmllint >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xmllint";
  Result r = Data(dir.path(), "chart --date 11/30/26 --months 24 --output chart.svg");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(testing::Shell(dir.path(), "xmllint --noout chart.svg").status, 0);
}

TEST_F(ControlCodesTest, ThePrintOutHoldsTheGlyphs) {
  Settings settings = LoadSettings(dir.path());
  PerformanceResult result = ComputePerformance(store, 1, 1);
  SettingsPrinter printer(dir.path(), "printout.txt", nullptr);
  ASSERT_EQ(printer.Print(PrintTableLines(store, result, 1, settings.title, 4), nullptr), "");
  std::string printed = ReadFile(dir.path() / "printout.txt");
  EXPECT_EQ(ControlCodesIn(printed), "");
  EXPECT_NE(printed.find(kFirstShown), std::string::npos) << printed;
  EXPECT_NE(printed.find(kSecondShown), std::string::npos) << printed;
  EXPECT_NE(printed.find(kTitleShown), std::string::npos) << printed;
}

// check names the title's line as a warning and still passes the folder.
TEST_F(ControlCodesTest, CheckWarnsOfTheTitleByItsLine) {
  Result r = Data(dir.path(), "check");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "torvex-data: warning: torvex.ini: line 1: the title holds control codes; they are "
            "shown as the PC characters of those codes\n");
  std::ofstream(dir.path() / "torvex.ini") << "# euro\ntitle = 100 \u20AC funds\n";
  EXPECT_EQ(Data(dir.path(), "check").err,
            "torvex-data: warning: torvex.ini: line 2: the title holds characters that the "
            "screen cannot show; they are shown as \"?\"\n");
}

// What export writes for such a name is its glyphs, which no name may hold: import refuses
// the file, naming the name, and changes nothing.
TEST_F(ControlCodesTest, ImportRefusesTheExportedGlyphsAndChangesNothing) {
  ASSERT_EQ(Data(dir.path(), "export --what funds --output funds.csv").status, 0);
  TempDir fresh;
  ASSERT_EQ(Data(fresh.path(), "init .").status, 0);
  auto before = testing::Snapshot(fresh.path());
  Result r = Data(fresh.path(), "import --funds " + Quote((dir.path() / "funds.csv").string()));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(kFirstShown + "\" has characters that the PC character set cannot hold"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(testing::Snapshot(fresh.path()), before);
}

}  // namespace
}  // namespace torvex
