#include "page/blocks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "chart/svg.h"
#include "core/cp437.h"

namespace torvex::page {

namespace {

// The width of the narrower paper (A4: 210 mm less two margins of 12 mm) in em of the print
// size (8 pt), less a little to spare.
constexpr double kPaperEm = (210.0 - 24.0) / 25.4 * 72.0 / 8.0 - 1.5;
constexpr double kCellPadEm = 5.0 / 8.0;  // 2.5 pt on either side
constexpr double kNamesEm = 6.5;          // the names wrap on paper, to no less than this
constexpr double kBold = 1.08;            // the head's letters
constexpr double kSmallPrint = 0.875;     // a table a little too wide prints at 7 pt

// The text of a cell's HTML: tags and line breaks become blanks, a reference one character.
std::string PlainText(const std::string& html) {
  std::string text;
  for (size_t i = 0; i < html.size(); ++i) {
    if (html[i] == '<') {
      i = html.find('>', i);
      if (i == std::string::npos) break;
      text += ' ';
    } else if (html[i] == '&') {
      const size_t end = html.find(';', i);
      text += 'W';  // as wide as the widest letter
      if (end != std::string::npos) i = end;
    } else {
      text += html[i];
    }
  }
  return text;
}

// The widest word of a text that wraps at blanks.
double WidestWordEm(const std::string& text) {
  double widest = 0;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    widest = std::max(widest, PrintWidthEm(text.substr(start, end - start)));
    start = end + 1;
  }
  return widest;
}

// Each column's least width on paper: its head wraps at blanks, its figures do not.
std::vector<double> ColumnWidthsEm(const Grid& g) {
  std::vector<double> widths(g.head.size(), 0.0);
  for (size_t c = 0; c < g.head.size(); ++c) {
    widths[c] = WidestWordEm(PlainText(g.head[c])) * kBold;
  }
  for (const auto& row : g.body) {
    for (size_t c = 1; c < row.size() && c < widths.size(); ++c) {
      widths[c] =
          std::max(widths[c], c == g.words_column ? WidestWordEm(row[c]) : PrintWidthEm(row[c]));
    }
  }
  if (!widths.empty()) widths[0] = kNamesEm;
  for (double& w : widths) w += kCellPadEm;
  return widths;
}

// The classes of a long list's columns on paper: the least width of each, in em.
constexpr std::array<int, 10> kListColumns = {9, 10, 11, 12, 13, 14, 16, 18, 20, 24};

std::string ListClass(const Grid& g) {
  const std::vector<double> widths = ColumnWidthsEm(g);
  double row = 0;
  for (size_t c = 1; c < widths.size(); ++c) row += widths[c];
  // The names column of a list holds dates, which do not wrap.
  double first = PrintWidthEm("00/00/00") + kCellPadEm;
  for (const auto& r : g.body) first = std::max(first, PrintWidthEm(r[0]) + kCellPadEm);
  first = std::max(first, WidestWordEm(PlainText(g.head[0])) * kBold + kCellPadEm);
  row += first + 0.5;
  for (int w : kListColumns) {
    if (w >= row) return " w" + std::to_string(w);
  }
  return " w0";  // one column
}

std::string StarAttribute(const Grid& g, const std::string& html) {
  if (g.star_note.empty() || html.find('*') == std::string::npos) return "";
  return " aria-describedby=\"" + g.star_note + "\"";
}

// One table in its box, of the names column and the given columns; part is 0 for the whole
// table or the number of the part of `parts`.
std::string BoxHtml(const Grid& g, const std::vector<size_t>& columns, size_t part, size_t parts,
                    const std::string& box_class) {
  const std::string id = part == 0 ? g.id : g.id + "-part-" + std::to_string(part);
  std::string out = "<div class=\"" + box_class + "\">\n<table id=\"" + id + "\"" +
                    StarAttribute(g, g.caption) + ">\n<caption id=\"" + id + "-caption\">" +
                    g.caption;
  if (part != 0) {
    out += " <span class=\"sub\">(part " + std::to_string(part) + " of " + std::to_string(parts) +
           ")</span>";
  }
  out +=
      "<span class=\"cue\" aria-hidden=\"true\"> (scroll sideways for every column)</span>"
      "</caption>\n<thead><tr><th scope=\"col\">" +
      g.head[0] + "</th>";
  for (size_t c : columns) {
    out += "<th scope=\"col\"" + StarAttribute(g, g.head[c]) + ">" + g.head[c] + "</th>";
  }
  out += "</tr></thead>\n<tbody>\n";
  for (size_t r = 0; r < g.body.size(); ++r) {
    const auto& row = g.body[r];
    out += g.index_last && r + 1 == g.body.size() ? "<tr class=\"index\">" : "<tr>";
    out += "<th scope=\"row\">" + Html(row[0]) + "</th>";
    for (size_t c : columns) {
      out += c == g.words_column ? "<td class=\"words\">" : "<td>";
      if (c < row.size()) out += Html(row[c]);
      out += "</td>";
    }
    out += "</tr>\n";
  }
  return out + "</tbody>\n</table>\n</div>\n";
}

}  // namespace

