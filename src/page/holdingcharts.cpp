/*
 * Draws two SVG figures as strings: a line chart of holdings value against net money put in, and a
 * bar of fund shares with a list below it. Both public functions hand a drawing callback to
 * Figure, which runs it once for the wide layout and once for the narrow. For the line chart,
 * ValueSvg first settles a Frame of margins, day range and rounded top value, and the axes and
 * lines then turn days and money into positions through it. Colours go by series number, so a line
 * and its legend entry match.
 */
#include "page/holdingcharts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "chart/growth.h"
#include "chart/style.h"
#include "chart/svg.h"
#include "exchange/tablereport.h"
#include "page/blocks.h"

namespace torvex::page {

namespace {

constexpr int kFont = 13;  // as the growth chart's, so that a phone shows it as large

std::string Number(double v, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

// A money figure with digit groups, for the picture's labels and its description.
std::string Grouped(double v) {
  // The sign is left off here and put back at the end, so that it never counts as a digit in the
  // grouping. A comma goes wherever a multiple of three digits remains: 1234567 has 6 left at i =
  // 1 and 3 left at i = 4, giving 1,234,567.
  std::string digits = Number(std::fabs(v), 0), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return (v < 0 ? "-" : "") + out;
}

// The colour of the n-th series drawn and its class, whose dark colour the page's style holds.
struct Paint {
  std::string colour, tone;
};
Paint PaintOf(int n) {
  GrowthSeries s;
  s.series = n + 1;
  const SeriesStyle style = StyleOf(s, n);
  return {style.colour, std::to_string((style.letter - 'A') % 8)};
}

// The title and description are escaped here, so callers pass plain text. The id goes in as it
// stands and must differ between pictures, as the aria attributes refer to it.
std::string SvgOpen(const std::string& id, int width, int height, const std::string& title,
                    const std::string& desc) {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + std::to_string(width) + " " +
         std::to_string(height) + "\" role=\"img\" aria-labelledby=\"" + id +
         "-title\" aria-describedby=\"" + id + "-desc\" font-family=\"sans-serif\" font-size=\"" +
         std::to_string(kFont) + "\">\n<title id=\"" + id + "-title\">" + Html(title) +
         "</title>\n<desc id=\"" + id + "-desc\">" + Html(desc) + "</desc>\n" +
         "<rect class=\"bg\" width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
}

// Both layouts of a picture, the page showing the one that fits.
template <class Draw>
std::string Figure(const std::string& caption, Draw draw) {
  std::string out = "<figure class=\"keep\">\n";
  for (bool narrow : {false, true}) {
    out += std::string("<div class=\"") + (narrow ? "chart-narrow" : "chart-wide") + "\">\n" +
           draw(narrow) + "</div>\n";
  }
  return out + "<figcaption>" + Html(caption) + "</figcaption>\n</figure>\n";
}

// A round step for about five lines of the value scale.
double ScaleStep(double top) {
  const double raw = top / 5;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 2.5, 5.0}) {
    if (m * power >= raw) return m * power;
  }
  return 10 * power;
}

// The picture's size, its four margins and the ranges drawn between them. X takes a span of at
// least one day, which avoids a division by zero; Y turns the scale over because SVG counts
// downwards, so 0 lies on the bottom margin and top_value on the top one. top_value must not be
// zero.
struct Frame {
  double width, height, left, right, top, bottom;
  int first_day, last_day;
  double top_value;
  double X(int day) const {
    return left + (width - left - right) * (day - first_day) / std::max(1, last_day - first_day);
  }
  double Y(double v) const { return top + (height - top - bottom) * (1 - v / top_value); }
};

// Held at zero when more was taken out than put in, since the value scale starts at zero and a
// negative figure would fall below it.
double NetMoneyIn(const ValuePoint& p) { return std::max(0.0, p.money_in - p.money_out); }

std::string Line(const Frame& f, const std::vector<ValuePoint>& points, bool money) {
  const Paint paint = PaintOf(money ? 1 : 0);
  std::string out = "<polyline class=\"s" + paint.tone + "\" fill=\"none\" stroke=\"" +
                    paint.colour + "\" stroke-width=\"2.5\"" +
                    (money ? " stroke-dasharray=\"7 4\"" : "") + " points=\"";
  for (const ValuePoint& p : points) {
    out += Number(f.X(p.day), 1) + "," + Number(f.Y(money ? NetMoneyIn(p) : p.value), 1) + " ";
  }
  // Each point ends in a blank, and the last blank becomes the attribute's closing quote.
  out.back() = '"';
  return out + "/>\n";
}

std::string Axes(const Frame& f, const std::vector<ValuePoint>& points) {
  // The labels are gathered apart from the lines and follow the closed group, or they would
  // inherit its grey stroke.
  std::string lines = "<g class=\"value-axis\" stroke=\"#d0d0d0\" stroke-width=\"1\">\n", labels;
  const double step = ScaleStep(f.top_value);
  // The small allowance keeps the top line when repeated adding of a fractional step lands a hair
  // above top_value.
  for (double v = 0; v <= f.top_value + 1e-9; v += step) {
    lines += "<line x1=\"" + Number(f.left, 1) + "\" x2=\"" + Number(f.width - f.right, 1) +
             "\" y1=\"" + Number(f.Y(v), 1) + "\" y2=\"" + Number(f.Y(v), 1) + "\"/>\n";
    labels += "<text x=\"" + Number(f.left - 6, 1) + "\" y=\"" + Number(f.Y(v) + 4, 1) +
              "\" text-anchor=\"end\">" + Grouped(v) + "</text>\n";
  }
  // A label a few price dates apart, none running past the right edge.
  const size_t every = std::max<size_t>(1, points.size() / (f.width > 500 ? 8 : 3));
  for (size_t i = 0; i < points.size(); i += every) {
    const double x = f.X(points[i].day);
    if (x + 28 > f.width) break;
    labels += "<text x=\"" + Number(x, 1) + "\" y=\"" + Number(f.height - f.bottom + 18, 1) +
              "\" text-anchor=\"middle\">" + HoldingIsoOfDay(points[i].day).substr(0, 7) +
              "</text>\n";
  }
  return lines + "</g>\n" + labels;
}

std::string Legend(double left, bool narrow) {
  std::string out;
  const char* names[] = {"value", "money put in, less taken out"};
  for (int n = 0; n < 2; ++n) {
    const Paint paint = PaintOf(n);
    // The narrow picture stacks its entries at heights 18 and 38, the wide one sets them side by
    // side; both stay within the top margin that ValueSvg leaves.
    const double x = narrow ? left : left + 160 * n, y = narrow ? 18 + 20 * n : 18;
    out += "<line class=\"s" + paint.tone + "\" x1=\"" + Number(x, 0) + "\" x2=\"" +
           Number(x + 30, 0) + "\" y1=\"" + Number(y, 0) + "\" y2=\"" + Number(y, 0) +
           "\" stroke=\"" + paint.colour + "\" stroke-width=\"2.5\"" +
           (n == 1 ? " stroke-dasharray=\"7 4\"" : "") + "/>\n<text x=\"" + Number(x + 36, 0) +
           "\" y=\"" + Number(y + 4, 0) + "\">" + names[n] + "</text>\n";
  }
  return out;
}

// Serves as both the visible caption and the picture's description. The points must not be empty,
// as the first and last are read.
std::string ValueDescription(const std::vector<ValuePoint>& points) {
  const ValuePoint& a = points.front();
  const ValuePoint& b = points.back();
  return "The value of the holdings on each price date from " + HoldingIsoOfDay(a.day) + " to " +
         HoldingIsoOfDay(b.day) + ", from " + Grouped(a.value) + " to " + Grouped(b.value) +
         ", against the money put in less the money taken out: " + Grouped(NetMoneyIn(a)) +
         " at first, " + Grouped(NetMoneyIn(b)) + " at the end.";
}

std::string ValueSvg(const std::vector<ValuePoint>& points, bool narrow) {
  Frame f{narrow ? 320.0 : 800.0,
          narrow ? 320.0 : 360.0,
          narrow ? 58.0 : 76.0,
          12,
          narrow ? 58.0 : 40.0,
          36,
          points.front().day,
          points.back().day,
          1.0};
  // top_value starts at 1, so ScaleStep gets a positive number even when all figures are zero.
  for (const ValuePoint& p : points) f.top_value = std::max({f.top_value, p.value, NetMoneyIn(p)});
  const double step = ScaleStep(f.top_value);
  // Rounds the top up to a whole step: 1234 with step 250 becomes 1250. The result is at most five
  // steps, so Axes finds the same step again and its highest line meets the top of the frame.
  f.top_value = std::ceil(f.top_value / step) * step;
  return SvgOpen(narrow ? "narrow-value" : "wide-value", static_cast<int>(f.width),
                 static_cast<int>(f.height), "Value of the holdings and the money put in",
                 ValueDescription(points)) +
         Axes(f, points) + Line(f, points, true) + Line(f, points, false) + Legend(f.left, narrow) +
         "</svg>\n";
}

std::string ShareSvg(const Store& store, const HoldingsTable& table, bool narrow) {
  const int width = narrow ? 320 : 800, row = 22;
  std::string rows, bar, desc;
  double at = 0;
  int n = 0;
  // n picks the colour and the list row together, so it advances for a fund without a share too;
  // such a fund is listed but gets no part of the bar.
  for (const HoldingFigures& f : table.funds) {
    const Paint paint = PaintOf(n);
    const std::string text = ReportName(store, f.slot) + ": " + Number(100.0 * f.share, 1) + "%";
    desc += (desc.empty() ? "" : "; ") + text;
    if (f.share > 0) {
      // A gap of two between the parts, drawn in nothing.
      bar += "<rect class=\"f" + paint.tone + "\" x=\"" + Number(width * at, 2) +
             "\" y=\"0\" width=\"" + Number(std::max(0.5, width * f.share - 2), 2) +
             "\" height=\"28\" fill=\"" + paint.colour + "\"/>\n";
      at += f.share;
    }
    const int y = 44 + row * n;
    rows += "<rect class=\"f" + paint.tone + "\" x=\"0\" y=\"" + std::to_string(y) +
            "\" width=\"12\" height=\"12\" fill=\"" + paint.colour + "\"/>\n<text x=\"20\" y=\"" +
            std::to_string(y + 11) + "\">" + Html(text) + "</text>\n";
    ++n;
  }
  const int height = 44 + row * n;
  return SvgOpen(narrow ? "narrow-share" : "wide-share", width, height,
                 "The share of each fund in the value of the holdings", desc) +
         bar + rows + "</svg>\n";
}

}  // namespace

std::string ValueFigure(const std::vector<ValuePoint>& points) {
  // The scale and the description read the first and last points, so this test must come before
  // either is built.
  if (points.size() < 2) return "";
  return Figure(ValueDescription(points), [&](bool narrow) { return ValueSvg(points, narrow); });
}

std::string ShareFigure(const Store& store, const HoldingsTable& table) {
  return Figure("The share of each fund in the value of the holdings on the date.",
                [&](bool narrow) { return ShareSvg(store, table, narrow); });
}

}  // namespace torvex::page
