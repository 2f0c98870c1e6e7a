// The CSV forms read a row at a time: a price fetcher's (date,base,quote,amount,...) and the
// quote sites' downloads of one symbol.
//
// The separator is the one of comma, semicolon and tab that the header line holds most often
// (outside quotes). The cells say which the decimal mark is (with commas between them a point
// unless quoted cells show a comma): a number that can be read but one way (12,5 or 1.234,56)
// decides, and the file is refused when its cells show both marks or none of them decides a cell
// that needs it (1.234). Dates are ISO, or in the order the file's dates show: dots are day first
// (31.12.2026); with slashes or hyphens a first part after 12 is day first (31/12/2026), a second
// part after 12 month first (12/31/2026, 1/31/22); a file whose dates show both orders, or that
// needs an order none of its dates shows, is refused with the dates that decide.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/quotes/days.h"
#include "exchange/quotes/reader.h"

namespace torvex::exchange {

// The separator of a header line: ',' ';' or '\t'.
char SeparatorOf(std::string_view header);
// The fields of one record; false when a quote is still open at its end (the record goes on
// on the next line).
bool SplitRecord(std::string_view text, char separator, std::vector<std::string>& fields);

// What the header says of the columns.
struct CsvColumns {
  int date = -1, symbol = -1, price = -1, currency = -1, dividends = -1;
  bool fetcher = false;  // date,base,quote,amount: a symbol in each row
};
// The columns the header's cells name (case and blanks at the ends do not matter).
CsvColumns ColumnsOf(const std::vector<std::string>& header);

// The rows after the header, each a quote of its symbol (the row's own, or the file's).
class CsvRows {
 public:
  CsvRows(Reader& reader, const CsvColumns& columns, char separator, std::string own_symbol);
  void Row(int line, const std::vector<std::string>& fields);
  // The end of the file: the rows that waited for the order of the dates or the decimal mark
  // are read, or refused when nothing decided.
  void End();

 private:
  // The cells of a row that make its quote.
  struct Cells {
    int line;
    std::string_view symbol, date, price, currency;
  };
  // A row kept until the file's order of dates or decimal mark is known.
  struct Waiting {
    int line;
    std::string symbol, date, price, currency;
    Cells View() const { return {line, symbol, date, price, currency}; }
  };
  void Evidence(int line, const std::vector<std::string>& fields, bool iso);
  bool Ready(const Cells& row, bool iso) const;
  void Take(const Cells& row, std::optional<int> iso);
  void TakeReady();

  Reader& reader_;
  CsvColumns columns_;
  std::string own_symbol_;
  char mark_ = 0;          // the decimal mark, once a cell shows it
  char default_mark_ = 0;  // the one taken when none does: a point between commas
  int mark_line_ = 0;
  std::string mark_cell_;
  DateOrder order_ = DateOrder::kUnknown;
  int order_line_ = 0;
  std::string order_date_;
  bool refused_ = false;  // the file's marks or orders contradict each other
  bool decided_ = false;  // the order or the mark became known with the last row
  std::vector<Waiting> waiting_;
};

}  // namespace torvex::exchange
