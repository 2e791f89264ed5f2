#!/usr/bin/env bash
# Sets up the machine and builds the system in release form.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DQV_BUILD_TESTS=OFF >/dev/null
cmake --build build -j "$(nproc)"
echo "Built the libraries and tools in build/."
