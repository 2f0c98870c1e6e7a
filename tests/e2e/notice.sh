#!/usr/bin/env bash
# What the start has to say comes before the menu and any key goes on: here a temporary file
# that an interrupted save left behind.
source "$(dirname "$0")/lib.sh" "$@"
make_demo
printf 'partial' >"$DATA/.shrprc.dta.new"
start
wait_for "Press any key to continue..."
expect_at 3 3 "Removed a temporary file that an interrupted save left behind"
expect_at 4 3 "(.shrprc.dta.new); the data files are unchanged."
[ ! -e "$DATA/.shrprc.dta.new" ] || fail "the temporary file is still there"
keys Enter
wait_for "Fund Performance - TORVEX, V1.1"
quit_from_first_menu
echo "ok"
