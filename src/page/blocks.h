// The building blocks of the page: a section under its heading, a table in a box that scrolls
// sideways on a narrow screen with its names column in view, and notes. Every section of the
// page is made of these, so that a new one reads, scrolls and prints as the others do.
#pragma once

#include <string>
#include <vector>

#include "analyses/reports.h"

namespace torvex::page {

// Text for HTML: UTF-8 as it is, or the record's code page.
std::string Html(const std::string& utf8);
std::string PcHtml(const std::string& pc);
std::string Trimmed(const std::string& s);

// One part of the page: its heading's id and text, for the contents list, and its HTML.
struct Section {
  std::string id;       // of the h2
  std::string heading;  // HTML
  std::string html;
};
std::string SectionHtml(const Section& s);

// One table: a head row, then a row per series, the index last; the first cell of each row
// names it and stays in view while the figures scroll sideways. A cell without a figure is
// left empty (the style shows a dash).
struct Grid {
  std::string id;
  std::string caption;            // HTML
  std::vector<std::string> head;  // HTML, the first cell over the names
  CellRows body;                  // UTF-8 cells, as the CSV writes them
  size_t words_column = 0;        // a column of words rather than figures, 0 for none
  bool index_last = true;         // the last row is the index, set apart
  bool wide = false;              // too many columns for a phone: says that it scrolls
  bool long_list = false;         // many rows of two columns: on paper in columns side by side
  std::string star_note;          // the id of the note that explains a "*" of the head or caption
};

// The table in its box. A table too wide for the paper (A4 or Letter) also comes in parts for
// the paper only, each with the names column and as many of the other columns as fit; a long
// list is set on paper in as many columns as its widest row leaves room for.
std::string TableHtml(const Grid& g);

// Notes under a table, from the record's code page; the first may be given an id.
std::string Notes(const std::vector<std::string>& pc_notes, const std::string& first_id = "");

// How wide a text comes out on paper at most, in em of the print size: the widths of the widest
// common sans-serif faces, bold included, a little rounded up.
double PrintWidthEm(const std::string& utf8);

// How a table goes on paper: whole, at the print size or a little smaller, or in parts that
// each hold the names column (0) and as many of the others as fit the width.
struct PrintLayout {
  bool small = false;                      // whole, at 7 pt instead of 8
  std::vector<std::vector<size_t>> parts;  // the columns of each part, 1 to the last
};
PrintLayout PrintLayoutOf(const Grid& g);

}  // namespace torvex::page
