#!/usr/bin/env bash
# Sets up the machine, builds the system in release form and, when there is a display (DISPLAY set
# and QV_HEADLESS unset), starts the program qvauthor on it with the arguments given here (paths of
# existing files or directories made absolute first, so that the program sees them from anywhere),
# ending with the program's exit code. Without a display it says so and names the program.
# Usage: scripts/run.sh [ARGS...]   e.g. scripts/run.sh ~/books/manual.qvj
set -euo pipefail
args=()
for arg in "$@"; do
  if [[ "$arg" != /* && -e "$arg" ]]; then
    arg="$(cd "$(dirname -- "$arg")" && pwd)/$(basename -- "$arg")"
  fi
  args+=("$arg")
done
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DQV_BUILD_TESTS=OFF >/dev/null
cmake --build build -j "$(nproc)"
program="$PWD/build/app/qvauthor"
if [[ -n "${DISPLAY:-}" && -z "${QV_HEADLESS:-}" ]]; then
  exec "$program" "${args[@]}"
fi
echo "Built the system in build/. The program qvauthor needs a display (DISPLAY set, QV_HEADLESS"
echo "unset) to be shown; it is $program"
