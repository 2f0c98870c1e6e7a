#!/usr/bin/env bash
# Undo one change at a time: in one run, type a dividend and erase a fund, then leave. undo
# brings the fund back with the dividend kept, undo again takes the dividend away, redo puts it
# back; each time the five files are, byte for byte, as they were at that point of the run.
source "$(dirname "$0")/lib.sh" "$@"
make_demo

FILES=(fundnam.dta div.dta shrprc.dta shrdts.dta tables.dta)
keep_state() {  # keep_state NAME: the five files as they are now
  mkdir "$WORK/$1"
  for f in "${FILES[@]}"; do cp "$DATA/$f" "$WORK/$1/$f"; done
}
same_as() {  # same_as NAME WHEN
  for f in "${FILES[@]}"; do
    cmp -s "$DATA/$f" "$WORK/$1/$f" || fail "$2: $f is not as it was at '$1'"
  done
}
keep_state start
# From any menu of the bar: Left until the Quit menu shows, then its second item ends the run.
quit_from_any_menu() {
  for _ in 1 2 3 4 5; do
    pane | grep -qF "Quit this program" && break
    keys Left
    sleep 0.2
  done
  wait_for "Quit this program"
  keys Up Enter
  wait_for "exit status 0"
}

start
wait_for "Update share prices"
keys Down Enter  # "Update dividend records"
wait_for "Select the fund for the dividend update"
keys Enter  # the first fund
add_dividend_121526 "Demo Growth Fund"
keep_state dividend  # saved at once, while the program waits for the next key

erase_demo_tech_fund
quit_from_any_menu
keep_state erased

# One backup a change, each with its words.
listed=$("$TORVEX_DATA" backups "$DATA" --format csv)
[ "$(wc -l <<<"$listed")" -eq 3 ] || fail "not one backup a change: $listed"
grep -qF ",dividend of Demo Growth Fund on 12/15/26: 0.0125" <<<"$listed" ||
  fail "the dividend's backup does not say what the change was: $listed"
grep -qF ",erased fund Demo Tech Fund" <<<"$listed" ||
  fail "the erasure's backup does not say what the change was: $listed"

out=$("$TORVEX_DATA" undo "$DATA") || fail "undo failed: $out"
grep -qF "Undone: erased fund Demo Tech Fund" <<<"$out" || fail "undo did not say what: $out"
same_as dividend "after the first undo"
out=$("$TORVEX_DATA" undo "$DATA") || fail "the second undo failed: $out"
grep -qF "Undone: dividend of Demo Growth Fund on 12/15/26: 0.0125" <<<"$out" ||
  fail "the second undo did not say what: $out"
same_as start "after the second undo"
out=$("$TORVEX_DATA" redo "$DATA") || fail "redo failed: $out"
grep -qF "Redone: dividend of Demo Growth Fund on 12/15/26: 0.0125" <<<"$out" ||
  fail "redo did not say what: $out"
same_as dividend "after the redo"

# The program starts on the record as redo left it: the fund is back.
stop
start
wait_for "Update share prices"
keys Right
wait_for "Fund names list"
keys Enter
wait_for "Demo Tech Fund"
keys Escape
wait_for "Fund Performance - TORVEX, V1.1"
quit_from_any_menu

# When no backup can be made, the start says so before the first change is refused.
stop
mv "$DATA/backups" "$WORK/backups"
printf 'not a folder' >"$DATA/backups"
start
wait_for "Press any key to continue..."
said=$(pane | tr -s ' \n' ' ')
grep -qF "No backup can be made (backups is a plain file, not a folder), so no change can be saved" <<<"$said" ||
  fail "the start does not say that no backup can be made"
keys Enter
wait_for "Fund Performance - TORVEX, V1.1"
quit_from_any_menu
echo "ok"
