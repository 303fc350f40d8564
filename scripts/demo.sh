#!/usr/bin/env bash
# Builds what the demo runs (the CMake target classvue_demo: the client and its
# headless tour, the whiteboard's render process, the stand-in libraries and the
# school stand-in's program; not the tests and benchmarks, which scripts/test.sh
# builds) and runs it against the local school stand-in with demo data.
# Without a display it runs under Xvfb and saves a screenshot to demo-screenshot.png.
# Parallel build jobs: CMAKE_BUILD_PARALLEL_LEVEL, else one per core.
set -euo pipefail
cd "$(dirname "$0")/.."

echo "demo: 1/3 packages (scripts/setup.sh)"
bash scripts/setup.sh
echo "demo: 2/3 configure (build/)"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "demo: 3/3 build the client, its render process, the stand-ins and the demo tour (target classvue_demo)"
# Ninja's status: finished/total steps of this target, share done, seconds so far.
export NINJA_STATUS="${NINJA_STATUS:-[%f/%t %p %es] }"
cmake --build build --target classvue_demo -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
exec bash scripts/run-demo.sh
