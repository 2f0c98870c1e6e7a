#!/usr/bin/env bash
# Waiting for a key costs nothing: idle at the menu the program does not wake at all (it waits
# for a key, a resize or a signal, with no timeout), and it still answers the next key and a
# resize at once.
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
echo "ok"
