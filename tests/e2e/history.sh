#!/usr/bin/env bash
# Correcting history as a user does it: one old price of a fund and one old index value, each
# typed over on the page of its date. The one-year column of the tool's table, whose period
# starts on that date, must show the new values once the program has ended.
source "$(dirname "$0")/lib.sh" "$@"
make_demo

report() { "$TORVEX_DATA" report --table 1 --date 11/30/26 --format csv "$DATA" | tr -d '\r' | grep -F -- "$1,"; }
# The first three periods do not touch 11/30/25; keep them to see that nothing else moved.
tech_before=$(report "Demo Tech Fund" | cut -d, -f1-4)
index_before=$(report "Demo Stock Index" | cut -d, -f1-4)

start
wait_for "Update share prices"

keys Right  # "View/Edit Files"
wait_for "Fund names list"
keys Down Down Enter  # "Share prices for a fund"
wait_for "Select the fund for the share price view/edit"
keys Down Down Down Down Down Down Enter  # the seventh fund, which pays no dividends
wait_for "Share prices for Demo Tech Fund"
expect_at 3 5 "11/30/26      242.37"
expect_at 15 5 "11/30/25"  # date 13: one year before the newest, line 13 of column 1
keys Down Enter  # "Alter (edit) a price on this page"
wait_for "Select the share price to alter"
keys Up Up Enter  # from line 1 up to line 14, then 13
wait_for "Enter a new value for Demo Tech Fund"
expect_at 19 18 "on 11/30/25"
type_text "121.185"  # half the newest price: the fund doubled in that year
keys Enter
wait_for "Next page of dates & prices"
expect_at 15 5 "11/30/25      121.18"
keys Escape
wait_for "Fund names list"  # back on the menu, the same menu open

keys Down Down Enter  # "Market index history"
wait_for "Market values for Demo Stock Index"
newest=$(row 3)
newest=${newest:4:20}
[[ "$newest" =~ ^"11/30/26 "\ +([0-9]+\.[0-9]{2})$ ]] || fail "no newest index value: '$newest'"
# The index is credited with the demo's 4 % a year: half of 1.04 times the newest value a year
# earlier makes the one-year change 100 % again.
old_value=$(awk -v v="${BASH_REMATCH[1]}" 'BEGIN { printf "%.4f", v * 1.04 / 2 }')
keys Down Enter
wait_for "Select the market value to alter"
keys Up Up Enter
wait_for "Enter a new value for Demo Stock Index"
expect_at 19 18 "on 11/30/25"
type_text "$old_value"
keys Enter
wait_for "Next page of dates & values"
shown=$(row 15)
[[ "${shown:4:20}" =~ ^"11/30/25 "\ +([0-9]+\.[0-9]{2})$ ]] || fail "no edited line: '$shown'"
keys Escape
wait_for "Fund names list"
keys Left
wait_for "Update share prices"
quit_from_first_menu

[ "$(report "Demo Tech Fund")" = "$tech_before,100.0" ] ||
  fail "the fund's table: $(report "Demo Tech Fund"), expected $tech_before,100.0"
[ "$(report "Demo Stock Index")" = "$index_before,100.0" ] ||
  fail "the index's table: $(report "Demo Stock Index"), expected $index_before,100.0"
summary=$("$TORVEX_DATA" check --list "$DATA")
grep -qF "121 price dates in use, newest 11/30/26" <<<"$summary" || fail "dates changed: $summary"
echo "ok"
