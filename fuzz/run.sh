#!/usr/bin/env bash
# Runs each fuzz target for a while. Usage: fuzz/run.sh BUILD_DIR SECONDS_EACH
# Seeds (made by torvex_fuzz_seeds): for the loader, the demo data files, torvex.ini and a commit
# record, each behind the byte that picks its loader; for the quote reader, a file of each form;
# for the imports, the CSV files export writes of the demo record.
# Each corpus grows in BUILD_DIR/corpus/NAME; an input that breaks a reader is written to
# BUILD_DIR/crashes/ and the run fails: copy it to fuzz/regressions/ (the loader's) or
# fuzz/exchange-regressions/NAME/ with the fix.
set -euo pipefail
build=$(realpath "$1")
seconds=${2:-60}
seeds="$build/seeds"
"$build/fuzz/torvex_fuzz_seeds" "$seeds"
mkdir -p "$build/crashes"
cd "$(dirname "$0")/.."
for name in loader quotes prices dividends funds trades; do
  mkdir -p "$build/corpus/$name"
  kept=fuzz/regressions
  [ "$name" = loader ] || kept="fuzz/exchange-regressions/$name"
  mkdir -p "$kept"
  echo "fuzz: $name, $seconds s"
  "$build/fuzz/torvex_${name}_fuzz" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$build/crashes/$name-" "$build/corpus/$name" "$seeds/$name" "$kept" 2>&1 |
    grep -E "^(stat::number_of_executed_units|stat::peak_rss_mb|Done|==|SUMMARY|artifact_prefix)|ERROR|Test unit written" || true
done
test -z "$(ls -A "$build/crashes")"
