#!/usr/bin/env bash
# Sets up the machine, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer,
# runs the reader's fuzz target for a fixed number of runs from a fixed seed, and runs every test
# through CTest (last, so that its summary closes the output). QV_HEADLESS keeps every program a
# test starts off the developer's display; the display tests start their own Xvfb.
set -euo pipefail
export QV_HEADLESS=1
cd "$(dirname "$0")/.."
./scripts/setup.sh
jobs=$(nproc)
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DQV_SANITIZE=ON >/dev/null
cmake --build build-test -j "$jobs"
./scripts/fuzz.sh
cd build-test
ctest --output-on-failure -j "$jobs"
