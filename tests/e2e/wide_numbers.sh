#!/usr/bin/env bash
# One price typed ten times too large: a fund at 10.00 every month gets 100.00 in the monthly
# update. Its annualized one-month change (10^12) is too wide for its cell; the program stays
# up through all five tables, cuts the number at the edge of the screen and prints every table.
source "$(dirname "$0")/lib.sh" "$@"
make_demo

# Writes bytes (given as \xNN escapes) into a data file at an offset.
patch() { printf "$3" | dd of="$DATA/$1" bs=1 seek="$2" conv=notrunc status=none; }
# Demo Tech Fund (slot 7, no dividends) at 10.00 on all 121 dates.
for d in $(seq 1 121); do patch shrprc.dta $((7 + 68 * (d - 1) + 4 * 6)) '\x00\x00\x20\x41'; done
# Table 1: periods 12, 6, 3 and 1 months.
patch tables.dta 7 '\x0c\x00\x06\x00\x03\x00\x01\x00'
"$TORVEX_DATA" check "$DATA" >/dev/null || fail "the patched files do not load"

start
wait_for "Update share prices"
keys Enter
wait_for "The last share price update was for 11/30/26"
type_text "123126"
keys Enter
wait_for "Enter share prices for 12/31/2026"
for price in 10 10 10 10 10 10 100 10 2000; do  # the seventh is the typo
  type_text "$price"
  keys Enter
done
wait_for "Select the next step"
keys Enter  # "Accept the prices shown"
wait_for "Update share prices"

tech_row=11  # Demo Tech Fund is the seventh fund on screen
print_shown() {
  keys Left Enter  # the bar wraps from the first item to "Print this table"
  wait_for "Make sure your printer is ready and paper positioned."
  keys Enter
  wait_for "Print this table"
}
keys Right Right  # "Performance Tables"
for n in 1 2 3 4 5; do
  wait_for "Table #$n - Mos. ="
  if [ "$n" -gt 1 ]; then keys Down; fi  # the bar stays on the table shown last
  keys Enter
  wait_for "Select the terminal date for Performance Table #$n"
  keys Enter  # the newest date, 12/31/26
  wait_for "Percent changes in share prices - Time periods end on 12/31/26"
  print_shown
  keys Enter  # "Table 2, annualized returns"
  wait_for "Annualized(%) changes in share prices - Time periods end on 12/31/26"
  if [ "$n" = 1 ]; then
    # 12, 6, 3 months fit; one month runs to the edge and is cut there.
    expect_at $tech_row 20 "       900.0"
    expect_at $tech_row 50 "    999900.0"
    expect_at $tech_row 65 "%100000000376832"
  fi
  if [ "$n" = 4 ]; then
    # One month in the first column: cut so that a blank stays before the next cell.
    expect_at $tech_row 20 "%1000000003768 "
  fi
  print_shown
  keys Right Enter  # "Table 3, relative to market"
  wait_for "Relative(%) changes in share prices - Time periods end on 12/31/26"
  print_shown
  keys Escape
done
wait_for "Table #1 - Mos. ="
keys Left Left
wait_for "Update share prices"
quit_from_first_menu
grep -qF "exit status 0" <(pane) || fail "the program did not end normally"

out="$DATA/printout.txt"
[ "$(grep -c "Changes in Share Prices" "$out")" = 15 ] || fail "not 15 print-outs in $out"
! grep -q $'\f' "$out" || fail "a form feed in the print file"
# A cell too wide keeps the blanks in front of it: every "%" follows a blank.
! grep -qE '[^ ]%' "$out" || fail "two cells run together: $(grep -E '[^ ]%' "$out" | head -1)"
# The second print-out of table 1 is the annualized table as the tool prints it.
"$TORVEX_DATA" report --table 1 --date 12/31/26 --kind annual "$DATA" >"$WORK/annual.txt"
grep -qF -f <(grep -F "Demo Tech Fund" "$WORK/annual.txt") "$out" ||
  fail "the annualized line of the tool is not in the print file"
grep -qF "%100000000376832.0" "$WORK/annual.txt" || fail "the tool cut the wide number"
echo "ok"
