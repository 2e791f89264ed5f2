#!/usr/bin/env bash
# Builds the fuzz targets of the RTF reader and the pattern matcher (clang, libFuzzer,
# AddressSanitizer) in build-fuzz (or $QV_FUZZ_BUILD) and runs each a fixed number of times with a
# fixed seed, the reader from the corpus documents and the matcher from a few patterns, so that a
# run is the same on any machine. Usage: scripts/fuzz.sh [RUNS] [MATCHER_RUNS] (defaults 12000
# and 200000).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-12000}
matcher_runs=${2:-200000}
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
# Patterns that can start anywhere and fail late, over a long run of one letter; a template that
# repeats a capture of all of it.
long=$(printf 'a%.0s' $(seq 3000))
for pattern in '?@Q' '^w*Q' '{1,999999999}?Q' '{999999999999999999}a'; do
  seed=$((seed + 1))
  printf '\x07\x55%s\0%s\0' "$pattern" "$long" >"$work/matcher-seeds/seed$seed"
done
seed=$((seed + 1))
printf '\x07\x55(?@)\0%s\0%s' "$long" "$(printf '\\1%.0s' $(seq 400))" \
  >"$work/matcher-seeds/seed$seed"
"$build/fuzz_matcher" -runs="$matcher_runs" -seed=1 -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$work/matcher-" "$work/matcher-found" \
  "$work/matcher-seeds"
