// The bytes that take a terminal from the frame it shows to the next one: the cells that
// change and nothing else, each run of them reached by the shortest move, the attributes set
// only where they change and never reset after a frame (the next frame starts from whatever
// the last one left), and a run of one character sent once and repeated. On a slow line a
// monthly update is then a third fewer bytes than curses sends for the same screens.
//
// What the bytes are for a given terminal (its moves, its attributes, its characters) comes
// from TerminalCodes, so that the writer itself knows no terminal and is tested on its own.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>

#include "platform/terminal.h"

namespace torvex {

class TerminalCodes {
 public:
  virtual ~TerminalCodes() = default;
  // How a cell looks (its attributes and colours as one value; cells of one look need no
  // attribute change between them) and the bytes of its character.
  virtual uint32_t LookOf(const Cell& cell) = 0;
  virtual void AppendGlyph(std::string& out, const Cell& cell) = 0;
  // Appends what sets the attributes of look, from whatever the terminal had.
  virtual void AppendLook(std::string& out, uint32_t look) = 0;
  // The moves, 0-based: to a cell; to a column of the cursor's row; "" when the terminal has
  // no such move.
  virtual std::string MoveTo(int row, int col) = 0;
  virtual std::string ToColumn(int col) = 0;
  // What repeats the character of cell, just sent, n more times; "" when the terminal cannot.
  virtual std::string Repeat(const Cell& cell, int n) = 0;
  // What clears from the cursor to the end of its row, and to the end of the screen, leaving
  // blanks of the attributes in use; "" when the terminal cannot (or leaves other blanks).
  virtual std::string ClearRow() = 0;
  virtual std::string ClearBelow() = 0;
  // Appends what clears the screen, the attributes being those of look already; returns
  // whether the cleared cells are blanks of that look (false: of the terminal's own colours, or
  // the terminal cannot clear and nothing was appended).
  virtual bool AppendClear(std::string& out, uint32_t look) = 0;
  // Whether the last cell of the screen may be written: a terminal that wraps at once at the
  // end of a row would scroll the whole screen up.
  virtual bool LastCellWritable() = 0;
};

class FrameWriter {
 public:
  explicit FrameWriter(TerminalCodes& codes) : codes_(codes) {}

  // What brings the terminal to frame. full: what it shows is not known (the first frame, or
  // after a resize or a suspend), so it is cleared and drawn whole. Where the frame shows the
  // cursor, the bytes leave it there. A terminal of fewer rows or columns gets the part that
  // fits.
  std::string Update(const Frame& frame, bool full, int rows = kRows, int cols = kCols);
  // Something else wrote to the terminal: where the cursor is and which attributes are in use
  // are no longer known (what it shows is given by the next Update's full).
  void Forget();

 private:
  void Clear(const Frame& frame, std::string& out);
  void MoveCursor(int row, int col, const Frame& frame, std::string& out);
  // Writes the cells of row from col on while they differ from what is shown: the column after
  // the last one written.
  int WriteRun(const Frame& frame, int row, int col, std::string& out);
  void SetLook(uint32_t look, std::string& out);
  // Clears from (row, col) to the end of the row, or of the screen, where all that is blanks
  // of one look and clearing is shorter than writing what changed: whether it did.
  bool ClearRest(const Frame& frame, int row, int col, std::string& out);
  bool Shown(const Frame& frame, int row, int col) const;

  TerminalCodes& codes_;
  Frame shown_;                       // what the terminal shows, but for the stale cells
  std::bitset<kRows * kCols> stale_;  // cells whose look on the terminal is not known
  bool known_ = false;                // whether anything has been drawn
  int rows_ = kRows, cols_ = kCols;   // the part of the frame the terminal shows
  int row_ = -1, col_ = -1;           // the cursor, 0-based; -1: not known
  bool look_known_ = false;
  uint32_t look_ = 0;
};

}  // namespace torvex
