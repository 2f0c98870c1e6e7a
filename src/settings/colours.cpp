#include "settings/colours.h"

#include <string>

namespace torvex {

namespace {

constexpr std::string_view kHelpLines[] = {
    "Move the hi-lite", " bar using the  ", "  cursor keys.  ", "                ",
    "     Press      ", " <Return/Enter> ", "   to select    ", "  a color set.  ",
};

constexpr std::string_view kPreviews[] = {
    "This is how normal text will appear in new colors.",
    "This is a Hi-Lite bar in new colors.",
    "This is how `Help' text will appear in new colors.",
};

constexpr int kLastColourRow = kFirstColourRow + static_cast<int>(kColourItems.size()) - 1;
constexpr int kBoxCol = 27;
constexpr int kItemCol = 29;

const ColourItem& ItemAt(int row) {
  return kColourItems[static_cast<size_t>(row - kFirstColourRow)];
}

void DrawList(Screen& screen) {
  screen.Use(Role::kHelp);
  for (int i = 0; i < 8; ++i) screen.Write(6 + i, 4, kHelpLines[i]);
  screen.Use(Role::kNormal);
  screen.Write(1, 27, "SELECT A NEW SET OF COLORS");
  screen.Write(2, 3, "Three selections must be made: normal text, Hi-Lite bars, and help boxes.");
  screen.Write(3, 9, "The appearance can be seen in the lower section of the screen");
  DrawBoxEdge(screen, 5, kBoxCol, 20, true, false);
  for (int row = kFirstColourRow; row <= kLastColourRow; ++row) {
    screen.Write(row, kBoxCol,
                 std::string(1, box::kV) + " " + std::string(ItemAt(row).text) + " " +
                     std::string(1, box::kV));
  }
  DrawBoxEdge(screen, 18, kBoxCol, 20, false, false);
  screen.WriteRepeat(19, 1, box::kDH, 80);
}

// The longer texts of the later steps overwrite the shorter ones; "IS FOR" stays.
void DrawHeading(Screen& screen, int step) {
  screen.Use(Role::kNormal);
  switch (step) {
    case 1:
      screen.Write(7, 52, "FIRST SELECTION");
      screen.Write(8, 56, "IS FOR");
      screen.Write(9, 54, "NORMAL TEXT");
      break;
    case 2:
      screen.Write(7, 52, "SECOND SELECTION");
      screen.Write(9, 54, "HI-LITE BARS");
      break;
    default:
      screen.Write(7, 52, "THIRD SELECTION ");
      screen.Write(9, 54, " HELP BOXES ");
      break;
  }
}

// The preview of one role in its new pair; the previews of earlier steps stay.
void DrawPreview(Screen& screen, int step, ColourPair pair) {
  screen.UsePair(pair);
  if (step == 1) screen.ClearBand(20, 24);
  screen.Write(20 + step, 15, kPreviews[step - 1]);
}

// Shows the old colours beside the new previews and asks which to keep; true for the new.
bool ChooseNewOverOld(Screen& screen) {
  screen.Use(Role::kNormal);
  screen.WriteRepeat(11, 1, box::kDH, 80);
  screen.WriteRepeat(5, 1, box::kDH, 80);
  screen.ClearBand(6, 10);
  screen.Write(7, 15, "This is how normal text appears with old colors.");
  screen.Write(8, 15, "This is a Hi-Lite bar in old colors.", Role::kHiLite);
  screen.Write(9, 15, "This is a `help' box in old colors.", Role::kHelp);
  screen.ClearBand(12, 18, Role::kHelp);
  while (true) {
    screen.Use(Role::kHelp);
    screen.Write(16, 15, "Press <Return/Enter> to change to the new colors)");
    screen.Write(17, 33, "(shown below)");
    screen.Write(13, 12, "Press <Esc> to discard the new and retain the old colors");
    screen.Write(14, 33, "(shown above)");
    Key key = screen.ReadKey();
    if (key.Extended()) continue;
    if (key.code == code::kEsc) return false;
    if (key.code == code::kEnter) return true;
  }
}

// The new colours being chosen. Per role (normal, hi-lite, help): the new pair and the row of
// its item.
struct NewColours {
  explicit NewColours(const ColourScheme& old) : pairs{old.normal, old.hilite, old.help} {}

