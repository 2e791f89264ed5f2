#!/usr/bin/env bash
# Builds the RTF reader's fuzz target (clang, libFuzzer, AddressSanitizer) in build-fuzz and runs
# it a fixed number of times with a fixed seed, starting from the corpus documents, so that a run
# is the same on any machine. Usage: scripts/fuzz.sh [RUNS] (default 12000).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-12000}
build=build-fuzz

CC=${QV_FUZZ_CC:-clang} CXX=${QV_FUZZ_CXX:-clang++} \
  cmake -S tests/engine/fuzz -B "$build" -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzz_reader

# The seeds are copied into a fresh folder each run (libFuzzer writes the inputs it finds into
# the first folder it is given, which starts empty so that every run begins alike).
work="$build/run"
rm -rf "$work"
mkdir -p "$work/found" "$work/seeds"
# Every RTF file of the test data is a seed: the corpus documents and the reader's own fixtures.
find tests/data -name '*.rtf' | LC_ALL=C sort | while read -r f; do
  cp "$f" "$work/seeds/$(printf '%s' "${f#tests/data/}" | tr / _)"
done

"$build/fuzz_reader" -runs="$runs" -seed=1 -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$work/" "$work/found" "$work/seeds"
