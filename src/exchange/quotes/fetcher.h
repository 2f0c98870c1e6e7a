// A price fetcher's CSV, "date,base,quote,amount,source,type".
//
// A row per quote: the symbol in base, the price in amount.
#pragma once

#include <cstddef>

#include "core/csv.h"
#include "exchange/quotes/reader.h"

namespace torvex::exchange {

// Reads the rows after header when its columns are a fetcher's; false when they are not.
bool ReadFetcherCsv(Reader& reader, const CsvText& csv, size_t header, const CsvColumns& columns);

}  // namespace torvex::exchange
