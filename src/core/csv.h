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

// Reads RFC 4180 one field at a time, without holding more than that field: for files whose
// lines may hold anything (a line of a million commas costs no memory). Line ends are LF or
// CR LF, as ReadCsv takes them.
class CsvCursor {
 public:
  // Reads text from byte at, which begins line `line`.
  CsvCursor(std::string_view text, size_t at, int line) : text_(text), at_(at), line_(line) {}
  bool AtEnd() const { return at_ >= text_.size(); }
  size_t at() const { return at_; }
  // The line the cursor is on: at the start of a record, the record's.
  int line() const { return line_; }
  // A broken quote: the reading is over, and problem says what.
  bool broken() const { return !problem_.empty(); }
  const std::string& problem() const { return problem_; }

  // At the start of a record: whether it is an empty line.
  bool AtLineEnd() const;
  // At the start of a record: an empty line, stepped over.
  bool EmptyLine();
  // One field; more tells whether another of the same record follows. The view lasts until
  // the next call.
  std::string_view Field(bool& more);
  // Whether a field's view lasts as long as the text (a quoted field's lasts until the next).
  bool Lasting(std::string_view field) const {
    return field.data() >= text_.data() && field.data() <= text_.data() + text_.size();
  }
  // The fields of the rest of the record, at most `most` of them (the others are stepped
  // over); how many there were in all goes to count.
  std::vector<std::string> Fields(size_t most, size_t& count);

 private:
  bool LineEndAt(size_t i) const {
    return text_[i] == '\n' || (text_[i] == '\r' && i + 1 < text_.size() && text_[i + 1] == '\n');
  }
  void EndLine();
  void EndField(bool& more);

  std::string_view text_;
  size_t at_;
  int line_;
  std::string problem_;
  std::string buffer_;
};

// One field as written: quoted only where needed.
std::string CsvQuote(std::string_view field);
// One record with its CRLF.
std::string CsvLine(const std::vector<std::string>& fields);

}  // namespace torvex
