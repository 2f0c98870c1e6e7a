#!/usr/bin/env bash
# On a terminal smaller than 80x25 the program shows its refusal and a key ends it; once the
# screen is restored, standard error says what was too small.
source "$(dirname "$0")/lib.sh" "$@"
make_demo
for size in "60 20" "80 24" "79 25"; do
  read -r cols rows <<<"$size"
  start "$cols" "$rows"
  wait_for "This program will operate in color if"
  expect_at 1 1 "This program will operate in color if"
  expect_at 2 1 "set for 80 or more columns or in"
  expect_at 3 1 "mono modes if set for 80 columns."
  expect_at 4 1 "Press any key to continue..."
  keys x
  wait_for "exit status 1"
  [ "$(pane_flag alternate_on)" = "0" ] || fail "the alternate screen is still on"
  line="torvex: needs a terminal of at least 80 columns and 25 rows; this one has ${cols}x${rows}"
  pane | tr -d '\n' | grep -qF "$line" || fail "${cols}x${rows}: no line on standard error: $line"
  pane | grep -qF "This program will operate" && fail "${cols}x${rows}: the refusal is still on the screen"
  stop
done
echo "ok"
