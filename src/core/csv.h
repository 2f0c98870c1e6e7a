// Comma-separated values as RFC 4180 writes them: fields quoted when they hold a comma, a
// quote, a line break or blanks at either end, a quote inside doubled, CRLF after each record.
// The reader also takes LF line ends, a UTF-8 byte order mark and a missing last line end.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace torvex {

// A fault in a file: line and column count from 1; column 0 means the whole line and line 0
// the whole file.
struct Problem {
  int line = 0;
  int column = 0;
  std::string message;
  bool operator==(const Problem&) const = default;
};

struct CsvField {
  std::string text;
  int line = 0;  // where the field starts (a quoted field may run over several lines)
};

struct CsvRecord {
  int line = 0;
  std::vector<CsvField> fields;  // an empty line has none
};

struct CsvText {
  std::vector<CsvRecord> records;
  std::vector<Problem> problems;  // a broken quote ends the reading
};

CsvText ReadCsv(std::string_view text);

// One field as written: quoted only where needed.
std::string CsvQuote(std::string_view field);
// One record with its CRLF.
std::string CsvLine(const std::vector<std::string>& fields);

}  // namespace torvex
