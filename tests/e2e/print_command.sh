#!/usr/bin/env bash
# A printer command that never ends: a signal still ends the program at once, with the command
# stopped and the terminal restored, and Esc abandons the print-out.
source "$(dirname "$0")/lib.sh" "$@"
make_demo
sed -i 's/^printer = .*/printer = |sleep 60/' "$DATA/torvex.ini"

# The process numbers of a process's children.
children() { echo $(cat "/proc/$1/task/$1/children" 2>/dev/null || true); }

# Starts the program, opens table 1 and prints it; the printer command is then running.
# Sets TORVEX_PID and SLEEP_PID.
print_table_1() {
  start
  wait_for "Update share prices"
  keys Right Right  # "Performance Tables"
  wait_for "Table #1 - Mos. ="
  keys Enter
  wait_for "Select the terminal date for Performance Table #1"
  keys Enter
  wait_for "Print this table"
  keys Left Enter  # the bar wraps from the first item to "Print this table"
  wait_for "Make sure your printer is ready and paper positioned."
  keys Enter
  wait_for "Printing the table ..."
  TORVEX_PID=$(children "$(pane_flag pane_pid)")
  [ -n "$TORVEX_PID" ] || fail "no program runs in the pane"
  SLEEP_PID=""
  for _ in $(seq 1 50); do
    SLEEP_PID=$(children "$TORVEX_PID")
    [ -n "$SLEEP_PID" ] && break
    sleep 0.1
  done
  [ "$(cat "/proc/$SLEEP_PID/comm" 2>/dev/null)" = sleep ] || fail "the printer command does not run"
}

expect_command_gone() {
  for _ in $(seq 1 30); do
    kill -0 "$SLEEP_PID" 2>/dev/null || return 0
    sleep 0.1
  done
  fail "the printer command $SLEEP_PID still runs"
}

# A signal while the command runs: the program ends within two seconds as torvex(1) says.
for signal in TERM HUP; do
  print_table_1
  kill -s "$signal" "$TORVEX_PID"
  status=$((128 + $(kill -l "$signal")))
  ended=""
  for _ in $(seq 1 20); do
    if pane | grep -qF "exit status $status"; then ended=yes; break; fi
    sleep 0.1
  done
  [ -n "$ended" ] || fail "SIG$signal: the program did not end with status $status within 2 seconds"
  expect_command_gone
  [ "$(pane_flag alternate_on)" = 0 ] || fail "SIG$signal: the terminal is left on the alternate screen"
  [ "$(pane_flag cursor_flag)" = 1 ] || fail "SIG$signal: the cursor is left hidden"
  pane | grep -qF "every change accepted before it is saved" || fail "SIG$signal: no message"
  stop
done

# Esc abandons the print-out and says it may be incomplete; the table comes back.
print_table_1
keys Escape
wait_for "Printing abandoned; the print-out may be incomplete."
expect_command_gone
keys x
wait_for "Percent changes in share prices - Time periods end on 11/30/26"
keys Escape
wait_for "Table #1 - Mos. ="
keys Left Left
wait_for "Update share prices"
quit_from_first_menu
pane | grep -qF "exit status 0" || fail "the program did not end normally"
echo "ok"
