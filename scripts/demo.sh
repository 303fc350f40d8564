#!/usr/bin/env bash
# Builds the client and runs it against the local school stand-in with demo data.
# Without a display it runs under Xvfb and saves a screenshot to demo-screenshot.png.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)"
exec bash scripts/run-demo.sh
