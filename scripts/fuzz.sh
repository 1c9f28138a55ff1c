#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz preset) and runs them all at once, each
# for a bounded time (VEMO_FUZZ_SECONDS, default 60). Fails on any crash,
# sanitizer report, leak, failed check or slow input.
#
# Inputs found are kept in build/fuzz/corpus/<target>, never in the checked-in
# seeds. A failing input is left in build/fuzz/artifacts; add it to
# fuzz/corpus/<target> under a name saying what it shows, with a regression
# test, so every test build replays it.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${VEMO_FUZZ_SECONDS:-60}
targets=(c_api zero_threshold format_convert bounded_print log_reader sound_file_reader)
out=build/fuzz

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
mkdir -p "$out/artifacts"

pids=()
for target in "${targets[@]}"; do
  mkdir -p "$out/corpus/$target"
  # A target's own dictionary where it reads text or containers, else the format codes.
  dict="$out/fuzz/format_codes.dict"
  [ -f "fuzz/$target.dict" ] && dict="fuzz/$target.dict"
  # A hard stop in case the fuzzer itself hangs past its own limit.
  timeout --signal=KILL $((seconds + 120)) \
    "$out/fuzz/${target}_fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -dict="$dict" -artifact_prefix="$out/artifacts/$target-" \
      "$out/corpus/$target" "fuzz/corpus/$target" >"$out/$target.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  if wait "${pids[$i]}"; then
    echo "fuzz $target: $(grep -E '^Done [0-9]+ runs' "$out/$target.log" || echo 'done')" >&2
  else
    failed=1
    echo "fuzz $target FAILED (log: $out/$target.log)" >&2
    tail -n 40 "$out/$target.log" >&2
    ls "$out/artifacts/$target-"* 2>/dev/null >&2 || true
  fi
done
exit "$failed"
