#include "page/holdings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "analyses/holdingsreport.h"
#include "chart/growth.h"
#include "chart/style.h"
#include "chart/svg.h"
#include "core/cp437.h"
#include "core/datevalue.h"
#include "exchange/tablereport.h"
#include "performance/holdings.h"

namespace torvex {

namespace {

constexpr const char* kValueColour = "#1f4e96";
constexpr const char* kMoneyColour = "#a2480b";  // both at least 4.5:1 on white

std::string Html(const std::string& utf8) { return XmlEscaped(utf8); }

std::string Number(double v, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

// A money figure with digit groups, for the picture's labels and its description.
std::string Grouped(double v) {
  std::string digits = Number(std::fabs(v), 0), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return (v < 0 ? "-" : "") + out;
}

// A round step for about five lines of the value scale.
double ScaleStep(double top) {
  const double raw = top / 5;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 2.5, 5.0, 10.0}) {
    if (m * power >= raw) return m * power;
  }
  return 10 * power;
}

struct Frame {
  double width, height, left, right, top, bottom;
  int first_day, last_day;
  double top_value;
  double X(int day) const {
    const int span = std::max(1, last_day - first_day);
    return left + (width - left - right) * (day - first_day) / span;
  }
  double Y(double v) const { return top + (height - top - bottom) * (1 - v / top_value); }
};

std::string Polyline(const Frame& f, const std::vector<ValuePoint>& points, bool money,
                     const char* colour, const char* dashes) {
  std::string out =
      "<polyline fill=\"none\" stroke=\"" + std::string(colour) + "\" stroke-width=\"2.5\"" +
      (*dashes ? std::string(" stroke-dasharray=\"") + dashes + "\"" : "") + " points=\"";
  for (const ValuePoint& p : points) {
    const double v = money ? std::max(0.0, p.money_in - p.money_out) : p.value;
    out += Number(f.X(p.day), 1) + "," + Number(f.Y(v), 1) + " ";
  }
  out.back() = '"';
  return out + "/>\n";
}

std::string Axes(const Frame& f, const std::vector<ValuePoint>& points) {
  std::string out;
  const double step = ScaleStep(f.top_value);
  for (double v = 0; v <= f.top_value + 1e-9; v += step) {
    out += "<line x1=\"" + Number(f.left, 1) + "\" x2=\"" + Number(f.width - f.right, 1) +
           "\" y1=\"" + Number(f.Y(v), 1) + "\" y2=\"" + Number(f.Y(v), 1) +
           "\" stroke=\"#d4d4d4\"/>\n<text x=\"" + Number(f.left - 6, 1) + "\" y=\"" +
           Number(f.Y(v) + 4, 1) + "\" text-anchor=\"end\">" + Grouped(v) + "</text>\n";
  }
  // A year's label under its first price date, as many as fit.
  const size_t every = std::max<size_t>(1, points.size() / (f.width > 500 ? 10 : 5));
  for (size_t i = 0; i < points.size(); i += every) {
    const std::string iso = HoldingIsoOfDay(points[i].day);
    out += "<text x=\"" + Number(f.X(points[i].day), 1) + "\" y=\"" +
           Number(f.height - f.bottom + 18, 1) + "\" text-anchor=\"middle\">" + iso.substr(0, 7) +
           "</text>\n";
  }
  return out;
}

std::string ValueDescription(const std::vector<ValuePoint>& points) {
  const ValuePoint& a = points.front();
  const ValuePoint& b = points.back();
  return "The value of the holdings on each price date from " + HoldingIsoOfDay(a.day) + " to " +
         HoldingIsoOfDay(b.day) + ", from " + Grouped(a.value) + " to " + Grouped(b.value) +
         ", against the money put in less the money taken out, " +
         Grouped(a.money_in - a.money_out) + " at first and " + Grouped(b.money_in - b.money_out) +
         " at the end.";
}

std::string ValueSvg(const std::vector<ValuePoint>& points, bool narrow) {
  Frame f{narrow ? 400.0 : 800.0,
          narrow ? 420.0 : 380.0,
          narrow ? 64.0 : 80.0,
          16,
          48,
          40,
          points.front().day,
          points.back().day,
          0};
  for (const ValuePoint& p : points)
    f.top_value = std::max({f.top_value, p.value, p.money_in - p.money_out});
  const double step = ScaleStep(std::max(1.0, f.top_value));
  f.top_value = std::ceil(std::max(1.0, f.top_value) / step) * step;
  const std::string id = narrow ? "narrow-value" : "wide-value";
  std::string out =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + Number(f.width, 0) + " " +
      Number(f.height, 0) + "\" role=\"img\" aria-labelledby=\"" + id + "-title " + id +
      "-desc\" font-family=\"sans-serif\" font-size=\"" + (narrow ? "15" : "13") +
      "\">\n<title id=\"" + id +
      "-title\">Value of the holdings and the money put in</title>\n<desc id=\"" + id + "-desc\">" +
      Html(ValueDescription(points)) + "</desc>\n" +
      "<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n" + Axes(f, points) +
      Polyline(f, points, true, kMoneyColour, "7 4") + Polyline(f, points, false, kValueColour, "");
  // The legend names each line in its own colour and dashes.
  out += "<line x1=\"" + Number(f.left, 0) + "\" x2=\"" + Number(f.left + 30, 0) +
         "\" y1=\"18\" y2=\"18\" stroke=\"" + kValueColour +
         "\" stroke-width=\"2.5\"/>\n<text x=\"" + Number(f.left + 36, 0) +
         "\" y=\"22\">value</text>\n<line x1=\"" + Number(f.left + (narrow ? 110 : 130), 0) +
         "\" x2=\"" + Number(f.left + (narrow ? 140 : 160), 0) +
         "\" y1=\"18\" y2=\"18\" stroke=\"" + kMoneyColour +
         "\" stroke-width=\"2.5\" stroke-dasharray=\"7 4\"/>\n<text x=\"" +
         Number(f.left + (narrow ? 146 : 166), 0) +
         "\" y=\"22\">money put in, less taken out</text>\n";
  return out + "</svg>\n";
}

std::string ShareHtml(const Store& store, const HoldingsTable& table) {
  std::string bar =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 800 36\" role=\"img\" "
      "aria-label=\"The share of each fund in the value of the holdings\">\n";
  std::string list = "<ul class=\"note\">\n";
  double at = 0;
  int n = 0;
  for (const HoldingFigures& f : table.funds) {
    const std::string name = ReportName(store, f.slot);
    const std::string share = Number(100.0 * f.share, 1) + "%";
    GrowthSeries s;
    s.series = f.slot;
    const std::string colour = StyleOf(s, n).colour;
    if (f.share > 0) {
      bar += "<rect x=\"" + Number(800 * at, 2) + "\" y=\"0\" width=\"" + Number(800 * f.share, 2) +
             "\" height=\"36\" fill=\"" + colour + "\" stroke=\"#fff\" stroke-width=\"2\"><title>" +
             Html(name) + " " + share + "</title></rect>\n";
      at += f.share;
    }
    list +=
        "<li><svg width=\"12\" height=\"12\" aria-hidden=\"true\"><rect width=\"12\" "
        "height=\"12\" fill=\"" +
        colour + "\"/></svg> " + Html(name) + ": " + share + "</li>\n";
    ++n;
  }
  return "<figure class=\"keep\">\n" + bar + "</svg>\n" + list +
         "</ul>\n<figcaption>The share of each fund in the value of the holdings.</figcaption>\n"
         "</figure>\n";
}

std::string NotesHtml(const std::vector<std::string>& pc_notes) {
  std::string out;
  for (const std::string& n : pc_notes)
    out += "<p class=\"note\">" + Html(Cp437ToUtf8(n)) + "</p>\n";
  return out;
}

}  // namespace

