#!/usr/bin/env bash
# Runs the loader fuzzer for a while. Usage: fuzz/run.sh BUILD_DIR SECONDS
# Seeds: the demo data files, torvex.ini and a commit record, each behind the byte that picks
# its loader.
# The corpus grows in BUILD_DIR/corpus; an input that breaks the loader is written to
# BUILD_DIR/crashes/ and the run fails: copy it to fuzz/regressions/ with the fix.
set -euo pipefail
build=$(realpath "$1")
seconds=${2:-60}
seeds="$build/seeds"
"$build/fuzz/torvex_fuzz_seeds" "$seeds"
mkdir -p "$build/corpus" "$build/crashes"
cd "$(dirname "$0")/.."
"$build/fuzz/torvex_loader_fuzz" -max_total_time="$seconds" -print_final_stats=1 \
  -artifact_prefix="$build/crashes/" "$build/corpus" "$seeds" fuzz/regressions 2>&1 |
  grep -E "^(stat::number_of_executed_units|stat::peak_rss_mb|Done|==|SUMMARY|artifact_prefix)|ERROR|Test unit written" || true
test -z "$(ls -A "$build/crashes")"
