// The CSV forms read a row at a time, with the separator, decimal mark and order of dates that
// the file shows.
#include "exchange/quotes/csvrows.h"

#include <algorithm>
#include <utility>

#include "exchange/cells.h"

namespace torvex::exchange {

namespace {

// The headings of each column, as the quote sites and price fetchers write them, lowered.
constexpr std::string_view kDateHeadings[] = {"date", "timestamp", "datum", "fecha", "data"};
// The closing price, the first found in this order: never an adjusted close (dividends are
// recorded apart and would count twice).
constexpr std::string_view kCloseHeadings[] = {
    "close",  "close/last", "schluss", "schlusskurs", "cl\xC3\xB4ture", "cloture", "chiusura",
    "cierre", "slot",       "price",   "last",        "zuletzt",        "dernier"};

bool Among(std::string_view name, const std::string_view* names, size_t count) {
  return std::find(names, names + count, name) != names + count;
}

// "1 234,56 EUR" "$123.45" "(12.5)": the number of a cell, for what its marks show.
std::string_view NumberPart(std::string_view cell) {
  const size_t start = cell.find_first_of("0123456789");
  if (start == std::string_view::npos) return {};
  // A blank belongs to the number when a digit follows it, so "1 234,56 EUR" gives "1 234,56": the
  // blank before EUR ends it. Signs and currencies before the first digit are passed over.
  size_t end = start;
  while (end < cell.size() &&
         (IsDigit(cell[end]) || cell[end] == '.' || cell[end] == ',' ||
          (cell[end] == ' ' && end + 1 < cell.size() && IsDigit(cell[end + 1])))) {
    ++end;
  }
  return cell.substr(start, end - start);
}

// What the quote sites write for a day without a close: nothing, null, -, n/a, nan.
bool IsNoPrice(std::string_view cell) {
  cell = TrimBlanks(cell);
  // The longest of the words has four letters, so a longer cell holds something else; the limit
  // also keeps the copy within lowered.
  if (cell.size() > 4) return false;
  char lowered[5] = {};
  for (size_t i = 0; i < cell.size(); ++i) {
    lowered[i] =
        cell[i] >= 'A' && cell[i] <= 'Z' ? static_cast<char>(cell[i] - 'A' + 'a') : cell[i];
  }
  const std::string_view word(lowered, cell.size());
  return word.empty() || word == "null" || word == "-" || word == "n/a" || word == "nan";
}

const char* OrderName(DateOrder order) {
  return order == DateOrder::kDayFirst ? "day first" : "month first";
}

// "so none of its 12 rows is read"
std::string RowsLeft(size_t rows) {
  return rows == 1 ? "so its row is not read"
                   : "so none of its " + std::to_string(rows) + " rows is read";
}

const char* MarkName(char mark) { return mark == ',' ? "a decimal comma" : "a decimal point"; }

}  // namespace

// Separators inside quotes do not count. A semicolon wins a tie with tabs; a comma wins the other
// ties and is the answer for a header without separators.
char SeparatorOf(std::string_view header) {
  size_t commas = 0, semicolons = 0, tabs = 0;
  bool quoted = false;
  for (char c : header) {
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    commas += c == ',';
    semicolons += c == ';';
    tabs += c == '\t';
  }
  if (semicolons > commas && semicolons >= tabs) return ';';
  if (tabs > commas && tabs > semicolons) return '\t';
  return ',';
}

// Leaves at least one field, an empty one for empty text, so callers may read fields[0]. It keeps
// no state between calls: a record that goes on must be given again from its start, with the next
// line appended.
bool SplitRecord(std::string_view text, char separator, std::vector<std::string>& fields) {
  fields.clear();
  fields.emplace_back();
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      // Looked for before a closing quote: "a""b" gives a"b, where the two quotes would otherwise
      // close and reopen the cell and be lost.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        fields.back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == separator) {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return !quoted;
}

CsvColumns ColumnsOf(const std::vector<std::string>& header) {
  CsvColumns c;
  // Starts past the last rank, and a heading found lowers it, so a later column takes over only
  // with a better rank: in Last,Close the price is first column 0 (rank 10), then column 1 (rank
  // 0). Of two equal headings the first stays.
  int close_rank = static_cast<int>(std::size(kCloseHeadings));
  int base = -1, amount = -1, quote = -1;
  for (size_t i = 0; i < header.size(); ++i) {
    const std::string name = Lowered(header[i]);
    const int at = static_cast<int>(i);
    if (c.date < 0 && Among(name, kDateHeadings, std::size(kDateHeadings))) c.date = at;
    if (name == "base") base = at;
    if (name == "amount") amount = at;
    if (name == "quote") quote = at;
    if (name == "dividends") c.dividends = at;
    for (int rank = 0; rank < close_rank; ++rank) {
      if (name == kCloseHeadings[rank]) {
        close_rank = rank;
        c.price = at;
      }
    }
  }
  // Both headings are needed for a symbol in each row, and amount then replaces a closing price
  // found above. Without a quote column the currency stays -1, which Row takes as none given.
  if (base >= 0 && amount >= 0) {
    c.fetcher = true;
    c.symbol = base;
    c.price = amount;
    c.currency = quote;
  }
  return c;
}

CsvRows::CsvRows(Reader& reader, const CsvColumns& columns, char separator, std::string own_symbol)
    : reader_(reader), columns_(columns), own_symbol_(std::move(own_symbol)) {
  // With commas between the cells, a comma in a number is a digit group's, unless the quoted
  // cells show otherwise.
  if (separator == ',') default_mark_ = '.';
}

// What the row's date and numbers show of the file's order of dates and decimal mark.
void CsvRows::Evidence(int line, const std::vector<std::string>& fields, bool iso) {
  const std::string_view date = TrimBlanks(fields[columns_.date]);
  if (!iso) {
    if (std::optional<DateParts> parts = ReadDateParts(date)) {
      const DateOrder shown = OrderShown(*parts);
      // The first date that shows an order sets it for the file; a later one that shows the other
      // order refuses the file. Dates such as 01/02/2026 show none and pass here.
      if (shown != DateOrder::kUnknown && order_ == DateOrder::kUnknown) {
        order_ = shown;
        decided_ = true;
        order_line_ = line;
        order_date_ = std::string(date);
      } else if (shown != DateOrder::kUnknown && shown != order_ && !refused_) {
        refused_ = true;
        reader_.Problem(line, Quoted(date) + " is " + OrderName(shown) + ", but " +
                                  Quoted(order_date_) + " on line " + std::to_string(order_line_) +
                                  " is " + OrderName(order_) +
                                  ": the dates of one file are in one order");
      }
    }
  }
  // Once a cell has shown the mark, the prices alone are looked at for one that contradicts it.
  const size_t from = mark_line_ > 0 ? static_cast<size_t>(columns_.price) : 0;
  // Before that, the other columns count too: 12,5 under Open settles how 1.234 under Close is
  // read.
  const size_t to = mark_line_ > 0 ? from + 1 : fields.size();
  for (size_t i = from; i < to; ++i) {
    // The dots of 31.12.2026 are no decimal mark, so the date cell must not give evidence of one.
    if (static_cast<int>(i) == columns_.date) continue;
    const char shown = MarkShown(NumberPart(fields[i]));
    if (shown == 0) continue;
    if (mark_ == 0) {
      mark_ = shown;
      decided_ = true;
      mark_line_ = line;
      mark_cell_ = std::string(TrimBlanks(fields[i]));
    } else if (shown != mark_ && !refused_) {
      refused_ = true;
      reader_.Problem(line, Quoted(TrimBlanks(fields[i])) + " shows " + MarkName(shown) + ", but " +
                                Quoted(mark_cell_) + " on line " + std::to_string(mark_line_) +
                                " shows " + MarkName(mark_) +
                                ": the numbers of one file have one decimal mark");
    }
  }
}

// Whether the row can be read with what is known by now. A date that ReadDateParts cannot read
// counts as dated, since waiting would not help it: Take reports it. A price without point or
// comma, such as 112, needs no mark.
bool CsvRows::Ready(const Cells& row, bool iso) const {
  const bool dated = iso || order_ != DateOrder::kUnknown || !ReadDateParts(row.date).has_value();
  const std::string_view number = NumberPart(row.price);
  const bool marked =
      mark_ != 0 || default_mark_ != 0 || number.find_first_of(".,") == std::string_view::npos;
  return dated && marked;
}

// Expects a row that Ready has passed. An ISO day comes in as day; other dates are put in the
// file's order here, where 02/30/2026 turns out to be no calendar day and is reported.
void CsvRows::Take(const Cells& row, std::optional<int> day) {
  if (!day) {
    if (std::optional<DateParts> parts = ReadDateParts(row.date)) {
      day = DayInOrder(*parts, order_);
    }
  }
  if (!day) {
    reader_.Problem(
        row.line, Quoted(row.date) +
                      " is not a date (YYYY-MM-DD, MM/DD/YYYY, M/D/YY or DD.MM.YYYY" +
                      (order_line_ > 0
                           ? std::string(", ") + OrderName(order_) + " as " + Quoted(order_date_) +
                                 " on line " + std::to_string(order_line_) + " shows"
                           : std::string()) +
                      ")");
    return;
  }
  if (row.symbol.empty()) {
    reader_.Problem(row.line, "the line names no symbol");
    return;
  }
  DecimalMarks marks;
  // A mark the cells have shown goes before the default: once a quoted "12,5" is seen between
  // commas, the prices taken from then on have a decimal comma.
  marks.all = mark_ != 0 ? mark_ : default_mark_;
  std::string why;
  std::string_view currency;
  std::optional<float> value =
      CheckedPrice(ReadAmount(row.price, marks, currency, why), row.price, why);
  if (!value) {
    reader_.Problem(row.line, why);
    return;
  }
  reader_.Add(row.symbol, *day, *value, row.line, row.currency.empty() ? currency : row.currency);
}

// Tries the waiting rows again, in the order they came. A row can stay for the other fact: once
// 31/12/2026 has settled the dates, one priced 1.234 between semicolons still waits for the
// decimal mark.
void CsvRows::TakeReady() {
  std::vector<Waiting> still;
  for (const Waiting& row : waiting_) {
    const std::optional<int> iso = ReadQuoteDay(row.date);
    if (Ready(row.View(), iso.has_value())) {
      Take(row.View(), iso);
    } else {
      still.push_back(row);
    }
  }
  waiting_ = std::move(still);
}

void CsvRows::Row(int line, const std::vector<std::string>& fields) {
  if (fields.size() == 1 && TrimBlanks(fields[0]).empty()) return;
  // Columns that the header lacks are -1 and do not raise the highest index. With the date in
  // column 0 and the price in column 4 a row needs five fields; the indexing of fields below and
  // in Evidence relies on this check.
  const int needed = std::max({columns_.date, columns_.price, columns_.symbol, columns_.currency});
  if (static_cast<int>(fields.size()) <= needed) {
    reader_.Problem(line, "the row has " + std::to_string(fields.size()) +
                              " fields, too few for the header's columns");
    return;
  }
  // Quote sites write "null" for a day without a close.
  if (columns_.symbol < 0 && IsNoPrice(fields[columns_.price])) return;
  // These are views into fields and own_symbol_, good for this call; a row that must wait is
  // copied into strings below.
  const Cells row{
      line,
      columns_.symbol < 0 ? std::string_view(own_symbol_) : TrimBlanks(fields[columns_.symbol]),
      TrimBlanks(fields[columns_.date]), fields[columns_.price],
      columns_.currency < 0 ? std::string_view() : TrimBlanks(fields[columns_.currency])};
  const std::optional<int> iso = ReadQuoteDay(row.date);
  Evidence(line, fields, iso.has_value());
  if (refused_) return;
  // Waiting rows that this row's evidence has made readable go to the reader ahead of it.
  if (decided_) {
    decided_ = false;
    TakeReady();
  }
  if (Ready(row, iso.has_value())) {
    Take(row, iso);
  } else {
    waiting_.push_back({line, std::string(row.symbol), std::string(row.date),
                        std::string(row.price), std::string(row.currency)});
  }
}

void CsvRows::End() {
  if (refused_) return;
  TakeReady();
  if (waiting_.empty()) return;
  const Waiting& first = waiting_.front();
  // An empty price needs no mark, so this asks about the date alone. A first row that lacks both
  // the order and the mark is reported for its date, and that one problem stands for all rows
  // still waiting.
  const bool dated =
      Ready({first.line, first.symbol, first.date, "", ""}, ReadQuoteDay(first.date).has_value());
  if (!dated) {
    reader_.Problem(first.line,
                    Quoted(first.date) +
                        " could be month first (as in the US) or day first: no date of the "
                        "file has a part after 12 that decides (such as 12/31/2026 or "
                        "31/12/2026), " +
                        RowsLeft(waiting_.size()));
  } else {
    const std::string number(NumberPart(first.price));
    reader_.Problem(first.line, Quoted(number) +
                                    " could hold a decimal point or a digit group: no number "
                                    "of the file shows its decimal mark (such as 12.5 or "
                                    "12,5), " +
                                    RowsLeft(waiting_.size()));
  }
}

}  // namespace torvex::exchange
