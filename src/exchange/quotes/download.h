// The CSV forms: a quote site's download of one symbol, named by its file (VTSAX.csv is VTSAX),
// and a price fetcher's CSV, whose rows name their symbols (date,base,quote,amount,...).
//
// A download's date and closing price are found by their headings, as the sites write them:
// Date,Open,High,Low,Close,Adj Close,Volume (Yahoo), Date,Close/Last,Volume,Open,High,Low with
// $ before the prices (Nasdaq), "Date","Price","Open",... (investing.com), timestamp,open,
// high,low,close,volume (Alpha Vantage), the three header rows of yfinance (Price,Close,...;
// Ticker,VTSAX,...; Date,,...), whose ticker names the symbol, and the European sites' and
// spreadsheets' Datum;...;Schluss;... with semicolons and decimal commas. Never the adjusted
// close: dividends are recorded apart, and it would count them a second time.
#pragma once

#include <string>
#include <vector>

#include "exchange/quotes/reader.h"

namespace torvex::exchange {

// Whether the cells of a file's first line are the header of a CSV form.
bool IsCsvHeader(const std::vector<std::string>& cells);

// The CSV whose header is header (line header_line, cells split at separator); the rest comes
// from lines.
void ReadCsvQuotes(Reader& reader, LineReader& lines, char separator,
                   const std::vector<std::string>& header);

}  // namespace torvex::exchange
