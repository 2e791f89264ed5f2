#!/usr/bin/env bash
# Sets up the machine; checks that every source file is formatted (clang-format, the tree's
# .clang-format) and that every #include of a project header is reachable through its target's
# declared dependencies (scripts/check_deps.py, on the test build and the fuzz build); builds
# everything with AddressSanitizer and UndefinedBehaviorSanitizer in build-test, and the system
# itself (no tests, no benchmarks) in the optimised Release configuration with -Werror in
# build-release, built, not run, for the warnings GCC gives only when it optimises; runs the fuzz
# targets for a fixed number of runs from a fixed seed; and runs every test through CTest (last,
# so that its summary closes the output). QV_HEADLESS keeps every program a test starts off the
# developer's display; the display tests start their own Xvfb.
set -euo pipefail
export QV_HEADLESS=1
cd "$(dirname "$0")/.."
./scripts/setup.sh
jobs=$(nproc)

git ls-files -z '*.c' '*.cc' '*.cpp' '*.h' '*.hpp' | xargs -0 clang-format --dry-run -Werror

# The dependency check reads CMake's code model, which a build tree writes when asked before it is
# configured.
for build in build-test "${QV_FUZZ_BUILD:-build-fuzz}"; do
  mkdir -p "$build/.cmake/api/v1/query"
  touch "$build/.cmake/api/v1/query/codemodel-v2"
done

cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DQV_SANITIZE=ON >/dev/null
cmake --build build-test -j "$jobs"
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DQV_BUILD_TESTS=OFF -DQV_BUILD_BENCH=OFF \
  >/dev/null
cmake --build build-release -j "$jobs"
./scripts/fuzz.sh
python3 scripts/check_deps.py build-test "${QV_FUZZ_BUILD:-build-fuzz}"
cd build-test
ctest --output-on-failure -j "$jobs"
