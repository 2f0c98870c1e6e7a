#include "platform/framewriter.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/cp437.h"

namespace torvex {
namespace {

// A terminal of the ECMA-48 kind, as far as the writer's codes go: CUP, CHA, REP, EL, ED and a
// look set by "ESC [ look m" (the codes below give each attribute byte as its look). It wraps
// as xterm does (at the last column the cursor waits), or at once where asked; a wrap on the
// last row scrolls, which the writer must never cause.
struct Emulator {
  struct Shown {
    char32_t ch = U' ';
    int look = -1;  // -1: the terminal's own colours
    bool operator==(const Shown&) const = default;
  };
  std::vector<Shown> cells = std::vector<Shown>(kRows * kCols);
  int rows = kRows, cols = kCols;
  int row = 0, col = 0, look = -1;
  bool pending_wrap = false, wraps_at_once = false, bce = true, scrolled = false;
  char32_t last = U' ';

  Shown& At(int r, int c) { return cells[static_cast<size_t>(r * kCols + c)]; }
  void Erase(int from_row, int from_col, int to_row, int to_col) {
    for (int r = from_row; r <= to_row; ++r) {
      for (int c = r == from_row ? from_col : 0; c < (r == to_row ? to_col : cols); ++c) {
        At(r, c) = {U' ', bce ? look : -1};
      }
    }
  }
  void Print(char32_t ch) {
    if (pending_wrap) {
      pending_wrap = false;
      col = 0;
      if (++row == rows) {
        scrolled = true;
        row = rows - 1;
      }
    }
    At(row, col) = {ch, look};
    last = ch;
    if (col + 1 < cols) {
      ++col;
    } else if (wraps_at_once) {
      col = 0;
      if (++row == rows) {
        scrolled = true;
        row = rows - 1;
      }
    } else {
      pending_wrap = true;
    }
  }
  void Csi(const std::vector<int>& p, char final) {
    auto arg = [&](size_t i, int otherwise) { return i < p.size() ? p[i] : otherwise; };
    pending_wrap = false;
    switch (final) {
      case 'H': row = arg(0, 1) - 1, col = arg(1, 1) - 1; break;
      case 'G': col = arg(0, 1) - 1; break;
      case 'b':
        for (int i = 0; i < arg(0, 1); ++i) Print(last);
        break;
      case 'K': Erase(row, col, row, cols); break;
      case 'J':
        if (arg(0, 0) == 2) {
          Erase(0, 0, rows - 1, cols);
        } else {
          Erase(row, col, rows - 1, cols);
        }
        break;
      case 'm': look = arg(0, -1); break;
      default: ADD_FAILURE() << "unknown sequence ending in " << final;
    }
  }
  void Feed(const std::string& bytes) {
    for (size_t i = 0; i < bytes.size();) {
      const unsigned char b = static_cast<unsigned char>(bytes[i]);
      if (b == 0x1b) {
        ASSERT_EQ(bytes.at(i + 1), '[');
        std::vector<int> params;
        int value = -1;
        for (i += 2; i < bytes.size(); ++i) {
          const char c = bytes[i];
          if (c >= '0' && c <= '9') {
            value = (value < 0 ? 0 : value * 10) + (c - '0');
          } else if (c == ';') {
            params.push_back(value);
            value = -1;
          } else {
            if (value >= 0) params.push_back(value);
            Csi(params, c);
            ++i;
            break;
          }
        }
        continue;
      }
      // UTF-8 of one, two or three bytes.
      char32_t ch = b;
      int more = b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
      if (more > 0) ch = b & (more == 2 ? 0x0F : 0x1F);
      for (++i; more > 0; --more, ++i)
        ch = (ch << 6) | (static_cast<unsigned char>(bytes[i]) & 0x3F);
      Print(ch);
    }
  }
};

struct FakeCodes : TerminalCodes {
  bool rep = true, hpa = true, clears = true, bce = true, last_cell = true;
  uint32_t LookOf(const Cell& cell) override { return cell.attr; }
  void AppendGlyph(std::string& out, const Cell& cell) override { AppendCp437Utf8(out, cell.ch); }
  void AppendLook(std::string& out, uint32_t look) override {
    out += "\x1b[" + std::to_string(look) + "m";
    ++looks_set;
  }
  std::string MoveTo(int row, int col) override {
    return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H";
  }
  std::string ToColumn(int col) override {
    return hpa ? "\x1b[" + std::to_string(col + 1) + "G" : "";
  }
  std::string Repeat(const Cell& cell, int n) override {
    return rep && Cp437ToUnicode(cell.ch) < 0x80 ? "\x1b[" + std::to_string(n) + "b" : "";
  }
  std::string ClearRow() override { return clears && bce ? "\x1b[K" : ""; }
  std::string ClearBelow() override { return clears && bce ? "\x1b[J" : ""; }
  bool AppendClear(std::string& out, uint32_t) override {
    out += "\x1b[H\x1b[2J";
    return bce;
  }
  bool LastCellWritable() override { return last_cell; }
  int looks_set = 0;
};

// One change of a screen: text in a look, a box, a cleared band, now and then a new screen.
void ChangeOnce(Frame& f, std::mt19937& random) {
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const int kind = pick(10);
  const uint8_t attr = static_cast<uint8_t>(pick(128));
  if (kind == 0) {
    for (Cell& c : f.cells) c = {' ', attr};
  } else if (kind <= 2) {
    const int top = pick(kRows), bottom = top + pick(kRows - top);
    for (int r = top; r <= bottom; ++r) {
      for (int c = 0; c < kCols; ++c) f.cells[static_cast<size_t>(r * kCols + c)] = {' ', attr};
    }
  } else if (kind == 3) {
    const int r = pick(kRows - 2), left = pick(kCols - 10), width = 3 + pick(kCols - left - 3);
    for (int c = left; c < left + width; ++c) {
      f.At(r + 1, c + 1) = {205, attr};
      f.At(r + 3, c + 1) = {196, attr};
    }
    f.At(r + 2, left + 1) = {186, attr};
  } else {
    const int r = pick(kRows), c = pick(kCols), n = 1 + pick(kCols - c);
    const char* words[] = {"Fund 12", "12.50",     "--------", "  ", "Accept the prices shown",
                           "x",       "a b  c   d"};
    const std::string text = words[pick(7)];
    for (int i = 0; i < n; ++i) {
      f.cells[static_cast<size_t>(r * kCols + c + i)] = {
          static_cast<uint8_t>(text[static_cast<size_t>(i) % text.size()]), attr};
    }
  }
}

// A key's worth of changes (one to four, so that what changes comes in pieces with cells left
// as they were between them); the cursor shown or not.
void Change(Frame& f, std::mt19937& random) {
  for (int n = 1 + static_cast<int>(random() % 4); n > 0; --n) ChangeOnce(f, random);
  f.cursor_visible = random() % 2 == 0;
  f.cursor_row = 1 + static_cast<int>(random() % kRows);
  f.cursor_col = 1 + static_cast<int>(random() % kCols);
}

void ExpectShows(Emulator& term, const Frame& f, const std::string& context) {
  ASSERT_FALSE(term.scrolled) << context;
  for (int r = 0; r < term.rows; ++r) {
    for (int c = 0; c < term.cols; ++c) {
      if (r == term.rows - 1 && c == term.cols - 1 && term.wraps_at_once) continue;
      const Cell& want = f.At(r + 1, c + 1);
      const Emulator::Shown got = term.At(r, c);
      ASSERT_EQ(got.ch, Cp437ToUnicode(want.ch)) << context << " at " << r + 1 << "," << c + 1;
      ASSERT_EQ(got.look, want.attr) << context << " at " << r + 1 << "," << c + 1;
    }
  }
  if (f.cursor_visible && f.cursor_row <= term.rows && f.cursor_col <= term.cols) {
    EXPECT_EQ(term.row, f.cursor_row - 1) << context;
    EXPECT_EQ(term.col, f.cursor_col - 1) << context;
  }
}

// Whatever the terminal has of the codes, after every frame it shows that frame: cell by cell,
// the cursor where the frame has it, and the screen never scrolled.
TEST(FrameWriterTest, AfterEveryFrameTheTerminalShowsIt) {
  struct Case {
    const char* name;
    bool rep, hpa, clears, bce, last_cell;
    int rows, cols;
  };
  const Case cases[] = {
      {"every code", true, true, true, true, true, kRows, kCols},
      {"no repeat, no column move", false, false, true, true, true, kRows, kCols},
      {"no background erase", true, true, true, false, true, kRows, kCols},
      {"no clears", true, true, false, true, true, kRows, kCols},
      {"wraps at once at the end of a row", true, true, true, true, false, kRows, kCols},
      {"a smaller terminal", true, true, true, true, true, 20, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeCodes codes;
    codes.rep = c.rep, codes.hpa = c.hpa, codes.clears = c.clears, codes.bce = c.bce;
    codes.last_cell = c.last_cell;
    Emulator term;
    term.rows = c.rows, term.cols = c.cols, term.bce = c.bce, term.wraps_at_once = !c.last_cell;
    FrameWriter writer(codes);
    std::mt19937 random(7);
    Frame f;
    for (int n = 0; n < 400; ++n) {
      Change(f, random);
      const bool full = n == 0 || n % 97 == 0;
      if (full) writer.Forget();
      term.Feed(writer.Update(f, full, c.rows, c.cols));
      ExpectShows(term, f, "frame " + std::to_string(n));
      if (HasFatalFailure()) return;
    }
  }
}

// What a key in an entry field costs on the line: a digit after a digit is its one byte; the
// frame ends without resetting anything, so the next digit needs no attributes again; a row of
// one character is sent once and repeated; a frame that changes nothing sends nothing.
TEST(FrameWriterTest, AKeySendsWhatChangedAndNoMore) {
  FakeCodes codes;
  FrameWriter writer(codes);
  Emulator term;
  Frame f;
  for (Cell& c : f.cells) c = {' ', 0x17};
  term.Feed(writer.Update(f, true));
  f.cursor_visible = true;
  f.cursor_row = 5, f.cursor_col = 28;
  for (int c = 28; c < 40; ++c) f.At(5, c) = {' ', 0x30};
  term.Feed(writer.Update(f, false));
  const int looks = codes.looks_set;
  std::string typed;
  for (char digit : std::string("12.5")) {
    f.At(5, f.cursor_col) = {static_cast<uint8_t>(digit), 0x30};
    ++f.cursor_col;
    typed = writer.Update(f, false);
    term.Feed(typed);
  }
  EXPECT_EQ(typed, "5");
  EXPECT_LE(codes.looks_set - looks, 1);
  ExpectShows(term, f, "the digits");
  EXPECT_EQ(writer.Update(f, false), "");

  for (int c = 1; c <= kCols; ++c) f.At(23, c) = {'-', 0x17};
  const std::string line = writer.Update(f, false);
  term.Feed(line);
  EXPECT_LT(line.size(), 30u) << line;  // eighty dashes, and the cursor back in its field
  ExpectShows(term, f, "the line");

  // Two changes of a row in two looks, with two blanks of the second look between them that
  // are already shown: written over in their own look, a shorter way there than a move.
  for (int c = 10; c <= 20; ++c) f.At(9, c) = {' ', 0x30};
  term.Feed(writer.Update(f, false));
  for (int c = 10; c <= 15; ++c) f.At(9, c) = {'A', 0x17};
  f.At(9, 18) = {'B', 0x30};
  const std::string pieces = writer.Update(f, false);
  term.Feed(pieces);
  ExpectShows(term, f, "two pieces of a row");

  // After something else wrote to the terminal, nothing known is taken for granted.
  writer.Forget();
  term.look = 99;
  term.row = term.col = 0;
  f.At(5, 40) = {'7', 0x30};
  const std::string after = writer.Update(f, false);
  term.Feed(after);
  EXPECT_EQ(after.rfind("\x1b[5;40H", 0), 0u) << after;
  ExpectShows(term, f, "after something else wrote");
}

}  // namespace
}  // namespace torvex
