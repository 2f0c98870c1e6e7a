# Helpers for the end-to-end tests: the real binary in a tmux pane of its own, driven by keys
# as a user types them, checked by reading the pane.
# Usage in a test: source lib.sh "$@"  (arguments: the torvex and torvex-data binaries)
set -euo pipefail
export LC_ALL=C.UTF-8  # pane rows hold box-drawing characters: count characters, not bytes

TORVEX=$(realpath "$1")  # the pane starts in the data folder
TORVEX_DATA=$(realpath "$2")
command -v tmux >/dev/null || { echo "tmux is not installed"; exit 77; }

WORK=$(mktemp -d)
SOCKET="$WORK/tmux.sock"
DATA="$WORK/data"
trap 'tmux -S "$SOCKET" kill-server 2>/dev/null || true; rm -rf "$WORK"' EXIT

fail() {
  echo "FAIL: $*"
  echo "--- pane ---"
  pane || true
  exit 1
}

# A demo data folder.
make_demo() {
  "$TORVEX_DATA" init --demo "$DATA" >/dev/null
}

# Starts torvex in the data folder in a pane of the given size (default 80x25), with the
# terminal type TERM_TYPE (default xterm-256color), the locale LOCALE_NAME (default C.UTF-8)
# and the further variables of START_ENV ("NO_COLOR=1", say; NO_COLOR is unset otherwise).
# When it ends, the pane shows "exit status N" and stays open.
start() {
  local cols=${1:-80} rows=${2:-25} locale=${LOCALE_NAME:-C.UTF-8}
  open_pane "$cols" "$rows" \
    "cd '$DATA' && env -u NO_COLOR TERM=${TERM_TYPE:-xterm-256color} LANG=$locale LC_ALL=$locale ${START_ENV:-} '$TORVEX'; echo \"exit status \$?\"; sleep 600"
}

# The pane of the given size running a shell command line, keys sent without delay.
open_pane() {
  # On a loaded machine a new tmux server now and then exits as it starts ("server exited
  # unexpectedly"), before the command ran: try again a few times.
  for attempt in 1 2 3 4; do
    if tmux -S "$SOCKET" -f /dev/null new-session -d -s e2e -x "$1" -y "$2" "$3"; then break; fi
    [ "$attempt" -lt 4 ] || fail "tmux could not start"
    rm -f "$SOCKET"
    sleep 0.5
  done
  tmux -S "$SOCKET" set-option -s escape-time 0
}

keys() { tmux -S "$SOCKET" send-keys -t e2e "$@"; }
type_text() { tmux -S "$SOCKET" send-keys -t e2e -l "$1"; }
# capture-pane drops the blanks at the end of a row: expect texts without trailing blanks.
pane() { tmux -S "$SOCKET" capture-pane -p -t e2e; }
# The same with the colours and attributes of each cell as escape sequences.
pane_colours() { tmux -S "$SOCKET" capture-pane -e -p -t e2e; }
# Ends the pane and its program, so that start may be called again.
stop() {
  tmux -S "$SOCKET" kill-server 2>/dev/null || true
  rm -f "$SOCKET"  # a new server must not find the dying one
}
# Row N of the pane (1-based).
row() { pane | sed -n "${1}p"; }
pane_flag() { tmux -S "$SOCKET" display-message -p -t e2e "#{$1}"; }

# Waits until the pane shows the text (a fixed string), for up to 10 seconds.
wait_for() {
  local text=$1
  for _ in $(seq 1 100); do
    if pane | grep -qF -- "$text"; then return 0; fi
    sleep 0.1
  done
  fail "the pane never showed: $text"
}

wait_gone() {
  local text=$1
  for _ in $(seq 1 100); do
    if ! pane | grep -qF -- "$text"; then return 0; fi
    sleep 0.1
  done
  fail "the pane still shows: $text"
}

# Checks that row N, from column C, reads the text. The pane may still be catching up with the
# last keys, so it is read again for up to 5 seconds before the check fails.
expect_at() {
  local r=$1 c=$2 text=$3
  local line got
  for _ in $(seq 1 50); do
    line=$(row "$r")
    got=${line:$((c - 1)):${#text}}
    [ "$got" = "$text" ] && return 0
    sleep 0.1
  done
  fail "row $r column $c: expected '$text', got '$got'"
}

# From the first menu: Left wraps to " Quit ", Up to its second item, Enter ends the program.
quit_from_first_menu() {
  keys Left
  wait_for "Quit this program"
  keys Up Enter
  wait_for "exit status"
}

# From the first menu of the demo: erases its seventh fund, Demo Tech Fund, through the fund
# names list, and comes back to the menu bar.
erase_demo_tech_fund() {
  keys Right  # "View/Edit Files", its first item " Fund names list "
  wait_for "Fund names list"
  keys Enter
  wait_for "Select next step"
  keys Up Enter  # the bar wraps from "Return to menu" to "Erase a fund"
  wait_for "Erase a fund"
  keys Down Down Down Down Down Down Enter  # the seventh fund
  wait_for "for: Demo Tech Fund"
  type_text "y"
  wait_gone "Demo Tech Fund"
  keys Escape
  wait_for "Select next step"
  keys Escape
  wait_for "Fund Performance - TORVEX, V1.1"
}

# From a fund's current dividend record (its name given): records a dividend of 0.0125 on
# 12/15/26, accepts and saves it, and waits for the first menu again.
add_dividend_121526() {
  wait_for "Current dividend record for $1"
  keys Enter
  wait_for "Type the new dividend date:"
  type_text "121526"
  keys Enter
  wait_for "For 12/15/2026"
  type_text ".0125"
  keys Enter
  wait_for "Accept and save the above update"
  keys Enter
  wait_for "Update share prices"
}
