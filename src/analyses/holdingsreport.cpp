#include "analyses/holdingsreport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/cp437.h"
#include "core/datevalue.h"
#include "core/title.h"
#include "exchange/tablereport.h"
#include "exchange/trades.h"
#include "performance/performance.h"

namespace torvex {

namespace {

constexpr const char* kAllHoldings = "all holdings";

std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  std::string out = text;
  // A figure that rounds to nothing has no sign.
  if (out[0] == '-' && out.find_first_not_of("-0.") == std::string::npos) out.erase(0, 1);
  return out;
}

std::string Percent(const std::optional<double>& fraction) {
  return fraction ? Fixed(100.0 * *fraction, 2) : "";
}

std::string Money(double value) { return Fixed(value, 2); }

std::string RightAligned(const std::string& text, size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string LeftAligned(const std::string& text, size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

std::string Centred(const std::string& text) {
  return std::string(static_cast<size_t>(TitleColumn(static_cast<int>(text.size())) - 1), ' ') +
         text;
}

std::string DateOf(const Holdings& h, int record) {
  return HistoryDateText(h.store(), record).Str();
}

// The heading lines of a report: its title, the user's title, an empty line.
std::vector<std::string> Heading(const std::string& what, const std::string& title, int title_col) {
  std::vector<std::string> lines = {Centred(what)};
  if (!title.empty()) lines.push_back(std::string(static_cast<size_t>(title_col - 1), ' ') + title);
  lines.push_back("");
  return lines;
}

// A column of a text block: which cell, its heading and its width; the first column of every
// block is the row's name, 17 wide, and the second may be the kind of figure.
struct TextColumn {
  size_t cell;
  std::string heading, subheading;
  size_t width;
};

void AddBlock(const CellRows& rows, size_t label_width, const std::vector<TextColumn>& columns,
              std::vector<std::string>& lines) {
  std::string heading = LeftAligned("", 17 + label_width), sub = heading, rule = heading;
  for (const TextColumn& c : columns) {
    heading += " " + RightAligned(c.heading, c.width);
    sub += " " + RightAligned(c.subheading, c.width);
    rule += " " + std::string(c.width, '-');
  }
  lines.push_back(heading);
  if (sub.find_first_not_of(' ') != std::string::npos) lines.push_back(sub);
  lines.push_back(rule);
  for (size_t r = 1; r < rows.size(); ++r) {
    std::string line = LeftAligned(Utf8ToCp437(rows[r][0]), 17);
    if (label_width > 0) line += " " + LeftAligned(rows[r][1], label_width - 1);
    for (const TextColumn& c : columns) {
      const std::string& cell = rows[r][c.cell];
      line += " " + RightAligned(cell.empty() ? "-" : cell, c.width);
    }
    lines.push_back(line);
  }
  lines.push_back("");
  for (std::string& l : lines) l.erase(l.find_last_not_of(' ') + 1);
}

// A note in lines of at most 79 characters, broken at blanks.
void Wrap(const std::string& text, std::vector<std::string>& lines) {
  constexpr size_t kWidth = 79;
  std::string line;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(at, end - at);
    if (!line.empty() && line.size() + 1 + word.size() > kWidth) {
      lines.push_back(line);
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    at = end + 1;
  }
  if (!line.empty()) lines.push_back(line);
}

}  // namespace

std::string PeriodName(int months) {
  const std::string heading = ColumnHeadingFor(months);
  if (heading.empty() || months == 0) return std::to_string(months) + " months";
  const size_t first = heading.find_first_not_of(' ');
  return heading.substr(first, heading.find_last_not_of(' ') - first + 1);
}

CellRows HoldingsCells(const Holdings& h, const HoldingsTable& table) {
  CellRows rows = {{"fund", "units", "price", "value", "share", "money in", "money out", "gain",
                    "return", "annual return", "first trade", "days"}};
  auto add = [&](const std::string& name, const HoldingFigures& f, bool fund) {
    std::optional<double> since = f.rate;
    if (f.rate && f.annualized) since = RateOverSpan(*f.rate, f.days);
    rows.push_back({name, fund ? Fixed(f.units, 4) : "", fund ? exchange::MoneyText(f.price) : "",
                    Money(f.value), Fixed(100.0 * f.share, 1), Money(f.money_in),
                    Money(f.money_out), Money(f.gain), Percent(since),
                    f.annualized ? Percent(f.rate) : "", HoldingIsoOfDay(f.first_day),
                    std::to_string(f.days)});
  };
  for (const HoldingFigures& f : table.funds) add(ReportName(h.store(), f.slot), f, true);
  if (!table.funds.empty()) add(kAllHoldings, table.total, false);
  return rows;
}

std::vector<std::string> HoldingsNotes(const Holdings& h, const HoldingsTable& table) {
  std::vector<std::string> notes;
  for (const HoldingFigures& f : table.funds) {
    if (f.units == 0) {
      notes.push_back(Utf8ToCp437(ReportName(h.store(), f.slot)) +
                      ": every unit is sold; its figures are what it made.");
    }
  }
  for (size_t i = 0; i <= table.funds.size(); ++i) {
    const HoldingFigures& f = i < table.funds.size() ? table.funds[i] : table.total;
    if (!f.annualized && !table.funds.empty()) {
      notes.push_back(
          "A holding of less than a year has no annual return: its return is over its "
          "own " +
          std::to_string(f.days) + (f.days == 1 ? " day." : " days."));
      break;
    }
  }
  notes.push_back(
      "Return: money-weighted since the first trade (the rate at which the money in "
      "and out and the value meet, actual days over 365); annual: the same a year.");
  return notes;
}

std::vector<std::string> HoldingsLines(const Holdings& h, const HoldingsTable& table,
                                       const std::string& title, int title_col) {
  std::vector<std::string> lines =
      Heading("Holdings on the price date " + DateOf(h, table.record), title, title_col);
  const CellRows rows = HoldingsCells(h, table);
  if (rows.size() == 1) {
    lines.push_back("No trades up to that date.");
    return lines;
  }
  AddBlock(rows, 0,
           {{1, "Units", "", 13}, {2, "Price", "", 12}, {3, "Value", "", 13}, {4, "Share", "%", 7}},
           lines);
  AddBlock(rows, 0,
           {{5, "Money in", "", 10},
            {6, "Money out", "", 10},
            {7, "Gain", "", 10},
            {8, "Return", "%", 8},
            {9, "Annual", "%", 8},
            {10, "Since", "", 10}},
           lines);
  for (const std::string& note : HoldingsNotes(h, table)) Wrap(note, lines);
  return lines;
}

namespace {

std::string RateCell(const PeriodRate& r, bool annual) {
  return Percent(annual ? r.annual : r.percent);
}

}  // namespace

CellRows ReturnsCells(const Holdings& h, const std::vector<PeriodReturns>& periods) {
  CellRows rows = {{"fund", "return"}};
  std::vector<const PeriodReturns*> shown;
  for (const PeriodReturns& p : periods) {
    if (p.start_record == 0) continue;
    shown.push_back(&p);
    rows[0].push_back(PeriodName(p.months) + " from " + IsoDate(DateOf(h, p.start_record)) +
                      (p.approx ? "*" : ""));
    rows[0].push_back(PeriodName(p.months) + " annual");
  }
  auto row = [&](const std::string& name, const std::string& kind, auto rate_of) {
    std::vector<std::string> r = {name, kind};
    for (const PeriodReturns* p : shown) {
      const PeriodRate* rate = rate_of(*p);
      r.push_back(rate ? RateCell(*rate, false) : "");
      r.push_back(rate ? RateCell(*rate, true) : "");
    }
    rows.push_back(std::move(r));
  };
  for (int slot : h.Slots()) {
    // A fund held in none of the periods (bought after the end date) has no row.
    const bool held = std::any_of(shown.begin(), shown.end(), [slot](const PeriodReturns* p) {
      return std::any_of(p->funds.begin(), p->funds.end(),
                         [slot](const FundReturn& f) { return f.slot == slot; });
    });
    if (!held) continue;
    row(ReportName(h.store(), slot), "money-weighted", [slot](const PeriodReturns& p) {
      for (const FundReturn& f : p.funds) {
        if (f.slot == slot) return &f.money_weighted;
      }
      return static_cast<const PeriodRate*>(nullptr);
    });
  }
  row(kAllHoldings, "money-weighted",
      [](const PeriodReturns& p) { return &p.total.money_weighted; });
  row(kAllHoldings, "time-weighted", [](const PeriodReturns& p) { return &p.time_weighted; });
  row(ReportName(h.store(), kIndexSeries), "index",
      [](const PeriodReturns& p) { return &p.index; });
  return rows;
}

std::vector<std::string> ReturnsNotes(const Holdings& h,
                                      const std::vector<PeriodReturns>& periods) {
  std::vector<std::string> notes = {
      "Time-weighted: the whole holding's growth chained from price date to price date."};
  for (const PeriodReturns& p : periods) {
    const std::string name = PeriodName(p.months);
    if (p.start_record == 0) {
      notes.push_back(name + ": the record reaches no price date near enough to its start.");
      continue;
    }
    std::vector<std::string> how;
    if (p.split_days > 0) {
      how.push_back("split at " + std::to_string(p.split_days) + " trade date" +
                    (p.split_days == 1 ? "" : "s") + ", at the trades' prices");
    }
    if (p.dietz_months > 0) {
      how.push_back("Modified Dietz in " + std::to_string(p.dietz_months) + " month" +
                    (p.dietz_months == 1 ? "" : "s") +
                    " in which a fund was traded while another, not traded that day, was held");
    }
    if (!how.empty()) {
      notes.push_back(name + ": " + how[0] + (how.size() > 1 ? "; " + how[1] : "") + ".");
    }
    if (p.total.from_day > p.start_day) {
      notes.push_back(name + ": the holding began on " + HoldingIsoOfDay(p.total.from_day) +
                      "; its returns run from then.");
    }
    for (const FundReturn& f : p.funds) {
      if (f.from_day > p.start_day && f.from_day > p.total.from_day) {
        notes.push_back(name + ": " + Utf8ToCp437(ReportName(h.store(), f.slot)) +
                        " was first bought on " + HoldingIsoOfDay(f.from_day) +
                        "; its return runs from then.");
      }
    }
  }
  return notes;
}

std::vector<std::string> ReturnsLines(const Holdings& h, const std::vector<PeriodReturns>& periods,
                                      int end_record, const std::string& title, int title_col) {
  std::vector<std::string> lines = Heading(
      "Returns of the holdings to the price date " + DateOf(h, end_record), title, title_col);
  const CellRows rows = ReturnsCells(h, periods);
  // Two periods a block: a percent and an annual column each, under the start date.
  std::vector<TextColumn> columns;
  size_t c = 2;
  for (const PeriodReturns& p : periods) {
    if (p.start_record == 0) continue;
    columns.push_back({c, PeriodName(p.months),
                       "from " + DateOf(h, p.start_record) + (p.approx ? "*" : " "), 14});
    columns.push_back({c + 1, "annual", "", 7});
    c += 2;
    if (columns.size() == 4) {
      AddBlock(rows, 16, columns, lines);
      columns.clear();
    }
  }
  if (!columns.empty()) AddBlock(rows, 16, columns, lines);
  for (const std::string& note : ReturnsNotes(h, periods)) Wrap(note, lines);
  Wrap(
      "Figures in percent. Money-weighted: the value at the period's start put in, then the "
      "money in and out, and the value at its end.",
      lines);
  return lines;
}

CellRows IncomeCells(const Holdings& h, const IncomeTable& income) {
  CellRows rows = {{"fund", "dividends"}};
  for (int year : income.years) rows[0].push_back(std::to_string(year));
  rows[0].push_back("total");
  for (const IncomeRow& r : income.funds) {
    std::vector<std::string> row = {ReportName(h.store(), r.slot),
                                    r.paid_out ? "paid out" : "reinvested"};
    for (double money : r.by_year) row.push_back(money == 0 ? "" : Money(money));
    row.push_back(Money(r.total));
    rows.push_back(std::move(row));
  }
  std::vector<std::string> total = {kAllHoldings, ""};
  for (double money : income.total_by_year) total.push_back(Money(money));
  total.push_back(Money(income.total));
  rows.push_back(std::move(total));
  return rows;
}

std::vector<std::string> IncomeLines(const Holdings& h, const IncomeTable& income, int end_record,
                                     const std::string& title, int title_col) {
  std::vector<std::string> lines =
      Heading("Dividends earned by the holdings, up to the price date " + DateOf(h, end_record),
              title, title_col);
  if (income.years.empty()) {
    lines.push_back("No dividends of a fund held up to that date.");
    return lines;
  }
  const CellRows rows = IncomeCells(h, income);
  constexpr size_t kPerBlock = 5;
  for (size_t first = 2; first < rows[0].size(); first += kPerBlock) {
    std::vector<TextColumn> columns;
    for (size_t c = first; c < std::min(rows[0].size(), first + kPerBlock); ++c)
      columns.push_back({c, rows[0][c], "", 9});
    AddBlock(rows, 11, columns, lines);
  }
  Wrap(
      "Each dividend: the units held at the end of the day before x its fraction x the price "
      "on its date (or the nearest one before it).",
      lines);
  return lines;
}

}  // namespace torvex
