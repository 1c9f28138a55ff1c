#!/usr/bin/env bash
# Makes the pictures tools/admtool/README.md shows, into docs/: the delay
# plot of a route change with a budget, and the stage diagram of the default
# simulation. Usage: scripts/readme-pictures.sh [ADMTOOL] (default: the
# release build's; gnuplot and Graphviz's dot on PATH).
set -euo pipefail
cd "$(dirname "$0")/.."
admtool=${1:-build/release/tools/admtool/admtool}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A route change adds 30 ms before hal on handle 13, and breaks its budget.
streams_before=(--stream '13:render=0ms,mixer=20ms,hal=35ms' --stream '21:render=0ms/rate=44100,hal=30ms/rate=48000')
streams_after=(--stream '13:render=0ms,mixer=20ms,hal=65ms' --stream '21:render=0ms/rate=44100,hal=30ms/rate=48000')
"$admtool" simulate --clock virtual --no-progress --bursts 30 --log "$work/before.log" "${streams_before[@]}" >/dev/null
"$admtool" simulate --clock virtual --no-progress --bursts 30 --start 10:00:30.000 --log "$work/after.log" \
  "${streams_after[@]}" >/dev/null
status=0
"$admtool" analyze "$work/before.log" "$work/after.log" --budget 'handle=13:render->handle=13:hal<=50ms' \
  --plot docs/analyze_plot.png >/dev/null || status=$?
[ "$status" -eq 1 ] || { echo "expected the budget to fail (exit 1), got $status" >&2; exit 1; }

# The default streams, as scripts/demo.sh runs them, in virtual time.
"$admtool" simulate --clock virtual --no-progress --log "$work/default.log" >/dev/null
"$admtool" analyze "$work/default.log" --diagram docs/analyze_diagram.png >/dev/null
echo "wrote docs/analyze_plot.png and docs/analyze_diagram.png" >&2
