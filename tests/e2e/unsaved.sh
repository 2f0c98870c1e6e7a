#!/usr/bin/env bash
# A monthly update whose save fails (the file size limit stands in for a full disk) keeps the
# prices typed: the message names the file beside the record that holds them, in the form
# import reads, and import brings them in once there is room. Where not even that file can be
# written, the message shows the values themselves.
source "$(dirname "$0")/lib.sh" "$@"
make_demo
echo "backups = 0" >>"$DATA/torvex.ini"
PRICES="51.25 16.5 49 24.75 11.5 68 245.5 38 1234.5"

# The monthly update of 12/31/26 under a file size limit of LIMIT blocks; its messages go to
# WORK/said through a pipe, which the limit does not reach.
update_under_limit() {
  open_pane 80 25 \
    "cd '$DATA' && { (ulimit -f $1 && exec env TERM=xterm-256color '$TORVEX') 2>&1 >/dev/tty; echo \"exit status \$?\" >/dev/tty; } | cat >'$WORK/said'; sleep 600"
  wait_for "Update share prices"
  keys Enter
  wait_for "The last share price update was for 11/30/26"
  type_text "123126"
  keys Enter
  wait_for "Enter share prices for 12/31/2026"
  for price in $PRICES; do
    type_text "$price"
    keys Enter
  done
  wait_for "Select the next step"
  keys Enter
  wait_for "exit status 1"
  sleep 0.2  # what cat still has of the messages
  stop
}

cp -a "$DATA" "$WORK/before"
update_under_limit 4
grep -qF "torvex: shrprc.dta: File too large. The change was not made" "$WORK/said" ||
  fail "not the save's failure: $(cat "$WORK/said")"
kept="unsaved-prices-2026-12-31.csv"
grep -qxF "What you typed of the share prices is kept in $kept: once there is room, torvex-data import --prices $kept brings it in." "$WORK/said" ||
  fail "no word of the file kept: $(cat "$WORK/said")"
for f in fundnam.dta div.dta shrprc.dta shrdts.dta tables.dta; do
  cmp -s "$DATA/$f" "$WORK/before/$f" || fail "$f changed"
done
[ "$(head -n 1 "$DATA/$kept" | tr -d '\r')" = "date,Demo Growth Fund,Demo Income Fund,Demo Value Fund,Demo Intl Equity,Demo Bond Fund,Demo Small Cap,Demo Tech Fund,Demo Balanced,Demo Stock Index" ] ||
  fail "the file's header: $(head -n 1 "$DATA/$kept")"
[ "$(tail -n +2 "$DATA/$kept" | tr -d '\r')" = "2026-12-31,51.25,16.5,49,24.75,11.5,68,245.5,38,1234.5" ] ||
  fail "the file's values: $(cat "$DATA/$kept")"
[ "$(stat -c %a "$DATA/$kept")" = "$(stat -c %a "$DATA/shrprc.dta")" ] || fail "not the data files' mode"
# Once there is room, the import makes the change the screen could not save.
(cd "$DATA" && "$TORVEX_DATA" import --prices "$kept" >/dev/null) || fail "the import refused the file"
"$TORVEX_DATA" check "$DATA" | grep -qF "$DATA: 8 funds, 121 price dates in use, newest 12/31/26" ||
  fail "the import did not bring the update in"

# Not even the file of the prices can be written: the message holds them.
rm -rf "$DATA"
cp -a "$WORK/before" "$DATA"
update_under_limit 0
grep -qF "What you typed of the share prices could not be kept in $kept either (File too large); here it is, as torvex-data import --prices reads it:" "$WORK/said" ||
  fail "no word of the values: $(cat "$WORK/said")"
grep -qxF "2026-12-31,51.25,16.5,49,24.75,11.5,68,245.5,38,1234.5" "$WORK/said" || fail "the values are not shown"
[ ! -e "$DATA/$kept" ] || fail "half a file is left"
echo "ok"
