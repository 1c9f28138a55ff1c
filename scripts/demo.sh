#!/usr/bin/env bash
# Installs what it needs (install-deps.sh --demo), builds the library and
# admtool (the demo preset, in build/demo) and runs admtool simulate (extra
# arguments go to it; see tools/admtool/README.md), writing the library's
# log lines to build/demo/simulate.log for analyze to read.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --demo
cmake --preset demo >/dev/null
cmake --build --preset demo --target admtool
admtool=$PWD/build/demo/tools/admtool/admtool
log=$PWD/build/demo/simulate.log

cat <<'TEXT'

Test bursts pass two simulated streams of stages (io handles 13 and 21) in real time; the library logs each stage's detection of each burst.
Columns: configured_ms the delay set behind the first stage, resampling_ms the peak's shift by resampling, count the bursts measured, mean/min/max_ms the measured delay, error_ms measured minus expected for the burst farthest off.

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
