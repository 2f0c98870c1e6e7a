// A quote file of any form, handed to that form's reader: ReadQuoteFile.
//
// The form is told by the content, never by the file's name.
#include <string>

#include "core/csv.h"
#include "exchange/quotes.h"
#include "exchange/quotes/download.h"
#include "exchange/quotes/fetcher.h"
#include "exchange/quotes/journal.h"
#include "exchange/quotes/reader.h"

namespace torvex::exchange {

namespace {

// The lines of a text, each without its line end.
template <class Each>
void EachLine(std::string_view text, Each each) {
  int line = 0;
  while (!text.empty()) {
    ++line;
    size_t end = text.find('\n');
    std::string_view one = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!one.empty() && one.back() == '\r') one.remove_suffix(1);
    if (!each(line, one)) return;
  }
}

// Whether the first line that is no comment is a CSV header with a date column.
bool LooksLikeCsv(std::string_view text) {
  bool csv = false;
  EachLine(text, [&](int, std::string_view one) {
    if (IsCommentOrBlank(one)) return true;
    if (one.find(',') != std::string_view::npos) {
      CsvText first = ReadCsv(one);
      for (const CsvRecord& r : first.records) {
        for (const CsvField& f : r.fields) csv = csv || Lowered(f.text) == "date";
      }
    }
    return false;
  });
  return csv;
}

// The CSV forms: a price fetcher's, a quote site's download.
void ReadCsvForm(Reader& reader, std::string_view text) {
  // Comment lines before the header are left out, so that every line keeps its number.
  std::string body;
  std::string_view rest = text;
  EachLine(text, [&](int, std::string_view one) {
    if (!IsCommentOrBlank(one)) return false;
    body += '\n';
    const size_t end = rest.find('\n');
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    return true;
  });
  body += rest;
  CsvText csv = ReadCsv(body);
  for (const Problem& p : csv.problems) reader.Problem(p.line, p.message);
  if (!csv.problems.empty()) return;
  size_t header = 0;
  while (header < csv.records.size() && csv.records[header].fields.empty()) ++header;
  if (header == csv.records.size()) {
    reader.Problem(0, "the file holds no quotes");
    return;
  }
  const CsvColumns c = ColumnsOf(csv.records[header]);
  if (!ReadFetcherCsv(reader, csv, header, c) && !ReadDownloadCsv(reader, csv, header, c)) {
    reader.Problem(csv.records[header].line,
                   "not a quote file: the first line is no price directive and no header "
                   "of date,base,quote,amount,... or Date,...,Close,...");
  }
}

}  // namespace

void ReadQuoteFile(const std::string& file, std::string_view text, Quotes& quotes,
                   const IncludeOpener& open, const std::string& identity) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
    quotes.problems.push_back(file + ": the file is empty");
    return;
  }
  Reading reading{quotes, open, {}, text.size(), {}};
  if (!identity.empty()) reading.files_read.insert(identity);
  Reader reader(file, reading);
  if (LooksLikeCsv(text)) {
    ReadCsvForm(reader, text);
    return;
  }
  const size_t before = quotes.lines, problems = quotes.problems.size();
  ReadJournal(reader, text);
  if (quotes.lines == before && quotes.problems.size() == problems) {
    reader.Problem(0,
                   "not a quote file: it holds no price directive (P DATE COMMODITY PRICE, or "
                   "DATE price COMMODITY PRICE) and no header of date,base,quote,amount,... or "
                   "Date,...,Close,...");
  }
}

}  // namespace torvex::exchange
