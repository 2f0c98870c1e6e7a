#include "funds/nameentry.h"

#include <algorithm>

#include "store/changewords.h"

namespace torvex {

NameEntryResult NameEntryField(App& app, std::string text, NameMode mode, int row, int col) {
  Screen& screen = app.screen;
  std::string buffer(kNameLength, ' ');
  if (mode == NameMode::kEdit) {
    text.resize(kNameLength, ' ');
    for (int i = 0; i < kNameLength; ++i) {
      unsigned char c = static_cast<unsigned char>(text[i]);
      buffer[i] = c < 32 ? ' ' : text[i];
    }
  } else {
    text = buffer;
  }
  int cursor = col;
  const int last = col + kNameLength - 1;
  screen.ShowCursor(row, cursor);
  screen.Use(Role::kHiLite);
  screen.Write(row, col, mode == NameMode::kEdit ? text : buffer);

  // The cursor stays on the last cell after a letter is typed there, and the next letter
  // replaces that one: the bell says so, so that a name longer than the field ("Total Stock
  // Index Fund") does not lose its end unheard. Moving onto the last cell and typing there is
  // plain overtyping and rings nothing.
  bool filled_by_typing = false;
  auto left = [&] {
    cursor = std::max(cursor - 1, col);
    filled_by_typing = false;
  };
  auto right = [&] {
    char& c = buffer[static_cast<size_t>(cursor - col)];
    if (c == 0) c = ' ';
    screen.Write(row, cursor, std::string(1, c));
    cursor = std::min(cursor + 1, last);
  };
  auto del = [&] {
    filled_by_typing = false;
    for (int i = cursor - col; i < kNameLength - 1; ++i) {
      buffer[i] = buffer[i + 1];
      screen.Write(row, col + i, std::string(1, buffer[i]));
    }
    buffer[kNameLength - 1] = ' ';
    screen.Write(row, last, " ");
  };

  while (true) {
    screen.ShowCursor(row, cursor);
    Key key = screen.ReadKey();
    if (!key.Extended()) {
      if (key.code == code::kEsc) {
        screen.HideCursor();
        screen.Use(Role::kNormal);
        return {text, NameMode::kEscaped};
      }
      // Letters of the PC set beyond ASCII (typed on a UTF-8 terminal as ü, é, £, ...) are
      // stored as their PC codes, as the files hold them.
      if ((key.code >= 32 && key.code <= 126) || key.code >= 128) {
        if (filled_by_typing) screen.Bell();
        buffer[static_cast<size_t>(cursor - col)] = static_cast<char>(key.code);
        filled_by_typing = cursor == last;
        right();
      } else if (key.code == code::kBackspace) {
        left();
        del();
      } else if (key.code == code::kEnter) {
        break;
      }
    } else if (key.scan == code::kLeft) {
      left();
    } else if (key.scan == code::kRight) {
      filled_by_typing = false;
      right();
    } else if (key.scan == code::kDel) {
      del();
    }
  }
  screen.HideCursor();
  screen.Use(Role::kNormal);
  text = buffer;
  if (mode == NameMode::kNewFund && text.find_first_not_of(' ') != std::string::npos) {
    AddFund(app.store, text);
  }
  return {text, mode};
}

void AddFund(Store& store, const std::string& name) {
  if (store.FundCount() >= kMaxFunds) throw std::logic_error("AddFund with 16 funds");
  int slot = store.FundCount() + 1;
  store.SetFundCount(slot);
  store.SetDisplayOrder(slot, slot);
  store.FundName(slot).name = NameText::From(name);
  store.FundName(slot).position = static_cast<int16_t>(slot);
  store.ClearFundSlot(slot);
  SaveFiles(store, {DataFile::kFundNames, DataFile::kDividends, DataFile::kSharePrices},
            {.words = "added fund " + FundInWords(store, slot)});
}

}  // namespace torvex
