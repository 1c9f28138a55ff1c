#!/usr/bin/env bash
# Installs what is needed, builds the release preset and runs admtool simulate
# (extra arguments go to it; see tools/admtool/README.md), writing the
# library's log lines to build/demo/simulate.log for analyze to read.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target admtool
admtool=$PWD/build/release/tools/admtool/admtool
log=$PWD/build/demo/simulate.log
mkdir -p "$(dirname "$log")"

cat <<'TEXT'

admtool simulate: the test signal's bursts pass two simulated streams of stages
(io handles 13 and 21) in real time; the library logs when each stage saw each
burst. One row per stage pair: the delay configured from the first stage, the
shift resampling gave the peak, how many bursts were measured, the measured
mean, min and max in ms, and error_ms, the measured delay minus the expected
one of the burst farthest off (the log's times are cut to the ms).

TEXT
status=0
"$admtool" simulate --log "$log" "$@" || status=$?
cat <<TEXT

The tool:     $admtool
The log:      $log
Next, pair its detection lines into delays as you would a device's log:
  $admtool analyze $log
TEXT
exit "$status"
