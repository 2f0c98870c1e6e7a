#include "core/csv.h"

#include <gtest/gtest.h>

namespace torvex {
namespace {

// Records as lists of fields; an empty line is an empty list.
std::vector<std::vector<std::string>> Fields(const CsvText& csv) {
  std::vector<std::vector<std::string>> out;
  for (const CsvRecord& r : csv.records) {
    out.emplace_back();
    for (const CsvField& f : r.fields) out.back().push_back(f.text);
  }
  return out;
}

TEST(CsvReadTest, Cases) {
  struct Case {
    const char* name;
    const char* text;
    std::vector<std::vector<std::string>> records;
  };
  const Case cases[] = {
      {"plain, CRLF", "a,b\r\n1,2\r\n", {{"a", "b"}, {"1", "2"}}},
      {"LF and no last line end", "a,b\n1,2", {{"a", "b"}, {"1", "2"}}},
      {"quoted comma and doubled quote", "\"x, y\",\"say \"\"hi\"\"\"\n", {{"x, y", "say \"hi\""}}},
      {"line break inside quotes", "\"two\nlines\",b\n", {{"two\nlines", "b"}}},
      {"empty fields", ",,\n", {{"", "", ""}}},
      {"quoted empty field", "\"\"\n", {{""}}},
      {"empty line between", "a\n\nb\n", {{"a"}, {}, {"b"}}},
      {"byte order mark",
       "\xEF\xBB\xBF"
       "date,x\n",
       {{"date", "x"}}},
      {"blanks kept", " a , b \n", {{" a ", " b "}}},
      {"lone CR stays in the field", "a\rb\n", {{"a\rb"}}},
  };
  for (const Case& c : cases) {
    CsvText csv = ReadCsv(c.text);
    EXPECT_TRUE(csv.problems.empty()) << c.name;
    EXPECT_EQ(Fields(csv), c.records) << c.name;
  }
}

TEST(CsvReadTest, LinesCountFromWhereAFieldStarts) {
  CsvText csv = ReadCsv("h\n\"a\nb\",c\nd\n");
  ASSERT_EQ(csv.records.size(), 3u);
  EXPECT_EQ(csv.records[1].line, 2);
  EXPECT_EQ(csv.records[1].fields[1].line, 3);
  EXPECT_EQ(csv.records[2].line, 4);
}

TEST(CsvReadTest, BrokenQuotesAreProblemsWithLineAndColumn) {
  struct Case {
    const char* text;
    Problem problem;
  };
  const Case cases[] = {
      {"a,b\n1,\"open\n2,3\n", {2, 2, "the quoted field is never closed (a quote is missing)"}},
      {"a,\"b\"c\n",
       {1, 2,
        "text after the closing quote of a field (a quote inside a quoted field is written "
        "twice)"}},
  };
  for (const Case& c : cases) {
    CsvText csv = ReadCsv(c.text);
    ASSERT_EQ(csv.problems.size(), 1u) << c.text;
    EXPECT_EQ(csv.problems[0], c.problem) << c.text;
  }
}

TEST(CsvWriteTest, QuotesOnlyWhereNeededAndReadsBack) {
  struct Case {
    const char* field;
    const char* written;
  };
  const Case cases[] = {
      {"Demo Fund", "Demo Fund"},
      {"Smith, Jones", "\"Smith, Jones\""},
      {"6\" pipe", "\"6\"\" pipe\""},
      {"two\nlines", "\"two\nlines\""},
      {"  -", "\"  -\""},
      {"", ""},
      {"Fonds G\xC3\xA9n\xC3\xA9ral", "Fonds G\xC3\xA9n\xC3\xA9ral"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CsvQuote(c.field), c.written) << c.field;
    std::string line = CsvLine({c.field, "x"});
    EXPECT_EQ(line, std::string(c.written) + ",x\r\n");
    CsvText back = ReadCsv(line);
    ASSERT_EQ(back.records.size(), 1u);
    EXPECT_EQ(back.records[0].fields[0].text, c.field);
  }
}

}  // namespace
}  // namespace torvex
