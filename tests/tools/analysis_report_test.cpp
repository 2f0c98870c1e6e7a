// torvex-data report --kind calendar|risk and torvex-data page as a user runs them.
#include <gtest/gtest.h>

#include "support/run_binary.h"
#include "support/test_app.h"

namespace torvex {
namespace {

using testing::Data;
using testing::ReadFile;
using testing::Result;
using testing::TempDir;

class AnalysisReportTest : public ::testing::Test {
 protected:
  AnalysisReportTest() {
    const Result r = Data(dir.path(), "init --demo . --title 'Smith funds'");
    EXPECT_EQ(r.status, 0) << r.err;
  }
  TempDir dir;
};

TEST_F(AnalysisReportTest, BadUsageIsRefusedWithTheReason) {
  struct Case {
    const char* args;
    const char* says;
  };
  for (const Case& c : {
           Case{"--kind calendar --table 2", "--table is not used with --kind calendar"},
           Case{"--kind risk --table 1", "--table is not used with --kind risk"},
           Case{"--kind risk --months 5", "--months: \"5\" is not one of the table lengths"},
           Case{"--kind risk --months 0", "--months: \"0\" is not one of the table lengths"},
           Case{"--kind risk --months 12x", "--months: \"12x\" is not one of the table lengths"},
           Case{"--kind calendar --months 12", "--months is used with --kind risk only"},
           Case{"--kind percent --months 12", "--months is used with --kind risk only"},
           Case{"--kind risk --format xml", "--format: \"xml\" is not text or csv"},
           Case{"--kind yearly",
                "--kind: \"yearly\" is not percent, annual, relative, calendar, risk, holdings, returns "
                "or income"},
           Case{"--kind risk --date 2026-11-31", "--date: \"2026-11-31\" is not a date"},
           Case{"--kind calendar -o years.html", "report writes csv (.csv) or text (.txt)"},
       }) {
    SCOPED_TRACE(c.args);
    const Result r = Data(dir.path(), std::string("report . ") + c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

TEST_F(AnalysisReportTest, DatesAndPeriods) {
  // An end date on a year's end: no year so far; 2016 has no start in the record.
  Result r = Data(dir.path(), "report . --kind calendar --format csv --date 2025-12-31");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, r.out.find("\r\n")),
            "fund,2025,2024,2023,2022,2021,2020,2019,2018,2017");
  r = Data(dir.path(), "report . -k risk -m 120 --date 09/30/26");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("no stored price date lies near enough to 120 months before 09/30/26"),
            std::string::npos)
      << r.err;
  r = Data(dir.path(), "report . --kind risk --date 1999-01-31");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("1999"), std::string::npos) << r.err;
  // Text in 80 columns, with the title, the default period of 36 months.
  r = Data(dir.path(), "report . --kind risk");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Risk of Share Prices over 36 Months\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Smith funds\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Monthly returns from 11/30/23 to 11/30/26\n"), std::string::npos);
  for (const std::string& text : {r.out, Data(dir.path(), "report . --kind calendar").out}) {
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
      EXPECT_LE(end - start, 80u) << text.substr(start, end - start);
    }
  }
}

TEST_F(AnalysisReportTest, PageToAFileNeverOverADataFile) {
  Result r = Data(dir.path(), "page . --date 2025-12-31 -o page.html");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string html = ReadFile(dir.path() / "page.html");
  EXPECT_NE(html.find("<h1>Smith funds</h1>"), std::string::npos);
  EXPECT_NE(html.find("Performance up to the price date 12/31/25"), std::string::npos);
  const std::string before = ReadFile(dir.path() / "shrprc.dta");
  r = Data(dir.path(), "page . --output shrprc.dta");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(ReadFile(dir.path() / "shrprc.dta"), before);
  r = Data(dir.path(), "page . --date 2031-01-31");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  r = Data(dir.path(), "page --help");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("torvex-data page ~/funds --output funds.html"), std::string::npos) << r.out;
}

// The README's example page is the demo record's page as torvex-data writes it now.
TEST(DemoPageTest, TheReadmesPageIsCurrent) {
  const std::filesystem::path page =
      std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "docs" /
      "demo-page.html";
  TempDir dir;
  ASSERT_EQ(Data(dir.path(), "init --demo .").status, 0);
  const Result r = Data(dir.path(), "page . --date 2026-11-30");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(ReadFile(page) == r.out) << "run make page-example";
}

}  // namespace
}  // namespace torvex
