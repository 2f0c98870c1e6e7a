#include "dividends/update.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/datevalue.h"
#include "store/archive.h"
#include "support/test_app.h"

namespace torvex {
namespace {

using testing::AddFunds;
using testing::NameField;
using testing::ScreenTest;

class DividendUpdateTest : public ScreenTest {
 protected:
  DividendUpdateTest() {
    AddFunds(store, 2);
    app.number_help = [](App& a, int context) {
      if (context == 0) DrawFractionHelp(a.screen);
    };
    SaveAll();
  }
  // Fund 2 with dividends on 03/15/95 (newest) and 12/15/94.
  void TwoDividends() {
    store.Dividend(1, 2) = {0.0125f, *DateValueOfText("03/15/95"), DateText::From("03/15/95")};
    store.Dividend(2, 2) = {0.25f, *DateValueOfText("12/15/94"), DateText::From("12/15/94")};
    SaveAll();
  }
  // Picks fund 2 and goes past the record screen.
  void PickFund2() { terminal.Press({keys::kDown, keys::kEnter, keys::kEnter}); }
  bool Update() { return Run(UpdateDividendRecords); }
};

TEST_F(DividendUpdateTest, CurrentRecordScreen) {
  TwoDividends();
  terminal.Then([&] { EXPECT_EQ(Text(1, 20, 39), "Select the fund for the dividend update"); });
  terminal.Press({keys::kDown, keys::kEnter});
  EXPECT_FALSE(Update());
  EXPECT_EQ(Text(1, 16, 45), "Current dividend record for " + NameField("Fund 2"));
  EXPECT_EQ(Text(3, 2, 78),
            " Trade Date  Fract. Div.   Trade Date  Fract. Div.   Trade Date  Fract. Div.  ");
  std::string rule = std::string(10, '-') + "  " + std::string(11, '-');
  EXPECT_EQ(Text(4, 3, 75), rule + "   " + rule + "   " + rule);
  EXPECT_EQ(Text(5, 4, 22), "03/15/95    0.012500  ");
  EXPECT_EQ(Text(6, 4, 22), "12/15/94    0.250000  ");
  EXPECT_EQ(Text(7, 4, 22), "x           0.000000  ");
  EXPECT_EQ(Text(5, 30, 22), "x           0.0000000 ");
  EXPECT_EQ(Text(21, 56, 22), "x           0.0000000 ");
  EXPECT_EQ(Row(22), std::string(80, '-'));
  EXPECT_EQ(Text(23, 18, 44), "Press <Enter/Return> to proceed with update.");
  EXPECT_EQ(Text(24, 15, 50), "Press <Esc> to stop the update and return to menu.");
}

TEST_F(DividendUpdateTest, DateScreenAndAFullUpdate) {
  TwoDividends();
  PickFund2();
  terminal.Then([&] {
    EXPECT_EQ(Text(1, 20, 38), "Update dividends for " + NameField("Fund 2"));
    EXPECT_EQ(Text(3, 3, 73),
              "The first step in updating dividends is to enter a date for the dividend.");
    EXPECT_EQ(Text(6, 21, 37), "The new date should be after 03/15/95");
    EXPECT_EQ(Text(7, 22, 28), "Type the new dividend date: ");
    EXPECT_TRUE(IsRole(7, 50, 8, Role::kHiLite));
    EXPECT_TRUE(IsRole(25, 4, 13, Role::kHelp));
    EXPECT_EQ(Text(25, 20, 41), "<Esc> = stop this update, go back to menu");
  });
  terminal.Type("031695").Press(keys::kEnter);  // the next day is later
  terminal.Then([&] {
    EXPECT_EQ(Text(10, 33, 14), "For 03/16/1995");
    EXPECT_EQ(Text(11, 13, 42), "Enter the dividend received as a fraction ");
    EXPECT_EQ(Text(25, 20, 48), "<Esc> = abort this update procedure, go to menu.");
  });
  terminal.Type(".02").Press(keys::kEnter);
  terminal.Then([&] {
    EXPECT_EQ(Text(13, 14, 52), "\xDA" + std::string(50, '\xC4') + "\xBF");
    // the 11 cells of the field (unfilled ones as blanks), then the box's padding
    EXPECT_EQ(Text(14, 14, 52), "\xB3           You have entered .02" + std::string(8, ' ') +
                                    std::string(11, ' ') + "\xB3");
    EXPECT_EQ(Text(15, 14, 52),
              "\xB3 as the fractional dividend for " + NameField("Fund 2") + " \xB3");
    EXPECT_EQ(Text(16, 14, 52), "\xB3           with the trade date 03/16/1995         \xB3");
    EXPECT_EQ(Text(18, 21, 38), "\xC9" + std::string(36, '\xCD') + "\xBB");
    EXPECT_EQ(Text(19, 21, 38), "\xBA  Accept and save the above update  \xBA");
    EXPECT_EQ(Text(20, 21, 38), "\xBA  Reject the update, go to menu     \xBA");
    EXPECT_TRUE(IsRole(19, 23, 34, Role::kHiLite));
  });
  terminal.Press({keys::kEsc, keys::kEnter});  // Esc is ignored by the choice
  ASSERT_TRUE(Update());
  Store disk = Reload();
  EXPECT_EQ(disk.Dividend(1, 2).date_text, "03/16/95");
  EXPECT_EQ(disk.Dividend(1, 2).fraction, 0.02f);
  EXPECT_EQ(disk.Dividend(1, 2).date_value, *DateValueOfText("03/16/95"));
  EXPECT_EQ(disk.Dividend(2, 2).date_text, "03/15/95");
  EXPECT_EQ(disk.Dividend(3, 2).date_text, "12/15/94");
  EXPECT_EQ(disk.Dividend(4, 2).date_text, kEmptyDateMarker);
  EXPECT_EQ(disk.Dividend(1, 1).date_text, kEmptyDateMarker);
}

TEST_F(DividendUpdateTest, ADateNotLaterIsRefused) {
  TwoDividends();
  for (const char* date : {"031595", "031495"}) {
    PickFund2();
    terminal.Type(date).Press(keys::kEnter).Press(keys::Char('x'));
    ASSERT_TRUE(Update());
    EXPECT_EQ(Text(9, 20, 40), "The new date must be later then 03/15/95");
    EXPECT_EQ(Text(10, 11, 58), "An earlier date (not considered an update) can be inserted");
    EXPECT_EQ(Text(12, 28, 23), "`View/Edit files' menu.");
    EXPECT_EQ(Text(14, 26, 27), "Press any key to proceed...");
  }
  EXPECT_EQ(Reload().Dividend(1, 2).date_text, "03/15/95");
}

TEST_F(DividendUpdateTest, AnEmptyRecordTakesAnyDate) {
  terminal.Press({keys::kEnter, keys::kEnter});
  terminal.Then([&] { EXPECT_EQ(Row(6), std::string(80, ' ')); });
  terminal.Type("010180").Press(keys::kEnter).Type("0.01").Press(keys::kEnter).Press(keys::kEnter);
  ASSERT_TRUE(Update());
  EXPECT_EQ(Reload().Dividend(1, 1).date_text, "01/01/80");
}

TEST_F(DividendUpdateTest, SizeLimitsOfTheFraction) {
  struct Case {
    std::string typed;
    bool warned;
    bool refused;
  };
  const float above_half = std::nextafter(0.5f, 1.0f);
  char above_text[32];
  std::snprintf(above_text, sizeof above_text, "%.8f", static_cast<double>(above_half));
  ASSERT_EQ(std::string(above_text), "0.50000006");
  const Case cases[] = {{"0.5", false, false},
                        {above_text, true, false},
                        {"9.999", true, false},
                        {"10", false, true},
                        {"0", false, false}};
  int day = 1;
  std::string last_stored;
  for (const Case& c : cases) {
    terminal.Press({keys::kEnter, keys::kEnter});
    char date[16];
    std::snprintf(date, sizeof date, "04%02d95", day++);
    terminal.Type(date).Press(keys::kEnter).Type(c.typed).Press(keys::kEnter);
    terminal.Then([&] {
      if (c.refused) {
        EXPECT_EQ(Text(14, 7, 65),
                  "    This dividend has been rejected because it is too large.     ");
        EXPECT_EQ(Text(20, 7, 65),
                  "                Press any key to proceed...                      ");
        EXPECT_EQ(Text(13, 6, 67), "\xDA" + std::string(65, '\xC4') + "\xBF");
      } else if (c.warned) {
        EXPECT_EQ(Text(14, 9, 61), "              This dividend is unusually large.              ");
        EXPECT_EQ(Text(20, 8, 63), "\xC0" + std::string(61, '\xC4') + "\xD9");
      } else {
        EXPECT_TRUE(IsRole(19, 23, 34, Role::kHiLite)) << c.typed;  // straight to the choice
      }
    });
    if (c.refused || c.warned) terminal.Press(keys::Char(' '));  // the key after the box
    if (!c.refused) terminal.Press(keys::kEnter);                // accept at the choice
    ASSERT_TRUE(Update()) << c.typed;
    const DividendEntry newest = Reload().Dividend(1, 1);
    if (c.refused) {
      EXPECT_EQ(newest.date_text, last_stored) << "a refused fraction stores nothing";
    } else {
      EXPECT_EQ(newest.fraction, std::strtof(c.typed.c_str(), nullptr)) << c.typed;
      last_stored = newest.date_text.Str();
    }
  }
}

TEST_F(DividendUpdateTest, TheSecondChoiceChangesNothing) {
  TwoDividends();
  PickFund2();
  terminal.Type("063095").Press(keys::kEnter).Type("0.01").Press(keys::kEnter);
  terminal.Press({keys::kUp, keys::kEnter});
  ASSERT_TRUE(Update());
  EXPECT_EQ(store.Dividend(1, 2).date_text, "03/15/95");
  EXPECT_EQ(Reload().Dividend(1, 2).date_text, "03/15/95");
}

TEST_F(DividendUpdateTest, AFullRecordDropsItsOldestEntry) {
  for (int k = 1; k <= 51; ++k) {
    int m = 12 * 1995 - k;  // one a month back from December 1994
    int year = m / 12, month = m % 12 + 1;
    char text[16];
    std::snprintf(text, sizeof text, "%02d/15/%02d", month, year % 100);
    store.Dividend(k, 1) = {0.001f * k, DateValue(year, month, 15), DateText::From(text)};
  }
  SaveAll();
  terminal.Press({keys::kEnter, keys::kEnter});
  terminal.Type("011595").Press(keys::kEnter).Type("0.5").Press(keys::kEnter).Press(keys::kEnter);
  ASSERT_TRUE(Update());
  Store disk = Reload();
  EXPECT_EQ(disk.Dividend(1, 1).date_text, "01/15/95");
  EXPECT_EQ(disk.Dividend(2, 1).date_text, "12/15/94");
  EXPECT_EQ(disk.Dividend(51, 1).fraction, 0.050f);  // the old entry 50
  // The old entry 51 went to the archive, in the same save, as it was stored.
  const std::vector<DividendEntry>& archived = ArchivedDividendsOf(disk, 1);
  ASSERT_EQ(archived.size(), 1u);
  EXPECT_EQ(archived[0].date_text, "10/15/90");
  EXPECT_EQ(archived[0].fraction, 0.001f * 51);
  EXPECT_EQ(archived[0].date_value, DateValue(1990, 10, 15));
}

TEST_F(DividendUpdateTest, EscapesStoreNothing) {
  TwoDividends();
  // Esc on the record screen, in the date field, in the fraction field, in the picker.
  terminal.Press({keys::kEnter, keys::kEsc});
  ASSERT_TRUE(Update());
  PickFund2();
  terminal.Type("06").Press(keys::kEsc);
  ASSERT_TRUE(Update());
  PickFund2();
  terminal.Type("063095").Press(keys::kEnter).Type("0.1").Press(keys::kEsc);
  ASSERT_TRUE(Update());
  terminal.Press(keys::kEsc);
  ASSERT_TRUE(Update());
  EXPECT_EQ(Reload().Dividend(1, 2).date_text, "03/15/95");
  EXPECT_EQ(Reload().Dividend(1, 1).date_text, kEmptyDateMarker);
}

TEST_F(DividendUpdateTest, FractionHelp) {
  terminal.Press({keys::kEnter, keys::kEnter});
  terminal.Type("063095").Press(keys::kEnter).Press(keys::kF1);
  EXPECT_FALSE(Update());
  EXPECT_EQ(Text(15, 8, 64), "  The fraction (not percent) is the dividend per share divided  ");
  EXPECT_EQ(Text(24, 8, 64), "  Press <Esc> to stop the dividend entry and return to menu.    ");
  EXPECT_TRUE(IsRole(17, 8, 64, Role::kHelp));
  EXPECT_EQ(RoleAt(17, 7), Role::kNormal);
  EXPECT_EQ(Text(25, 1, 79), std::string(79, ' '));
  EXPECT_TRUE(IsRole(25, 1, 79, Role::kNormal));
}

}  // namespace
}  // namespace torvex
