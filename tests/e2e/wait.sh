#!/usr/bin/env bash
# Waiting for a key costs nothing: idle at the menu the program does not wake at all (it waits
# for a key, a resize or a signal, with no timeout), and it still answers the next key and a
# resize at once; stopped from the shell (Ctrl-Z) and brought back (fg), it draws its screen
# again.
source "$(dirname "$0")/lib.sh" "$@"
make_demo
start
wait_for "= select"
pid=$(pgrep -P "$(pane_flag pane_pid)" -x torvex)
switches() { awk '/ctxt_switches/ { n += $2 } END { print n }' "/proc/$pid/status"; }
sleep 0.3 # the first frame's last bytes
before=$(switches)
sleep 1.5
after=$(switches)
[ "$after" = "$before" ] || fail "woke $((after - before)) times in 1.5 s at the menu"
keys Down
for _ in $(seq 1 50); do
  pane_colours | grep -qF $'\033[46m Update dividend records' && break
  sleep 0.1
done
pane_colours | grep -qF $'\033[46m Update dividend records' || fail "the bar did not move"
tmux -S "$SOCKET" resize-window -t e2e -x 60 -y 20
wait_for "Please make this window larger."
tmux -S "$SOCKET" resize-window -t e2e -x 80 -y 25
wait_for "Update dividend records"
quit_from_first_menu
stop

open_pane 80 25 "cd '$DATA' && env -u NO_COLOR bash --norc --noprofile"
keys "TERM=xterm-256color '$TORVEX'" Enter
wait_for "= select"
keys C-z
wait_for "Stopped"
keys "fg" Enter
wait_for "= select"
pane | grep -qF "Update dividend records" || fail "the menu did not come back after fg"
keys Left
wait_for "Quit this program"
keys Up Enter
wait_gone "Quit this program"
echo "ok"
