#include "ui/startnotice.h"

namespace torvex {

namespace {

constexpr int kLeft = 3;
constexpr int kWidth = 76;

std::vector<std::string> Wrap(const std::string& text) {
  std::vector<std::string> rows;
  std::string row, word;
  auto put_word = [&] {
    while (word.size() > static_cast<size_t>(kWidth)) {  // a word longer than a row is cut
      if (!row.empty()) rows.push_back(row), row.clear();
      rows.push_back(word.substr(0, kWidth));
      word.erase(0, kWidth);
    }
    if (word.empty()) return;
    if (!row.empty() && row.size() + 1 + word.size() > static_cast<size_t>(kWidth)) {
      rows.push_back(row);
      row.clear();
    }
    row += (row.empty() ? "" : " ") + word;
    word.clear();
  };
  for (char c : text) {
    if (c == ' ') {
      put_word();
    } else {
      word += c;
    }
  }
  put_word();
  if (!row.empty()) rows.push_back(row);
  return rows;
}

}  // namespace

void ShowStartNotices(Screen& screen, const std::vector<std::string>& lines) {
  std::vector<std::string> rows;
  for (const std::string& line : lines) {
    if (line.empty()) continue;
    if (!rows.empty()) rows.push_back("");
    for (std::string& r : Wrap(line)) rows.push_back(std::move(r));
  }
  if (rows.empty()) return;
  screen.Use(Role::kNormal);
  screen.Clear();
  screen.HideCursor();
  int row = 3;
  for (const std::string& r : rows) {
    if (row > 21) break;
    screen.Write(row++, kLeft, r);
  }
  AnyKeyWait(screen, row + 1, kLeft, kPressAnyKeyContinue);
}

}  // namespace torvex
