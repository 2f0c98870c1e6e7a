#include "funds/nameentry.h"

#include <algorithm>
#include <utility>

#include "store/changewords.h"

namespace torvex {

namespace {

// The buffer the field starts from: in edit mode the given name, each control code a blank;
// otherwise 17 blanks, and the text becomes 17 blanks too.
std::string StartingBuffer(std::string& text, NameMode mode) {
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
  return buffer;
}

// The field while it is edited: overtyping, Left, Right, Backspace and Del on the buffer.
class NameField {
 public:
  NameField(Screen& screen, int row, int col, std::string buffer)
      : screen_(screen),
        row_(row),
        col_(col),
        last_(col + kNameLength - 1),
        cursor_(col),
        buffer_(std::move(buffer)) {}

  const std::string& Buffer() const { return buffer_; }

  // The keys until Enter (true) or Esc (false); every other key is ignored.
  bool Edit() {
    while (true) {
      screen_.ShowCursor(row_, cursor_);
      Key key = screen_.ReadKey();
      if (!key.Extended()) {
        if (key.code == code::kEsc) return false;
        // Letters of the PC set beyond ASCII (typed on a UTF-8 terminal as ü, é, £, ...) are
        // stored as their PC codes, as the files hold them.
        if ((key.code >= 32 && key.code <= 126) || key.code >= 128) {
          Type(static_cast<char>(key.code));
        } else if (key.code == code::kBackspace) {
          Left();
          Del();
        } else if (key.code == code::kEnter) {
          return true;
        }
      } else if (key.scan == code::kLeft) {
        Left();
      } else if (key.scan == code::kRight) {
        filled_by_typing_ = false;
        Right();
      } else if (key.scan == code::kDel) {
        Del();
      }
    }
  }

 private:
  // The cursor stays on the last cell after a letter is typed there, and the next letter
  // replaces that one: the bell says so, so that a name longer than the field ("Total Stock
  // Index Fund") does not lose its end unheard. Moving onto the last cell and typing there is
  // plain overtyping and rings nothing.
  void Type(char c) {
    if (filled_by_typing_) screen_.Bell();
    buffer_[static_cast<size_t>(cursor_ - col_)] = c;
    filled_by_typing_ = cursor_ == last_;
    Right();
  }
  void Left() {
    cursor_ = std::max(cursor_ - 1, col_);
    filled_by_typing_ = false;
  }
  void Right() {
    char& c = buffer_[static_cast<size_t>(cursor_ - col_)];
    if (c == 0) c = ' ';
    screen_.Write(row_, cursor_, std::string(1, c));
    cursor_ = std::min(cursor_ + 1, last_);
  }
  void Del() {
    filled_by_typing_ = false;
    for (int i = cursor_ - col_; i < kNameLength - 1; ++i) {
      buffer_[i] = buffer_[i + 1];
      screen_.Write(row_, col_ + i, std::string(1, buffer_[i]));
    }
    buffer_[kNameLength - 1] = ' ';
    screen_.Write(row_, last_, " ");
  }

  Screen& screen_;
  const int row_, col_, last_;
  int cursor_;
  std::string buffer_;
  bool filled_by_typing_ = false;
};

}  // namespace

NameEntryResult NameEntryField(App& app, std::string text, NameMode mode, int row, int col) {
  Screen& screen = app.screen;
  NameField field(screen, row, col, StartingBuffer(text, mode));
  screen.ShowCursor(row, col);
  screen.Use(Role::kHiLite);
  screen.Write(row, col, mode == NameMode::kEdit ? text : field.Buffer());
  const bool entered = field.Edit();
  screen.HideCursor();
  screen.Use(Role::kNormal);
  if (!entered) return {text, NameMode::kEscaped};
  text = field.Buffer();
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
