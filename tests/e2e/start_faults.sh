#!/usr/bin/env bash
# Data files the start cannot use. A missing one: the message names it, nothing is drawn, the
# status is not 0. A damaged one that only reading it shows (the first screen needs tables.dta
# alone, and the rest is read once it is out): the terminal is restored before the same kind
# of message, and nothing is written.
source "$(dirname "$0")/lib.sh" "$@"
make_demo
rm "$DATA/fundnam.dta"
start
wait_for "exit status"
expect_at 1 1 "torvex: fundnam.dta: File not found"
expect_at 2 1 "exit status 1"
[ ! -e "$DATA/fundnam.dta" ] || fail "a file was created"
stop

rm -rf "$DATA"
make_demo
printf '\000' | dd of="$DATA/div.dta" bs=1 count=1 conv=notrunc status=none
before=$(cd "$DATA" && ls -A && sha1sum ./*)
start
wait_for "exit status"
expect_at 1 1 "torvex: div.dta: not a TORVEX data file (the first byte is 0x00, not 0xFD)"
expect_at 2 1 "exit status 1"
[ "$(pane_flag alternate_on)" = 0 ] || fail "the terminal was left in full-screen mode"
[ "$(cd "$DATA" && ls -A && sha1sum ./*)" = "$before" ] || fail "the folder changed"
echo "ok"
