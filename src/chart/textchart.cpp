#include "chart/textchart.h"

#include <langinfo.h>

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "chart/style.h"

namespace torvex {

namespace {

constexpr int kLabelWidth = 8;  // value labels, right-aligned, at the least
constexpr int kPlotRows = 17;
constexpr int kLegendName = 17;

size_t CodePoints(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

// The first `width` characters of a UTF-8 text, padded with blanks to `width`.
std::string Fitted(const std::string& s, size_t width) {
  std::string out;
  size_t n = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if ((c & 0xC0) != 0x80) {
      if (n == width) break;
      ++n;
    }
    out += s[i];
  }
  return out + std::string(width - n, ' ');
}

std::string RightAligned(const std::string& s, size_t width) {
  const size_t n = CodePoints(s);
  return n >= width ? s : std::string(width - n, ' ') + s;
}

std::string TrimmedEnd(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Lines of at most `width` characters, split at blanks.
std::vector<std::string> Wrapped(const std::string& text, size_t width) {
  std::vector<std::string> lines;
  std::string line;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    if (!line.empty() && CodePoints(line) + 1 + CodePoints(word) > width) {
      lines.push_back(line);
      line = "  ";
    }
    line += (line.empty() || line == "  " ? "" : " ") + word;
    start = end + 1;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// The value of a series at date t, joining its points with straight lines.
double ValueAt(const GrowthSeries& s, double t) {
  const auto& p = s.points;
  if (t <= p.front().date_value) return p.front().value;
  for (size_t i = 1; i < p.size(); ++i) {
    if (t <= p[i].date_value) {
      const double span = static_cast<double>(p[i].date_value) - p[i - 1].date_value;
      const double w = span > 0 ? (t - p[i - 1].date_value) / span : 1.0;
      return p[i - 1].value + w * (p[i].value - p[i - 1].value);
    }
  }
  return p.back().value;
}

// The characters of the frame and the marks: line drawing, or plain ASCII.
struct Glyphs {
  const char* vertical;
  const char* tick_left;
  const char* corner;
  const char* horizontal;
  const char* tick_down;
  const char* index_mark;
  const char* level_mark;
};
constexpr Glyphs kLineGlyphs{"│", "┤", "└", "─", "┬", "╌", "·"};
constexpr Glyphs kAsciiGlyphs{"|", "+", "+", "-", "+", "-", "."};

// Where values and dates land on the plot: rows from the top, columns from the axis.
struct TextPlot {
  std::vector<Tick> value_ticks;
  int label_width = kLabelWidth;
  int width = 0;  // plot columns
  double lo, hi;  // the lowest and highest value tick
  double t0, t1;  // the start and end dates
  bool log = false;
  int Row(double v) const {
    if (log) {
      const double l = std::log(std::max(v, lo));
      return static_cast<int>(
          std::lround((std::log(hi) - l) / (std::log(hi) - std::log(lo)) * (kPlotRows - 1)));
    }
    return static_cast<int>(std::lround((hi - v) / (hi - lo) * (kPlotRows - 1)));
  }
  int Column(double t) const {
    return static_cast<int>(std::lround((t - t0) / (t1 - t0) * (width - 1)));
  }
};

TextPlot PlotOf(const GrowthChart& chart, bool log_scale) {
  const ValueSpan span = ValueSpanOf(chart);
  double lowest_positive = span.hi;
  for (const GrowthSeries& s : chart.series) {
    for (const GrowthPoint& p : s.points) {
      if (p.value > 0) lowest_positive = std::min(lowest_positive, p.value);
    }
  }
  TextPlot plot{
      log_scale ? LogValueTicks(lowest_positive, span.hi, 6) : ValueTicks(span.lo, span.hi, 6),
      kLabelWidth,
      0,
      0,
      0,
      chart.start_value,
      chart.end_value,
      log_scale};
  // Labels wider than usual (a fund that grew a hundredfold) narrow the plot, not shift it.
  for (const Tick& t : plot.value_ticks) {
    plot.label_width = std::max(plot.label_width, static_cast<int>(CodePoints(t.label)));
  }
  plot.width = kTextChartWidth - plot.label_width - 4;
  plot.lo = plot.value_ticks.front().value;
  plot.hi = plot.value_ticks.back().value;
  return plot;
}

// The symbol of each series: the index's dash, a letter for each fund.
std::vector<std::string> SymbolsOf(const GrowthChart& chart, const Glyphs& glyphs) {
  std::vector<std::string> symbols(chart.series.size());
  int funds = 0;
  for (size_t i = 0; i < chart.series.size(); ++i) {
    const GrowthSeries& s = chart.series[i];
    symbols[i] = s.index ? glyphs.index_mark : std::string(1, StyleOf(s, funds++).letter);
  }
  return symbols;
}

// The plot cells: the level of the investment dotted, the index dashed, the funds over both.
std::vector<std::vector<std::string>> PlotGrid(const GrowthChart& chart, const TextPlot& plot,
                                               const std::vector<std::string>& symbols,
                                               const Glyphs& glyphs) {
  std::vector<std::vector<std::string>> grid(kPlotRows, std::vector<std::string>(plot.width, " "));
  const int level = plot.Row(kChartInvestment);
  for (int c = 0; c < plot.width; c += 2) grid[level][c] = glyphs.level_mark;
  // The index first, so that the funds stay readable where they cross it.
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t i = 0; i < chart.series.size(); ++i) {
      const GrowthSeries& s = chart.series[i];
      if (s.index != (pass == 0)) continue;
      for (int c = 0; c < plot.width; ++c) {
        if (s.index && c % 2 == 1 && c != plot.width - 1) continue;  // a dashed line
        const double t = plot.t0 + (plot.t1 - plot.t0) * c / (plot.width - 1);
        grid[plot.Row(ValueAt(s, t))][c] = symbols[i];
      }
    }
  }
  return grid;
}

void AddHeadings(std::vector<std::string>& lines, const GrowthChart& chart,
                 const std::string& title, bool log_scale) {
  if (!title.empty()) lines.push_back(TrimmedEnd(Fitted(title, kTextChartWidth)));
  lines.push_back(
      TrimmedEnd(Fitted("Growth of 10,000 over " + std::to_string(chart.months) +
                            (chart.months == 1 ? " month, " : " months, ") + chart.start_text +
                            " to " + chart.end_text + ", dividends reinvested",
                        kTextChartWidth)));
  if (log_scale) lines.push_back("Logarithmic scale: equal steps are equal percent changes");
  lines.push_back("");
}

// The plot rows, each behind its value label and the vertical axis.
void AddPlotRows(std::vector<std::string>& lines, const TextPlot& plot,
                 const std::vector<std::vector<std::string>>& grid, const Glyphs& glyphs) {
  std::vector<std::string> labels(kPlotRows);
  for (const Tick& t : plot.value_ticks) labels[plot.Row(t.value)] = t.label;
  for (int r = 0; r < kPlotRows; ++r) {
    std::string line = RightAligned(labels[r], plot.label_width) + " " +
                       (labels[r].empty() ? glyphs.vertical : glyphs.tick_left);
    for (const std::string& cell : grid[r]) line += cell;
    lines.push_back(TrimmedEnd(line));
  }
}

// The date axis: tick marks, and the labels that do not run into each other.
void AddDateAxis(std::vector<std::string>& lines, const GrowthChart& chart, const TextPlot& plot,
                 const Glyphs& glyphs) {
  std::string axis = std::string(plot.label_width + 1, ' ') + glyphs.corner;
  std::vector<std::string> axis_cells(plot.width, glyphs.horizontal);
  std::string label_line(plot.label_width + 2 + plot.width + 8, ' ');
  int free_from = 0;
  for (const Tick& t : DateTicks(chart, 8)) {
    const int c = plot.Column(t.value);
    axis_cells[c] = glyphs.tick_down;
    const int at =
        std::max(plot.label_width + 2 + c - static_cast<int>(t.label.size()) / 2, free_from);
    if (at + static_cast<int>(t.label.size()) > kTextChartWidth) continue;
    label_line.replace(at, t.label.size(), t.label);
    free_from = at + static_cast<int>(t.label.size()) + 1;
  }
  for (const std::string& cell : axis_cells) axis += cell;
  lines.push_back(axis);
  lines.push_back(TrimmedEnd(label_line));
  lines.push_back("");
}

// The legend, two entries a line: symbol, name, what 10,000 became, the percent change.
void AddLegend(std::vector<std::string>& lines, const GrowthChart& chart,
               const std::vector<std::string>& symbols) {
  std::string line;
  for (size_t i = 0; i < chart.series.size(); ++i) {
    const GrowthSeries& s = chart.series[i];
    const std::string entry = " " + symbols[i] + "  " + Fitted(s.name, kLegendName) + " " +
                              RightAligned(GroupedValue(s.Final()), 7) + " " +
                              RightAligned(PercentText(s.percent), 9);
    if (line.empty()) {
      line = entry;
    } else if (CodePoints(line) + 1 + CodePoints(entry) <= kTextChartWidth) {
      lines.push_back(line + " " + entry);
      line.clear();
    } else {
      // Values too wide for two entries on a line: one each.
      lines.push_back(line);
      line = entry;
    }
  }
  if (!line.empty()) lines.push_back(line);
}

void AddNotes(std::vector<std::string>& lines, const GrowthChart& chart) {
  if (!chart.notes.empty()) lines.push_back("");
  for (const std::string& note : chart.notes) {
    for (const std::string& l : Wrapped(note, kTextChartWidth - 1)) lines.push_back(l);
  }
}

// Names and the title may hold letters beyond ASCII: each becomes one "?".
std::string AsciiOnly(const std::string& text) {
  std::string plain;
  for (unsigned char c : text) {
    if (c < 0x80) {
      plain += static_cast<char>(c);
    } else if ((c & 0xC0) != 0x80) {
      plain += '?';
    }
  }
  return plain;
}

}  // namespace

std::string ChartText(const GrowthChart& chart, const std::string& title, bool ascii,
                      ChartScale scale) {
  const Glyphs& glyphs = ascii ? kAsciiGlyphs : kLineGlyphs;
  const bool log_scale = UsesLogScale(chart, scale);
  const TextPlot plot = PlotOf(chart, log_scale);
  const std::vector<std::string> symbols = SymbolsOf(chart, glyphs);
  std::vector<std::string> lines;
  AddHeadings(lines, chart, title, log_scale);
  AddPlotRows(lines, plot, PlotGrid(chart, plot, symbols, glyphs), glyphs);
  AddDateAxis(lines, chart, plot, glyphs);
  AddLegend(lines, chart, symbols);
  AddNotes(lines, chart);
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return ascii ? AsciiOnly(out) : out;
}

bool LocaleIsUtf8() {
  const std::string before = std::setlocale(LC_CTYPE, nullptr);
  bool utf8 = false;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    utf8 = std::string_view(nl_langinfo(CODESET)) == "UTF-8";
  } else {
    // A locale that is not installed here: its name still says what the terminal speaks.
    std::string name;
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
      const char* value = std::getenv(variable);
      if (value != nullptr && *value != '\0') {
        name = value;
        break;
      }
    }
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    utf8 = name.find("utf-8") != std::string::npos || name.find("utf8") != std::string::npos;
  }
  std::setlocale(LC_CTYPE, before.c_str());
  return utf8;
}

}  // namespace torvex
