#!/usr/bin/env bash
# Runs the loader fuzzer for a while. Usage: fuzz/run.sh BUILD_DIR SECONDS
# Seeds: the demo data files and torvex.ini, each behind the byte that picks its loader.
# The corpus grows in BUILD_DIR/corpus; an input that breaks the loader is written to
# BUILD_DIR/crashes/ and the run fails: copy it to fuzz/regressions/ with the fix.
set -euo pipefail
build=$(realpath "$1")
seconds=${2:-60}
seeds="$build/seeds"
if [ ! -d "$seeds" ]; then
  demo="$build/demo"
  rm -rf "$demo"
  "$build/torvex-data" init --demo "$demo" >/dev/null
  mkdir -p "$seeds"
  i=0
  for f in fundnam.dta div.dta shrprc.dta shrdts.dta tables.dta torvex.ini; do
    { printf "\\x0$i"; cat "$demo/$f"; } >"$seeds/$f"
    i=$((i + 1))
  done
fi
mkdir -p "$build/corpus" "$build/crashes"
cd "$(dirname "$0")/.."
"$build/fuzz/torvex_loader_fuzz" -max_total_time="$seconds" -print_final_stats=1 \
  -artifact_prefix="$build/crashes/" "$build/corpus" "$seeds" fuzz/regressions 2>&1 |
  grep -E "^(stat::number_of_executed_units|stat::peak_rss_mb|Done|==|SUMMARY|artifact_prefix)|ERROR|Test unit written" || true
test -z "$(ls -A "$build/crashes")"
