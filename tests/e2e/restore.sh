#!/usr/bin/env bash
# The undo of a wrong key: a fund erased in the fund names list comes back whole with
# torvex-data restore --latest, the five files byte for byte as before the erasure.
source "$(dirname "$0")/lib.sh" "$@"
make_demo

FILES=(fundnam.dta div.dta shrprc.dta shrdts.dta tables.dta)
mkdir "$WORK/before"
for f in "${FILES[@]}"; do cp "$DATA/$f" "$WORK/before/$f"; done
report() {
  "$TORVEX_DATA" report "$DATA" --table 1 --date 11/30/26 --format csv
}
report_before=$(report)
grep -qF "Demo Tech Fund" <<<"$report_before" || fail "the demo has no Demo Tech Fund"

start
wait_for "Update share prices"
erase_demo_tech_fund
keys Left Left
wait_for "Quit this program"
keys Up Enter
wait_for "exit status 0"

! report | grep -qF "Demo Tech Fund" || fail "the fund was not erased"
listed=$("$TORVEX_DATA" backups "$DATA" --format csv)
[ "$(wc -l <<<"$listed")" -eq 2 ] || fail "not one backup: $listed"
grep -qF ",8,121,2026-11-30,1 fund more: Demo Tech Fund" <<<"$listed" ||
  fail "the backup does not hold the fund: $listed"

out=$("$TORVEX_DATA" restore "$DATA" --latest) || fail "restore failed: $out"
grep -qF "compared with the current record: 1 fund more: Demo Tech Fund" <<<"$out" ||
  fail "restore did not say what it brings back: $out"
for f in "${FILES[@]}"; do
  cmp -s "$DATA/$f" "$WORK/before/$f" || fail "$f is not the one from before the erasure"
done
[ "$(report)" = "$report_before" ] || fail "the report differs from the one before: $(report)"

# An ordinary start shows no notice; a start that had to recover names the newest backup.
newest=$("$TORVEX_DATA" backups "$DATA" --format csv | sed -n 2p | cut -d, -f1)
stop
start
wait_for "Fund Performance - TORVEX, V1.1"
pane | grep -qF "backup" && fail "an ordinary start speaks of backups"
quit_from_first_menu
stop
printf 'partial' >"$DATA/.shrprc.dta.new"
start
wait_for "Press any key to continue..."
# The line wraps where the name's length puts it.
said=$(pane | tr -s ' \n' ' ')
grep -qF "The newest backup of the record is backups/$newest; to go back to it: torvex-data restore $newest" <<<"$said" ||
  fail "the notice does not name the newest backup $newest"
keys Enter
wait_for "Fund Performance - TORVEX, V1.1"
quit_from_first_menu

# A save that fails (here its backup cannot read tables.dta, now a folder) says why; the
# record stays as it was.
stop
start
wait_for "Update share prices"
rm "$DATA/tables.dta" && mkdir "$DATA/tables.dta"
keys Right
wait_for "Fund names list"
keys Enter
wait_for "Select next step"
keys Up Enter
wait_for "Erase a fund"
keys Down Enter
wait_for "for: Demo Income Fund"
type_text "y"
wait_for "exit status 1"
said=$(tmux -S "$SOCKET" capture-pane -p -J -t e2e)  # the terminal's own line wraps undone
grep -qF "torvex: tables.dta: is a folder now. No backup of the record could be made before the change, so the change was not saved" <<<"$said" ||
  fail "the failed save does not say why"
# The record is the one from before the change: there is nothing to go back from.
! grep -qF "The newest backup of the record" <<<"$said" ||
  fail "a save that changed nothing advises going back to a backup"
for f in fundnam.dta div.dta shrprc.dta shrdts.dta; do
  cmp -s "$DATA/$f" "$WORK/before/$f" || fail "$f changed although its save failed"
done
echo "ok"
