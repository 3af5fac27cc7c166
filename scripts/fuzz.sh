#!/usr/bin/env bash
# Runs every fuzzer of a fuzz build tree for a bounded time each, starting from the seed corpora in
# tests/fuzz/corpus/. New inputs stay in the build tree; crashes land there as crash-* files and make
# this script fail.
set -euo pipefail
build_dir=${1:?usage: fuzz.sh <build dir> [seconds per fuzzer]}
seconds=${2:-60}
root=$(cd "$(dirname "$0")/.." && pwd)

status=0
for name in state version update; do
    fuzzer="$build_dir/tests/fuzz/fuzz_$name"
    work="$build_dir/fuzz-work/$name"
    mkdir -p "$work/corpus" "$work/artifacts"
    echo "fuzz: $name for ${seconds}s"
    if ! "$fuzzer" -max_total_time="$seconds" -max_len=20000 -timeout=10 -print_final_stats=1 \
            -artifact_prefix="$work/artifacts/" "$work/corpus" "$root/tests/fuzz/corpus/$name" \
            > "$work/log.txt" 2>&1; then
        echo "fuzz: $name FAILED; see $work/log.txt and $work/artifacts/" >&2
        tail -n 30 "$work/log.txt" >&2
        status=1
    else
        grep -E "stat::number_of_executed_runs|stat::new_units_added" "$work/log.txt" | sed "s/^/fuzz: $name /"
    fi
done
exit $status
