#include "tables/printout.h"

#include "core/mainmenu.h"
#include "core/numfmt.h"

namespace torvex {

namespace {

// Writes text so that it starts in print column col (1-based), blank-filling up to it.
void PlaceAt(std::string& line, int col, std::string_view text) {
  size_t at = static_cast<size_t>(col - 1);
  if (line.size() < at) line.resize(at, ' ');
  line.replace(at, std::min(text.size(), line.size() - at), text);
}

std::string At(int col, std::string_view text) {
  std::string line;
  PlaceAt(line, col, text);
  return line;
}

std::string ValueLine(const PerformanceResult& r, int shown_table, int row,
                      const std::string& name) {
  std::string line = At(7, name);
  const auto& values = r.Values(shown_table);
  for (int i = 1; i <= 4; ++i) {
    // One blank before the first cell, two before the others. They stay in front of a number
    // too wide for its cell, so that two cells never run together; such a line is longer
    // than 80 columns rather than having any figure cut.
    line += i == 1 ? " " : "  ";
    if (CellShown(r, shown_table, row, i)) {
      line += FormatUsing("##########.#", values[row - 1][i - 1]);
    } else {
      line += "       -    ";
    }
  }
  return line;
}

}  // namespace

bool ConfirmPrint(App& app) {
  Screen& screen = app.screen;
  screen.Use(Role::kNormal);
  screen.Clear();
  screen.Write(8, 13, "Make sure your printer is ready and paper positioned.");
  screen.Write(9, 21, "Press <Esc> to by-pass this printing.");
  screen.Write(11, 17, "Press <Enter/Return> to proceed with printing.");
  Key key = screen.ReadKey();
  return !key.Extended() && key.code == code::kEnter;
}

std::vector<std::string> PrintTableLines(const Store& store, const PerformanceResult& r,
                                         int shown_table, const std::string& title, int title_col) {
  std::vector<std::string> lines;
  const std::string index_name = store.FundName(kIndexSeries).name.Str();
  switch (shown_table) {
    case 1: lines.push_back(At(28, "Percent Changes in Share Prices")); break;
    case 2: lines.push_back(At(22, "ANNUALIZED Percent Changes in Share Prices")); break;
    default:
      lines.push_back(At(22, "Relative Percent Changes in Share Prices"));
      lines.push_back(At(14, "Differences between annualized fund and " + index_name));
      break;
  }
  lines.push_back(At(title_col + 2, title));
  lines.push_back("");
  lines.push_back(
      At(37, "All time periods end on " + store.PriceDate(r.terminal_record).date_text.Str()));
  std::string headings, froms, captions, rules;
  for (int i = 0; i < 4; ++i) {
    // A length off the list of periods has no heading and no caption: nothing is written for
    // them, not even the blanks that would lead up to them.
    if (!r.heading[i].empty()) PlaceAt(headings, 26 + 14 * i, r.heading[i]);
    if (!r.caption[i].empty()) PlaceAt(captions, 27 + 14 * i, r.caption[i]);
    froms += "      from    ";
    rules += "  ------------";
  }
  lines.push_back(headings);
  lines.push_back(At(24, froms));
  lines.push_back(captions);
  lines.push_back(At(24, rules));
  for (int p = 1; p <= store.FundCount(); ++p) {
    int slot = store.DisplayOrder(p);
    lines.push_back(ValueLine(r, shown_table, slot, store.FundName(slot).name.Str()));
  }
  if (shown_table != 3) lines.push_back(ValueLine(r, shown_table, kIndexSeries, index_name));
  lines.push_back("");
  lines.push_back(At(7, r.approx_note));
  lines.push_back(" ");
  return lines;
}

void PrintTable(App& app, int shown_table, const PerformanceResult& result) {
  std::vector<std::string> lines =
      PrintTableLines(app.store, result, shown_table, app.menu.Title(), app.menu.TitleCol());
  // A printer command may take a while: say what is going on rather than freeze.
  app.screen.Use(Role::kNormal);
  app.screen.Clear();
  app.screen.Write(11, 28, "Printing the table ...");
  app.screen.Present();
  std::string error = app.printer.Print(lines);
  if (error.empty()) return;
  Screen& screen = app.screen;
  screen.Use(Role::kNormal);
  screen.Clear();
  std::string reason = error.substr(0, 56);
  DrawMessageBox(screen, 9, 10, 58,
                 {"  Printing failed; nothing was printed.", "", "  " + reason, "",
                  "  Press any key to return to the table..."});
  screen.ReadKey();
}

}  // namespace torvex
