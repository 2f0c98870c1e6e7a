#include "tables/report.h"

#include "core/cp437.h"
#include "core/numfmt.h"

namespace torvex {

namespace {

std::string Trimmed(std::string_view s) {
  size_t b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return "";
  size_t e = s.find_last_not_of(' ');
  return std::string(s.substr(b, e - b + 1));
}

std::string CsvField(const std::string& pc_text) {
  std::string text = Cp437ToUtf8(pc_text);
  if (text.find_first_of(",\"\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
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
  if (e == 0) {
    throw ReportError("no share prices are stored for the date " + request.date_text);
  }
  PerformanceResult result = ComputePerformance(store, request.table, e);
  AnnualizePerformance(result, store.FundCount());
  return result;
}

std::string ReportCsv(const Store& store, const PerformanceResult& r, int kind) {
  std::string out = "fund";
  for (int i = 0; i < 4; ++i) {
    std::string heading = Trimmed(r.heading[i]);
    if (r.period[i] != 0) {
      heading += " from " + store.PriceDate(r.start_record[i]).date_text.Str();
      if (r.approx_mark[i] == '*') heading += "*";
    }
    out += "," + CsvField(heading);
  }
  out += "\n";
  const auto& values = r.Values(kind);
  auto row = [&](int series) {
    out += CsvField(Trimmed(store.FundName(series).name.View()));
    for (int i = 1; i <= 4; ++i) {
      out += ",";
      if (CellShown(r, kind, series, i)) out += ReportFigure(values[series - 1][i - 1]);
    }
    out += "\n";
  };
  for (int p = 1; p <= store.FundCount(); ++p) row(store.DisplayOrder(p));
  row(kIndexSeries);
  return out;
}

std::string ReportFigure(float value) {
  std::string cell = Trimmed(FormatUsing("##########.#", value));
  if (cell[0] == '%') cell.erase(0, 1);
  return cell;
}

}  // namespace torvex
