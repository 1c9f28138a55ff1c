#!/usr/bin/env bash
# Installs what is needed, then builds and runs every test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

for preset in release release-o2 clang asan-ubsan tsan aarch64; do
  echo "== $preset" >&2
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset"
  if [ "$preset" = release ]; then
    # Benchmark smoke run: every benchmark a few iterations; no figure is
    # judged, only that each one ran (a failed one says ERROR OCCURRED).
    bench_out=$("build/$preset/bench/adm_bench" --benchmark_min_time=0.01 2>&1)
    if grep -q "ERROR OCCURRED" <<<"$bench_out"; then
      echo "$bench_out" >&2
      exit 1
    fi
  fi
done
scripts/static-analysis.sh
scripts/valgrind.sh
scripts/fuzz.sh
