#!/usr/bin/env bash
# Adding a fund and recording its first dividend, then checking both on disk.
source "$(dirname "$0")/lib.sh" "$@"
make_demo
start
wait_for "Update share prices"
keys Down Down  # "Add a new fund name"
keys Enter
wait_for "Type the new fund name:"
expect_at 3 32 "Demo Growth Fund"
type_text "E2E Fund"
keys Enter
wait_for "Update share prices"

keys Up Enter  # the bar is back on the third item: up to "Update dividend records"
wait_for "Select the fund for the dividend update"
wait_for "E2E Fund"
keys Up Enter  # the list wraps from the first fund to the last, the new one
add_dividend_121526 "E2E Fund"
quit_from_first_menu

summary=$("$TORVEX_DATA" check --list "$DATA")
grep -qF "9 funds" <<<"$summary" || fail "the fund count is not 9: $summary"
grep -qF "9. E2E Fund           slot 9, 1 dividends, newest 12/15/26 0.0125" <<<"$summary" \
  || fail "the new fund's dividend is not on disk: $summary"
echo "ok"
