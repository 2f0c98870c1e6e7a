#!/usr/bin/env bash
# The monthly update as a user does it: a date, a price for each fund and the index, Accept.
# The new month must be on disk when the program has ended.
source "$(dirname "$0")/lib.sh" "$@"
make_demo
# The same month from quotes on a copy, for torvex-data update to match byte for byte below.
cp -a "$DATA" "$WORK/from-quotes"
prices=(51.25 16.5 49 24.75 11.5 68 245.5 38 1234.5)
IFS=, read -r -a names < <("$TORVEX_DATA" export "$DATA" | head -1 | tr -d '\r')
for i in "${!prices[@]}"; do
  printf 'P 2026-12-31 "%s" %s USD\n' "${names[$((i + 1))]}" "${prices[$i]}"
done >"$WORK/quotes.journal"
start
wait_for "Update share prices"
keys Enter
wait_for "The last share price update was for 11/30/26"
type_text "123126"
keys Enter
wait_for "Enter share prices for 12/31/2026"
expect_at 3 8 "Fund Name          Update Price  Last Price"
# eight demo funds and the index, each typed and confirmed
for price in "${prices[@]}"; do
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
# torvex-data update given the same prices writes the same five files as the screen did.
same_as_screen() {  # date, journal
  # --yes: a month after today by the machine's clock takes it.
  "$TORVEX_DATA" update "$WORK/from-quotes" --date "$1" --quotes "$2" --yes >"$WORK/update.out" 2>&1 ||
    fail "update from quotes failed: $(cat "$WORK/update.out")"
  for f in fundnam.dta div.dta shrprc.dta shrdts.dta tables.dta; do
    cmp -s "$DATA/$f" "$WORK/from-quotes/$f" || fail "$f differs between the screen and update"
  done
}
same_as_screen 2026-12-31 "$WORK/quotes.journal"

# Now all 121 places are used: the next month drops the oldest date, on the screen and in
# update alike, and update says which date went.
oldest=$("$TORVEX_DATA" export "$DATA" | tail -1 | cut -d, -f1)
stop
start
wait_for "Update share prices"
keys Enter
wait_for "The last share price update was for 12/31/26"
type_text "013127"
keys Enter
wait_for "Enter share prices for 01/31/2027"
for price in "${prices[@]}"; do
  type_text "1$price"
  keys Enter
done
wait_for "Select the next step"
keys Enter
wait_for "Update share prices"
quit_from_first_menu
sed 's/2026-12-31 \(.*\) \([0-9.]*\) USD/2027-01-31 \1 1\2 USD/' "$WORK/quotes.journal" >"$WORK/january.journal"
same_as_screen 2027-01-31 "$WORK/january.journal"
grep -qF "${oldest:5:2}/${oldest:8:2}/${oldest:2:2}" "$WORK/update.out" ||
  fail "update does not name the dropped date $oldest: $(cat "$WORK/update.out")"
"$TORVEX_DATA" check "$DATA" | grep -qF "121 price dates in use, newest 01/31/27" ||
  fail "the full history did not keep 121 dates"
echo "ok"
