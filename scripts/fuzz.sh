#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and UBSan (build-fuzz/)
# and runs each on a copy of its seed corpus for a bounded number of inputs.
# Any crash, leak or sanitizer report fails the run; the input that caused it is
# kept in build-fuzz/fuzz-findings/<target>/.
#   scripts/fuzz.sh [--runs N] [--seconds S]
#     each target stops after N inputs (default 20000) or S seconds (default 8),
#     whichever comes first, so the whole run stays near a minute
set -euo pipefail
cd "$(dirname "$0")/.."

runs=20000
seconds=8
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs="$2"; shift ;;
    --seconds) seconds="$2"; shift ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
  shift
done

bash scripts/setup.sh
build_dir=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCLASSVUE_FUZZ=ON -DCLASSVUE_BUILD_TESTS=OFF -DCLASSVUE_BUILD_BENCH=OFF
cmake --build "$build_dir" -j "$(nproc)" --target classvue_fuzzers

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
failed=0
total=0
while read -r name corpus; do
  [ -n "$name" ] || continue
  total=$((total + 1))
  work="$build_dir/fuzz-work/$name"
  findings="$build_dir/fuzz-findings/$name"
  rm -rf "$work"; mkdir -p "$work" "$findings"
  [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/
  log="$build_dir/fuzz-work/$name.log"
  if "$build_dir/fuzz/$name" -runs="$runs" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
       -artifact_prefix="$findings/" "$work" >"$log" 2>&1; then
    echo "fuzz: $name: $(grep -o 'Done [0-9]* runs in [0-9]* second(s)' "$log" | tail -1)"
  else
    failed=$((failed + 1))
    echo "fuzz: $name FAILED (log: $log, inputs: $findings)"
    tail -n 40 "$log"
  fi
done < "$build_dir/fuzz_targets.txt"
echo "fuzz: $((total - failed)) passed, $failed failed"
[ "$failed" -eq 0 ]
