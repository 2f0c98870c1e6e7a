#include "chart/svg.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "chart/style.h"

namespace torvex {

namespace {

constexpr int kWidth = 800;
constexpr int kPlotLeft = 80, kPlotRight = 770, kPlotTop = 72, kPlotBottom = 412;
constexpr int kLegendTop = 462, kLegendRow = 22, kLegendColumn = 360;
constexpr int kNoteLine = 17;
constexpr size_t kNoteWidth = 110;  // characters of a note line

// A coordinate to one decimal: integer arithmetic, as printf is slow for thousands of points.
std::string Num(double v) {
  const long long tenths = std::llround(v * 10);
  const long long whole = (tenths < 0 ? -tenths : tenths) / 10;
  char text[32];
  char* p = text;
  if (tenths < 0) *p++ = '-';
  p = std::to_chars(p, text + 24, whole).ptr;  // room left for the decimals
  *p++ = '.';
  *p++ = static_cast<char>('0' + (tenths < 0 ? -tenths : tenths) % 10);
  return std::string(text, p);
}

std::string Attr(const char* name, const std::string& value) {
  return std::string(" ") + name + "=\"" + value + "\"";
}

// A note split into lines of at most kNoteWidth characters, at blanks.
std::vector<std::string> Wrapped(const std::string& text) {
  std::vector<std::string> lines;
  std::string line, word;
  auto flush_word = [&] {
    if (word.empty()) return;
    if (!line.empty() && line.size() + 1 + word.size() > kNoteWidth) {
      lines.push_back(line);
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    word.clear();
  };
  for (char c : text) {
    if (c == ' ') {
      flush_word();
    } else {
      word += c;
    }
  }
  flush_word();
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::string MarkerShape(int marker, const char* colour) {
  const std::string fill = Attr("fill", colour);
  switch (marker) {
    case 0: return "<circle cx=\"5\" cy=\"5\" r=\"3.5\"" + fill + "/>";
    case 1: return "<rect x=\"1.5\" y=\"1.5\" width=\"7\" height=\"7\"" + fill + "/>";
    case 2: return "<polygon points=\"5,0.5 9.5,9 0.5,9\"" + fill + "/>";
    default: return "<polygon points=\"5,0 10,5 5,10 0,5\"" + fill + "/>";
  }
}

}  // namespace

std::string XmlEscaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

namespace {

// Where values and dates land in the plot area.
struct Plot {
  double lo, hi;  // the lowest and highest value tick
  double t0, t1;  // the start and end dates
  double X(double t) const { return kPlotLeft + (t - t0) / (t1 - t0) * (kPlotRight - kPlotLeft); }
  double Y(double v) const { return kPlotBottom - (v - lo) / (hi - lo) * (kPlotBottom - kPlotTop); }
};

std::string PeriodText(const GrowthChart& chart) {
  return "Growth of 10,000 over " + std::to_string(chart.months) +
         (chart.months == 1 ? " month" : " months") + ", " + chart.start_text + " to " +
         chart.end_text + ", dividends reinvested";
}

// The svg element with its size, the title for readers, the end markers and the background.
std::string SvgStart(const GrowthChart& chart, const std::string& title, int height,
                     const std::vector<SeriesStyle>& styles) {
  const std::string period = PeriodText(chart);
  const std::string heading = title.empty() ? period : title;
  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\"" + Attr("width", std::to_string(kWidth)) +
         Attr("height", std::to_string(height)) +
         Attr("viewBox", "0 0 " + std::to_string(kWidth) + " " + std::to_string(height)) +
         " font-family=\"sans-serif\" font-size=\"13\">\n";
  svg += "<title>" + XmlEscaped(heading + (title.empty() ? "" : " - " + period)) + "</title>\n";
  svg += "<defs>\n";
  for (size_t i = 0; i < styles.size(); ++i) {
    svg += "<marker id=\"m" + std::to_string(i) +
           "\" viewBox=\"0 0 10 10\" refX=\"5\" refY=\"5\" markerWidth=\"9\" markerHeight=\"9\" "
           "markerUnits=\"userSpaceOnUse\">" +
           MarkerShape(styles[i].marker, styles[i].colour) + "</marker>\n";
  }
  svg += "</defs>\n";
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  return svg;
}

// The title in bold when there is one, then the period (in bold when it is the heading).
std::string SvgHeadings(const GrowthChart& chart, const std::string& title) {
  std::string svg;
  int y = 26;
  if (!title.empty()) {
    svg += "<text x=\"" + std::to_string(kWidth / 2) + "\" y=\"" + std::to_string(y) +
           "\" text-anchor=\"middle\" font-size=\"17\" font-weight=\"bold\">" + XmlEscaped(title) +
           "</text>\n";
    y += 22;
  }
  svg += "<text x=\"" + std::to_string(kWidth / 2) + "\" y=\"" + std::to_string(y) +
         "\" text-anchor=\"middle\"" +
         (title.empty() ? " font-size=\"17\" font-weight=\"bold\"" : "") + ">" +
         XmlEscaped(PeriodText(chart)) + "</text>\n";
  return svg;
}

// The value grid and its labels; the level of the investment itself drawn darker.
std::string SvgValueAxis(const Plot& plot, const std::vector<Tick>& ticks) {
  std::string svg = "<g class=\"value-axis\" stroke=\"#d0d0d0\" stroke-width=\"1\">\n";
  auto level = [&](double v, const char* extra) {
    return "<line x1=\"" + Num(kPlotLeft) + "\" y1=\"" + Num(plot.Y(v)) + "\" x2=\"" +
           Num(kPlotRight) + "\" y2=\"" + Num(plot.Y(v)) + "\"" + extra + "/>\n";
  };
  for (const Tick& t : ticks) svg += level(t.value, "");
  svg += level(kChartInvestment, " stroke=\"#808080\"");
  svg += "</g>\n<g class=\"value-labels\" text-anchor=\"end\">\n";
  for (const Tick& t : ticks) {
    svg += "<text x=\"" + Num(kPlotLeft - 8) + "\" y=\"" + Num(plot.Y(t.value) + 4) + "\">" +
           t.label + "</text>\n";
  }
  return svg + "</g>\n";
}

// The date ticks and their labels below the plot, and the frame around it.
std::string SvgDateAxis(const GrowthChart& chart, const Plot& plot) {
  std::string svg = "<g class=\"date-axis\" text-anchor=\"middle\">\n";
  for (const Tick& t : DateTicks(chart, 8)) {
    const std::string x = Num(plot.X(t.value));
    svg += "<line x1=\"" + x + "\" y1=\"" + Num(kPlotBottom) + "\" x2=\"" + x + "\" y2=\"" +
           Num(kPlotBottom + 6) + "\" stroke=\"#000000\"/>\n";
    svg += "<text x=\"" + x + "\" y=\"" + Num(kPlotBottom + 22) + "\">" + XmlEscaped(t.label) +
           "</text>\n";
  }
  svg += "</g>\n";
  svg += "<rect x=\"" + Num(kPlotLeft) + "\" y=\"" + Num(kPlotTop) + "\" width=\"" +
         Num(kPlotRight - kPlotLeft) + "\" height=\"" + Num(kPlotBottom - kPlotTop) +
         "\" fill=\"none\" stroke=\"#000000\"/>\n";
  return svg;
}

// The stroke of a series: colour, width, dashes and the end marker.
std::string StrokeOf(const SeriesStyle& style, size_t i) {
  return Attr("stroke", style.colour) + Attr("stroke-width", Num(style.width)) +
         (*style.dashes ? Attr("stroke-dasharray", style.dashes) : "") +
         Attr("marker-end", "url(#m" + std::to_string(i) + ")");
}

// One path per series, the index under the funds.
std::string SvgSeries(const GrowthChart& chart, const Plot& plot,
                      const std::vector<SeriesStyle>& styles) {
  std::string svg = "<g class=\"series\" fill=\"none\" stroke-linejoin=\"round\">\n";
  for (size_t i = 0; i < chart.series.size(); ++i) {
    const GrowthSeries& s = chart.series[i];
    std::string d;
    for (const GrowthPoint& p : s.points) {
      d += (d.empty() ? "M" : " L") + Num(plot.X(p.date_value)) + " " + Num(plot.Y(p.value));
    }
    svg += "<path class=\"series\"" + Attr("d", d) + StrokeOf(styles[i], i) + "><title>" +
           XmlEscaped(s.name) + "</title></path>\n";
  }
  return svg + "</g>\n";
}

// The legend, two entries a row: a sample of each line, the name and what 10,000 became.
std::string SvgLegend(const GrowthChart& chart, const std::vector<SeriesStyle>& styles) {
  std::string svg = "<g class=\"legend\">\n";
  for (size_t i = 0; i < chart.series.size(); ++i) {
    const GrowthSeries& s = chart.series[i];
    const int column = static_cast<int>(i % 2), row = static_cast<int>(i / 2);
    const int x = kPlotLeft + column * kLegendColumn;
    const int ly = kLegendTop + row * kLegendRow;
    svg += "<g class=\"legend-entry\">";
    svg += "<line x1=\"" + std::to_string(x) + "\" y1=\"" + std::to_string(ly - 4) + "\" x2=\"" +
           std::to_string(x + 40) + "\" y2=\"" + std::to_string(ly - 4) + "\"" +
           StrokeOf(styles[i], i) + "/>";
    svg += "<text x=\"" + std::to_string(x + 52) + "\" y=\"" + std::to_string(ly) + "\">" +
           XmlEscaped(s.name) + "</text>";
    svg += "<text x=\"" + std::to_string(x + kLegendColumn - 20) + "\" y=\"" + std::to_string(ly) +
           "\" text-anchor=\"end\">" + GroupedValue(s.Final()) + " (" + PercentText(s.percent) +
           ")</text>";
    svg += "</g>\n";
  }
  return svg + "</g>\n";
}

// The notes under the legend, from its last row on.
std::string SvgNotes(const std::vector<std::string>& notes, int legend_rows) {
  if (notes.empty()) return "";
  int ny = kLegendTop + legend_rows * kLegendRow + 4;
  std::string svg = "<g class=\"notes\" font-size=\"12\" fill=\"#333333\">\n";
  for (const std::string& line : notes) {
    svg += "<text x=\"" + std::to_string(kPlotLeft) + "\" y=\"" + std::to_string(ny) + "\">" +
           XmlEscaped(line) + "</text>\n";
    ny += kNoteLine;
  }
  return svg + "</g>\n";
}

}  // namespace

std::string ChartSvg(const GrowthChart& chart, const std::string& title) {
  const ValueSpan span = ValueSpanOf(chart);
  const std::vector<Tick> value_ticks = ValueTicks(span.lo, span.hi, 10);
  const Plot plot{value_ticks.front().value, value_ticks.back().value, chart.start_value,
                  chart.end_value};
  std::vector<std::string> notes;
  for (const std::string& note : chart.notes) {
    for (std::string& line : Wrapped(note)) notes.push_back(std::move(line));
  }
  const int legend_rows = static_cast<int>((chart.series.size() + 1) / 2);
  const int height =
      kLegendTop + legend_rows * kLegendRow + static_cast<int>(notes.size()) * kNoteLine + 12;
  std::vector<SeriesStyle> styles;
  int funds = 0;
  for (const GrowthSeries& s : chart.series) styles.push_back(StyleOf(s, s.index ? 0 : funds++));

  return SvgStart(chart, title, height, styles) + SvgHeadings(chart, title) +
         SvgValueAxis(plot, value_ticks) + SvgDateAxis(chart, plot) +
         SvgSeries(chart, plot, styles) + SvgLegend(chart, styles) + SvgNotes(notes, legend_rows) +
         "</svg>\n";
}

}  // namespace torvex
