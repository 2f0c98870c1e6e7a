#include "tables/printout.h"

#include <gtest/gtest.h>

#include "ui/menubar.h"
#include "core/numfmt.h"
#include "support/test_app.h"

namespace torvex {
namespace {

using testing::DateRecord;
using testing::MonthEndDates;

std::string Blanks(int n) { return std::string(static_cast<size_t>(n), ' '); }

// Two funds, monthly dates back from 06/30/90 with the 12-month start on 06/27/89; periods of
// 1 month (exact), 12 months (approximate), none, and 120 months (no history).
class PrintoutTest : public ::testing::Test {
 protected:
  PrintoutTest() {
    store.FundName(1) = {NameText::From("Alpha"), 1};
    store.FundName(2) = {NameText::From("Beta"), 2};
    store.FundName(17).name = NameText::From("Market Index");
    store.BuildDisplayOrder();
    MonthEndDates(store, 12, 1990, 6);
    store.PriceDate(13) = DateRecord(1989, 6, 27);
    store.Price(1, 1) = 11.0f;
    store.Price(2, 1) = 10.5f;
    store.Price(13, 1) = 10.0f;
    store.Price(1, 2) = 20.0f;
    store.Price(2, 2) = 20.0f;  // and no price on 06/27/89
    store.Price(1, 17) = 330.0f;
    store.Price(2, 17) = 300.0f;
    store.Price(13, 17) = 310.0f;
    store.Tables(1).periods = {1, 12, 0, 120};
  }
  std::vector<std::string> Lines(int t, const std::string& title) {
    PerformanceResult r = ComputePerformance(store, 1, 1);
    AnnualizePerformance(r, store.FundCount());
    return PrintTableLines(store, r, t, title, TitleColumn(static_cast<int>(title.size())));
  }
  // The lines under the title that the three layouts share.
  std::vector<std::string> Headings() {
    return {
        "",
        Blanks(36) + "All time periods end on 06/30/90",
        Blanks(25) + "  One Month " + "  " + "  One Year  " + "  " + "  No period " + "  " +
            "  No period ",
        Blanks(23) + "      from          from          from          from    ",
        Blanks(26) + "(05/31/90) " + "   " + "(06/27/89)*" + "   " + Blanks(11) + "   " +
            Blanks(11),
        Blanks(23) + "  ------------  ------------  ------------  ------------",
    };
  }
  static std::string ValueLine(const std::string& name, const std::string& c1,
                               const std::string& c2) {
    auto cell = [](const std::string& v, int width) {
      return v == "-" ? Blanks(width - 5) + "-    "
                      : Blanks(width - static_cast<int>(v.size())) + v;
    };
    std::string padded = name;
    padded.resize(17, ' ');
    return Blanks(6) + padded + cell(c1, 13) + cell(c2, 14) + "         -    " + "         -    ";
  }
  static std::vector<std::string> Tail(const std::string& note) {
    return {"", Blanks(6) + note, " "};
  }
  static void ExpectLines(const std::vector<std::string>& got,
                          const std::vector<std::string>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << "line " << i + 1;
  }
  Store store;
  const std::string note =
      "* Performance approx. - This date did not produce an exact time period.";
};

TEST_F(PrintoutTest, PercentChanges) {
  std::vector<std::string> want = {Blanks(27) + "Percent Changes in Share Prices",
                                   Blanks(39) + "Smith"};
  for (const auto& l : Headings()) want.push_back(l);
  want.push_back(ValueLine("Alpha", "4.8", "9.9"));
  want.push_back(ValueLine("Beta", "0.0", "-"));
  want.push_back(ValueLine("Market Index", "10.0", "6.4"));
  for (const auto& l : Tail(note)) want.push_back(l);
  ExpectLines(Lines(1, "Smith"), want);
}

TEST_F(PrintoutTest, AnnualizedChanges) {
  std::vector<std::string> want = {Blanks(21) + "ANNUALIZED Percent Changes in Share Prices",
                                   Blanks(39) + "Smith"};
  for (const auto& l : Headings()) want.push_back(l);
  want.push_back(ValueLine("Alpha", "74.8", "9.9"));
  want.push_back(ValueLine("Beta", "0.0", "-"));
  want.push_back(ValueLine("Market Index", "213.8", "6.4"));
  for (const auto& l : Tail(note)) want.push_back(l);
  ExpectLines(Lines(2, "Smith"), want);
}

TEST_F(PrintoutTest, RelativeChangesHaveTheExtraLineAndNoIndexLine) {
  std::vector<std::string> want = {
      Blanks(21) + "Relative Percent Changes in Share Prices",
      Blanks(13) + "Differences between annualized fund and Market Index     ",
      Blanks(39) + "Smith"};
  for (const auto& l : Headings()) want.push_back(l);
  want.push_back(ValueLine("Alpha", "-139.1", "3.5"));
  want.push_back(ValueLine("Beta", "-213.8", "-"));
  for (const auto& l : Tail(note)) want.push_back(l);
  ExpectLines(Lines(3, "Smith"), want);
}

TEST_F(PrintoutTest, NoFundsAndAnEmptyTitle) {
  store.FundName(1).position = 0;
  store.BuildDisplayOrder();
  store.Tables(1).periods = {1, 0, 0, 0};  // exact: the note is a single blank
  std::vector<std::string> headings = {
      "",
      Blanks(36) + "All time periods end on 06/30/90",
      Blanks(25) + "  One Month " + "  " + "  No period " + "  " + "  No period " + "  " +
          "  No period ",
      Blanks(23) + "      from          from          from          from    ",
      Blanks(26) + "(05/31/90) " + "   " + Blanks(11) + "   " + Blanks(11) + "   " + Blanks(11),
      Blanks(23) + "  ------------  ------------  ------------  ------------",
  };
  auto index_line = [](const std::string& v) {
    return Blanks(6) + "Market Index     " + Blanks(13 - static_cast<int>(v.size())) + v +
           "         -    " + "         -    " + "         -    ";
  };
  for (int t = 1; t <= 3; ++t) {
    std::vector<std::string> want;
    if (t == 1) want.push_back(Blanks(27) + "Percent Changes in Share Prices");
    if (t == 2) want.push_back(Blanks(21) + "ANNUALIZED Percent Changes in Share Prices");
    if (t == 3) {
      want.push_back(Blanks(21) + "Relative Percent Changes in Share Prices");
      want.push_back(Blanks(13) + "Differences between annualized fund and Market Index     ");
    }
    want.push_back(Blanks(42));  // the empty title: column 41, so it would start in 43
    for (const auto& l : headings) want.push_back(l);
    if (t == 1) want.push_back(index_line("10.0"));
    if (t == 2) want.push_back(index_line("213.8"));
    for (const auto& l : Tail(" ")) want.push_back(l);
    ExpectLines(Lines(t, ""), want);
  }
}

TEST_F(PrintoutTest, ACellTooWideKeepsItsBlanksAndAnOverflowIsNoFigure) {
  store.Price(1, 1) = 1e13f;  // Alpha: both changes wider than their cells
  store.Price(1, 2) = 3e38f;  // Beta: a change beyond the range of a float
  PerformanceResult r = ComputePerformance(store, 1, 1);
  std::string wide1 = FormatUsing("##########.#", r.percent[0][0]);
  std::string wide2 = FormatUsing("##########.#", r.percent[0][1]);
  ASSERT_EQ(wide1.substr(0, 3), "%95");
  ASSERT_EQ(wide2.substr(0, 3), "%99");
  std::vector<std::string> lines = Lines(1, "Smith");
  EXPECT_EQ(lines[8], Blanks(6) + "Alpha            " + " " + wide1 + "  " + wide2 +
                          "         -    " + "         -    ");
  EXPECT_EQ(lines[9], ValueLine("Beta", "overflow", "-"));
}

// A period off the list of lengths (a hand-edited tables.dta) has an empty heading and an
// empty caption: the two lines end before its column instead of running on in blanks.
TEST_F(PrintoutTest, APeriodOffTheListLeavesItsHeadingAndCaptionEmpty) {
  store.Tables(1).periods = {1, 12, 0, 5};  // five months back is 01/31/90, stored
  store.Price(6, 1) = 10.0f;                // Alpha then: 11 / 10 is 10.0 percent
  PerformanceResult r = ComputePerformance(store, 1, 1);
  ASSERT_EQ(r.period[3], 5);
  ASSERT_EQ(r.start_record[3], 6);
  EXPECT_EQ(r.heading[3], "");
  EXPECT_EQ(r.caption[3], "");
  std::vector<std::string> lines = Lines(1, "Smith");
  EXPECT_EQ(lines[4], Blanks(25) + "  One Month " + "  " + "  One Year  " + "  " + "  No period ");
  EXPECT_EQ(lines[6], Blanks(26) + "(05/31/90) " + "   " + "(06/27/89)*" + "   " + Blanks(11));
  // The column itself is there, with its rule and its figures.
  EXPECT_EQ(lines[7], Headings()[5]);
  EXPECT_EQ(lines[8].substr(64), Blanks(10) + "10.0");
}

TEST_F(PrintoutTest, FundsInDisplayOrder) {
  store.FundName(1).position = 2;
  store.FundName(2).position = 1;
  store.BuildDisplayOrder();
  std::vector<std::string> lines = Lines(1, "Smith");
  EXPECT_EQ(lines[8].substr(6, 17), "Beta             ");
  EXPECT_EQ(lines[9].substr(6, 17), "Alpha            ");
}

}  // namespace
}  // namespace torvex