std::string Html(const std::string& utf8) { return XmlEscaped(utf8); }
std::string PcHtml(const std::string& pc) { return XmlEscaped(Cp437ToUtf8(pc)); }

std::string Trimmed(const std::string& s) {
  const size_t b = s.find_first_not_of(' ');
  return b == std::string::npos ? "" : s.substr(b, s.find_last_not_of(' ') - b + 1);
}

std::string SectionHtml(const Section& s) {
  return "<section aria-labelledby=\"" + s.id + "\">\n<h2 id=\"" + s.id + "\">" + s.heading +
         "</h2>\n" + s.html + "</section>\n";
}

double PrintWidthEm(const std::string& utf8) {
  double em = 0;
  for (unsigned char c : utf8) {
    if ((c & 0xC0) == 0x80) continue;
    auto one_of = [c](std::string_view letters) {
      return letters.find(static_cast<char>(c)) != std::string_view::npos;
    };
    if (c >= '0' && c <= '9') {
      em += 0.64;
    } else if (one_of(" .,:;'!|ijlI/")) {
      em += 0.34;
    } else if (one_of("-()[]trf")) {
      em += 0.42;
    } else if (one_of("MWmw@%&")) {
      em += 1.0;
    } else if (c >= 'A' && c <= 'Z') {
      em += 0.76;
    } else {
      em += c >= 0x80 ? 0.9 : 0.63;
    }
  }
  return em;
}

PrintLayout PrintLayoutOf(const Grid& g) {
  const std::vector<double> widths = ColumnWidthsEm(g);
  double whole = 0;
  for (double w : widths) whole += w;
  PrintLayout layout;
  if (whole <= kPaperEm / kSmallPrint) {
    layout.small = whole > kPaperEm;
    layout.parts.emplace_back();
    for (size_t c = 1; c < widths.size(); ++c) layout.parts.back().push_back(c);
    return layout;
  }
  const size_t n = widths.size();
  // As few parts as the widths allow, then the columns shared out evenly among them when each
  // part still fits.
  auto greedy = [&] {
    std::vector<std::vector<size_t>> parts(1);
    double used = widths[0];
    for (size_t c = 1; c < n; ++c) {
      if (!parts.back().empty() && used + widths[c] > kPaperEm) {
        parts.emplace_back();
        used = widths[0];
      }
      parts.back().push_back(c);
      used += widths[c];
    }
    return parts;
  };
  std::vector<std::vector<size_t>> parts = greedy();
  layout.parts = parts;
  const size_t k = parts.size(), each = (n - 1 + k - 1) / k;
  std::vector<std::vector<size_t>> even;
  for (size_t c = 1; c < n; ++c) {
    if ((c - 1) % each == 0) even.emplace_back();
    even.back().push_back(c);
  }
  for (const auto& part : even) {
    double used = widths[0];
    for (size_t c : part) used += widths[c];
    if (used > kPaperEm) return layout;
  }
  layout.parts = even;
  return layout;
}

std::string TableHtml(const Grid& g) {
  std::vector<size_t> all;
  for (size_t c = 1; c < g.head.size(); ++c) all.push_back(c);
  const std::string kind = g.long_list ? "scroll long" + ListClass(g) : "scroll keep";
  const std::string wide = g.wide ? " wide" : "";
  // A list that one sheet holds goes on a sheet whole, so that its last lines never start the
  // next one alone.
  if (g.long_list)
    return BoxHtml(g, all, 0, 0, kind + wide + (g.body.size() <= 200 ? " whole" : ""));
  const PrintLayout print = PrintLayoutOf(g);
  const std::vector<std::vector<size_t>>& parts = print.parts;
  if (parts.size() < 2) return BoxHtml(g, all, 0, 0, kind + wide + (print.small ? " small" : ""));
  // On the screen the whole table scrolls; on paper its parts follow each other.
  std::string out = BoxHtml(g, all, 0, 0, kind + wide + " screen-only");
  out += "<div class=\"print-only\">\n";
  for (size_t p = 0; p < parts.size(); ++p) {
    out += BoxHtml(g, parts[p], p + 1, parts.size(), kind);
  }
  return out + "</div>\n";
}

std::string Notes(const std::vector<std::string>& pc_notes, const std::string& first_id) {
  std::string out;
  for (size_t i = 0; i < pc_notes.size(); ++i) {
    const std::string id = i == 0 && !first_id.empty() ? " id=\"" + first_id + "\"" : "";
    out += "<p class=\"note\"" + id + ">" + PcHtml(pc_notes[i]) + "</p>\n";
  }
  return out;
}

}  // namespace torvex::page
