#!/usr/bin/env bash
# Runs the whole test suite N times on a loaded machine and prints, per test, in
# how many of the N runs it passed: a test that waits on the clock instead of on
# the event it awaits, or a fault that shows only under load, fails some runs.
#   scripts/soak.sh N                normal build in build/
#   scripts/soak.sh --sanitize N     AddressSanitizer + UBSan build in build-asan/
#   scripts/soak.sh --no-build N     the tree as it is built already
#   scripts/soak.sh --build-dir D N  another build folder (implies --no-build)
# Extra arguments after -- go to ctest (for example: -- -R Settings).
# The load is one busy loop per two cores beside the tests, ended on exit. Each
# run's output and JUnit record stay in <build>/soak/. Not part of CI.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=build
cmake_args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
build=1
runs=
ctest_args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --sanitize) build_dir=build-asan; cmake_args=(-DCMAKE_BUILD_TYPE=Debug -DCLASSVUE_SANITIZE=ON) ;;
    --no-build) build=0 ;;
    --build-dir) shift; build_dir=$1; build=0 ;;
    --) shift; ctest_args=("$@"); break ;;
    [0-9]*) runs=$1 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
  shift
done
if [ -z "$runs" ] || [ "$runs" -lt 1 ]; then
  echo "usage: scripts/soak.sh [--sanitize] [--no-build | --build-dir D] N [-- ctest arguments]" >&2
  exit 2
fi

if [ "$build" -eq 1 ]; then
  bash scripts/setup.sh
  cmake -S . -B "$build_dir" -G Ninja "${cmake_args[@]}"
  cmake --build "$build_dir" -j "$(nproc)"
fi
build_dir=$(cd "$build_dir" && pwd)
out="$build_dir/soak"
rm -rf "$out"
mkdir -p "$out"

load=()
stop_load() {
  for pid in "${load[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${load[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  load=()
}
trap stop_load EXIT
trap 'exit 130' INT TERM
busy=$(( $(nproc) / 2 ))
[ "$busy" -ge 1 ] || busy=1
for _ in $(seq 1 "$busy"); do
  ( while :; do :; done ) &
  load+=("$!")
done
echo "soak: $runs runs of the suite in $build_dir beside $busy busy loops"

# As scripts/test.sh runs them.
export QTWEBENGINE_DISABLE_SANDBOX=1
jobs=$(( $(nproc) / 2 ))
[ "$jobs" -ge 1 ] || jobs=1
[ "$jobs" -le 4 ] || jobs=4
leftovers=0
for run in $(seq 1 "$runs"); do
  start=$(date +%s)
  status=passed
  (cd "$build_dir" && ctest --output-on-failure --no-tests=error -j "$jobs" \
     --output-junit "$out/run-$run.xml" "${ctest_args[@]}") >"$out/run-$run.log" 2>&1 || status=failed
  echo "soak: run $run of $runs $status in $(( $(date +%s) - start )) s ($out/run-$run.log)"
  # Each test's runner already fails a test that leaves a process behind; this
  # looks once more for anything of the build still running after the whole run.
  left=$(pgrep -a -f "$build_dir/bin/" || true)
  if [ -n "$left" ]; then
    echo "soak: run $run left processes of $build_dir running:"
    echo "$left"
    leftovers=1
  fi
done
stop_load

python3 - "$runs" "$out" <<'EOF'
import sys
import xml.etree.ElementTree as ET

runs, out = int(sys.argv[1]), sys.argv[2]
passed, seen, failures = {}, {}, {}
for run in range(1, runs + 1):
    try:
        cases = ET.parse(f"{out}/run-{run}.xml").getroot().iter("testcase")
    except (OSError, ET.ParseError) as error:
        print(f"soak: run {run} left no readable record: {error}")
        continue
    for case in cases:
        name = case.get("name")
        seen[name] = seen.get(name, 0) + 1
        # ctest's record: status "run" for a test that ran and passed; a failure, a
        # time-out or a test that could not run is anything else.
        if case.get("status") == "run" and case.find("failure") is None:
            passed[name] = passed.get(name, 0) + 1
        else:
            failures.setdefault(name, []).append(run)

width = max((len(name) for name in seen), default=4)
for name in sorted(seen, key=lambda n: (passed.get(n, 0) - runs, n)):
    line = f"{name:<{width}}  {passed.get(name, 0)}/{runs}"
    if name in failures:
        line += "  failed in run " + ", ".join(str(r) for r in failures[name])
    print(line)
flaky = sum(1 for name in seen if passed.get(name, 0) < runs)
print(f"soak: {len(seen) - flaky} of {len(seen)} tests passed every run")
sys.exit(1 if flaky else 0)
EOF
[ "$leftovers" -eq 0 ]
