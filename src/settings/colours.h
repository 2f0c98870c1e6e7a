// The colour screen: in three steps the user picks a pair for normal text, hi-lite bars and
// help boxes from twelve named pairs, watching a preview of each, then keeps the old colours
// or changes to the new ones, which are then in effect at once and stored in tables.dta.
#pragma once

#include <array>
#include <string_view>

#include "ui/app.h"

namespace torvex {

struct ColourItem {
  std::string_view text;  // 18 characters, as the list shows it
  ColourPair pair;
};

// The list, shown at rows 6 to 17 in this order.
inline constexpr std::array<ColourItem, 12> kColourItems{{
    {" Blue on White    ", {1, 7}},
    {" Blue on Cyan     ", {1, 3}},
    {" Black on White   ", {0, 7}},
    {" Black on Cyan    ", {0, 3}},
    {" Black on Green   ", {0, 2}},
    {" Green on Black   ", {2, 0}},
    {" White on Blue    ", {7, 1}},
    {" White on Black   ", {7, 0}},
    {" White on Red     ", {7, 4}},
    {" Red on White     ", {4, 7}},
    {" Cyan on Blue     ", {3, 1}},
    {" Cyan on Black    ", {3, 0}},
}};
inline constexpr int kFirstColourRow = 6;

// The row of the item with this pair; the first row for a pair that is not on the list.
int ColourItemRow(ColourPair pair);

// The colour screen. Changes the scheme in effect and tables.dta only when the user accepts.
void SelectNewColours(App& app);

}  // namespace torvex
