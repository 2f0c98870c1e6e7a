#!/usr/bin/env bash
# Data files the start cannot use: the message names the file and the fault, nothing is drawn
# and nothing is written, the status is not 0. The start reads and checks the whole record
# (the archive too) before it draws, so a damaged file that only reading shows refuses as a
# missing one does.
source "$(dirname "$0")/lib.sh" "$@"

# The start in a pane that keeps whatever is drawn: with the alternate screen off, a program
# that drew its menu and then ended would leave the menu in the pane.
start_keeping_drawing() {
  printf 'set -g alternate-screen off\n' >"$WORK/keep.conf"
  tmux -S "$SOCKET" -f "$WORK/keep.conf" new-session -d -s e2e -x 80 -y 25 \
    "cd '$DATA' && env TERM=xterm-256color '$TORVEX'; echo \"exit status \$?\"; sleep 600" ||
    fail "tmux could not start"
}

make_demo
rm "$DATA/fundnam.dta"
start
wait_for "exit status"
expect_at 1 1 "torvex: fundnam.dta: File not found"
expect_at 2 1 "exit status 1"
[ ! -e "$DATA/fundnam.dta" ] || fail "a file was created"
stop

# A damaged header of a file of the right size, and a damaged archive.
damage_div() { printf '\000' | dd of="$DATA/div.dta" bs=1 count=1 conv=notrunc status=none; }
damage_archive() { printf 'no archive\r\n' >"$DATA/archive.csv"; }
for damage in damage_div damage_archive; do
  rm -rf "$DATA"
  make_demo
  "$damage"
  before=$(cd "$DATA" && ls -A && sha1sum ./*)
  start_keeping_drawing
  wait_for "exit status"
  case $damage in
    damage_div)
      expect_at 1 1 "torvex: div.dta: not a TORVEX data file (the first byte is 0x00, not 0xFD)"
      expect_at 2 1 "exit status 1"
      ;;
    damage_archive)
      expect_at 1 1 "torvex: archive.csv: line 1: "
      pane | grep -q "^exit status 1" || fail "the start did not end with status 1"
      ;;
  esac
  if pane | grep -qF "Add/Update"; then fail "the menu was drawn before the refusal"; fi
  [ "$(cd "$DATA" && ls -A && sha1sum ./*)" = "$before" ] || fail "the folder changed"
  stop
done
echo "ok"
