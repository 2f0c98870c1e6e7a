#!/usr/bin/env bash
# On a terminal smaller than 80x25 the program shows its refusal and a key ends it.
source "$(dirname "$0")/lib.sh" "$@"
make_demo
start 60 20
wait_for "This program will operate in color if"
expect_at 1 1 "This program will operate in color if"
expect_at 2 1 "set for 80 or more columns or in"
expect_at 3 1 "mono modes if set for 80 columns."
expect_at 4 1 "Press any key to continue..."
keys x
wait_for "exit status 1"
[ "$(pane_flag alternate_on)" = "0" ] || fail "the alternate screen is still on"
echo "ok"
