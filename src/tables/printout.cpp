#include "tables/printout.h"

#include <sstream>

#include "core/cp437.h"
#include "ui/menubar.h"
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

namespace {

constexpr int kBoxWidth = 58;
constexpr size_t kReasonWidth = kBoxWidth - 4;  // two blanks on each side
constexpr size_t kMostReasonLines = 8;

// Esc abandons a print-out under way; other keys typed meanwhile are dropped. A signal that
// ends the program ends it from here as from any key read.
bool EscPressed(Screen& screen) {
  while (screen.KeyWaiting()) {
    if (screen.ReadKey() == keys::kEsc) return true;
  }
  return false;
}

// The words of text in lines of at most width characters; a longer word is cut.
std::vector<std::string> Wrapped(const std::string& text, size_t width) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream words(text);
  for (std::string word; words >> word;) {
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      lines.push_back(line);
      line.clear();
    }
    for (; word.size() > width; word.erase(0, width)) lines.push_back(word.substr(0, width));
    line += (line.empty() ? "" : " ") + word;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

void ShowPrintFailure(Screen& screen, const std::string& error) {
  std::vector<std::string> lines;
  if (error == kPrintAbandoned) {
    lines = {"  Printing abandoned; the print-out may be incomplete."};
  } else {
    lines = {"  Printing failed; nothing was printed.", ""};
    // The reason names files and commands as written, in UTF-8; the screen shows PC text.
    std::vector<std::string> reason = Wrapped(Utf8ToCp437(error), kReasonWidth);
    if (reason.size() > kMostReasonLines) reason.resize(kMostReasonLines);
    for (const std::string& line : reason) lines.push_back("  " + line);
  }
  lines.push_back("");
  lines.push_back("  Press any key to return to the table...");
  screen.Use(Role::kNormal);
  screen.Clear();
  DrawMessageBox(screen, 9, 10, kBoxWidth,
                 std::vector<std::string_view>(lines.begin(), lines.end()));
  screen.ReadKey();
}

}  // namespace

void PrintTable(App& app, int shown_table, const PerformanceResult& result) {
  std::vector<std::string> lines =
      PrintTableLines(app.store, result, shown_table, app.menu.Title(), app.menu.TitleCol());
  // A printer command may take a while: say what is going on rather than freeze.
  app.screen.Use(Role::kNormal);
  app.screen.Clear();
  app.screen.Write(11, 28, "Printing the table ...");
  app.screen.Present();
  std::string error = app.printer.Print(lines, [&app] { return EscPressed(app.screen); });
  if (!error.empty()) ShowPrintFailure(app.screen, error);
}

}  // namespace torvex
