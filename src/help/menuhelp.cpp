#include "help/menuhelp.h"

#include <span>
#include <string_view>
#include <vector>

namespace torvex {

namespace {

// Add/Update, item 1: Update share prices (column 1)
constexpr std::string_view kUpdatePrices[] = {
    "  Enter the end-of-month share prices for each of the funds and the market    ",
    "  index.  The performances of funds are best calculated when share prices are ",
    "  for the close of the last day of the month.  If the price date is the day   ",
    "  before a stock market holiday (e.g., Friday, April 28, 1989) and the last   ",
    "  day of the month is on the holiday (April 30, 1989 was a Sunday), then the  ",
    "  prices are correct for the end of the month.  Use the end-of-month date for ",
    "  this type of entry.                                                         ",
    "                                                                              ",
    "  If your prices are for a day which is a few days off the true end-of-month, ",
    "  enter them and use the actual price date.  The program will adjust for a    ",
    "  a small error in time (up to a two weeks in some cases).                    ",
    "                                                                              ",
    "  The program will accept ten years of once-a-month share price entries.      ",
};

// Add/Update, item 2: Update dividend records (column 1)
constexpr std::string_view kUpdateDividends[] = {
    "  Enter a trade date and the latest fractional dividend received for a fund.  ",
    "  That fraction (not percent) is the dividend per share divided by the share  ",
    "  price on the trade date.                                                    ",
    "                                                                              ",
    "  Several weeks can go by from the time of the trade until you receive the    ",
    "  notice of the trade.  Recent printings of performance tables will be in     ",
    "  error if a dividend just entered has a date as early as the latest date in  ",
    "  the table.  Check this by comparing the table created after the dividend is ",
    "  entered in the program with the print-out you made previously.              ",
    "                                                                              ",
    "  The program will accept ten years of dividends, five times a year.  This    ",
    "  allows quarterly dividends and one special dividend per year.               ",
};

// Add/Update, item 3: Add a new fund to list (column 1)
constexpr std::string_view kAddFund[] = {
    "  The program can accommodate 16 funds or companies.  Use this option to add  ",
    "  a fund name to the list.  When a name is added, a file is automatically     ",
    "  established for that fund and subsequent share price updates will request   ",
    "  a price for the new fund.  You can insert share prices for older up-dates   ",
    "  by using the `Share prices for a fund' option in the `View/Edit files' menu.",
    "                                                                              ",
    "  The new fund name will be placed last in the order of presenting the funds. ",
    "  This order will be followed in screen presentations and print-outs.  If you ",
    "  want to change this order, use the `Re-order the list of funds' option from ",
    "  the `Configure' menu.                                                       ",
};

// View/Edit Files, item 1: Fund names list (column 5)
constexpr std::string_view kFundNames[] = {
    " The list of fund names is presented and you can ",
    " eliminate a fund or alter its name.             ",
    "                                                 ",
    " Note that erasing a fund name is final.  The    ",
    " share prices and dividends are also erased and  ",
    " cannot be recovered.                            ",
    "                                                 ",
    " Changing the order of presentation of the fund  ",
    " names can be done through the `Configure' menu. ",
};

// View/Edit Files, item 2: Dates of share prices (column 5)
constexpr std::string_view kPriceDates[] = {
    " Share prices for every fund along with the market index are to be ",
    " entered once each month.  All the entries for a month must be for ",
    " the same date.  This option allows an old date to be amended or   ",
    " erased.  Also, a new date can be inserted into the list in case   ",
    " it was accidentally skipped when updates were made.               ",
    "                                                                   ",
    " NOTE that erasure includes losing any share prices and the market ",
    " index on record for that date.                                    ",
    "                                                                   ",
    " The prices entered for any date can be viewed and edited in this  ",
    " option.  Use the `Share prices for a fund' option to edit share   ",
    " prices for a date using a different format.                       ",
};

// View/Edit Files, item 3: Share prices for a fund (column 5)
constexpr std::string_view kFundPrices[] = {
    " You can view the share price history for any fund you ",
    " choose.  Any selected share price can then be changed.",
    "                                                       ",
    " This option can also be used to enter old prices for  ",
    " for a new fund.  If you have the share prices which   ",
    " are correct for the dates of previous updates, you    ",
    " can enter them as though they were changes.           ",
    "                                                       ",
    " The dates of share price entries cannot be changed    ",
    " with this option.  Use the option just above this one ",
    " to change or omit dates.                              ",
};

// View/Edit Files, item 4: Dividend record for a fund (column 5)
constexpr std::string_view kDividendRecord[] = {
    " You can view the dividend history of any fund you     ",
    " choose.  Any trade date or dividend fraction can then ",
    " be changed.                                           ",
    "                                                       ",
    " Unlike share prices which have the same entry dates   ",
    " for all funds, the dividend records have trade dates  ",
    " which are individual for each fund.  Any change made  ",
    " affects only the fund being viewed.                   ",
};

// View/Edit Files, item 5: Market index history (column 5)
constexpr std::string_view kIndexHistory[] = {
    " The market index can be any common index which you can obtain regularly.",
    " The Standard & Poor 500 is the one often used to compare with fund      ",
    " performance.  The current index value is entered each month along with  ",
    " share prices as though it was a share price.  It will be used in tables ",
    " to compare with the performance of your funds.                          ",
    "                                                                         ",
    " This option allows the changing of previously entered index values.     ",
    " If you want to correct the market index so that its dividends (which    ",
    " are not reflected in the value of the index) are approximated, you can  ",
    " supply a value for the average annual fractional return of your index   ",
    " by using the `Configure' menu option for the market index annual return.",
};

// Performance Tables, page 1
constexpr std::string_view kTablesPage1[] = {
    " This option will create a table which shows changes in the value of a share of ",
    " of each fund.  The change in value includes the effect of dividends which are  ",
    " treated as though they were re-invested for each fund and for the market index.",
    " This treatment puts all funds and the market index on a comparable basis.      ",
    " Note that it is important that all dividends for mutual funds be included to   ",
    " get fair comparisons.                                                          ",
    "                                                                                ",
    " The changes in share values are presented for each fund and for up to four     ",
    " time periods.  All of those time periods end on the same date which you will   ",
    "                                                                                ",
    "      Press <Esc> to return to menu ....any other key for more help...          ",
};

// Performance Tables, page 2
constexpr std::string_view kTablesPage2[] = {
    " select.  The length of the four time periods is shown as a number of months    ",
    " and follows the number of the table in the hi-lited item in the menu.  These   ",
    " time periods are pre-selected through the `Adjust performance table columns'   ",
    " option in the `Configure' menu.                                                ",
    "                                                                                ",
    " After selecting the type of table and then the terminal date for the time per- ",
    " iods, a table showing the percentage change in the share values (including the ",
    " effect of dividends) for each fund during each time period.  This table will   ",
    " be shown on the screen and you can elect to print it out.  You can also elect  ",
    "                                                                                ",
    "      Press <Esc> to return to menu ....any other key for more help...          ",
};

// Performance Tables, page 3
constexpr std::string_view kTablesPage3[] = {
    " to view and print another table for the same periods but with each change in   ",
    " the fund performance annualized.  That is, it is shown as the percentage       ",
    " change which would occur if the rate of change persisted for one year.         ",
    "                                                                                ",
    " A third table (same time periods) can be viewed and printed.  This table lists ",
    " annualized returns compared to the market index.  The difference between the   ",
    " annual return of each fund and the annual return of the market index is shown. ",
    " This table allows a comparison in performance between the market and the funds ",
    " to be seen easily.                                                       ",
    "                                                                                ",
    "      Press <Esc> to return to menu ....any other key for more help...          ",
};

// Performance Tables, page 4
constexpr std::string_view kTablesPage4[] = {
    " Five different table types (Table #1 to Table #5 as seen in the menu) can be   ",
    " designated.  The time periods for each will be saved from one computing        ",
    " session to another.  Use the `Adjust performance table periods' option in the  ",
    " `Configure' menu to set or change the time periods for any table.              ",
    "                                                                                ",
    "                                       END                                      ",
};

// Configure, item 1: Adjust performance table periods (column 17)
constexpr std::string_view kAdjustPeriods[] = {
    " Select the time periods which will be used in a performance ",
    " table.  These periods will range from 1 to 120 months.  The ",
    " table will have columns, one for each time period.  Each    ",
    " column will contain fund performances for the designated    ",
    " time period.                                                ",
    "                                                             ",
    " A zero may also be selected for a time period.  This will   ",
    " cause blanks to be printed in that column.                  ",
};

// Configure, item 2: Select new colors for the display (column 19)
constexpr std::string_view kSelectColours[] = {
    " If you are using a color monitor, you can select a set of ",
    " colors for your display.  The new color combinations are  ",
    " picked from a table.  Three selections must be made, one  ",
    " each for the appearance of normal text, the appearance of ",
    " Hi-Lite bars (as in above menu line for selecting colors),",
    " and for help boxes (which you are now reading).           ",
    "                                                           ",
    " After selecting the three new color combinations, you     ",
    " will have a choice between retaining the color set you    ",
    " now see or changing to the new set.  The set you choose   ",
    " will be saved and used in subsequent computing sessions.  ",
};

// Configure, item 3: Re-order the list of funds        (column 20)
constexpr std::string_view kReorderFunds[] = {
    " In presenting lists or tables containing the fund names, ",
    " the order of those names can be set using this option.   ",
    " this order will be used for both screen displays and     ",
    " print-outs.                                              ",
    "                                                          ",
    " When the market index is part of the presentation, it    ",
    " will be shown last.                                      ",
};

// Configure, item 4: Select market index annual return (column 21)
constexpr std::string_view kIndexReturn[] = {
    " A single value can be entered as the long term, average ",
    " annual return for the market index.  This value will be ",
    " applied to all time periods for the index.              ",
    "                                                         ",
    " Although market performance is always just aproximated  ",
    " by using an index, use of a good estimate for a return  ",
    " on the shares which comprise the index will improve the ",
    " comparison between fund and market performances.  It    ",
    " will not affect the comparison of performances between  ",
    " funds.  For a broad market index, long term fractional  ",
    " returns of 0.04 or 0.05 are about right.                ",
};

// Configure, item 5: Select name of market index (column 17)
constexpr std::string_view kIndexName[] = {
    " The name of the market index chosen to measure the perform- ",
    " ance of the funds can be entered or changed with this op-   ",
    " tion.  If you have been entering values for an index during ",
    " share price updates and now choose to use a different index,",
    " you will also have to use the `Market index history' option ",
    " of the `View/Edit files' menu to change all of the old      ",
    " index values to agree with the new index.  Every date must  ",
    " have a correct index value assigned to it.                  ",
    "                                                             ",
    " The market index should be chosen with care initially.  The ",
    " Standard & Poor 500 is recommended as broad and available.  ",
};
struct HelpBlock {
  int col;
  std::span<const std::string_view> lines;
};

// By menu (1, 2, 4) and item.
const HelpBlock kMenu1[] = {{1, kUpdatePrices}, {1, kUpdateDividends}, {1, kAddFund}};
const HelpBlock kMenu2[] = {
    {5, kFundNames}, {5, kPriceDates}, {5, kFundPrices}, {5, kDividendRecord}, {5, kIndexHistory}};
const HelpBlock kMenu4[] = {{17, kAdjustPeriods},
                            {19, kSelectColours},
                            {20, kReorderFunds},
                            {21, kIndexReturn},
                            {17, kIndexName}};
const std::span<const std::string_view> kTablePages[] = {kTablesPage1, kTablesPage2, kTablesPage3,
                                                         kTablesPage4};

void WriteBlock(Screen& screen, int col, std::span<const std::string_view> lines) {
  for (std::string_view line : lines) {
    // A line feed on the window's last row would scroll it.
    screen.WindowWrite(col, line, screen.WindowRow() < screen.WindowBottom());
  }
}

}  // namespace

void ShowMenuHelp(App& app, int menu, int items, int bar_row) {
  Screen& screen = app.screen;
  screen.SetTextWindow(items + 7, 23);
  const int item = bar_row - 5;
  switch (menu) {
    case 1: WriteBlock(screen, kMenu1[item - 1].col, kMenu1[item - 1].lines); break;
    case 2: WriteBlock(screen, kMenu2[item - 1].col, kMenu2[item - 1].lines); break;
    case 3:
      for (int page = 0; page < 4; ++page) {
        if (page > 0) screen.ClearWindow();
        WriteBlock(screen, 1, kTablePages[page]);
        if (page == 3) break;
        Key key = screen.ReadKey();
        if (!key.Extended() && key.code == code::kEsc) break;
      }
      break;
    case 4: WriteBlock(screen, kMenu4[item - 1].col, kMenu4[item - 1].lines); break;
    default: break;  // the Quit menu has no help
  }
}

}  // namespace torvex
