// A quote site's download of one symbol, and the symbol a download's file name gives.
#include "exchange/quotes/download.h"

#include <filesystem>
#include <string>

namespace torvex::exchange {

namespace {

// "VTSAX (2)" -> "VTSAX": a browser's name for a second download of VTSAX.csv.
std::string WithoutCopyNumber(std::string stem) {
  if (stem.size() >= 4 && stem.back() == ')') {
    const size_t open = stem.rfind(" (");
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
  std::string symbol = SymbolOfFile(file);
  for (const char* ending : {"-dividends", "_dividends", " dividends", ".dividends"}) {
    const size_t n = std::char_traits<char>::length(ending);
    if (symbol.size() > n && Lowered(symbol.substr(symbol.size() - n)) == ending) {
      symbol.resize(symbol.size() - n);
      break;
    }
  }
  return symbol;
}

bool ReadDownloadCsv(Reader& reader, const CsvText& csv, size_t header, const CsvColumns& columns) {
  const CsvColumns& c = columns;
  if (c.date >= 0 && c.close >= 0) {
    ReadCsvRows(reader, csv, header, c.date, c.close, -1, SymbolOfFile(reader.file()));
    return true;
  }
  if (c.date >= 0 && c.dividends >= 0) {
    reader.Problem(csv.records[header].line,
                   "a download of dividends (Date,Dividends): it goes with --dividends");
    return true;
  }
  return false;
}

}  // namespace torvex::exchange
