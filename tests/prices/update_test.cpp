/*
 * Runs the share price update against a scripted terminal and checks the cells drawn, the store in
 * memory and the files read back from disk. A test builds and saves a history, queues the date and
 * price keys, and only then starts the run, because the keys must be waiting when the procedure
 * asks for them. Checks queued with Then look at the screen between two key presses, while checks
 * after the run see where it stopped. The run gives false where the script ends with the procedure
 * still asking for a key, and true where it came to an end, be that a save, an abort or a refused
 * date.
 */
#include "prices/update.h"

#include <gtest/gtest.h>

#include "support/test_app.h"

namespace torvex {
namespace {

using testing::AddFunds;
using testing::DateRecord;
using testing::MonthEndDates;
using testing::ScreenTest;

// Date slot 1 is the newest and higher slots are older. Price columns 1 and up belong to the
// funds, and column 17 holds the Market Index however few funds there are.
class UpdatePricesTest : public ScreenTest {
 protected:
  // Two funds and three month-end dates up to 01/31/95, saved to disk.
  void ThreeMonths() {
    AddFunds(store, 2);
    MonthEndDates(store, 3, 1995, 1);
    // Every price names its own slot: fund 1 has 11, 12 and 13 from newest to oldest, and the
    // index 301, 302 and 303. After a shift the value alone tells which slot it came from.
    for (int d = 1; d <= 3; ++d) {
      store.Price(d, 1) = 10.0f + d;
      store.Price(d, 2) = 20.0f + d;
      store.Price(d, 17) = 300.0f + d;
    }
    SaveAll();
  }
  bool Update() { return Run(UpdateSharePrices); }
  // Only the six digits are typed, since the slashes already stand in the entry field.
  void TypeDate(const char* mmddyy) { terminal.Type(mmddyy).Press(keys::kEnter); }
  void TypePrices(std::initializer_list<const char*> prices) {
    for (const char* p : prices) terminal.Type(p).Press(keys::kEnter);
  }
  // The snapshot must be taken after the history was saved and before the run. Date texts and all
  // 17 price columns are compared, including columns without a fund.
  void ExpectUnchangedOnDisk(const Store& before) {
    Store now = Reload();
    for (int d = 1; d <= kPriceDates; ++d) {
      EXPECT_EQ(now.PriceDate(d).date_text, before.PriceDate(d).date_text) << d;
      for (int s = 1; s <= 17; ++s) EXPECT_EQ(now.Price(d, s), before.Price(d, s));
    }
  }
};

TEST_F(UpdatePricesTest, FirstScreenTexts) {
  ThreeMonths();
  // With no keys queued the run stops at the date entry, which leaves the first screen in place
  // for the checks.
  EXPECT_FALSE(Update());
  EXPECT_EQ(Text(1, 30, 19), "Update Share Prices");
  EXPECT_EQ(Text(3, 14, 52), "The price of a share for each fund should be entered");
  EXPECT_EQ(Text(4, 14, 54), "every month, preferably for the last day of the month.");
  EXPECT_EQ(Text(5, 14, 44), "The last share price update was for 01/31/95");
  EXPECT_EQ(Text(7, 21, 29), "The date for this update is: ");
  EXPECT_EQ(Text(7, 50, 8), "  /  /  ");
  EXPECT_TRUE(IsRole(7, 50, 8, Role::kHiLite));
  EXPECT_EQ(Text(25, 4, 13), " <F1> = Help ");
  EXPECT_TRUE(IsRole(25, 4, 13, Role::kHelp));
}

TEST_F(UpdatePricesTest, IntervalFromTheNewestDate) {
  struct Case {
    const char* date;
    enum { kPasses, kAsks, kRefused } outcome;
  };
  // Counted from 01/31/95, 02/28 is 28 days on and passes. 02/10 is only 10 days on and 04/30 is
  // 89, both more than two weeks away from a month, so they ask. The same day and an earlier day
  // are refused, so the new date must be strictly later.
  const Case cases[] = {{"022895", Case::kPasses},
                        {"021095", Case::kAsks},
                        {"043095", Case::kAsks},
                        {"013195", Case::kRefused},
                        {"011595", Case::kRefused}};
  for (const Case& c : cases) {
    ThreeMonths();
    TypeDate(c.date);
    // The refusal waits for a key before it returns; without this one the script would run out
    // there and the result would be false.
    if (c.outcome == Case::kRefused) terminal.Press(keys::Char('x'));
    bool returned = Update();
    switch (c.outcome) {
      case Case::kPasses:
        EXPECT_FALSE(returned) << c.date;
        EXPECT_EQ(Text(1, 12, 33), "Enter share prices for 02/28/1995") << c.date;
        break;
      case Case::kAsks:
        EXPECT_FALSE(returned) << c.date;
        // Columns 35 to 44, between this piece and the next, are the ten cells left for the date
        // and are not compared here.
        EXPECT_EQ(Text(9, 16, 19), "The date selected (") << c.date;
        EXPECT_EQ(Text(9, 45, 18), ") is more than two") << c.date;
        EXPECT_EQ(Text(10, 17, 46), "weeks off the preferred interval of one month.");
        EXPECT_EQ(Text(11, 15, 51), "Please confirm the use of this date for the update.");
        EXPECT_EQ(Text(13, 17, 45), "Do you want to continue with this date?...Y/N");
        break;
      case Case::kRefused:
        EXPECT_TRUE(returned) << c.date;
        EXPECT_EQ(Text(9, 14, 51), "The date entered must be later than the last entry.");
        EXPECT_EQ(Text(11, 26, 28), "Press any key to continue...");
        break;
    }
  }
}

TEST_F(UpdatePricesTest, ConfirmationTakesYOrN) {
  ThreeMonths();
  TypeDate("021095");
  // Neither key answers the question: the letter is passed over and F1 brings up the help text
  // checked next.
  terminal.Press({keys::Char('a'), keys::kF1});
  terminal.Then([&] {
    EXPECT_EQ(Text(15, 2, 75),
              "Share prices should be based on the price at the close of trade on the last");
    EXPECT_EQ(Text(24, 2, 29), "abort this option, enter <N>.");
    EXPECT_TRUE(IsRole(21, 1, 80, Role::kHelp));
  });
  terminal.Press(keys::Char('y'));
  EXPECT_FALSE(Update());
  EXPECT_EQ(Text(1, 12, 33), "Enter share prices for 02/10/1995");

  // The first run stopped at the price grid and stored nothing, so 01/31/95 is still the newest
  // date and the same entry asks again. This time a capital N ends the procedure.
  TypeDate("021095");
  terminal.Press(keys::Char('N'));
  EXPECT_TRUE(Update());
  EXPECT_EQ(store.PriceDate(1).date_text, "01/31/95");
}

TEST_F(UpdatePricesTest, PriceGridWithTheLastPrices) {
  ThreeMonths();
  TypeDate("022895");
  // One price is entered and no more, so row 5 shows a finished line and row 6 the line still
  // waiting for input.
  terminal.Type("11.5").Press(keys::kEnter);
  EXPECT_FALSE(Update());
  EXPECT_EQ(Text(3, 8, 43), "Fund Name          Update Price  Last Price");
  EXPECT_EQ(Text(4, 8, 43), "-----------------  ------------  ----------");
  // name, two blanks, the typed price through "#########.##", two blanks, the last price
  EXPECT_EQ(Text(5, 8, 43),
            testing::NameField("Fund 1") + "  " + "       11.50" + "  " + "     11.00");
  // The 31 columns are the name (17), two blanks and the new price (12); a finished line has lost
  // its hi-lite.
  EXPECT_TRUE(IsRole(5, 8, 31, Role::kNormal));
  EXPECT_EQ(Text(6, 8, 17), testing::NameField("Fund 2"));
  EXPECT_TRUE(IsRole(6, 8, 17, Role::kHiLite));
  EXPECT_TRUE(IsRole(6, 28, 11, Role::kHiLite));
  EXPECT_EQ(Text(6, 41, 10), "     21.00");
  // The index line follows the last fund, here on row 7 after two funds on rows 5 and 6.
  EXPECT_EQ(Text(7, 8, 12), "Market Index");
  EXPECT_EQ(Text(7, 41, 10), "    301.00");
  EXPECT_EQ(Row(23), std::string(80, '-'));
  EXPECT_EQ(Text(24, 3, 73),
            "Enter the share price for the update.  Press <Enter/return> when correct.");
  EXPECT_EQ(Text(25, 20, 48), "<Esc> = abort this update procedure, go to menu.");
}

TEST_F(UpdatePricesTest, AcceptShiftsTheHistoryAndSavesBothFiles) {
  ThreeMonths();
  TypeDate("022895");
  // Prices are asked for fund by fund with the index last, so two funds need three entries.
  TypePrices({"11.5", "22.25", "310"});
  terminal.Then([&] {
    EXPECT_EQ(Text(8, 56, 20), "Select the next step");
    EXPECT_EQ(Text(9, 52, 29), "\xC9" + std::string(27, '\xCD') + "\xBB");
    EXPECT_EQ(Text(10, 52, 29), "\xBA Accept the prices shown   \xBA");
    // The bar starts on the accept line, which is why a plain Enter is enough to save.
    EXPECT_TRUE(IsRole(10, 54, 25, Role::kHiLite));
    EXPECT_EQ(Text(24, 16, 48), "Use the Up/Down cursors to move the Hi-Lite bar.");
    EXPECT_EQ(Text(25, 17, 45), "Press <Enter/Return> to select the next step.");
  });
  terminal.Press({keys::kEsc, keys::kEnter});  // Esc is ignored by the next-step menu
  ASSERT_TRUE(Update());
  Store disk = Reload();
  EXPECT_EQ(disk.PriceDate(1).date_text, "02/28/95");
  // 06/30/90 gives 126 in FirstUpdateEver; 182 is 56 more, one for each month from June 1990 to
  // February 1995.
  EXPECT_EQ(disk.PriceDate(1).date_value, 182.0f);
  EXPECT_EQ(disk.PriceDate(2).date_text, "01/31/95");
  // The three old dates moved down by one, so the oldest went from slot 3 to slot 4 and slot 5 is
  // still empty.
  EXPECT_EQ(disk.PriceDate(4).date_text, "11/30/94");
  EXPECT_EQ(disk.PriceDate(5).date_text, kEmptyDateMarker);
  EXPECT_EQ(disk.Price(1, 1), 11.5f);
  EXPECT_EQ(disk.Price(1, 2), 22.25f);
  EXPECT_EQ(disk.Price(1, 17), 310.0f);
  EXPECT_EQ(disk.Price(2, 1), 11.0f);
  // Was 20 + 3 in slot 3 before the shift; dates and prices have to move together.
  EXPECT_EQ(disk.Price(4, 2), 23.0f);
  EXPECT_EQ(disk.Price(4, 17), 303.0f);
}

TEST_F(UpdatePricesTest, APriceWithACommaOfNoDigitGroupIsNeverTakenWhole) {
  ThreeMonths();
  TypeDate("022895");
  // "49,56" rings the bell and stays on the line; the comma is corrected to a point.
  terminal.Type("49,56").Press(keys::kEnter);
  terminal.Then([&] { EXPECT_EQ(terminal.bells.size(), 1u); });
  // Three steps left from the end of "49,56" reach the comma, and the point typed there replaces
  // it, giving 49.56.
  terminal.Press({keys::kLeft, keys::kLeft, keys::kLeft}).Type(".").Press(keys::kEnter);
  // Three digits follow the comma in "1,022.25", so it counts as a digit group and the price is
  // read as 1022.25.
  TypePrices({"1,022.25", "310"});
  terminal.Press(keys::kEnter);
  ASSERT_TRUE(Update());
  Store disk = Reload();
  EXPECT_EQ(disk.Price(1, 1), 49.56f);
  EXPECT_EQ(disk.Price(1, 2), 1022.25f);
  // Still the one bell from the first entry: neither the corrected price nor the grouped one rang
  // it.
  EXPECT_EQ(terminal.bells.size(), 1u);
}

TEST_F(UpdatePricesTest, FirstUpdateEver) {
  AddFunds(store, 1);
  SaveAll();
  terminal.Then(
      [&] { EXPECT_EQ(Text(5, 14, 46), "The last share price update was for (No entry)"); });
  // With no earlier date there is no interval to judge, so the run goes straight to the prices
  // without a question.
  TypeDate("063090");
  terminal.Then([&] { EXPECT_EQ(Text(5, 41, 10), "      0.00"); });
  TypePrices({"10", "100"});
  terminal.Press(keys::kEnter);
  ASSERT_TRUE(Update());
  Store disk = Reload();
  EXPECT_EQ(disk.PriceDate(1).date_text, "06/30/90");
  EXPECT_EQ(disk.PriceDate(1).date_value, 126.0f);
  EXPECT_EQ(disk.Price(1, 1), 10.0f);
  EXPECT_EQ(disk.Price(1, 17), 100.0f);
  EXPECT_EQ(disk.PriceDate(2).date_text, kEmptyDateMarker);
}

TEST_F(UpdatePricesTest, NoFundsOnlyTheIndexLine) {
  SaveAll();
  TypeDate("063090");
  // A single entry completes the grid, because the index is the only line when there are no funds.
  TypePrices({"250"});
  terminal.Then([&] {
    EXPECT_EQ(Text(5, 8, 12), "Market Index");
    EXPECT_EQ(Row(6), std::string(80, ' '));
  });
  terminal.Press(keys::kEnter);
  ASSERT_TRUE(Update());
  EXPECT_EQ(Reload().Price(1, 17), 250.0f);
}

TEST_F(UpdatePricesTest, EscOnTheLastPriceLineStoresNothing) {
  ThreeMonths();
  Store before = store;
  TypeDate("022895");
  TypePrices({"11.5", "22.25"});
  // The "31" is never confirmed with Enter. Esc here must also drop the two prices already
  // accepted, both in memory and on disk.
  terminal.Type("31").Press(keys::kEsc);
  ASSERT_TRUE(Update());
  EXPECT_EQ(store.PriceDate(1).date_text, "01/31/95");
  EXPECT_EQ(store.Price(1, 1), 11.0f);
  ExpectUnchangedOnDisk(before);
}

TEST_F(UpdatePricesTest, AbortStoresNothing) {
  ThreeMonths();
  Store before = store;
  TypeDate("022895");
  TypePrices({"1", "2", "3"});
  // Up from the first choice wraps round to the last one, the abort. Without the wrap, Enter would
  // accept and the files would change.
  terminal.Press({keys::kUp, keys::kEnter});
  ASSERT_TRUE(Update());
  EXPECT_EQ(store.PriceDate(1).date_text, "01/31/95");
  ExpectUnchangedOnDisk(before);
}

TEST_F(UpdatePricesTest, ChangeThenAcceptStoresTheCorrectedPrices) {
  ThreeMonths();
  TypeDate("022895");
  TypePrices({"11.5", "22.25", "310"});
  terminal.Press({keys::kDown, keys::kEnter});  // "Change some of the prices"
  terminal.Then([&] {
    EXPECT_EQ(Text(24, 1, 78),
              "Up/Down cursor to move to price for edit.  Press <Enter/Return> to start edit.");
    EXPECT_EQ(Text(25, 3, 13), " <F1> = Help ");
    EXPECT_EQ(Text(25, 22, 55), "<Enter/Return> = accept new line    <Esc> = End editing");
    EXPECT_TRUE(IsRole(11, 54, 25, Role::kNormal));
  });
  // Down goes from fund 1 to fund 2, Enter opens its price, and the 3 overwrites the first digit,
  // turning 22.25 into 32.25. The second Enter takes the line and Esc leaves the editing.
  terminal.Press({keys::kDown, keys::kEnter, keys::Char('3'), keys::kEnter, keys::kEsc});
  terminal.Then([&] { EXPECT_TRUE(IsRole(10, 54, 25, Role::kHiLite)); });  // back on label 1
  terminal.Press(keys::kEnter);
  ASSERT_TRUE(Update());
  Store disk = Reload();
  EXPECT_EQ(disk.Price(1, 1), 11.5f);
  EXPECT_EQ(disk.Price(1, 2), 32.25f);
  EXPECT_EQ(disk.Price(1, 17), 310.0f);
}

TEST_F(UpdatePricesTest, ChangeEscAtOnceThenAcceptStoresTheTypedPrices) {
  ThreeMonths();
  TypeDate("022895");
  TypePrices({"1.25", "2.5", "3.75"});
  // Esc during editing only goes back to the next-step menu, unlike Esc during the first entry,
  // which aborts. The typed prices are kept and the last Enter accepts them.
  terminal.Press({keys::kDown, keys::kEnter, keys::kEsc, keys::kEnter});
  ASSERT_TRUE(Update());
  Store disk = Reload();
  EXPECT_EQ(disk.Price(1, 1), 1.25f);
  EXPECT_EQ(disk.Price(1, 2), 2.5f);
  EXPECT_EQ(disk.Price(1, 17), 3.75f);
}

TEST_F(UpdatePricesTest, AFullHistoryDropsTheOldestDate) {
  AddFunds(store, 1);
  // Fills all 121 slots, from 12/31/00 in slot 1 back 120 months to 12/31/90 in slot 121, so one
  // more date has to push one out.
  MonthEndDates(store, 121, 2000, 12);
  for (int d = 1; d <= 121; ++d) {
    store.Price(d, 1) = static_cast<float>(d);
    store.Price(d, 17) = static_cast<float>(1000 + d);
  }
  store.Price(121, 5) = 77.0f;  // a slot above FundCount is not moved
  SaveAll();
  TypeDate("013101");
  TypePrices({"0.5", "999"});
  terminal.Press(keys::kEnter);
  ASSERT_TRUE(Update());
  Store disk = Reload();
  EXPECT_EQ(disk.PriceDate(1).date_text, "01/31/01");
  EXPECT_EQ(disk.PriceDate(2).date_text, "12/31/00");
  EXPECT_EQ(disk.PriceDate(121).date_text, "01/31/91");  // 12/31/90 is gone
  for (int d = 2; d <= 121; ++d) {
    // Slot d now holds what slot d - 1 held: slot 2 has 1 and slot 121 has 120, while the old 121
    // has left the history.
    EXPECT_EQ(disk.Price(d, 1), static_cast<float>(d - 1)) << d;
    EXPECT_EQ(disk.Price(d, 17), static_cast<float>(1000 + d - 1)) << d;
  }
  EXPECT_EQ(disk.Price(121, 5), 77.0f);
  // 12/31/90 went to the archive with its prices, in the same save; a slot above FundCount has
  // no fund and no column there.
  ASSERT_EQ(disk.archive.View().dates.size(), 1u);
  EXPECT_EQ(disk.archive.View().dates[0].date.date_text, "12/31/90");
  EXPECT_EQ(disk.archive.View().funds, std::vector<std::string>{"Fund 1"});
  EXPECT_EQ(disk.archive.View().dates[0].prices, std::vector<float>{121.0f});
  // The index of the dropped date, 1000 + 121, is kept apart from the fund prices.
  EXPECT_EQ(disk.archive.View().dates[0].index, 1121.0f);
}

}  // namespace
}  // namespace torvex
