#!/usr/bin/env bash
# Measures two pipelines with admprobe + admtool analyze, GStreamer's latency
# tracer and (where it applies) the audiolatency element, and prints what
# each reported. Real time: about 35 s. Usage: scripts/compare-gst-latency-tools.sh [BUILD_DIR]
# (default build/release, which must hold the plugin and admtool).
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build/release}")
admtool=$build/tools/admtool/admtool
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

export GST_PLUGIN_PATH=$build/gst GST_REGISTRY=$work/registry.bin ADM_PROPERTY_FILE=$work/adm.properties
echo "audio.latencymeas.debug=1" >"$ADM_PROPERTY_FILE"
tracer=(env GST_TRACERS="latency(flags=pipeline+element)" GST_DEBUG=GST_TRACER:7 GST_DEBUG_NO_COLOR=1)

demo="admtestsrc num-bursts=8 period=500 ! audio/x-raw,rate=44100 ! admprobe stage=src
  ! queue min-threshold-time=40000000 ! audioresample ! audio/x-raw,rate=48000 ! admprobe stage=out
  ! fakesink sync=true processing-deadline=0"
loop="audiolatency name=l print-latency=true ! admprobe stage=src
  ! queue min-threshold-time=40000000 ! admprobe stage=out ! l."

# n, median, min and max of numbers in ms, one a line.
stats() {
  sort -n | awk '{a[NR] = $1} END {
    if (NR == 0) { print "no value"; exit }
    printf "n=%d median %.3f min %.3f max %.3f ms\n", NR, a[int((NR + 1) / 2)], a[1], a[NR] }'
}
analyze_line() { "$admtool" analyze "$1" | tail -n 1; }
tracer_ms() { # records of one kind (and element), in ms
  grep -E "$1" "$2" | sed -n 's/.*time=(guint64)\([0-9]*\).*/\1/p' | awk '{printf "%.6f\n", $1 / 1e6}'
}
# audiolatency runs until stopped; SIGINT makes gst-launch stop the pipeline.
run_loop() { timeout -s INT 11 "$@" gst-launch-1.0 $loop >"$work/loop.out" 2>&1 || true; }

echo "== demo pipeline: $demo" | tr -s ' \n' ' '; echo
ADM_LOG_FILE=$work/demo.log gst-launch-1.0 -q $demo >/dev/null
echo "admprobe + analyze:            $(analyze_line "$work/demo.log")"
ADM_LOG_FILE=$work/demo_traced.log "${tracer[@]}" gst-launch-1.0 -q $demo >/dev/null 2>"$work/demo_trace.txt"
echo "  (while traced)               $(analyze_line "$work/demo_traced.log")"
echo "tracer, source to sink:        $(tracer_ms 'TRACER :0:: latency,' "$work/demo_trace.txt" | stats)"
for e in admprobe0 queue0 audioresample0 admprobe1; do
  printf "tracer, element %-15s %s\n" "$e:" "$(tracer_ms "element-latency.*element=\(string\)$e," "$work/demo_trace.txt" | stats)"
done

echo "== loop pipeline: $loop" | tr -s ' \n' ' '; echo
ADM_LOG_FILE=$work/loop.log run_loop env
echo "admprobe + analyze:            $(analyze_line "$work/loop.log")"
echo "audiolatency (last latency):   $(sed -n 's/^last latency: \([0-9]*\)ms.*/\1/p' "$work/loop.out" | stats)"
ADM_LOG_FILE=$work/loop_traced.log run_loop "${tracer[@]}"
mv "$work/loop.out" "$work/loop_trace.txt"
echo "  (while traced) admprobe:     $(analyze_line "$work/loop_traced.log")"
echo "  (while traced) audiolatency: $(sed -n 's/^last latency: \([0-9]*\)ms.*/\1/p' "$work/loop_trace.txt" | stats)"
echo "tracer, source to sink:        $(tracer_ms 'TRACER :0:: latency,' "$work/loop_trace.txt" | stats)"
echo "tracer, element queue0:        $(tracer_ms 'element-latency.*element=\(string\)queue0,' "$work/loop_trace.txt" | stats)"
