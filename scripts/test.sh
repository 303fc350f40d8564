#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs every test.
#   scripts/test.sh              normal build in build/
#   scripts/test.sh --sanitize   AddressSanitizer + UBSan build in build-asan/
#   scripts/test.sh --no-fuzz    without the fuzz run (scripts/fuzz.sh)
# Extra arguments after -- go to ctest (for example: -- -R Settings).
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=build
cmake_args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
ctest_args=()
fuzz=1
while [ $# -gt 0 ]; do
  case "$1" in
    --sanitize) build_dir=build-asan; fuzz=0; cmake_args=(-DCMAKE_BUILD_TYPE=Debug -DCLASSVUE_SANITIZE=ON) ;;
    --no-fuzz) fuzz=0 ;;
    --) shift; ctest_args=("$@"); break ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
  shift
done

bash scripts/setup.sh
# The tree stays formatted as .clang-format says (a quick check, before anything is built).
[ "$build_dir" != build ] || bash scripts/check-format.sh
# The fuzz targets first: their one-line summary would otherwise stand after ctest's.
[ "$fuzz" -eq 0 ] || bash scripts/fuzz.sh
cmake -S . -B "$build_dir" -G Ninja "${cmake_args[@]}"
cmake --build "$build_dir" -j "$(nproc)"
# No target includes a header of a layer above it or another target's private header
# (what the normal build just compiled, scripts/check-layers.py).
[ "$build_dir" != build ] || python3 scripts/check-layers.py "$build_dir"

# Every test runs through scripts/run-test.py: on a session bus of its own, GUI
# tests in an X server of their own (the rest offscreen), and nothing it starts may
# outlive it.
export QTWEBENGINE_DISABLE_SANDBOX=1
cd "$build_dir"
# Half the cores, at most four: the web-engine tests each run a browser, and the
# whiteboard's getters answer within the system's 500 ms only on a machine that
# is not overloaded.
jobs=$(( $(nproc) / 2 ))
[ "$jobs" -ge 1 ] || jobs=1
[ "$jobs" -le 4 ] || jobs=4
ctest --output-on-failure --no-tests=error -j "$jobs" "${ctest_args[@]}"
