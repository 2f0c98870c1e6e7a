// A quote site's download of one symbol, "Date,Open,High,Low,Close,Adj Close,Volume".
//
// The symbol is the file's name (VTSAX.csv gives VTSAX), the price its Close. A download of
// dividends (Date,Dividends) is told apart, for the dividends import to read.
#pragma once

#include <cstddef>

#include "core/csv.h"
#include "exchange/quotes/reader.h"

namespace torvex::exchange {

// Reads the rows after header when its columns are a download's (a download of dividends is
// a problem); false when they are not.
bool ReadDownloadCsv(Reader& reader, const CsvText& csv, size_t header, const CsvColumns& columns);

}  // namespace torvex::exchange
