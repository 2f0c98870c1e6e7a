#include "exchange/tablereport.h"

#include "core/cp437.h"
#include "core/csv.h"
#include "core/numfmt.h"
#include "exchange/cells.h"
#include "store/archive.h"

namespace torvex {

namespace {

std::string Trimmed(std::string_view s) {
  size_t b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return "";
  size_t e = s.find_last_not_of(' ');
  return std::string(s.substr(b, e - b + 1));
}

}  // namespace

PerformanceResult ComputeReport(const Store& store, const ReportRequest& request) {
  if (request.table < 1 || request.table > kTablesRecords) {
    throw ReportError("there is no table " + std::to_string(request.table) + " (1 to 5)");
  }
  const auto& periods = store.Tables(request.table).periods;
  if (periods[0] == 0 && periods[1] == 0 && periods[2] == 0 && periods[3] == 0) {
    throw ReportError("All time periods are zero for Table #" + std::to_string(request.table));
  }
  int e = 0;
  for (int d = 1; d <= kPriceDates && e == 0; ++d) {
    const DateText& text = store.PriceDate(d).date_text;
    if (text != kEmptyDateMarker && text == request.date_text) e = d;
  }
  if (e == 0 && ArchivedPricesOn(store, DateText::From(request.date_text))) {
    throw ReportError("the tables start from the record's 121 stored dates, and " +
                      request.date_text + " is an archived one");
  }
  if (e == 0) {
    throw ReportError("no share prices are stored for the date " + request.date_text);
  }
  PerformanceResult result = ComputePerformance(store, request.table, e);
  AnnualizePerformance(result, store.FundCount());
  return result;
}

std::string ReportCsv(const Store& store, const PerformanceResult& r, int kind) {
  std::vector<std::string> header = {"fund"};
  for (int i = 0; i < 4; ++i) {
    std::string heading = Trimmed(r.heading[i]);
    if (r.period[i] != 0) {
      heading += " from " + IsoDate(store.PriceDate(r.start_record[i]).date_text.View());
      if (r.approx_mark[i] == '*') heading += "*";
    }
    header.push_back(Cp437ToUtf8(heading));
  }
  std::string out = CsvLine(header);
  auto row = [&](int series) { out += CsvLine(ReportFields(store, r, kind, series)); };
  for (int p = 1; p <= store.FundCount(); ++p) row(store.DisplayOrder(p));
  row(kIndexSeries);
  return out;
}

std::vector<std::string> ReportFields(const Store& store, const PerformanceResult& r, int kind,
                                      int series) {
  std::vector<std::string> fields = {ReportName(store, series)};
  const auto& values = r.Values(kind);
  for (int i = 1; i <= 4; ++i) {
    fields.push_back(CellShown(r, kind, series, i) ? ReportFigure(values[series - 1][i - 1]) : "");
  }
  return fields;
}

std::string ReportName(const Store& store, int series) {
  return Cp437ToUtf8(Trimmed(store.FundName(series).name.View()));
}

std::string ReportFigure(float value) {
  std::string cell = Trimmed(FormatUsing("##########.#", value));
  if (cell[0] == '%') cell.erase(0, 1);
  return cell;
}

}  // namespace torvex