std::vector<HoldingsBlock> HoldingsPart(const Store& store,
                                        const std::vector<std::string>& cash_funds,
                                        int end_record) {
  if (store.trades.empty()) return {};
  const Holdings h(store, cash_funds);
  std::vector<HoldingsBlock> blocks;
  if (!h.Problems().empty()) {
    std::string html = "<p>The trades cannot be valued:</p>\n<ul>\n";
    for (const HoldingProblem& p : h.Problems()) html += "<li>" + Html(ProblemText(p)) + "</li>\n";
    return {{"", "", {}, 0, html + "</ul>\n"}};
  }
  try {
    const HoldingsTable table = ComputeHoldings(h, end_record);
    if (table.funds.empty()) return {};
    const std::string date = IsoDate(HistoryDateText(store, end_record).View());
    blocks.push_back({"holdings", "What you hold on " + date, HoldingsCells(h, table), 0, ""});
    blocks.push_back({"", "", {}, 0, NotesHtml(HoldingsNotes(h, table))});
    const std::vector<ValuePoint> points = ValuesOverTime(h, end_record);
    if (points.size() >= 2) {
      std::string figure = "<figure class=\"keep\">\n";
      for (bool narrow : {false, true}) {
        figure += std::string("<div class=\"") + (narrow ? "chart-narrow" : "chart-wide") +
                  "\">\n" + ValueSvg(points, narrow) + "</div>\n";
      }
      figure += "<figcaption>" + Html(ValueDescription(points)) + "</figcaption>\n</figure>\n";
      blocks.push_back({"", "", {}, 0, figure});
    }
    blocks.push_back({"", "", {}, 0, ShareHtml(store, table)});
    std::vector<int> months;
    for (int16_t p : store.Tables(1).periods) {
      if (p != 0) months.push_back(p);
    }
    const std::vector<PeriodReturns> returns = ComputeReturns(h, end_record, months);
    blocks.push_back({"holding-returns", "Returns over table 1's periods, in percent",
                      ReturnsCells(h, returns), 1, ""});
    blocks.push_back({"", "", {}, 0, NotesHtml(ReturnsNotes(h, returns))});
    const IncomeTable income = ComputeIncome(h, end_record, 10);
    if (!income.years.empty()) {
      blocks.push_back(
          {"holding-income", "Dividends earned in each year", IncomeCells(h, income), 1, ""});
    }
  } catch (const std::runtime_error& e) {
    return {{"", "", {}, 0, "<p>The trades cannot be valued: " + Html(e.what()) + "</p>\n"}};
  }
  return blocks;
}

}  // namespace torvex