  // A role starts on the item of its current pair; one whose pair is not on the list starts on
  // the first item, with that item's pair, so that the bar, the preview and the result always
  // agree. Gives the row.
  int Start(int role) {
    Select(role, ColourItemRow(pairs[role]));
    return selection[role];
  }
  void Select(int role, int row) {
    selection[role] = row;
    pairs[role] = ItemAt(row).pair;
  }
  // Three different sets are required: whether an earlier role has taken this role's set.
  bool TakenEarlier(int role) const {
    bool taken = false;
    for (int earlier = 0; earlier < role; ++earlier) {
      taken = taken || selection[earlier] == selection[role];
    }
    return taken;
  }

  std::array<ColourPair, 3> pairs;
  std::array<int, 3> selection{};
};

// Down or Up moves the bar, wrapping round, and writes the item left in normal colours; other
// keys leave it. Gives the bar's row.
int MoveColourBar(Screen& screen, int bar, Key key) {
  if (key.scan != code::kDown && key.scan != code::kUp) return bar;
  screen.Write(bar, kItemCol, ItemAt(bar).text, Role::kNormal);
  if (key.scan == code::kDown) return bar == kLastColourRow ? kFirstColourRow : bar + 1;
  return bar == kFirstColourRow ? kLastColourRow : bar - 1;
}

// The three selections, for normal text, hi-lite bars and help boxes, each with its heading,
// its preview and the bar; Enter takes the set under the bar. False after Esc.
bool SelectThreeSets(Screen& screen, NewColours& colours) {
  int step = 1;
  int bar = colours.Start(0);
  bool heading_due = true;
  while (step <= 3) {
    const int role = step - 1;
    if (heading_due) {
      DrawHeading(screen, step);
      heading_due = false;
    }
    DrawPreview(screen, step, colours.pairs[role]);
    screen.Write(bar, kItemCol, ItemAt(bar).text, Role::kHiLite);
    screen.Use(Role::kNormal);
    Key key = screen.ReadKey();
    if (key.Extended()) {
      bar = MoveColourBar(screen, bar, key);
      colours.Select(role, bar);
    } else if (key.code == code::kEsc) {
      return false;
    } else if (key.code == code::kEnter && !colours.TakenEarlier(role)) {
      screen.Write(bar, kItemCol, ItemAt(bar).text, Role::kNormal);
      ++step;
      heading_due = true;
      if (step <= 3) bar = colours.Start(step - 1);
    }
  }
  return true;
}

// The new pairs become the colours in effect and are stored in tables.dta.
void UseNewColours(App& app, const std::array<ColourPair, 3>& pairs) {
  Store& store = app.store;
  for (int r = 0; r < 3; ++r) {
    store.Tables(r + 1).foreground = static_cast<int16_t>(pairs[r].fg);
    store.Tables(r + 1).background = static_cast<int16_t>(pairs[r].bg);
  }
  SaveTables(store, {.words = "changed the colours"});
  app.screen.SetScheme(ColourScheme{pairs[0], pairs[1], pairs[2]});
}

}  // namespace

int ColourItemRow(ColourPair pair) {
  for (int row = kFirstColourRow; row <= kLastColourRow; ++row) {
    if (ItemAt(row).pair == pair) return row;
  }
  return kFirstColourRow;
}

void SelectNewColours(App& app) {
  Screen& screen = app.screen;
  NewColours colours(screen.Scheme());
  screen.Use(Role::kNormal);
  screen.Clear();
  DrawList(screen);
  if (!SelectThreeSets(screen, colours)) {
    screen.ResetTextWindow();
    return;
  }
  if (ChooseNewOverOld(screen)) UseNewColours(app, colours.pairs);
  screen.ResetTextWindow();
  screen.Use(Role::kNormal);
}

}  // namespace torvex
