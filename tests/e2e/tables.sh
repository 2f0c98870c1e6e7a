#!/usr/bin/env bash
# The performance tables as a user meets them: table 1 for the newest date, the other two
# tables from its bar, a print-out to the settings' file, and a printer that fails.
source "$(dirname "$0")/lib.sh" "$@"
make_demo
funds=("Demo Growth Fund" "Demo Income Fund" "Demo Value Fund" "Demo Intl Equity"
       "Demo Bond Fund" "Demo Small Cap" "Demo Tech Fund" "Demo Balanced")

# A fund's row as "name v1 v2 v3 v4", from the pane and from the tool's comma-separated table.
screen_row() { pane | grep -F -- "$1" | head -1 | tr -s ' ' | sed 's/^ //; s/ $//'; }
report_row() {
  "$TORVEX_DATA" report --table 1 --date 11/30/26 --kind "$2" --format csv "$DATA" |
    tr -d '\r' | grep -F -- "$1," | tr ',' ' '
}
# Every fund's row on screen must match the tool's numbers for the kind of table shown.
expect_rows() {
  local kind=$1 name
  for name in "${funds[@]}"; do
    [[ "$(screen_row "$name")" =~ ^"$name"( -?[0-9]+\.[0-9]){4}$ ]] ||
      fail "$kind: no four numbers for $name on screen"
    [ "$(screen_row "$name")" = "$(report_row "$name" "$kind")" ] ||
      fail "$kind: '$(screen_row "$name")' differs from '$(report_row "$name" "$kind")'"
  done
}

open_table_1() {
  wait_for "Update share prices"
  keys Right Right  # "Performance Tables"
  wait_for "Table #1 - Mos. ="
  keys Enter
  wait_for "Select the terminal date for Performance Table #1"
  expect_at 3 2 "11/30/26"
  keys Enter  # the newest date is hi-lited first
  wait_for "Print this table"
}

start
open_table_1
expect_at 1 9 "Percent changes in share prices - Time periods end on 11/30/26"
expect_rows percent

keys Enter  # "Table 2, annualized returns"
wait_for "Annualized(%) changes in share prices - Time periods end on 11/30/26"
expect_rows annual
keys Right Enter  # "Table 3, relative to market"
wait_for "Relative(%) changes in share prices - Time periods end on 11/30/26"
expect_rows relative

keys Right Right Enter  # "Print this table"
wait_for "Make sure your printer is ready and paper positioned."
keys Enter
wait_for "Relative(%) changes in share prices"
[ -f "$DATA/printout.txt" ] || fail "nothing was printed to printout.txt"
diff <("$TORVEX_DATA" report --table 1 --date 11/30/26 --kind relative "$DATA") \
  "$DATA/printout.txt" >/dev/null || fail "the print-out differs from the tool's table"
keys Escape
wait_for "Table #1 - Mos. ="  # back on the menu of the tables
keys Left Left
wait_for "Update share prices"
quit_from_first_menu

# A printer command that fails: the program says so and the table comes back.
stop
sed -i 's/^printer = .*/printer = |false/' "$DATA/torvex.ini"
start
open_table_1
keys Left Enter  # the bar wraps from the first item to "Print this table"
wait_for "Make sure your printer is ready and paper positioned."
keys Enter
wait_for "Printing failed; nothing was printed."
keys x
wait_for "Percent changes in share prices - Time periods end on 11/30/26"
keys Escape
wait_for "Table #1 - Mos. ="  # back on the menu of the tables
keys Left Left
wait_for "Update share prices"
quit_from_first_menu
echo "ok"
