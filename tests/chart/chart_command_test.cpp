// torvex-data chart as a user runs it, and the manual pages with the --help texts that point to
// them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <fstream>

#include "chart/xmlcheck.h"
#include "commands/commands.h"
#include "demodata.h"
#include "store/store.h"
#include "support/run_binary.h"
#include "support/test_app.h"

namespace torvex {
namespace {

using testing::TempDir;

using testing::ReadFile;

struct Ran {
  int status;
  std::string out;
};

// Runs a shell command, standard error joined to the output.
Ran Shell(const std::string& command) {
  TempDir capture;
  const std::string out = (capture.path() / "out").string();
  const int raw = std::system((command + " >'" + out + "' 2>&1 </dev/null").c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(out)};
}

class ChartCommandTest : public ::testing::Test {
 protected:
  ChartCommandTest() {
    Store demo;
    demo.dir = dir.path();
    FillDemo(demo);
    demo.FundName(2).name = NameText::From("Caf\x82 & Bar");
    SaveFiles(demo, {DataFile::kFundNames, DataFile::kDividends, DataFile::kSharePrices,
                     DataFile::kDates, DataFile::kTables});
    std::ofstream(dir.path() / "torvex.ini") << "title = Smith <family>\n";
  }
  // In a UTF-8 locale unless told otherwise, whatever the test's own.
  Ran Chart(const std::string& args, const std::string& locale = "LC_ALL=C.UTF-8") {
    return Shell("env " + locale + " '" + TORVEX_DATA_BIN + "' chart '" + dir.path().string() +
                 "' " + args);
  }
  TempDir dir;
};

TEST_F(ChartCommandTest, FormatFollowsTheOutputName) {
  const std::string svg = (dir.path() / "c.svg").string(), txt = (dir.path() / "c.txt").string();
  ASSERT_EQ(Chart("--date 11/30/26 --months 60 --index --output '" + svg + "'").status, 0);
  auto root = testing::XmlReader::Parse(ReadFile(svg));
  EXPECT_EQ(root->All("path").size(), 9u);  // eight funds and the index
  EXPECT_NE(root->text.find("Smith <family>"), std::string::npos);
  EXPECT_NE(root->text.find("Café & Bar"), std::string::npos);

  ASSERT_EQ(
      Chart("--date 11/30/26 --months 12 --fund 2 --fund 'demo tech fund' --output '" + txt + "'")
          .status,
      0);
  const std::string text = ReadFile(txt);
  EXPECT_EQ(text.rfind("Smith <family>\n", 0), 0u) << text;
  EXPECT_NE(text.find(" A  Café & Bar"), std::string::npos) << text;
  EXPECT_NE(text.find(" B  Demo Tech Fund"), std::string::npos) << text;
  EXPECT_EQ(text.find("Demo Growth"), std::string::npos);

  // Standard output, text unless svg is asked for.
  Ran ascii = Chart("--date 11/30/26 --months 3 --ascii");
  ASSERT_EQ(ascii.status, 0);
  EXPECT_NE(ascii.out.find(" H  Demo Balanced"), std::string::npos);
  Ran picture = Chart("--date 11/30/26 --months 3 --format svg");
  ASSERT_EQ(picture.status, 0);
  EXPECT_EQ(picture.out.rfind("<?xml", 0), 0u);
}

// Where the locale does not read UTF-8 the text chart is drawn in ASCII, as --ascii draws it,
// whether a locale is installed or only named; a UTF-8 one gets the line characters.
TEST_F(ChartCommandTest, TextIsAsciiWhereTheLocaleIsNotUtf8) {
  const std::string args = "--date 11/30/26 --months 12 --fund 2 --index";
  const Ran ascii = Chart(args + " --ascii");
  ASSERT_EQ(ascii.status, 0) << ascii.out;
  ASSERT_TRUE(std::all_of(ascii.out.begin(), ascii.out.end(),
                          [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
  EXPECT_NE(ascii.out.find(" A  Caf? & Bar"), std::string::npos) << ascii.out;
  for (const char* locale : {"LC_ALL=C", "LC_ALL=POSIX", "-u LC_ALL LC_CTYPE=C LANG=C.UTF-8",
                             "-u LC_ALL -u LC_CTYPE LANG=xx_YY.ISO-8859-1"}) {
    SCOPED_TRACE(locale);
    EXPECT_EQ(Chart(args, locale).out, ascii.out);
  }
  for (const char* locale : {"LC_ALL=C.UTF-8", "-u LC_ALL LC_CTYPE=C.utf8 LANG=C",
                             "-u LC_ALL -u LC_CTYPE LANG=xx_YY.UTF-8"}) {
    SCOPED_TRACE(locale);
    const Ran lines = Chart(args, locale);
    EXPECT_NE(lines.out.find("┤"), std::string::npos) << lines.out;
    EXPECT_NE(lines.out.find(" A  Café & Bar"), std::string::npos) << lines.out;
  }
}

// The demo's ten years end within four times of each other: linear unless log is asked for.
TEST_F(ChartCommandTest, ScaleChoosesTheValueAxis) {
  for (const char* format : {"svg", "text"}) {
    SCOPED_TRACE(format);
    const std::string args = std::string("--date 11/30/26 --months 120 --index --format ") + format;
    const Ran automatic = Chart(args), linear = Chart(args + " --scale linear"),
              log = Chart(args + " --scale log");
    ASSERT_EQ(automatic.status, 0) << automatic.out;
    ASSERT_EQ(log.status, 0) << log.out;
    EXPECT_EQ(automatic.out, linear.out);
    EXPECT_EQ(automatic.out.find("Logarithmic scale"), std::string::npos);
    EXPECT_NE(log.out.find("Logarithmic scale"), std::string::npos) << log.out;
    // The log axis is labelled at 1, 2 and 5 times a power of ten.
    EXPECT_NE(log.out.find("20,000"), std::string::npos);
    EXPECT_NE(log.out.find("50,000"), std::string::npos);
    EXPECT_EQ(log.out.find("30,000"), std::string::npos);
  }
}

TEST_F(ChartCommandTest, RefusalsChangeNothing) {
  const std::string before = ReadFile(dir.path() / "fundnam.dta");
  struct Case {
    std::string args;
    int status;
    const char* says;
  } cases[] = {
      {"--date 11/30/26", 2, "chart needs --months"},
      {"--date 11/30/26 --months 12 --format png", 2, "--format: \"png\" is not svg or text"},
      {"--date 11/30/26 --months 12 --format svg --ascii", 2, "--ascii is for --format text"},
      {"--date 11/30/26 --months 12 --colour", 2, "unknown option --colour"},
      {"--date 11/30/26 --months 7", 2, "--months: \"7\" is not one of the table lengths"},
      {"--months abc", 2, "--months: \"abc\" is not one of the table lengths"},
      {"--date 11/31/26 --months 12", 2, "--date: \"11/31/26\" is not a date"},
      {"--months 12 --output chart.svg --format text", 2,
       "\"chart.svg\" is named as svg, not as --format text"},
      {"--date 11/30/26 --months 12 --scale cubic", 2,
       "--scale: \"cubic\" is not log, linear or auto"},
      {"--date 11/29/26 --months 12", 1, "no share prices are stored for 2026-11-29"},
      {"--months 12 --output chart.png", 2, "chart writes svg (.svg) or text (.txt)"},
      {"--date 11/30/26 --months 12 --fund 9", 1, "no fund at position 9"},
      {"--date 11/30/26 --months 12 --fund Nothing", 1, "no fund is named \"Nothing\""},
      {"--date 11/30/26 --months 12 --output '" + (dir.path() / "fundnam.dta").string() + "'", 1,
       "is one of the data folder's own files"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    Ran r = Chart(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
  }
  EXPECT_EQ(ReadFile(dir.path() / "fundnam.dta"), before);
}

const std::filesystem::path kManDir =
    std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "man";

// groff finds no fault in either page, and at 80 columns no line is longer.
TEST(ManualPageTest, GroffFindsNoWarningAndLinesFitEightyColumns) {
  if (Shell("command -v groff").status != 0) GTEST_SKIP() << "groff is not installed";
  for (const char* page : {"torvex.1", "torvex-data.1"}) {
    SCOPED_TRACE(page);
    const std::string path = (kManDir / page).string();
    ASSERT_TRUE(std::filesystem::exists(path));
    Ran check = Shell("groff -man -ww -z '" + path + "'");
    EXPECT_EQ(check.status, 0);
    EXPECT_EQ(check.out, "");
    Ran shown = Shell("groff -man -Tutf8 -rLL=80n -P-cbou '" + path + "'");
    ASSERT_EQ(shown.status, 0);
    size_t start = 0, lines = 0;
    for (size_t nl; (nl = shown.out.find('\n', start)) != std::string::npos; start = nl + 1) {
      const std::string line = shown.out.substr(start, nl - start);
      size_t columns = 0;
      for (unsigned char c : line) columns += (c & 0xC0) != 0x80;
      EXPECT_LE(columns, 80u) << line;
      ++lines;
    }
    EXPECT_GT(lines, 40u);
  }
}

TEST(ManualPageTest, HelpPointsToTheManualPage) {
  Ran torvex = Shell(std::string("'") + TORVEX_BIN + "' --help");
  EXPECT_EQ(torvex.status, 0);
  EXPECT_NE(torvex.out.find("man torvex"), std::string::npos) << torvex.out;
  Ran data = Shell(std::string("'") + TORVEX_DATA_BIN + "' --help");
  EXPECT_EQ(data.status, 0);
  EXPECT_NE(data.out.find("man torvex-data"), std::string::npos) << data.out;
  EXPECT_NE(data.out.find("  chart     draw the growth"), std::string::npos) << data.out;
}

}  // namespace
}  // namespace torvex
