#!/usr/bin/env bash
# A missing data file: the message names it, nothing is drawn, the status is not 0.
source "$(dirname "$0")/lib.sh" "$@"
make_demo
rm "$DATA/fundnam.dta"
start
wait_for "exit status"
expect_at 1 1 "torvex: fundnam.dta: File not found"
expect_at 2 1 "exit status 1"
[ ! -e "$DATA/fundnam.dta" ] || fail "a file was created"
echo "ok"
