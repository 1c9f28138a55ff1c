#!/usr/bin/env bash
# Installs what is needed, then builds and runs every test suite, and ends
# with one line: "N passed, N failed", summed over everything it ran. Each
# ctest test counts as one; every other step (a build, the benchmark smoke
# run, the simulate accuracy sweep, static analysis, valgrind, fuzzing)
# counts as one check. A failure does not stop the later steps; the exit
# status is 1 when any failed.
#
# To add a step: `check NAME COMMAND...` for a command that passes or
# fails as a whole, `ctest_suite NAME CTEST-ARGS...` for a ctest run.
set -uo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --all || exit 1

passed=0
failed=0

# Each step's wall time, so a slow CI run shows where its time went.
timings=()
timed() {
  timings+=("$(printf '%5d s  %s' "$(($(date +%s) - $1))" "$2")")
}

check() {
  local name=$1 start
  shift
  echo "== $name" >&2
  start=$(date +%s)
  if "$@"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: $name" >&2
  fi
  timed "$start" "$name"
}

# Adds the tests of one ctest run to the counts; a run that reports no
# summary (it could not start) is one failure.
ctest_suite() {
  local name=$1
  shift
  echo "== $name" >&2
  # tee to a file of its own: reopening /dev/stderr would truncate a log
  # that standard error is redirected to.
  local output summary start
  output=$(mktemp)
  start=$(date +%s)
  ctest "$@" 2>&1 | tee "$output" >&2
  timed "$start" "$name"
  summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$output" | tail -n 1)
  rm -f "$output"
  if [ -z "$summary" ]; then
    failed=$((failed + 1))
    echo "FAILED: $name (no test summary)" >&2
    return
  fi
  local failures total
  failures=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$summary")
  total=$(sed -E 's/.* failed out of ([0-9]+).*/\1/' <<<"$summary")
  passed=$((passed + total - failures))
  failed=$((failed + failures))
}

# Benchmark smoke run: every benchmark a few iterations; no figure is
# judged, only that each one ran (a failed one says ERROR OCCURRED).
bench_smoke() {
  local out
  out=$("build/$1/bench/adm_bench" --benchmark_min_time=0.01 2>&1) || { echo "$out" >&2; return 1; }
  if grep -q "ERROR OCCURRED" <<<"$out"; then
    echo "$out" >&2
    return 1
  fi
}

for preset in release release-o2 clang asan-ubsan tsan aarch64; do
  # The host plugins and admtool's metrics endpoint are built wherever their
  # packages are found; here their absence is an error rather than a quiet
  # skip (none in a cross build).
  plugins=ON
  [ "$preset" = aarch64 ] && plugins=OFF
  # The host plugins' real-time runs (ALSA through sound servers, GStreamer
  # through gst-launch-1.0), about a minute and a half of audio: all of them
  # in release; under AddressSanitizer the GStreamer one and the two ALSA
  # ones whose transfers reach the plugin by other ways than its unit tests'.
  # The PipeWire tap's and the chain plugins', under a minute, run in both.
  realtime=OFF
  case "$preset" in release | asan-ubsan) realtime=ON ;; esac
  cmake --preset "$preset" -DVEMO_ADM_BUILD_GST=$plugins -DVEMO_ADM_BUILD_ALSA=$plugins -DVEMO_ADM_BUILD_PIPEWIRE=$plugins \
    -DVEMO_ADM_BUILD_CHAIN_PLUGINS=$plugins \
    -DVEMO_ADM_BUILD_METRICS_ENDPOINT=$plugins -DVEMO_ADM_TEST_REALTIME=$realtime >/dev/null ||
    { failed=$((failed + 1)); continue; }
  check "build $preset" cmake --build --preset "$preset"
  if [ "$realtime" = ON ]; then
    ctest_suite "tests $preset" --preset "$preset" -LE realtime
    # Each measures real time on whatever else the machine runs: a burst
    # delayed by a stall elsewhere gets one more try, a wrong delay fails
    # every time.
    ctest_suite "real-time tests $preset" --preset "$preset" -L realtime --repeat until-pass:2
  else
    ctest_suite "tests $preset" --preset "$preset"
  fi
  if [ "$preset" = release ]; then
    check "benchmark smoke run" bench_smoke "$preset"
    check "simulate accuracy sweep" scripts/accuracy-sweep.sh "build/$preset/tools/admtool/admtool"
  fi
done
check "install and consume" scripts/install-check.sh
check "Debian packages" scripts/package-check.sh
check "ABI" scripts/abi-check.sh
check "static analysis" scripts/static-analysis.sh
check "valgrind" scripts/valgrind.sh
check "fuzz" scripts/fuzz.sh

printf '%s\n' "step times:" "${timings[@]}" >&2
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
