#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer
# in build-fuzz (or $QV_FUZZ_BUILD): the main project configured with QV_FUZZ, so that each target
# brings the libraries it declares. Each runs a fixed number of times from a fixed seed, so that a
# run is the same on any machine: the RTF reader and the marked-document writer's read-back
# property from every RTF file of the test data (the corpus documents, the reader's fixtures and
# the inputs that once broke them), the pattern matcher from a few patterns, the compound-file
# reader from the small .doc files of the test data and files written from the format's tables,
# the four index readers from the index fixtures, and the setup archive and layout readers from
# the small images in tests/data/setupkit/seeds, and the project-text tokenizer and importer from
# the project text files of the test data.
# Usage: scripts/fuzz.sh [RUNS] [MATCHER_RUNS] [WRITER_RUNS] [INDEX_RUNS] [COMPOUND_RUNS]
# [SETUP_RUNS] [TEXT_RUNS] (defaults 12000, 200000, 1500, 3000, 200000, 3000 and 3000).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-12000}
matcher_runs=${2:-200000}
writer_runs=${3:-1500}
index_runs=${4:-3000}
compound_runs=${5:-200000}
setup_runs=${6:-3000}
text_runs=${7:-3000}
build=${QV_FUZZ_BUILD:-build-fuzz}

CC=${QV_FUZZ_CC:-clang} CXX=${QV_FUZZ_CXX:-clang++} \
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DQV_FUZZ=ON -DQV_BUILD_TESTS=OFF \
  -DQV_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzz_reader fuzz_writer fuzz_matcher \
  fuzz_compound_file fuzz_word_index fuzz_compact_index fuzz_cdx fuzz_qvt fuzz_archive fuzz_layout \
  fuzz_project_text_tokenizer fuzz_project_text_import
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

# The compound-file reader's seeds: the small .doc files of the test data and the generated files.
mkdir -p "$work/compound-found" "$work/compound-seeds"
find tests/data/ole -name '*.doc' -size -64k | LC_ALL=C sort | while read -r f; do
  cp "$f" "$work/compound-seeds/"
done
/usr/bin/python3 tests/platform/ole/make_compound.py "$work/compound-generated" >/dev/null
cp "$work"/compound-generated/*.cfb "$work/compound-seeds/"
"$build/tests/platform/ole/fuzz/fuzz_compound_file" -runs="$compound_runs" -seed=1 -max_len=65536 \
  -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/compound-" \
  "$work/compound-found" "$work/compound-seeds"

# The index readers, each from the fixtures of its kind (written by the fixtures' own script).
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
  "$build/tests/foundation/fuzz/fuzz_$name" -runs="$index_runs" -seed=1 -max_len=16384 \
    -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/$name-" \
    "$work/$name-found" "$work/$name-seeds"
done

# The setup archive and layout readers, each from its small images.
for target in archive layout; do
  mkdir -p "$work/$target-found"
  cp -r "tests/data/setupkit/seeds/$target" "$work/$target-seeds"
  "$build/tests/setupkit/fuzz/fuzz_$target" -runs="$setup_runs" -seed=1 -max_len=8192 -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/$target-" \
    "$work/$target-found" "$work/$target-seeds"
done

# The project-text tokenizer and importer, from the project text files of the test data (the
# inputs that once failed among them).
mkdir -p "$work/text-seeds"
find tests/data -name '*.pjt' -o -name '*.pjs' -o -name '*.lr' -o -name '*.nde' | LC_ALL=C sort |
  while read -r f; do cp "$f" "$work/text-seeds/$(printf '%s' "${f#tests/data/}" | tr / _)"; done
for target in tokenizer import; do
  mkdir -p "$work/text-$target-found"
  "$build/tests/app/fuzz/fuzz_project_text_$target" -runs="$text_runs" -seed=1 -max_len=8192 \
    -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/text-$target-" \
    "$work/text-$target-found" "$work/text-seeds"
done
