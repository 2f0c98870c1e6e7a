// A quote site's download of one symbol, and the symbol a download's file name gives.
#include "exchange/quotes/download.h"

#include <filesystem>
#include <string>
#include <vector>

#include "exchange/cells.h"
#include "exchange/quotes/csvrows.h"

namespace torvex::exchange {

namespace {

// "VTSAX (2)" -> "VTSAX": a browser's name for a second download of VTSAX.csv.
std::string WithoutCopyNumber(std::string stem) {
  if (stem.size() >= 4 && stem.back() == ')') {
    const size_t open = stem.rfind(" (");
    // For "VTSAX (2)" open is 5, and the first non-digit from position 7 on is the closing bracket
    // at 8, the last character. The test of open + 3 keeps a name that ends in empty brackets as
    // it is.
    if (open != std::string::npos && open + 3 < stem.size() &&
        stem.find_first_not_of("0123456789", open + 2) == stem.size() - 1) {
      stem.resize(open);
    }
  }
  return stem;
}

}  // namespace

std::string SymbolOfFile(const std::string& file) {
  return WithoutCopyNumber(std::filesystem::path(file).stem().string());
}

std::string SymbolOfDividendFile(const std::string& file) {
  // The copy number goes first, so that "VTSAX-dividends (1).csv" still ends in "-dividends" when
  // the endings are tried.
  std::string symbol = SymbolOfFile(file);
  for (const char* ending : {"-dividends", "_dividends", " dividends", ".dividends"}) {
    const size_t n = std::char_traits<char>::length(ending);
    // The name must be longer than the ending, so that a symbol is left; case does not matter.
    if (symbol.size() > n && Lowered(symbol.substr(symbol.size() - n)) == ending) {
      symbol.resize(symbol.size() - n);
      break;
    }
  }
  return symbol;
}

bool IsCsvHeader(const std::vector<std::string>& cells) {
  if (cells.size() < 2) return false;
  const CsvColumns c = ColumnsOf(cells);
  return c.date >= 0 || (Lowered(cells[0]) == "price" && c.price >= 0);
}

namespace {

// yfinance's second and third header rows: "Ticker,VTSAX,VTSAX,..." (the symbol) and
// "Date,,,...". False with a problem when they are not there.
bool ReadTickerRows(Reader& reader, LineReader& lines, char separator, const CsvColumns& c,
                    std::string& symbol) {
  std::vector<std::string> cells;
  std::string_view line;
  // The symbol is read from the price's column, so the row must reach that far. The checks run in
  // order: a line must be there and split before its cells are looked at.
  if (!lines.Next(line) || !SplitRecord(line, separator, cells) || Lowered(cells[0]) != "ticker" ||
      static_cast<int>(cells.size()) <= c.price) {
    reader.Problem(lines.number(),
                   "a header of Price,Close,... is yfinance's, and its second line is "
                   "Ticker,SYMBOL,...");
    return false;
  }
  symbol = std::string(TrimBlanks(cells[c.price]));
  if (!lines.Next(line) || !SplitRecord(line, separator, cells) || Lowered(cells[0]) != "date") {
    reader.Problem(lines.number(), "the third line of yfinance's header is Date,,...");
    return false;
  }
  return true;
}

}  // namespace

void ReadCsvQuotes(Reader& reader, LineReader& lines, char separator,
                   const std::vector<std::string>& header) {
  // Kept now, because ReadTickerRows moves the reader on and the problems below are about the
  // header.
  const int header_line = lines.number();
  CsvColumns c = ColumnsOf(header);
  std::string symbol = SymbolOfFile(reader.file());
  if (c.date < 0 && Lowered(header[0]) == "price") {
    if (!ReadTickerRows(reader, lines, separator, c, symbol)) return;
    // In yfinance's form the dates stand in the first column, under the heading Price.
    c.date = 0;
  }
  if (c.date >= 0 && c.dividends >= 0 && c.price < 0) {
    reader.Problem(header_line,
                   "a download of dividends (Date,Dividends): it goes with --dividends");
    return;
  }
  if (c.date < 0 || c.price < 0) {
    reader.Problem(header_line,
                   "not a quote file: the first line is no price directive and no header of "
                   "date,base,quote,amount,... or Date,...,Close,...");
    return;
  }
  CsvRows rows(reader, c, separator, symbol);
  std::string record;
  std::vector<std::string> fields;
  int record_line = 0;
  for (std::string_view line; lines.Next(line);) {
    // A record that spans lines is reported by the line it starts on.
    if (record.empty()) record_line = lines.number();
    record.append(line);
    // The whole record is split again with each line added, since SplitRecord starts outside
    // quotes each time.
    if (!SplitRecord(record, separator, fields)) {
      // A quoted cell goes on on the next line.
      record += '\n';
      // Without this limit a quote left open would gather the rest of the file in memory.
      if (record.size() > kLongestLine) break;
      continue;
    }
    rows.Row(record_line, fields);
    record.clear();
  }
  if (!lines.why().empty()) reader.Problem(0, lines.why());
  // Text is left here when a quote was still open at the last line read or when the record passed
  // the limit.
  if (!record.empty()) reader.Problem(record_line, "a quoted cell is never closed");
  // Needed after a problem too: rows still waiting for the order of dates or the decimal mark are
  // read or reported there.
  rows.End();
}

}  // namespace torvex::exchange
