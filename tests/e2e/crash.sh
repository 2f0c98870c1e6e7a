#!/usr/bin/env bash
# A real save of five files (torvex-data init) killed with SIGKILL at each of its writes,
# syncs, renames and removals in turn: after the next start's recovery the folder holds all five
# new files or none of them, and nothing is left over.
source "$(dirname "$0")/lib.sh" "$@"
command -v strace >/dev/null || { echo "strace is not installed"; exit 77; }
strace -o /dev/null true 2>/dev/null || { echo "strace cannot trace here"; exit 77; }

FILES="fundnam.dta div.dta shrprc.dta shrdts.dta tables.dta"
"$TORVEX_DATA" init --demo "$WORK/new" >/dev/null
export ASAN_OPTIONS=detect_leaks=0  # the leak checker cannot run under a tracer
export TORVEX_DATA

kills=0 completed=0 undone=0 whole=0 none=0
# The injection counts each system call on its own: every call kind, at each of its calls.
for call in openat write fsync rename unlink; do
  n=1
  while :; do
    d="$WORK/kill-$call-$n"
    status=0
    # A shell of its own reports the kill, not this one.
    bash -c 'strace -f -o /dev/null -e trace="$1" -e inject="$1":signal=SIGKILL:when="$2" \
      "$TORVEX_DATA" init --demo "$3" >/dev/null 2>&1; exit $?' _ "$call" "$n" "$d" \
      2>/dev/null || status=$?
    [ $status -eq 0 ] && break  # the nth call never came: every point has been tried
    [ $status -eq 137 ] || fail "killed at $call $n: exit status $status"
    kills=$((kills + 1))
    said=$("$TORVEX_DATA" check "$d" 2>&1 || true)
    case "$said" in
      *"has been completed"*) completed=$((completed + 1)) ;;
      *"undone"* | *"Removed"*) undone=$((undone + 1)) ;;
    esac
    present=0
    for f in $FILES; do [ -e "$d/$f" ] && present=$((present + 1)); done
    if [ $present -eq 5 ]; then
      for f in $FILES; do
        cmp -s "$d/$f" "$WORK/new/$f" || fail "$call $n: $f is not the new one"
      done
      whole=$((whole + 1))
    elif [ $present -eq 0 ]; then
      none=$((none + 1))
    else
      fail "$call $n: $present of the five files after recovery: $(ls -A "$d")"
    fi
    left=$(ls -A "$d" 2>/dev/null | grep -E '^\.' || true)
    [ -z "$left" ] || fail "$call $n: left over after recovery: $left"
    rm -rf "$d"
    n=$((n + 1))
  done
done
[ $completed -gt 0 ] && [ $undone -gt 0 ] || fail "no kill landed between the commit and its end"
echo "ok: $kills kills ($whole whole, $none none; $completed completed and $undone undone by recovery)"
