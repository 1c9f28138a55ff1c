#!/usr/bin/env bash
# The library's tests (every suite but the tools' own and the soak, whose 2^31
# frames would take valgrind many minutes), the end-to-end test and the fuzz
# corpus replays under valgrind's memcheck, on the release build. Any memory
# error, and any block definitely or indirectly lost, fails the test.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/release
cmake --preset release >/dev/null
cmake --build --preset release

options="--error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite,indirect"
options+=" --show-leak-kinds=definite,indirect --num-callers=30 --suppressions=$PWD/scripts/valgrind.supp"
# Tests whose threads spin on each other crawl without fair scheduling.
options+=" --fair-sched=yes"
# The pool's concurrent-open test starts 512 threads at once; valgrind's
# default table holds 500.
options+=" --max-threads=1024"
# Tests that count or fail allocations replace operator new in their
# executable; memcheck keeps that one and watches the malloc beneath it.
options+=" --soname-synonyms=somalloc=nouserintercepts"

mapfile -t dirs < <(find "$build/tests" -mindepth 1 -maxdepth 1 -type d ! -name admtool ! -name soak \
  ! -name support ! -name CMakeFiles | sort)
dirs+=("$build/fuzz")

failed=0
for dir in "${dirs[@]}"; do
  [ -f "$dir/CTestTestfile.cmake" ] || continue
  echo "== valgrind: ${dir#"$build"/}" >&2
  rm -f "$dir"/Testing/Temporary/MemoryChecker.*.log
  if ! ctest --test-dir "$dir" -T memcheck -j "$(nproc)" --output-on-failure \
      --overwrite MemoryCheckCommand="$(command -v valgrind)" \
      --overwrite MemoryCheckCommandOptions="$options" >"$dir/valgrind.log" 2>&1; then
    failed=1
    grep -E 'Failed|Exception|Timeout' "$dir/valgrind.log" >&2 || true
    # valgrind's own report of each failing test
    grep -l -E 'ERROR SUMMARY: [1-9]|(definitely|indirectly) lost: [1-9]' \
      "$dir"/Testing/Temporary/MemoryChecker.*.log 2>/dev/null | head -n 5 | xargs -r cat >&2
  fi
  grep -E '^[0-9]+% tests passed' "$dir/valgrind.log" >&2 || true
done
exit "$failed"
