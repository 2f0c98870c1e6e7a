#include "core/csv.h"

#include <algorithm>

namespace torvex {

namespace {

bool AtLineEnd(std::string_view text, size_t i) {
  return text[i] == '\n' || (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n');
}

// A quoted field from its opening quote at text[i]; i moves past the closing quote and line
// counts the line ends inside. False with a problem when the quotes are broken.
bool ReadQuotedField(std::string_view text, size_t& i, int& line, int column, CsvField& field,
                     std::vector<Problem>& problems) {
  const int opened = line;
  ++i;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
      field.text += '"';
      i += 2;
      continue;
    }
    if (c == '"') {
      ++i;
      if (i < text.size() && text[i] != ',' && text[i] != '\n' && text[i] != '\r') {
        problems.push_back({line, column,
                            "text after the closing quote of a field (a quote inside a quoted "
                            "field is written twice)"});
        return false;
      }
      return true;
    }
    if (c == '\n') ++line;
    field.text += c;
    ++i;
  }
  problems.push_back({opened, column, "the quoted field is never closed (a quote is missing)"});
  return false;
}

// The fields of one record from text[i]; i moves past its line end. False after a problem.
bool ReadRecord(std::string_view text, size_t& i, int& line, CsvRecord& record,
                std::vector<Problem>& problems) {
  while (true) {
    CsvField field;
    field.line = line;
    if (i < text.size() && text[i] == '"') {
      const int column = static_cast<int>(record.fields.size() + 1);
      if (!ReadQuotedField(text, i, line, column, field, problems)) return false;
    } else {
      while (i < text.size() && text[i] != ',' && !AtLineEnd(text, i)) field.text += text[i++];
    }
    record.fields.push_back(std::move(field));
    if (i >= text.size()) return true;
    if (text[i] != ',') {
      i += text[i] == '\r' ? 2 : 1;
      ++line;
      return true;
    }
    ++i;
  }
}

}  // namespace

CsvText ReadCsv(std::string_view text) {
  CsvText out;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  size_t i = 0;
  int line = 1;
  while (i < text.size()) {
    CsvRecord record;
    record.line = line;
    // An empty line is a record without fields.
    if (AtLineEnd(text, i)) {
      i += text[i] == '\r' ? 2 : 1;
      ++line;
    } else if (!ReadRecord(text, i, line, record, out.problems)) {
      return out;
    }
    out.records.push_back(std::move(record));
  }
  return out;
}

std::string CsvQuote(std::string_view field) {
  bool quote = field.find_first_of(",\"\r\n") != std::string_view::npos ||
               (!field.empty() && (field.front() == ' ' || field.back() == ' '));
  if (!quote) return std::string(field);
  std::string out = "\"";
  for (char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string CsvLine(const std::vector<std::string>& fields) {
  std::string out;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out += ',';
    out += CsvQuote(fields[i]);
  }
  return out + "\r\n";
}

bool CsvCursor::AtLineEnd() const { return !AtEnd() && LineEndAt(at_); }

bool CsvCursor::EmptyLine() {
  if (!AtLineEnd()) return false;
  EndLine();
  return true;
}

void CsvCursor::EndLine() {
  at_ += text_[at_] == '\r' ? 2 : 1;
  ++line_;
}

void CsvCursor::EndField(bool& more) {
  more = false;
  if (AtEnd()) return;
  if (text_[at_] == ',') {
    ++at_;
    more = true;
    return;
  }
  EndLine();
}

std::string_view CsvCursor::Field(bool& more) {
  more = false;
  if (AtEnd() || broken()) return {};
  if (text_[at_] != '"') {
    const size_t start = at_;
    while (at_ < text_.size() && text_[at_] != ',' && !LineEndAt(at_)) ++at_;
    const std::string_view field = text_.substr(start, at_ - start);
    EndField(more);
    return field;
  }
  buffer_.clear();
  const int opened = line_;
  size_t from = at_ + 1;
  for (;;) {
    const size_t quote = text_.find('"', from);
    if (quote == std::string_view::npos) {
      line_ = opened;
      problem_ = "the quoted field is never closed (a quote is missing)";
      at_ = text_.size();
      return {};
    }
    line_ += static_cast<int>(std::count(text_.begin() + static_cast<long>(from),
                                         text_.begin() + static_cast<long>(quote), '\n'));
    buffer_.append(text_.substr(from, quote - from));
    from = quote + 1;
    if (from < text_.size() && text_[from] == '"') {
      buffer_ += '"';
      ++from;
      continue;
    }
    break;
  }
  at_ = from;
  if (!AtEnd() && text_[at_] != ',' && !LineEndAt(at_)) {
    problem_ =
        "text after the closing quote of a field (a quote inside a quoted field is written twice)";
    return {};
  }
  EndField(more);
  return buffer_;
}

std::vector<std::string> CsvCursor::Fields(size_t most, size_t& count) {
  std::vector<std::string> fields;
  count = 0;
  for (bool more = true; more && !broken();) {
    const std::string_view field = Field(more);
    if (count++ < most) fields.emplace_back(field);
  }
  return fields;
}

}  // namespace torvex
