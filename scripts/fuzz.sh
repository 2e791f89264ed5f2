#!/usr/bin/env bash
# Builds the fuzz targets of the RTF reader, the pattern matcher and the compound-file reader
# (clang, libFuzzer, AddressSanitizer) in build-fuzz (or $QV_FUZZ_BUILD) and those of the four
# binary index readers in build-fuzz-index (or $QV_FUZZ_INDEX_BUILD), and runs each a fixed number
# of times with a fixed seed, the reader from the corpus documents, the matcher from a few
# patterns, the compound-file reader from the corpus's .doc files and the files its tests write
# from the format's tables, and the index readers from the index fixtures, so that a run is the
# same on any machine.
# Usage: scripts/fuzz.sh [RUNS] [MATCHER_RUNS] [INDEX_RUNS] [COMPOUND_RUNS] (defaults 12000,
# 200000, 3000 and 200000).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-12000}
matcher_runs=${2:-200000}
index_runs=${3:-3000}
compound_runs=${4:-200000}
build=${QV_FUZZ_BUILD:-build-fuzz}
index_build=${QV_FUZZ_INDEX_BUILD:-build-fuzz-index}

CC=${QV_FUZZ_CC:-clang} CXX=${QV_FUZZ_CXX:-clang++} \
  cmake -S tests/engine/fuzz -B "$build" -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzz_reader fuzz_matcher fuzz_compound_file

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

# The compound-file reader's seeds: the small .doc files of the test data and the generated files.
mkdir -p "$work/compound-found" "$work/compound-seeds"
find tests/data/ole -name '*.doc' -size -64k | LC_ALL=C sort | while read -r f; do
  cp "$f" "$work/compound-seeds/"
done
/usr/bin/python3 tests/platform/ole/make_compound.py "$work/compound-generated" >/dev/null
cp "$work"/compound-generated/*.cfb "$work/compound-seeds/"
"$build/fuzz_compound_file" -runs="$compound_runs" -seed=1 -max_len=65536 -timeout=10 \
  -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/compound-" \
  "$work/compound-found" "$work/compound-seeds"

# The index readers, each from the fixtures of its kind (written by the fixtures' own script).
CC=${QV_FUZZ_CC:-clang} CXX=${QV_FUZZ_CXX:-clang++} \
  cmake -S tests/foundation/fuzz -B "$index_build" -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$index_build" -j "$(nproc)" \
  --target fuzz_word_index fuzz_compact_index fuzz_cdx fuzz_qvt
python3 tests/data/index/make_fixtures.py "$work/index-fixtures" >/dev/null
for target in word_index:wordindex_ compact_index:compact_ cdx:.cdx qvt:.qvt; do
  name=${target%%:*}
  pattern=${target#*:}
  mkdir -p "$work/$name-found" "$work/$name-seeds"
  for f in "$work"/index-fixtures/*; do
    base=$(basename "$f")
    # The compact indexes' sources are word indexes.
    if [[ $base == *_source.qvv ]]; then
      if [[ $name == word_index ]]; then cp "$f" "$work/$name-seeds/"; fi
    elif [[ $base == *"$pattern"* ]]; then
      cp "$f" "$work/$name-seeds/"
    fi
  done
  "$index_build/fuzz_$name" -runs="$index_runs" -seed=1 -max_len=16384 -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/$name-" \
    "$work/$name-found" "$work/$name-seeds"
done
