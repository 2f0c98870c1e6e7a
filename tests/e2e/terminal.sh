#!/usr/bin/env bash
# The real program on terminals of different kinds: a terminal that cannot place the cursor is
# refused, the entry-field cursor shows on a terminal whose "very visible" cursor is only a
# blink change, keys wait while the size notice is up, a signal ends the program cleanly, and
# the colour pairs map the same way on 256-colour, 8-colour and monochrome terminals.
source "$(dirname "$0")/lib.sh" "$@"
make_demo
ESC=$'\033'

# TERM=dumb: refused at once, naming TERM.
TERM_TYPE=dumb start
wait_for "exit status 1"
pane | tr -d '\n' | grep -qF "TERM=dumb cannot place the cursor" || fail "no refusal naming TERM"
stop

# The cursor is visible only while a field waits for keys.
TERM_TYPE=tmux-256color start
wait_for "= select"
[ "$(pane_flag cursor_flag)" = "0" ] || fail "the cursor shows on the menu"
keys Enter
wait_for "The date for this update is:"
[ "$(pane_flag cursor_flag)" = "1" ] || fail "no cursor in the date field"
[ "$(pane_flag cursor_y),$(pane_flag cursor_x)" = "6,49" ] || fail "the cursor is not on the first cell"
type_text "12"
sleep 0.2
[ "$(pane_flag cursor_y),$(pane_flag cursor_x)" = "6,52" ] || fail "the cursor did not move past the slash"
keys Escape
wait_for "= select"
[ "$(pane_flag cursor_flag)" = "0" ] || fail "the cursor stays on after the field"

# While the window is too small, keys do nothing; the same menu comes back.
tmux -S "$SOCKET" resize-window -t e2e -x 60 -y 20
wait_for "Please make this window larger."
keys Enter
sleep 0.3
tmux -S "$SOCKET" resize-window -t e2e -x 80 -y 25
wait_for "Update dividend records"
pane | grep -qF "The date for this update is:" && fail "a key acted on the hidden screen"

# SIGTERM ends it with the terminal restored, a message and status 128 + 15.
pid=$(pgrep -P "$(pane_flag pane_pid)" -x torvex)
kill -TERM "$pid"
wait_for "exit status 143"
pane | grep -qF "torvex: ended by SIGTERM" || fail "no message for the signal"
[ "$(pane_flag alternate_on)" = "0" ] || fail "the alternate screen is still on"
stop

# The demo's pairs: normal 7 on 1, hi-lite 0 on 3, help 1 on 7; make normal text bright yellow
# (14) so that the bright colours show: a 16-colour terminal gets the bright colour itself, an
# 8-colour one bold over the dark colour, a monochrome one bold and reverse video.
printf '\016\000' | dd of="$DATA/tables.dta" bs=1 seek=15 conv=notrunc status=none
check_colours() {
  local term=$1 bar=$2 help=$3 normal=$4
  TERM_TYPE=$term start
  wait_for "= select"
  local colours
  colours=$(pane_colours)
  grep -qF "${bar} Update share prices" <<<"$colours" || fail "$term: hi-lite bar not in ${bar@Q}"
  grep -qF "${help} <F1>=Help" <<<"$colours" || fail "$term: help role not in ${help@Q}"
  grep -qF "${normal}" <<<"$colours" || fail "$term: normal text not in ${normal@Q}"
  quit_from_first_menu
  stop
}
check_colours xterm-256color "${ESC}[30m${ESC}[46m" "${ESC}[34m${ESC}[47m" "${ESC}[93m${ESC}[44m"
check_colours xterm "${ESC}[30m${ESC}[46m" "${ESC}[34m${ESC}[47m" "${ESC}[1m${ESC}[33m${ESC}[44m"
check_colours vt100 "${ESC}[7m" "${ESC}[1m" "${ESC}[1m"
echo "ok"
