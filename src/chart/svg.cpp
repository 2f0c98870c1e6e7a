#include "chart/svg.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "chart/style.h"

namespace torvex {

namespace {

constexpr int kFont = 13;         // every text but the heading
constexpr int kHeadingFont = 17;  // the first heading line
constexpr int kLegendRow = 22;
constexpr int kValueLine = 16;  // a legend value under its name: nearer its own name than the next
constexpr int kNoteLine = 18;

// Where things go: the wide picture for a page or a file, the narrow one for a phone.
struct Layout {
  int width;
  int plot_left, plot_right, plot_height;
  size_t heading_width;  // characters of a heading line before it wraps
  size_t note_width;     // characters of a note line
  int date_ticks, value_ticks;
};
constexpr Layout kWide = {800, 80, 770, 340, 78, 95, 8, 10};
// 320 units: on a phone of 320 px its 13 units still come out at 12 px, and from 360 px on at
// 13 px or more, as on a wide screen.
constexpr Layout kNarrow = {320, 62, 308, 260, 27, 35, 3, 7};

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

size_t CodePoints(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

// A text split into lines of at most `width` characters, at blanks.
std::vector<std::string> Wrapped(const std::string& text, size_t width) {
  std::vector<std::string> lines;
  std::string line, word;
  auto flush_word = [&] {
    if (word.empty()) return;
    if (!line.empty() && CodePoints(line) + 1 + CodePoints(word) > width) {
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

std::string MarkerShape(int marker, const char* colour, const std::string& fill_class) {
  const std::string fill = Attr("fill", colour) + Attr("class", fill_class);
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

double TextWidthEm(const std::string& utf8) {
  // Widths of the widest common sans-serif faces, a little rounded up.
  double em = 0;
  for (size_t i = 0; i < utf8.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    if ((c & 0xC0) == 0x80) continue;
    if (c >= 0x80) {
      em += 1.0;  // a letter beyond ASCII: as wide as the widest
    } else if (std::string_view("MWmw@%").find(static_cast<char>(c)) != std::string_view::npos) {
      em += 1.05;
    } else if (std::string_view(" .,:;'!|()[]ijlftI").find(static_cast<char>(c)) !=
               std::string_view::npos) {
      em += 0.42;
    } else if (c >= 'A' && c <= 'Z') {
      em += 0.8;
    } else {
      em += 0.66;
    }
  }
  return em;
}

namespace {

// Where values and dates land in the plot area; on a logarithmic axis the values' logarithms.
struct Plot {
  double lo, hi;  // the lowest and highest value tick
  double t0, t1;  // the start and end dates
  bool log;
  double left, right, top, bottom;
  double X(double t) const { return left + (t - t0) / (t1 - t0) * (right - left); }
  double Y(double v) const {
    if (log) {
      const double l = std::log(std::max(v, lo));
      return bottom - (l - std::log(lo)) / (std::log(hi) - std::log(lo)) * (bottom - top);
    }
    return bottom - (v - lo) / (hi - lo) * (bottom - top);
  }
};

std::string PeriodText(const GrowthChart& chart) {
  return "Growth of 10,000 over " + std::to_string(chart.months) +
         (chart.months == 1 ? " month" : " months") + ", " + chart.start_text + " to " +
         chart.end_text + ", dividends reinvested";
}

std::string Heading(const GrowthChart& chart, const std::string& title) {
  const std::string period = PeriodText(chart);
  return title.empty() ? period : title + " - " + period;
}

// "a gain of 30.8 %", "a loss of 4.1 %", "no change"
std::string ChangeInWords(float percent) {
  const std::string text = PercentText(percent);  // "+30.8 %", "-4.1 %", "0.0 %", "overflow"
  if (text[0] == '+') return "a gain of " + text.substr(1);
  if (text[0] == '-') return "a loss of " + text.substr(1);
  if (text == "0.0 %") return "no change";
  return "a change of " + text;
}

// The class of a series' colour, by which a page's style can give it another (a dark
// background's): "i" for the index, else the number of the fund's colour.
std::string Tone(const SeriesStyle& style) {
  return style.letter == '-' ? "i" : std::to_string((style.letter - 'A') % 8);
}

// The svg element with its size and its names for readers, the end markers and the background.
std::string SvgStart(const GrowthChart& chart, const ChartLook& look, int width, int height,
                     bool log_scale, const std::vector<SeriesStyle>& styles) {
  const std::string& id = look.id_prefix;
  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\"" + Attr("width", std::to_string(width)) +
         Attr("height", std::to_string(height)) +
         Attr("viewBox", "0 0 " + std::to_string(width) + " " + std::to_string(height)) +
         " role=\"img\"" + Attr("aria-labelledby", id + "chart-title") +
         Attr("aria-describedby", id + "chart-desc") + " font-family=\"sans-serif\"" +
         Attr("font-size", std::to_string(kFont)) + ">\n";
  svg += "<title" + Attr("id", id + "chart-title") + ">" + XmlEscaped(Heading(chart, look.title)) +
         "</title>\n";
  svg += "<desc" + Attr("id", id + "chart-desc") + ">" +
         XmlEscaped(ChartDescription(chart, log_scale)) + "</desc>\n";
  svg += "<defs>\n";
  for (size_t i = 0; i < styles.size(); ++i) {
    svg += "<marker" + Attr("id", id + "m" + std::to_string(i)) +
           " viewBox=\"0 0 10 10\" refX=\"5\" refY=\"5\" markerWidth=\"9\" markerHeight=\"9\" "
           "markerUnits=\"userSpaceOnUse\">" +
           MarkerShape(styles[i].marker, styles[i].colour, "f" + Tone(styles[i])) + "</marker>\n";
  }
  svg += "</defs>\n";
  svg += "<rect class=\"bg\" width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  return svg;
}

// The heading lines: the title in bold when there is one, then the period (in bold when it is
// the heading). Returns where the next line would go.
std::string SvgHeadings(const std::vector<std::string>& title_lines,
                        const std::vector<std::string>& period_lines, int width, int& y) {
  std::string svg;
  y = 26;
  auto line = [&](const std::string& text, bool bold) {
    svg +=
        "<text x=\"" + std::to_string(width / 2) + "\" y=\"" + std::to_string(y) +
        "\" text-anchor=\"middle\"" +
        (bold ? " font-size=\"" + std::to_string(kHeadingFont) + "\" font-weight=\"bold\"" : "") +
        ">" + XmlEscaped(text) + "</text>\n";
    y += bold ? 22 : 18;
  };
  for (const std::string& t : title_lines) line(t, true);
  for (const std::string& t : period_lines) line(t, title_lines.empty());
  return svg;
}

// The value grid and its labels; the level of the investment itself drawn darker.
std::string SvgValueAxis(const Plot& plot, const std::vector<Tick>& ticks) {
  std::string svg = "<g class=\"value-axis\" stroke=\"#d0d0d0\" stroke-width=\"1\">\n";
  auto level = [&](double v, const char* extra) {
    return "<line x1=\"" + Num(plot.left) + "\" y1=\"" + Num(plot.Y(v)) + "\" x2=\"" +
           Num(plot.right) + "\" y2=\"" + Num(plot.Y(v)) + "\"" + extra + "/>\n";
  };
  for (const Tick& t : ticks) svg += level(t.value, "");
  svg += level(kChartInvestment, " class=\"level\" stroke=\"#808080\"");
  svg += "</g>\n<g class=\"value-labels\" text-anchor=\"end\">\n";
  for (const Tick& t : ticks) {
    svg += "<text x=\"" + Num(plot.left - 6) + "\" y=\"" + Num(plot.Y(t.value) + 4) + "\">" +
           t.label + "</text>\n";
  }
  svg += "</g>\n";
  if (plot.log) {
    svg += "<text class=\"scale-note\" x=\"" + Num(plot.left) + "\" y=\"" + Num(plot.top - 8) +
           "\">Logarithmic scale</text>\n";
  }
  return svg;
}

// The date ticks and their labels below the plot, and the frame around it.
std::string SvgDateAxis(const GrowthChart& chart, const Plot& plot, int max_ticks) {
  std::string svg = "<g class=\"date-axis\" text-anchor=\"middle\">\n";
  for (const Tick& t : DateTicks(chart, max_ticks)) {
    const std::string x = Num(plot.X(t.value));
    svg += "<line x1=\"" + x + "\" y1=\"" + Num(plot.bottom) + "\" x2=\"" + x + "\" y2=\"" +
           Num(plot.bottom + 6) + "\" stroke=\"#000000\"/>\n";
    svg += "<text x=\"" + x + "\" y=\"" + Num(plot.bottom + 22) + "\">" + XmlEscaped(t.label) +
           "</text>\n";
  }
  svg += "</g>\n";
  svg += "<rect class=\"frame\" x=\"" + Num(plot.left) + "\" y=\"" + Num(plot.top) + "\" width=\"" +
         Num(plot.right - plot.left) + "\" height=\"" + Num(plot.bottom - plot.top) +
         "\" fill=\"none\" stroke=\"#000000\"/>\n";
  return svg;
}

// The stroke of a series: colour, width, dashes and the end marker.
std::string StrokeOf(const SeriesStyle& style, const std::string& marker_id) {
  return Attr("class", "s" + Tone(style)) + Attr("stroke", style.colour) +
         Attr("stroke-width", Num(style.width)) +
         (*style.dashes ? Attr("stroke-dasharray", style.dashes) : "") +
         Attr("marker-end", "url(#" + marker_id + ")");
}

std::string MarkerId(const ChartLook& look, size_t i) {
  return look.id_prefix + "m" + std::to_string(i);
}

// One path per series, the index under the funds.
std::string SvgSeries(const GrowthChart& chart, const Plot& plot,
                      const std::vector<SeriesStyle>& styles, const ChartLook& look) {
  std::string svg = "<g class=\"series\" fill=\"none\" stroke-linejoin=\"round\">\n";
  for (size_t i = 0; i < chart.series.size(); ++i) {
    const GrowthSeries& s = chart.series[i];
    std::string d;
    for (const GrowthPoint& p : s.points) {
      d += (d.empty() ? "M" : " L") + Num(plot.X(p.date_value)) + " " + Num(plot.Y(p.value));
    }
    svg += "<path" + Attr("d", d) + StrokeOf(styles[i], MarkerId(look, i)) + "><title>" +
           XmlEscaped(s.name) + "</title></path>\n";
  }
  return svg + "</g>\n";
}

std::string FinalText(const GrowthSeries& s) {
  return GroupedValue(s.Final()) + " (" + PercentText(s.percent) + ")";
}

// How the legend is laid out: two entries a row when every name and value fit in half the
// width, else one a row, else (on a narrow picture) the value on a row of its own under the name.
struct LegendShape {
  int columns = 2;
  bool value_below = false;
  int rows = 0;  // rows of entries
  // From one row of entries to the next: a value under its name keeps closer to it than to
  // the next name.
  int Pitch() const { return value_below ? kLegendRow + kValueLine : kLegendRow; }
  int Height() const { return rows * Pitch(); }
};
constexpr int kSample = 40, kSampleGap = 12, kValueGap = 8;
constexpr int kColumnGap = 20;  // between a value and the next column's sample

LegendShape ShapeOf(const GrowthChart& chart, const Layout& layout) {
  double widest = 0;  // a name, the gap and its value
  for (const GrowthSeries& s : chart.series) {
    widest =
        std::max(widest, (TextWidthEm(s.name) + TextWidthEm(FinalText(s))) * kFont + kValueGap);
  }
  const int plot = layout.plot_right - layout.plot_left;
  const int two_columns = plot / 2 - kColumnGap - kSample - kSampleGap;
  const int one_column = plot - kSample - kSampleGap;
  LegendShape shape;
  const int n = static_cast<int>(chart.series.size());
  if (widest <= two_columns) {
    shape.rows = (n + 1) / 2;
  } else if (widest <= one_column) {
    shape.columns = 1;
    shape.rows = n;
  } else {
    shape.columns = 1;
    shape.value_below = true;
    shape.rows = n;
  }
  return shape;
}

// The legend: a sample of each line, the name and what 10,000 became.
std::string SvgLegend(const GrowthChart& chart, const std::vector<SeriesStyle>& styles,
                      const Layout& layout, const LegendShape& shape, int top,
                      const ChartLook& look) {
  std::string svg = "<g class=\"legend\">\n";
  const int column_width = (layout.plot_right - layout.plot_left) / shape.columns;
  for (size_t i = 0; i < chart.series.size(); ++i) {
    const GrowthSeries& s = chart.series[i];
    const int column = static_cast<int>(i) % shape.columns;
    const int row = static_cast<int>(i) / shape.columns;
    const int x = layout.plot_left + column * column_width;
    const int ly = top + row * shape.Pitch();
    const int name_x = x + kSample + kSampleGap;
    const int value_y = shape.value_below ? ly + kValueLine : ly;
    // Under its name, the value starts where the name starts, unless it is too long for that.
    const bool under =
        shape.value_below && name_x + TextWidthEm(FinalText(s)) * kFont <= layout.width - 4;
    const int value_x = under                         ? name_x
                        : shape.value_below           ? layout.width - 4
                        : column + 1 == shape.columns ? layout.plot_right
                                                      : x + column_width - kColumnGap;
    svg += "<g class=\"legend-entry\">";
    svg += "<line x1=\"" + std::to_string(x) + "\" y1=\"" + std::to_string(ly - 4) + "\" x2=\"" +
           std::to_string(x + kSample) + "\" y2=\"" + std::to_string(ly - 4) + "\"" +
           StrokeOf(styles[i], MarkerId(look, i)) + "/>";
    svg += "<text class=\"legend-name\" x=\"" + std::to_string(name_x) + "\" y=\"" +
           std::to_string(ly) + "\">" + XmlEscaped(s.name) + "</text>";
    svg += "<text class=\"legend-value\" x=\"" + std::to_string(value_x) + "\" y=\"" +
           std::to_string(value_y) + "\"" + (under ? "" : " text-anchor=\"end\"") + ">" +
           FinalText(s) + "</text>";
    svg += "</g>\n";
  }
  return svg + "</g>\n";
}

// The notes under the legend.
std::string SvgNotes(const std::vector<std::string>& notes, int left, int top) {
  if (notes.empty()) return "";
  int ny = top;
  std::string svg = "<g class=\"notes\" fill=\"#333333\">\n";
  for (const std::string& line : notes) {
    svg += "<text x=\"" + std::to_string(left) + "\" y=\"" + std::to_string(ny) + "\">" +
           XmlEscaped(line) + "</text>\n";
    ny += kNoteLine;
  }
  return svg + "</g>\n";
}

}  // namespace

std::string ChartDescription(const GrowthChart& chart, bool log_scale) {
  std::string text = PeriodText(chart) + ".";
  for (const GrowthSeries& s : chart.series) {
    text += " " + s.name + (s.index ? " (the index, credited with its annual return)" : "") + ": " +
            GroupedValue(s.Final()) + ", " + ChangeInWords(s.percent) + ".";
  }
  text += log_scale ? " The value axis is logarithmic." : " The value axis is linear.";
  for (const std::string& note : chart.notes) text += " " + note;
  return text;
}

std::string ChartSvg(const GrowthChart& chart, const ChartLook& look) {
  Layout layout = look.narrow ? kNarrow : kWide;
  const bool log_scale = UsesLogScale(chart, look.scale);
  const ValueSpan span = ValueSpanOf(chart);
  double lowest_positive = span.hi;
  for (const GrowthSeries& s : chart.series) {
    for (const GrowthPoint& p : s.points) {
      if (p.value > 0) lowest_positive = std::min(lowest_positive, p.value);
    }
  }
  const std::vector<Tick> value_ticks =
      log_scale ? LogValueTicks(lowest_positive, span.hi, layout.value_ticks)
                : ValueTicks(span.lo, span.hi, layout.value_ticks);

  // The value labels stand left of the plot: a wider label moves the plot's left edge.
  for (const Tick& t : value_ticks) {
    layout.plot_left =
        std::max(layout.plot_left, static_cast<int>(TextWidthEm(t.label) * kFont) + 10);
  }
  std::vector<std::string> title_lines, period_lines;
  if (!look.title.empty()) title_lines = Wrapped(look.title, layout.heading_width);
  period_lines = Wrapped(PeriodText(chart),
                         look.title.empty() ? layout.heading_width : layout.heading_width * 5 / 4);
  int y = 0;
  const std::string headings = SvgHeadings(title_lines, period_lines, layout.width, y);
  const double top = y + 20;
  const Plot plot{value_ticks.front().value,
                  value_ticks.back().value,
                  chart.start_value,
                  chart.end_value,
                  log_scale,
                  static_cast<double>(layout.plot_left),
                  static_cast<double>(layout.plot_right),
                  top,
                  top + layout.plot_height};

  std::vector<std::string> notes;
  for (const std::string& note : chart.notes) {
    for (std::string& line : Wrapped(note, layout.note_width)) notes.push_back(std::move(line));
  }
  const LegendShape shape = ShapeOf(chart, layout);
  const int legend_top = static_cast<int>(plot.bottom) + 50;
  const int notes_top = legend_top + shape.Height() + 4;
  const int height = notes_top + static_cast<int>(notes.size()) * kNoteLine;
  std::vector<SeriesStyle> styles;
  int funds = 0;
  for (const GrowthSeries& s : chart.series) styles.push_back(StyleOf(s, s.index ? 0 : funds++));

  return SvgStart(chart, look, layout.width, height, log_scale, styles) + headings +
         SvgValueAxis(plot, value_ticks) + SvgDateAxis(chart, plot, layout.date_ticks) +
         SvgSeries(chart, plot, styles, look) +
         SvgLegend(chart, styles, layout, shape, legend_top, look) +
         SvgNotes(notes, look.narrow ? 12 : layout.plot_left, notes_top) + "</svg>\n";
}

}  // namespace torvex
