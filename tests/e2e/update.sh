#!/usr/bin/env bash
# The monthly update as a user does it: a date, a price for each fund and the index, Accept.
# The new month must be on disk when the program has ended.
source "$(dirname "$0")/lib.sh" "$@"
make_demo
start
wait_for "Update share prices"
keys Enter
wait_for "The last share price update was for 11/30/26"
type_text "123126"
keys Enter
wait_for "Enter share prices for 12/31/2026"
expect_at 3 8 "Fund Name          Update Price  Last Price"
# eight demo funds and the index, each typed and confirmed
for price in 51.25 16.5 49 24.75 11.5 68 245.5 38 1234.5; do
  type_text "$price"
  keys Enter
done
wait_for "Select the next step"
keys Enter  # "Accept the prices shown"
wait_for "Update share prices"
quit_from_first_menu
summary=$("$TORVEX_DATA" check --list "$DATA")
# the history was full: the oldest date dropped off and the count stays at 121
grep -qF "121 price dates in use, newest 12/31/26" <<<"$summary" || fail "not on disk: $summary"
grep -qF "1. Demo Growth Fund   slot 1" <<<"$summary" || fail "fund list changed: $summary"
grep -qF "price on 12/31/26 51.25" <<<"$summary" || fail "the first price is not on disk: $summary"
grep -qF "price on 12/31/26 245.5" <<<"$summary" || fail "the seventh price is not on disk: $summary"
echo "ok"
