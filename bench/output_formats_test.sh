#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# render_bench speaks Google Benchmark: --benchmark_format=json and csv give
# the library's JSON and CSV on stdout with the summary on stderr, the
# console format gives the library's table followed by the summary, and
# --benchmark_out writes the library's file beside any of them. One quick
# benchmark is run each time.
#
#   output_formats_test.sh RENDER_BENCH
set -u
bench=${1:?usage: output_formats_test.sh RENDER_BENCH}
check_json="$(dirname "$0")/check_json.cmake"
name=RepaintFloor/1080p_32bpp/real_time
quick=(--benchmark_filter="^RepaintFloor/1080p_32bpp/" --benchmark_min_time=0.01)
work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-bench-formats.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
failures=0

Check() {
    if "${@:2}" >"$work/check.log" 2>&1; then
        echo "PASS  $1"
    else
        echo "FAIL  $1"
        sed 's/^/        /' "$work/check.log"
        failures=$((failures + 1))
    fi
}

# Runs the benchmark with the quick filter and ARGS; stdout and stderr in
# $work/out and $work/err.
Run() {
    "$bench" "${quick[@]}" "$@" >"$work/out" 2>"$work/err" || echo "render_bench $* failed: $(tail -3 "$work/err")"
}

Json() { cmake -DFILE="$1" -DBENCHMARK="$name" -P "$check_json"; }
NoSummaryIn() { ! grep -n 'summary' "$1"; }
SummaryIn() { grep -q '^summary, milliseconds' "$1" || { echo "no summary in $1"; return 1; }; }
# The library's CSV: its header line (a file also holds the run's context
# lines before it), then a row of the benchmark.
CsvHeaderAndRow() {
    grep -q '^name,iterations,real_time,cpu_time,time_unit' "$1" || { echo "no CSV header in $(cat "$1")"; return 1; }
    grep -q "^\"$name\",[0-9]" "$1" || { echo "no row of $name"; return 1; }
}
ConsoleTable() { grep -q "^$name " "$1" || { echo "no line of $name in $(cat "$1")"; return 1; }; }
SummaryAfterTable() {
    [ "$(grep -n "^$name " "$1" | cut -d: -f1)" -lt "$(grep -n '^summary' "$1" | cut -d: -f1)" ]
}

Run --benchmark_format=json
Check "json: stdout is the library's JSON" Json "$work/out"
Check "json: no summary on stdout" NoSummaryIn "$work/out"
Check "json: the summary on stderr" SummaryIn "$work/err"

Run --benchmark_format=csv
Check "csv: stdout is the library's CSV" CsvHeaderAndRow "$work/out"
Check "csv: no summary on stdout" NoSummaryIn "$work/out"
Check "csv: the summary on stderr" SummaryIn "$work/err"

Run --benchmark_format=console --benchmark_color=false
Check "console: the library's table" ConsoleTable "$work/out"
Check "console: the summary after it" SummaryAfterTable "$work/out"

Run --benchmark_format=console --benchmark_out="$work/file.json" --benchmark_out_format=json
Check "--benchmark_out: the file is the library's JSON" Json "$work/file.json"
Check "--benchmark_out: the console table still on stdout" ConsoleTable "$work/out"

Run --benchmark_format=json --benchmark_out="$work/file.csv" --benchmark_out_format=csv
Check "--benchmark_out csv beside json: the file is CSV" CsvHeaderAndRow "$work/file.csv"
Check "--benchmark_out csv beside json: stdout is JSON" Json "$work/out"

[ "$failures" -eq 0 ] && { echo "PASS: every output format"; exit 0; }
echo "FAIL: $failures checks"
exit 1
