#!/usr/bin/env bash
# Correcting the record of price dates as a user does it: a date inserted into the middle of
# the full list, its prices typed through the view of that date, another date erased; then the
# files on disk hold the new list and a table can end on the new date.
source "$(dirname "$0")/lib.sh" "$@"
make_demo
start
wait_for "Update share prices"
keys Right  # "View/Edit Files"
wait_for "Dates of share prices"
keys Down Enter
wait_for "List of Dates for Share Prices"
expect_at 3 2 "11/30/26  07/31/25"
expect_at 4 2 "10/31/26"

# Insert 10/15/26 after date 2 (10/31/26); the list is full, so the oldest date goes.
keys Up Enter  # the action bar wraps to "Insert a date"
wait_for "Select the date which the inserted date will follow."
keys Down Enter
wait_for "Insert a new date for share prices"
expect_at 6 11 "The new date must be before 10/31/26 & after  09/30/26"
type_text "101526"
keys Enter
wait_for "Please confirm the date insertion of 10/15/2026"
wait_for "Completion will erase the data now for the oldest entry."
type_text "y"
wait_for "There are no share prices on file for the new date."
keys Enter
wait_for "List of Dates for Share Prices"
expect_at 5 2 "10/15/26"
expect_at 6 2 "09/30/26"

# View the new date 3 beside its neighbours and type its prices.
keys Enter  # "View prices for a date"
wait_for "Select the date for which prices will be shown."
keys Down Down Enter
wait_for "Share prices for all funds"
expect_at 3 32 "10/31/26  10/15/26  09/30/26"
expect_at 5 13 "Demo Growth Fund      49.63      0.00     47.96"
keys Down Enter  # "Edit the prices for 10/15/26"
wait_for "Edit share prices for 10/15/26"
# eight demo funds and the index; each edit starts from "0" in the first cell
for price in 48.75 16.25 48.5 23.75 11.25 63.5 232.5 37.25 3320.5; do
  keys Enter
  type_text "$price"
  keys Enter Down
done
keys Escape
wait_for "Accept the prices as shown"
keys Enter
wait_for "List of Dates for Share Prices"

# Erase date 5 (08/31/26).
keys Down Down Enter  # "Erase a date"
wait_for "Select the date to be considered for erasure."
keys Down Down Down Down Enter
wait_for "for 08/31/26"
type_text "Y"
wait_for "List of Dates for Share Prices"
expect_at 6 2 "09/30/26"
expect_at 7 2 "07/31/26"
keys Escape
wait_for "Dates of share prices"
keys Left  # back to the first menu
wait_for "Update share prices"
quit_from_first_menu

summary=$("$TORVEX_DATA" check --list "$DATA")
# 121 dates: one inserted (the oldest went to the archive), one erased (the archived date came
# back as date 121), and nothing left in the archive.
grep -qF "8 funds, 121 price dates in use, newest 11/30/26" <<<"$summary" ||
  fail "the dates on disk: $summary"
grep -qF "archive.csv" <<<"$summary" && fail "the archive still holds something: $summary"
oldest=$("$TORVEX_DATA" export --what prices "$DATA" | tail -1 | cut -d, -f1)
[ "$oldest" = "2016-11-30" ] || fail "the oldest date is $oldest, not the one that came back"
grep -qF "price on 11/30/26 50.51" <<<"$summary" || fail "the newest prices changed: $summary"
report=$("$TORVEX_DATA" report --table 1 --date 10/15/26 "$DATA") ||
  fail "no table for the new date: $report"
grep -qF "All time periods end on 10/15/26" <<<"$report" || fail "the table's date: $report"
# The one-year changes to 10/15/26 come from the prices typed for it (48.75, 232.5, 3320.5).
csv=$("$TORVEX_DATA" report --table 1 --date 10/15/26 --format csv "$DATA" | tr -d '\r')
for row in "Demo Growth Fund,,,,28.1" "Demo Tech Fund,,,,32.7" "Demo Stock Index,,,,17.1"; do
  grep -qxF "$row" <<<"$csv" || fail "not in the table for 10/15/26: $row
$csv"
done
echo "ok"
