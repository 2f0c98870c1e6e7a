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

std::string ChartSvg(const GrowthChart& chart, const std::string& title) {
  double lo = kChartInvestment, hi = kChartInvestment;
  for (const GrowthSeries& s : chart.series) {
    for (const GrowthPoint& p : s.points) {
      lo = std::min(lo, p.value);
      hi = std::max(hi, p.value);
    }
  }
  const std::vector<Tick> value_ticks = ValueTicks(lo, hi, 10);
  lo = value_ticks.front().value;
  hi = value_ticks.back().value;
  const double t0 = chart.start_value, t1 = chart.end_value;
  auto x_of = [&](double t) { return kPlotLeft + (t - t0) / (t1 - t0) * (kPlotRight - kPlotLeft); };
  auto y_of = [&](double v) {
    return kPlotBottom - (v - lo) / (hi - lo) * (kPlotBottom - kPlotTop);
  };

  std::vector<std::string> notes;
  for (const std::string& note : chart.notes) {
    for (std::string& line : Wrapped(note)) notes.push_back(std::move(line));
  }
  const int legend_rows = static_cast<int>((chart.series.size() + 1) / 2);
  const int height =
      kLegendTop + legend_rows * kLegendRow + static_cast<int>(notes.size()) * kNoteLine + 12;

  const std::string period = "Growth of 10,000 over " + std::to_string(chart.months) +
                             (chart.months == 1 ? " month" : " months") + ", " + chart.start_text +
                             " to " + chart.end_text + ", dividends reinvested";
  const std::string heading = title.empty() ? period : title;

  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\"" + Attr("width", std::to_string(kWidth)) +
         Attr("height", std::to_string(height)) +
         Attr("viewBox", "0 0 " + std::to_string(kWidth) + " " + std::to_string(height)) +
         " font-family=\"sans-serif\" font-size=\"13\">\n";
  svg += "<title>" + XmlEscaped(heading + (title.empty() ? "" : " - " + period)) + "</title>\n";

  std::vector<SeriesStyle> styles;
  int funds = 0;
  for (const GrowthSeries& s : chart.series) styles.push_back(StyleOf(s, s.index ? 0 : funds++));
  svg += "<defs>\n";
  for (size_t i = 0; i < styles.size(); ++i) {
    svg += "<marker id=\"m" + std::to_string(i) +
           "\" viewBox=\"0 0 10 10\" refX=\"5\" refY=\"5\" markerWidth=\"9\" markerHeight=\"9\" "
           "markerUnits=\"userSpaceOnUse\">" +
           MarkerShape(styles[i].marker, styles[i].colour) + "</marker>\n";
  }
  svg += "</defs>\n";
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";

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
         XmlEscaped(period) + "</text>\n";

  // Value grid and ticks; the level of the investment itself drawn darker.
  svg += "<g class=\"value-axis\" stroke=\"#d0d0d0\" stroke-width=\"1\">\n";
  for (const Tick& t : value_ticks) {
    svg += "<line x1=\"" + Num(kPlotLeft) + "\" y1=\"" + Num(y_of(t.value)) + "\" x2=\"" +
           Num(kPlotRight) + "\" y2=\"" + Num(y_of(t.value)) + "\"/>\n";
  }
  svg += "<line x1=\"" + Num(kPlotLeft) + "\" y1=\"" + Num(y_of(kChartInvestment)) + "\" x2=\"" +
         Num(kPlotRight) + "\" y2=\"" + Num(y_of(kChartInvestment)) + "\" stroke=\"#808080\"/>\n";
  svg += "</g>\n<g class=\"value-labels\" text-anchor=\"end\">\n";
  for (const Tick& t : value_ticks) {
    svg += "<text x=\"" + Num(kPlotLeft - 8) + "\" y=\"" + Num(y_of(t.value) + 4) + "\">" +
           t.label + "</text>\n";
  }
  svg += "</g>\n";

  // Date ticks below the plot.
  svg += "<g class=\"date-axis\" text-anchor=\"middle\">\n";
  for (const Tick& t : DateTicks(chart, 8)) {
    const std::string x = Num(x_of(t.value));
    svg += "<line x1=\"" + x + "\" y1=\"" + Num(kPlotBottom) + "\" x2=\"" + x + "\" y2=\"" +
           Num(kPlotBottom + 6) + "\" stroke=\"#000000\"/>\n";
    svg += "<text x=\"" + x + "\" y=\"" + Num(kPlotBottom + 22) + "\">" + XmlEscaped(t.label) +
           "</text>\n";
  }
  svg += "</g>\n";
  svg += "<rect x=\"" + Num(kPlotLeft) + "\" y=\"" + Num(kPlotTop) + "\" width=\"" +
         Num(kPlotRight - kPlotLeft) + "\" height=\"" + Num(kPlotBottom - kPlotTop) +
         "\" fill=\"none\" stroke=\"#000000\"/>\n";

  // One path per series, the index under the funds.
  svg += "<g class=\"series\" fill=\"none\" stroke-linejoin=\"round\">\n";
  for (size_t i = 0; i < chart.series.size(); ++i) {
    const GrowthSeries& s = chart.series[i];
    std::string d;
    for (const GrowthPoint& p : s.points) {
      d += (d.empty() ? "M" : " L") + Num(x_of(p.date_value)) + " " + Num(y_of(p.value));
    }
    svg += "<path class=\"series\"" + Attr("d", d) + Attr("stroke", styles[i].colour) +
           Attr("stroke-width", Num(styles[i].width)) +
           (*styles[i].dashes ? Attr("stroke-dasharray", styles[i].dashes) : "") +
           Attr("marker-end", "url(#m" + std::to_string(i) + ")") + "><title>" +
           XmlEscaped(s.name) + "</title></path>\n";
  }
  svg += "</g>\n";

  // The legend: a sample of each line, the name and what 10,000 became.
  svg += "<g class=\"legend\">\n";
  for (size_t i = 0; i < chart.series.size(); ++i) {
    const GrowthSeries& s = chart.series[i];
    const int column = static_cast<int>(i % 2), row = static_cast<int>(i / 2);
    const int x = kPlotLeft + column * kLegendColumn;
    const int ly = kLegendTop + row * kLegendRow;
    svg += "<g class=\"legend-entry\">";
    svg += "<line x1=\"" + std::to_string(x) + "\" y1=\"" + std::to_string(ly - 4) + "\" x2=\"" +
           std::to_string(x + 40) + "\" y2=\"" + std::to_string(ly - 4) + "\"" +
           Attr("stroke", styles[i].colour) + Attr("stroke-width", Num(styles[i].width)) +
           (*styles[i].dashes ? Attr("stroke-dasharray", styles[i].dashes) : "") +
           Attr("marker-end", "url(#m" + std::to_string(i) + ")") + "/>";
    svg += "<text x=\"" + std::to_string(x + 52) + "\" y=\"" + std::to_string(ly) + "\">" +
           XmlEscaped(s.name) + "</text>";
    svg += "<text x=\"" + std::to_string(x + kLegendColumn - 20) + "\" y=\"" + std::to_string(ly) +
           "\" text-anchor=\"end\">" + GroupedValue(s.Final()) + " (" + PercentText(s.percent) +
           ")</text>";
    svg += "</g>\n";
  }
  svg += "</g>\n";

  int ny = kLegendTop + legend_rows * kLegendRow + 4;
  if (!notes.empty()) {
    svg += "<g class=\"notes\" font-size=\"12\" fill=\"#333333\">\n";
    for (const std::string& line : notes) {
      svg += "<text x=\"" + std::to_string(kPlotLeft) + "\" y=\"" + std::to_string(ny) + "\">" +
             XmlEscaped(line) + "</text>\n";
      ny += kNoteLine;
    }
    svg += "</g>\n";
  }
  svg += "</svg>\n";
  return svg;
}

}  // namespace torvex
