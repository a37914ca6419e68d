#!/usr/bin/env bash
# Builds the fuzz targets (tests/fuzz, clang's libFuzzer under address and undefined-behaviour
# sanitizers) and runs each over its committed seed corpus and then for the given time.
# Prints per target the executions, the coverage reached and whether it crashed; exits
# non-zero when any target crashed or failed to run.
#
#   bash tools/fuzz.sh [seconds-per-target] [target ...]     (default 10 seconds, all targets)
#
# VK_FUZZ_RUNS=N also ends each target after N executions (for long runs: the time then only
# caps the slow targets).
#
# New inputs found go to build/fuzz/work/<target> (kept between runs); an input that crashes
# a target is written to build/fuzz/crashes/. To keep it as a regression input, copy it into
# tests/fuzz/corpus/<target>/ together with the fix.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VK_BUILD_DIR:-$root/build}/fuzz
seconds=${1:-10}
shift || true
case $seconds in '' | *[!0-9]*) echo "usage: $0 [seconds-per-target] [target ...]" >&2; exit 2 ;; esac

bash "$root/tools/setup.sh" || exit 1

mkdir -p "$build"
if ! cmake -S "$root/tests/fuzz" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 \
        >"$build.configure.log" 2>&1; then
    cat "$build.configure.log"
    echo "=== fuzz: configure FAILED"
    exit 1
fi
if ! cmake --build "$build"; then
    echo "=== fuzz: build FAILED"
    exit 1
fi

if [ $# -gt 0 ]; then
    targets=("$@")
else
    targets=()
    for dir in "$root"/tests/fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
fi

mkdir -p "$build/work" "$build/crashes" "$build/logs"
status=0
printf '%-16s %12s %9s %6s %7s %7s  %s\n' target executions "exec/s" cov features corpus result
for name in "${targets[@]}"; do
    program=$build/fuzz_$name
    seeds=$root/tests/fuzz/corpus/$name
    log=$build/logs/$name.log
    if [ ! -x "$program" ] || [ ! -d "$seeds" ]; then
        printf '%-16s %s\n' "$name" "MISSING (no program or no seed corpus)"
        status=1
        continue
    fi
    mkdir -p "$build/work/$name"
    # The first folder takes new inputs; the committed seeds are only read.
    "$program" -max_total_time="$seconds" ${VK_FUZZ_RUNS:+-runs="$VK_FUZZ_RUNS"} -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$build/crashes/$name-" "$build/work/$name" "$seeds" >"$log" 2>&1
    rc=$?
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2)
    features=$(grep -o 'ft: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2)
    corpus=$(grep -o 'corp: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2)
    if [ $rc -eq 0 ]; then
        result=ok
    else
        status=1
        artifact=$(sed -n 's/.*Test unit written to //p' "$log" | tail -n 1)
        result="CRASH (exit $rc) ${artifact:-see $log}"
        grep -m 3 -E 'ERROR: |check failed|runtime error' "$log" | sed 's/^/    /' >&2
    fi
    printf '%-16s %12s %9s %6s %7s %7s  %s\n' "$name" "${executions:-?}" "${speed:-?}" \
        "${cov:-?}" "${features:-?}" "${corpus:-?}" "$result"
done

if [ $status -eq 0 ]; then echo "=== fuzz: no crashes"; else echo "=== fuzz: FAILED"; fi
exit $status
