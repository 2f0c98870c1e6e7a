#include "core/csv.h"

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

}  // namespace torvex
