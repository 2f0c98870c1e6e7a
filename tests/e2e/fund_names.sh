#!/usr/bin/env bash
# Renaming a fund, moving it to the top of the list and erasing another fund, as a user does
# it; afterwards the files must show the new order without the erased fund, and every other
# fund must keep its own prices and dividends.
source "$(dirname "$0")/lib.sh" "$@"
make_demo

# "name|what the check says of its dividends and newest price" for every fund, in list order.
fund_lines() {
  "$TORVEX_DATA" check --list "$DATA" | grep -E '^  [0-9]+\. ' |
    sed -E 's/^  [0-9]+\. (.*[^ ]) +slot [0-9]+, /\1|/'
}
# "name,four numbers" for every row of table 1, in report order.
report_rows() {
  "$TORVEX_DATA" report --table 1 --date 11/30/26 --kind relative --format csv "$DATA" | tail -n +2
}
before_funds=$(fund_lines)
before_rows=$(report_rows)
data_of() { grep -F -- "$1|" <<<"$before_funds" | cut -d'|' -f2; }
row_of() { grep -F -- "$1," <<<"$before_rows" | cut -d, -f2-; }

start
wait_for "Update share prices"
keys Right  # "View/Edit Files", its first item " Fund names list "
wait_for "Fund names list"
keys Enter
wait_for "Select next step"
expect_at 8 16 "Demo Bond Fund"

# Rename the fifth fund.
keys Down Enter  # "Change a fund name"
wait_for "Change a fund name"
keys Down Down Down Down Enter
wait_for "The name to edit is: Demo Bond Fund"
for _ in $(seq 17); do keys DC; done
type_text "Renamed Bond"
keys Enter
wait_gone "The name to edit is:"
expect_at 7 13 "Renamed Bond"
keys Escape
wait_for "Select next step"
keys Escape
wait_for "Fund Performance - TORVEX, V1.1"

# Move it to the top.
keys Right Right Down Down Enter  # "Configure", " Re-order the list of funds "
wait_for "Re-order fund names:"
expect_at 7 28 "Renamed Bond          5"
keys Down Down Down Down
type_text "1"
keys Enter
wait_for "Demo Growth Fund      2"
expect_at 3 28 "Renamed Bond"
keys Escape
wait_for "Fund Performance - TORVEX, V1.1"

# Erase the value fund, now fourth.
keys Left Left Enter  # back to "View/Edit Files", " Fund names list "
wait_for "Select next step"
expect_at 4 16 "Renamed Bond"
keys Up Enter  # the bar wraps from "Return to menu" to "Erase a fund"
wait_for "Erase a fund"
keys Down Down Down Enter
wait_for "for: Demo Value Fund"
type_text "y"
wait_gone "Demo Value Fund"
keys Escape
wait_for "Select next step"
keys Escape
wait_for "Fund Performance - TORVEX, V1.1"
keys Left Left  # menu 2 to menu 1, then round to " Quit "
wait_for "Quit this program"
keys Up Enter
wait_for "exit status 0"

expected=("Renamed Bond" "Demo Growth Fund" "Demo Income Fund" "Demo Intl Equity"
          "Demo Small Cap" "Demo Tech Fund" "Demo Balanced")
was=("Demo Bond Fund" "Demo Growth Fund" "Demo Income Fund" "Demo Intl Equity"
     "Demo Small Cap" "Demo Tech Fund" "Demo Balanced")
summary=$("$TORVEX_DATA" check --list "$DATA") || fail "the files do not load: $summary"
grep -qF "7 funds, 121 price dates in use, newest 11/30/26" <<<"$summary" ||
  fail "fund count or dates changed: $summary"
after_funds=$(fund_lines)
after_rows=$(report_rows)
[ "$(cut -d'|' -f1 <<<"$after_funds")" = "$(printf '%s\n' "${expected[@]}")" ] ||
  fail "the list does not follow the new order: $after_funds"
[ "$(cut -d, -f1 <<<"$after_rows")" = "$(printf '%s\n' "${expected[@]}" "Demo Stock Index")" ] ||
  fail "the table rows do not follow the new order: $after_rows"
for i in "${!expected[@]}"; do
  now=$(grep -F -- "${expected[$i]}|" <<<"$after_funds" | cut -d'|' -f2)
  [ "$now" = "$(data_of "${was[$i]}")" ] ||
    fail "${expected[$i]}: '$now', before '$(data_of "${was[$i]}")'"
  now=$(grep -F -- "${expected[$i]}," <<<"$after_rows" | cut -d, -f2-)
  [ "$now" = "$(row_of "${was[$i]}")" ] ||
    fail "${expected[$i]}: table row '$now', before '$(row_of "${was[$i]}")'"
done
[ "$(grep -F -- "Demo Stock Index," <<<"$after_rows")" = "$(grep -F -- "Demo Stock Index," <<<"$before_rows")" ] ||
  fail "the index row changed: $after_rows"
echo "ok"
