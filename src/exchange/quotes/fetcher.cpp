// A price fetcher's CSV.
#include "exchange/quotes/fetcher.h"

namespace torvex::exchange {

bool ReadFetcherCsv(Reader& reader, const CsvText& csv, size_t header, const CsvColumns& columns) {
  const CsvColumns& c = columns;
  if (c.date < 0 || c.base < 0 || c.amount < 0) return false;
  ReadCsvRows(reader, csv, header, c.date, c.amount, c.base, "");
  return true;
}

}  // namespace torvex::exchange
