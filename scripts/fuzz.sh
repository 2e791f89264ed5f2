#!/usr/bin/env bash
# Builds the fuzz targets of the RTF reader, the pattern matcher and the setup archive and layout
# readers (clang, libFuzzer, AddressSanitizer) in build-fuzz (or $QV_FUZZ_BUILD) and runs each a
# fixed number of times with a fixed seed, the reader from the corpus documents, the matcher from
# a few patterns and the setup readers from small images in tests/data/setupkit/seeds, so that a
# run is the same on any machine. Usage: scripts/fuzz.sh [RUNS] [MATCHER_RUNS] [SETUP_RUNS]
# (defaults 12000, 200000 and 3000).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-12000}
matcher_runs=${2:-200000}
setup_runs=${3:-3000}
build=${QV_FUZZ_BUILD:-build-fuzz}

CC=${QV_FUZZ_CC:-clang} CXX=${QV_FUZZ_CXX:-clang++} \
  cmake -S tests/engine/fuzz -B "$build" -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzz_reader fuzz_matcher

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

# The matcher's inputs: a switch byte, a format byte, then pattern, text and template separated
# by 0 bytes.
mkdir -p "$work/matcher-found" "$work/matcher-seeds"
seed=0
for input in '(*) (*)\0New York\0\\1-{x}' '{2,}a@^p\0aaa\0a\\{b' '[!a-c]x\0abyx\0{' \
             '^c1[a-c]^w#\0B  2024\0\\' 'x-ray^p\0x-ray\0'; do
  seed=$((seed + 1))
  printf "\x07\x55$input" >"$work/matcher-seeds/seed$seed"
done
"$build/fuzz_matcher" -runs="$matcher_runs" -seed=1 -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$work/matcher-" "$work/matcher-found" \
  "$work/matcher-seeds"

# The setup toolkit's readers, a project of their own (they link the toolkit and its folders).
CC=${QV_FUZZ_CC:-clang} CXX=${QV_FUZZ_CXX:-clang++} \
  cmake -S tests/setupkit/fuzz -B "$build/setupkit" -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$build/setupkit" -j "$(nproc)" --target fuzz_archive fuzz_layout
for target in archive layout; do
  rm -rf "$work/$target-found" "$work/$target-seeds"
  mkdir -p "$work/$target-found"
  cp -r "tests/data/setupkit/seeds/$target" "$work/$target-seeds"
  "$build/setupkit/fuzz_$target" -runs="$setup_runs" -seed=1 -max_len=8192 -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/$target-" \
    "$work/$target-found" "$work/$target-seeds"
done
