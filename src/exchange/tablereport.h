// Performance tables for the command line: the same computation and print-out as the screens.
#pragma once

#include <string>
#include <vector>

#include "performance/performance.h"
#include "store/store.h"

namespace torvex {

struct ReportRequest {
  int table = 1;          // 1..5
  std::string date_text;  // "MM/DD/YY", one of the stored price dates
  int kind = 1;           // 1 percent, 2 annualized, 3 relative
};

class ReportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Computes and annualizes the table for the request; throws ReportError for a date that is not
// stored or a table whose four periods are 0.
PerformanceResult ComputeReport(const Store& store, const ReportRequest& request);

// A header row with the period headings, start dates (YYYY-MM-DD) and "*" marks, then a row
// per fund in display order and one for the index; a cell that shows the dash is empty. UTF-8,
// written as export writes CSV (RFC 4180, CRLF).
std::string ReportCsv(const Store& store, const PerformanceResult& result, int kind);

// The fields of one series' row of the CSV: its name (UTF-8), then the four cells.
std::vector<std::string> ReportFields(const Store& store, const PerformanceResult& result, int kind,
                                      int series);

// A fund's or the index's name as the CSV reports write it: UTF-8, no blanks at either end.
std::string ReportName(const Store& store, int series);

// A figure as the CSV reports write it: one decimal, without blanks; a number too wide for
// the printed cell is written whole, without the "%".
std::string ReportFigure(float value);

}  // namespace torvex
