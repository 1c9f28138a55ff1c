#!/usr/bin/env bash
# Installs what is needed, then builds and runs every test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

for preset in release clang asan-ubsan tsan aarch64; do
  echo "== $preset" >&2
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done
scripts/static-analysis.sh
scripts/valgrind.sh
scripts/fuzz.sh
