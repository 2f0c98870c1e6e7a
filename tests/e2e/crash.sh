#!/usr/bin/env bash
# A real save of five files (torvex-data init) killed with SIGKILL at each of its writes,
# syncs, renames and removals in turn: after the next start's recovery the folder holds all five
# new files or none of them, and nothing is left over; the next init makes the whole record.
# Then a save that replaces files, killed the same way, and one whose temporaries are harmed
# after the kill.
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
    # The next init finishes what the killed one began, or finds it done.
    if [ -s "$d/torvex.ini" ]; then
      again=$("$TORVEX_DATA" init --demo "$d" 2>&1) && fail "$call $n: a second init of a whole record"
      [[ $again == *"already exists"* ]] || fail "$call $n: the next init: $again"
    else
      again=$("$TORVEX_DATA" init --demo "$d" 2>&1) || fail "$call $n: the next init: $again"
    fi
    for f in $FILES torvex.ini; do
      cmp -s "$d/$f" "$WORK/new/$f" || fail "$call $n: $f is not the new one after the next init"
    done
    rm -rf "$d"
    n=$((n + 1))
  done
done
[ $completed -gt 0 ] && [ $undone -gt 0 ] || fail "no kill landed between the commit and its end"
echo "ok: $kills kills ($whole whole, $none none; $completed completed and $undone undone by recovery)"

# A save that replaces three files (an import that adds a fund and a date), killed at each of
# its calls, keeps the old files until it is over: after the next start the folder is the old
# record or the new one, byte for byte.
BASE="$WORK/base" ADDED="$WORK/added"
"$TORVEX_DATA" init --demo "$BASE" >/dev/null
# The calls counted are the save's; a backup killed at each of its calls is tested apart.
echo "backups = 0" >>"$BASE/torvex.ini"
printf 'date,Demo Growth Fund,Brand New Fund\n2026-12-31,52,10\n' >"$WORK/add.csv"
cp -a "$BASE" "$ADDED"
"$TORVEX_DATA" import --drop-oldest --prices "$WORK/add.csv" "$ADDED" >/dev/null 2>&1
for f in fundnam.dta shrprc.dta shrdts.dta; do
  cmp -s "$BASE/$f" "$ADDED/$f" && fail "the import does not change $f"
done
# The files of a folder, each with its checksum.
listing() { (cd "$1" && for f in $(ls -A); do echo "$f $(cksum <"$f")"; done); }
same_as() { [ "$(listing "$1" | grep -v '^add.csv ')" = "$(listing "$2")" ]; }
import_killed() {  # folder, call, n
  bash -c 'strace -f -o /dev/null -e trace="$2" -e inject="$2":signal=SIGKILL:when="$3" \
    "$TORVEX_DATA" import --drop-oldest --prices "$4" "$1" >/dev/null 2>&1; exit $?' \
    _ "$1" "$2" "$3" "$WORK/add.csv" 2>/dev/null
}
kills=0 old=0 new=0
for call in openat write fsync linkat rename unlink; do
  n=1
  while :; do
    d="$WORK/import-$call-$n"
    cp -a "$BASE" "$d"
    status=0
    import_killed "$d" "$call" "$n" || status=$?
    [ $status -eq 0 ] && break
    [ $status -eq 137 ] || fail "import killed at $call $n: exit status $status"
    kills=$((kills + 1))
    "$TORVEX_DATA" check "$d" >/dev/null 2>&1 || fail "import killed at $call $n: check refused"
    if same_as "$d" "$BASE"; then
      old=$((old + 1))
    elif same_as "$d" "$ADDED"; then
      new=$((new + 1))
    else
      fail "import killed at $call $n: a mix: $(ls -A "$d")"
    fi
    rm -rf "$d"
    n=$((n + 1))
  done
done

[ $old -gt 0 ] && [ $new -gt 0 ] || fail "the import kills gave $old old and $new new folders"

# Killed at its second rename (fundnam.dta is new already), then the last temporary lost or
# damaged: the next start cannot complete the save and undoes it from the kept files.
for harm in missing damaged; do
  d="$WORK/harm-$harm"
  cp -a "$BASE" "$d"
  status=0
  import_killed "$d" rename 2 || status=$?
  [ $status -eq 137 ] || fail "import not killed at its second rename: exit status $status"
  cmp -s "$d/fundnam.dta" "$ADDED/fundnam.dta" || fail "fundnam.dta is not the new one"
  if [ $harm = missing ]; then
    rm "$d/.shrdts.dta.new"
  else
    printf 'X' | dd of="$d/.shrdts.dta.new" bs=1 seek=100 conv=notrunc 2>/dev/null
  fi
  cp -a "$d" "$d.both"
  said=$("$TORVEX_DATA" check "$d" 2>&1) || fail "$harm: check refused: $said"
  grep -qF "A save that was interrupted could not be finished (.shrdts.dta.new is $harm) and has been undone: fundnam.dta, shrprc.dta and shrdts.dta are the ones from before it." <<<"$said" ||
    fail "$harm: the notice: $said"
  same_as "$d" "$BASE" || fail "$harm: the folder is not the old record: $(ls -A "$d")"
  # With the kept old fundnam.dta damaged too, neither way is open: refused, nothing changed.
  printf 'X' | dd of="$d.both/.fundnam.dta.old" bs=1 seek=100 conv=notrunc 2>/dev/null
  before=$(listing "$d.both")
  status=0
  said=$("$TORVEX_DATA" check "$d.both" 2>&1) || status=$?
  [ $status -eq 1 ] || fail "$harm and a kept file damaged: check did not refuse: $said"
  grep -qF "can be neither completed nor undone: fundnam.dta is the new version, the one from before (.fundnam.dta.old) is damaged;" <<<"$said" ||
    fail "$harm and a kept file damaged: $said"
  [ "$(listing "$d.both")" = "$before" ] || fail "$harm and a kept file damaged: the folder changed"
done
echo "ok: the import killed $kills times: $old times the old record, $new times the new one"
