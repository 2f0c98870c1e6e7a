#!/usr/bin/env bash
# A fund's dividend record on the demo data: correct a fraction, insert a forgotten older
# dividend and give it its fraction, erase a wrong one; then the tool's table for the periods
# that cover those dates shows the changed total return, and the other periods stay.
source "$(dirname "$0")/lib.sh" "$@"
make_demo
fund="Demo Growth Fund"
# The fund's row of table 1 (1, 3, 6 and 12 months to 11/30/26) as "v1 v2 v3 v4".
report_row() {
  "$TORVEX_DATA" report --table 1 --date 11/30/26 --kind percent --format csv "$DATA" |
    grep -F -- "$fund," | cut -d, -f2- | tr ',' ' '
}
before=$(report_row)

start
wait_for "Update share prices"
keys Right  # "View/Edit Files"
wait_for "Dividend record for a fund"
keys Down Down Down Enter
wait_for "Select the fund for the dividend review"
keys Enter  # the first fund
wait_for "Trade date and dividend fraction list for $fund"
expect_at 3 4 "09/15/26"
expect_at 4 4 "06/15/26"
old_newest=$(row 3 | cut -c16-23)  # the fractions of 09/15/26 and of 06/15/26
old_erased=$(row 4 | cut -c16-23)
[[ "$old_newest" =~ ^0\.[0-9]{6}$ && "$old_erased" =~ ^0\.[0-9]{6}$ ]] ||
  fail "no fractions on the list: '$old_newest' '$old_erased'"

# Correct the fraction of the newest dividend.
keys Enter  # "Edit a dividend fraction"
wait_for "Select the date for which a dividend can be edited."
keys Enter  # entry 1
wait_for "Enter the new dividend fraction:"
expect_at 22 34 "For 09/15/26"
type_text ".05"
keys Enter
wait_for "Accept and save the change below"
keys Enter
wait_for "09/15/26    0.050000"  # the list again, with the new fraction
expect_at 3 4 "09/15/26    0.050000"

# Insert a forgotten dividend of 08/14/26 after it, then give it its fraction.
keys Down Down Down Enter  # "Insert a date and dividend"
wait_for "Select the date which the inserted date will follow."
keys Enter
wait_for "The new date must be after 06/15/26 & before 09/15/26"
type_text "081426"
keys Enter
wait_for "Please confirm the date insertion of 08/14/2026"
keys y
wait_for "There is no dividend on file for the new date."
keys Space
wait_for "08/14/26    0.000000"
expect_at 4 4 "08/14/26    0.000000"
keys Enter  # the bar is back on "Edit a dividend fraction"
wait_for "Select the date for which a dividend can be edited."
keys Down Enter
wait_for "For 08/14/26"
type_text ".02"
keys Enter
wait_for "Accept and save the change below"
keys Enter
wait_for "08/14/26    0.020000"

# Erase the dividend of 06/15/26, now on the third line.
keys Down Down Enter  # "Erase a date and dividend"
wait_for "Select the date to be considered for erasure."
keys Down Down Enter
wait_for "for 06/15/26"
keys Y
wait_gone "for 06/15/26"  # the list again
expect_at 5 4 "03/15/26"
keys Escape
wait_for "Dividend record for a fund"  # the menu comes back with View/Edit Files open
keys Left
wait_for "Update share prices"
quit_from_first_menu

summary=$("$TORVEX_DATA" check --list "$DATA")
grep -qF "1. $fund   slot 1, 40 dividends, newest 09/15/26 0.05," <<<"$summary" ||
  fail "the record on disk is not the edited one: $summary"
after=$(report_row)
# The one-month column holds no dividend; three months hold the corrected one; six and twelve
# months all three changes. Each value is shown to one decimal.
awk -v b="$before" -v a="$after" -v f1="$old_newest" -v f3="$old_erased" 'BEGIN {
  split(b, old, " "); split(a, new, " ")
  factor[1] = 1; factor[2] = 1.05 / (1 + f1); factor[3] = 1.05 * 1.02 / ((1 + f1) * (1 + f3))
  factor[4] = factor[3]
  for (i = 1; i <= 4; ++i) {
    want = (100 + old[i]) * factor[i] - 100
    if (new[i] - want > 0.11 || want - new[i] > 0.11) {
      printf "column %d: %s before, %s after, %.2f expected\n", i, old[i], new[i], want
      exit 1
    }
  }
}' || fail "the table does not show the changed dividends: before '$before', after '$after'"
[ "$before" != "$after" ] || fail "the table did not change"
echo "ok"
