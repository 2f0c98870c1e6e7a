#!/usr/bin/env bash
# Every failure ends with one line and exit status 1, never an abort: undo, redo, restore and
# init, each with a failing read, close, open and look at a name (EIO injected by strace into
# each of those calls on the folder's files in turn). After each, the record is the one from
# before or the one the command makes, byte for byte, once the next start has recovered; a
# command that says it is done made the whole change. Then a data file that is a socket.
source "$(dirname "$0")/lib.sh" "$@"
command -v strace >/dev/null || { echo "strace is not installed"; exit 77; }
strace -o /dev/null true 2>/dev/null || { echo "strace cannot trace here"; exit 77; }
export ASAN_OPTIONS=detect_leaks=0  # the leak checker cannot run under a tracer

RECORD="fundnam.dta div.dta shrprc.dta shrdts.dta tables.dta archive.csv"
RUN="$WORK/run"
# The record's files with their checksums ("-" for one that is not there).
sums() { for f in $RECORD; do if [ -e "$1/$f" ]; then cksum <"$1/$f"; else echo -; fi; done; }

# A demo record with three changes, the last one undone: each command has something to do.
BASE="$WORK/base"
"$TORVEX_DATA" init --demo "$BASE" >/dev/null
for price in 50.61 50.71 50.81; do
  printf 'date,Demo Growth Fund\n2026-11-30,%s\n' "$price" >"$WORK/p.csv"
  "$TORVEX_DATA" import --prices "$WORK/p.csv" "$BASE" >/dev/null
done
"$TORVEX_DATA" undo "$BASE" >/dev/null

# The numbers of the calls of kind $1 that touch the folder, in the order the command makes
# them, from a trace of a run without faults that shows each descriptor's path.
calls_on_folder() {
  awk -v kind="$1" -v dir="$RUN" '
    $2 ~ "^" kind "\\(" { n++; line = $0; sub(/^[0-9]+ +/, "", line)
      # The path named, else the descriptor the call is made on.
      if (match(line, /"[^"]+"/)) { path = substr(line, RSTART + 1, RLENGTH - 2) }
      else if (match(line, /^[a-z0-9_]+\([0-9A-Z_]*<[^>]*>/)) {
        path = substr(line, RSTART, RLENGTH); sub(/^[^<]*</, "", path); sub(/>$/, "", path) }
      else { path = "" }
      if (index(path, dir) == 1) print n }' "$WORK/trace"
}

# One fault point: the command with the nth call of a kind failing, on a copy of BASE in a
# folder of its own; a fault found is written to WORK/faults.
fault_point() {
  local kind=$1 n=$2
  shift 2
  local run="$WORK/run-$kind-$n" err="$WORK/err-$kind-$n" status=0 said now where
  rm -rf "$run"
  cp -a "$BASE" "$run"
  local words=("${@//$RUN/$run}")
  strace -f -qq -o /dev/null -e trace="$kind" -e inject="$kind":error=EIO:when="$n" \
    "$TORVEX_DATA" "${words[@]}" >/dev/null 2>"$err" || status=$?
  where="$* with $kind $n failing"
  said=$(cat "$err")
  case $status in
    0) [ -z "$said" ] || echo "$where: done, but said: $said" ;;
    1) [ "$(wc -l <"$err")" -eq 1 ] && [[ $said == "torvex-data: "* ]] ||
         echo "$where: not one line: $said" ;;
    *) echo "$where: exit status $status: $said" ;;
  esac >>"$WORK/faults"
  now=$(sums "$run")
  if [ $status -eq 0 ]; then
    [ "$now" = "$AFTER" ] || echo "$where: said done, but the record is another" >>"$WORK/faults"
  elif [ "$now" != "$BEFORE" ] && [ "$now" != "$AFTER" ]; then
    "$TORVEX_DATA" check "$run" >/dev/null 2>&1 || true  # the next start's recovery
    now=$(sums "$run")
    [ "$now" = "$BEFORE" ] || [ "$now" = "$AFTER" ] ||
      echo "$where: a record of neither: $said" >>"$WORK/faults"
  fi
  rm -rf "$run" "$err"
}

checked=0
: >"$WORK/faults"
# fault_all "KINDS" COMMAND-WORDS...: the command on a copy of BASE once without a fault, then
# for each of its calls on the folder of each kind, that call failing; four at a time.
fault_all() {
  local kinds=$1
  shift
  rm -rf "$RUN"
  cp -a "$BASE" "$RUN"
  strace -f -qq -y -o "$WORK/trace" -e trace=read,close,openat,newfstatat \
    "$TORVEX_DATA" "$@" >/dev/null 2>&1 || fail "$*: fails without a fault"
  BEFORE=$(sums "$BASE") AFTER=$(sums "$RUN")
  [ "$BEFORE" != "$AFTER" ] || fail "$*: changes nothing"
  for kind in $kinds; do
    for n in $(calls_on_folder "$kind"); do
      while [ "$(jobs -rp | wc -l)" -ge 4 ]; do wait -n || true; done
      fault_point "$kind" "$n" "$@" &
      checked=$((checked + 1))
    done
  done
  wait
  [ ! -s "$WORK/faults" ] || fail "$(head -n 5 "$WORK/faults")"
}

# Every kind for undo; for the others the calls the audit found them failing at.
fault_all "read close openat newfstatat" undo "$RUN"
fault_all "read close newfstatat" redo "$RUN"
fault_all "read close newfstatat" restore "$RUN" --latest
rm -rf "$BASE"/*
fault_all "read close openat newfstatat" init --demo "$RUN"
[ $checked -gt 300 ] || fail "only $checked fault points"

# A data file that is a socket (what a program of the user's may leave there): one line
# naming it, exit status 1, nothing changed.
"$TORVEX_DATA" init --demo "$DATA" >/dev/null
"$TORVEX_DATA" import --prices "$WORK/p.csv" "$DATA" >/dev/null
rm "$DATA/div.dta"
if command -v python3 >/dev/null; then
  python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' "$DATA/div.dta"
  before=$(ls -l "$DATA")
  for words in "restore --latest" undo check; do
    status=0
    "$TORVEX_DATA" $words "$DATA" >/dev/null 2>"$WORK/err" || status=$?
    [ $status -eq 1 ] || fail "$words on a socket: exit status $status"
    [ "$(wc -l <"$WORK/err")" -eq 1 ] && grep -qE "div.dta:? is a socket" "$WORK/err" ||
      fail "$words on a socket: $(cat "$WORK/err")"
  done
  [ "$(ls -l "$DATA")" = "$before" ] || fail "the folder changed"
fi
echo "ok: $checked fault points"
