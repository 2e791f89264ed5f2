#!/usr/bin/env bash
# Builds the engine's fuzz targets (the RTF reader, the marked-document writer's read-back
# property and the pattern matcher) with clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer in build-fuzz (or $QV_FUZZ_BUILD): the main project configured with
# QV_FUZZ, so that each target brings the libraries it declares. Each runs a fixed number of
# times from a fixed seed, the reader and the writer from every RTF file of the test data (the
# corpus documents, the reader's fixtures and the inputs that once broke them), the matcher from
# a few patterns, so that a run is the same on any machine.
# Usage: scripts/fuzz.sh [RUNS] [MATCHER_RUNS] [WRITER_RUNS] (defaults 12000, 200000 and 1500).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-12000}
matcher_runs=${2:-200000}
writer_runs=${3:-1500}
build=${QV_FUZZ_BUILD:-build-fuzz}

CC=${QV_FUZZ_CC:-clang} CXX=${QV_FUZZ_CXX:-clang++} \
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DQV_FUZZ=ON -DQV_BUILD_TESTS=OFF \
  -DQV_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzz_reader fuzz_writer fuzz_matcher
fuzz="$build/tests/engine/fuzz"

# The seeds are copied into a fresh folder each run (libFuzzer writes the inputs it finds into
# the first folder it is given, which starts empty so that every run begins alike).
work="$build/run"
rm -rf "$work"
mkdir -p "$work/found" "$work/seeds" "$work/writer-found"
find tests/data -name '*.rtf' | LC_ALL=C sort | while read -r f; do
  cp "$f" "$work/seeds/$(printf '%s' "${f#tests/data/}" | tr / _)"
done

"$fuzz/fuzz_reader" -runs="$runs" -seed=1 -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$work/" "$work/found" "$work/seeds"

# Each writer run reads a document four times and writes two copies: fewer runs, shorter inputs.
"$fuzz/fuzz_writer" -runs="$writer_runs" -seed=1 -max_len=16384 -timeout=20 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$work/writer-" "$work/writer-found" "$work/seeds"

# The matcher's inputs: a switch byte, a format byte, then pattern, text and template separated
# by 0 bytes.
mkdir -p "$work/matcher-found" "$work/matcher-seeds"
seed=0
for input in '(*) (*)\0New York\0\\1-{x}' '{2,}a@^p\0aaa\0a\\{b' '[!a-c]x\0abyx\0{' \
             '^c1[a-c]^w#\0B  2024\0\\' 'x-ray^p\0x-ray\0'; do
  seed=$((seed + 1))
  printf "\x07\x55$input" >"$work/matcher-seeds/seed$seed"
done
# Patterns that can start anywhere and fail late, over a run of one letter (longer runs slow every
# run of the target, since its inputs grow from these); a template that repeats a capture of it.
long=$(printf 'a%.0s' $(seq 64))
for pattern in '?@Q' '^w*Q' '{1,999999999}?Q' '{999999999999999999}a'; do
  seed=$((seed + 1))
  printf '\x07\x55%s\0%s\0' "$pattern" "$long" >"$work/matcher-seeds/seed$seed"
done
seed=$((seed + 1))
printf '\x07\x55(?@)\0%s\0%s' "$long" "$(printf '\\1%.0s' $(seq 20))" \
  >"$work/matcher-seeds/seed$seed"
"$fuzz/fuzz_matcher" -runs="$matcher_runs" -seed=1 -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$work/matcher-" "$work/matcher-found" \
  "$work/matcher-seeds"
