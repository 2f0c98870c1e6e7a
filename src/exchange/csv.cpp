#include "exchange/csv.h"

namespace torvex::exchange {

CsvText ReadCsv(std::string_view text) {
  CsvText out;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  size_t i = 0;
  int line = 1;
  while (i < text.size()) {
    CsvRecord record;
    record.line = line;
    // An empty line is a record without fields.
    if (text[i] == '\n' || (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
      i += text[i] == '\r' ? 2 : 1;
      ++line;
      out.records.push_back(std::move(record));
      continue;
    }
    bool end_of_record = false;
    while (!end_of_record) {
      CsvField field;
      field.line = line;
      if (i < text.size() && text[i] == '"') {
        int opened = line;
        size_t column = record.fields.size() + 1;
        ++i;
        bool closed = false;
        while (i < text.size()) {
          char c = text[i];
          if (c == '"') {
            if (i + 1 < text.size() && text[i + 1] == '"') {
              field.text += '"';
              i += 2;
              continue;
            }
            ++i;
            closed = true;
            break;
          }
          if (c == '\n') ++line;
          field.text += c;
          ++i;
        }
        if (!closed) {
          out.problems.push_back({opened, static_cast<int>(column),
                                  "the quoted field is never closed (a quote is missing)"});
          return out;
        }
        if (i < text.size() && text[i] != ',' && text[i] != '\n' && text[i] != '\r') {
          out.problems.push_back({line, static_cast<int>(column),
                                  "text after the closing quote of a field (a quote inside a "
                                  "quoted field is written twice)"});
          return out;
        }
      } else {
        while (i < text.size() && text[i] != ',' && text[i] != '\n' &&
               !(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
          field.text += text[i++];
        }
      }
      record.fields.push_back(std::move(field));
      if (i >= text.size()) {
        end_of_record = true;
      } else if (text[i] == ',') {
        ++i;
      } else {
        i += text[i] == '\r' ? 2 : 1;
        ++line;
        end_of_record = true;
      }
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

}  // namespace torvex::exchange
