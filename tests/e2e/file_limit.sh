#!/usr/bin/env bash
# A save past the file size limit (ulimit -f): the write fails, the program ends with a
# message that names the file, the reason and what became of the change, and the terminal is
# restored; the files on disk are the ones from before, with nothing left over.
source "$(dirname "$0")/lib.sh" "$@"
make_demo
# The save itself meets the limit here; the backup before it has tests of its own.
echo "backups = 0" >>"$DATA/torvex.ini"
cp -a "$DATA" "$WORK/before"
# As start does, with a limit far below the size of shrprc.dta (a few kilobytes at most,
# whatever the shell's unit).
open_pane 80 25 \
  "cd '$DATA' && ulimit -f 4 && env TERM=xterm-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 '$TORVEX'; echo \"exit status \$?\"; sleep 600"
wait_for "Update share prices"
keys Enter
wait_for "The last share price update was for 11/30/26"
type_text "123126"
keys Enter
wait_for "Enter share prices for 12/31/2026"
for price in 51.25 16.5 49 24.75 11.5 68 245.5 38 1234.5; do
  type_text "$price"
  keys Enter
done
wait_for "Select the next step"
keys Enter  # "Accept the prices shown": the save
wait_for "exit status"
pane | grep -qx "exit status 1" || fail "not the exit status of a failed save"
pane | tr -s ' \n' ' ' | grep -qF "torvex: shrprc.dta: File too large. The change was not made: the record on disk is the one from before the change." ||
  fail "no message naming the file, the reason and the change"
[ "$(pane_flag alternate_on)" = "0" ] || fail "the alternate screen is still on"
[ "$(pane_flag cursor_flag)" = "1" ] || fail "the cursor was not shown again"
for f in fundnam.dta div.dta shrprc.dta shrdts.dta tables.dta; do
  cmp -s "$DATA/$f" "$WORK/before/$f" || fail "$f changed"
done
left=$(ls -A "$DATA" | grep -E '^\.' || true)
[ -z "$left" ] || fail "left over: $left"
echo "ok"
