#!/usr/bin/env bash
# admtool simulate --clock virtual over every sample format x 8, 16, 44.1,
# 48 and 96 kHz x buffers of 64, 441 and 3840 frames (the second stage's
# buffer half of it plus one) x no resampling, resampling to 44.1 kHz, and
# to 8 kHz with -6 dB gain; 20 bursts each with --pattern 3, one channel
# (3840 frames of a 32-bit format are ADMDetect's 15360-byte limit). Then
# buffers longer than that, through ADMDetectAnyLength, at the same rates
# and steps: 8 channels of f32 in 1920 and 4096 frames, stereo s16 in 8192.
# Every run must pass its 1.01 ms tolerance; prints the runs that do not,
# then one line with the count and the largest |measured - expected|.
# Usage: scripts/accuracy-sweep.sh [ADMTOOL] (default: the release build's).
set -euo pipefail
cd "$(dirname "$0")/.."
admtool=${1:-build/release/tools/admtool/admtool}

one_run() {
  local admtool=$1 format=$2 rate=$3 buffer=$4 step=$5 channels=${6:-1}
  local second="b=12.34ms/buffer=$((buffer / 2 + 1))"
  case $step in
    to44k1) second+="/rate=44100" ;;
    to8k) second+="/rate=8000/gain=-6" ;;
  esac
  local out status=0
  out=$("$admtool" simulate --clock virtual --json --no-progress --bursts 20 --pattern 3 --channels "$channels" \
    --rate "$rate" --format "$format" --stream "13:a=0ms/buffer=$buffer,$second") || status=$?
  local worst
  worst=$(grep -o '"error_ms": [-0-9.e]*' <<<"$out" | awk '{ v = $2 < 0 ? -$2 : $2; if (v > m) m = v } END { print m + 0 }')
  echo "$status $worst $format ${channels}ch $rate $buffer $step"
}
export -f one_run

formats=(s16 u8 s32 q8.24 f32 s24 iec61937 0x3D000001 0x3D000002 0x3D000003 0x3D000004)
rates=(8000 16000 44100 48000 96000)
steps=(none to44k1 to8k)
{
  for format in "${formats[@]}"; do
    for rate in "${rates[@]}"; do
      for buffer in 64 441 3840; do
        for step in "${steps[@]}"; do
          echo "$admtool $format $rate $buffer $step"
        done
      done
    done
  done
  for shape in "f32 1920 8" "f32 4096 8" "s16 8192 2"; do
    read -r format buffer channels <<<"$shape"
    for rate in "${rates[@]}"; do
      for step in "${steps[@]}"; do
        echo "$admtool $format $rate $buffer $step $channels"
      done
    done
  done
} | xargs -P 8 -L 1 bash -c 'one_run "$@"' _ |
  awk '$1 != 0 { print "outside the tolerance or failed: " $0; bad++ }
       { if ($2 > worst) worst = $2; runs++ }
       END { printf "%d runs, %d within 1.01 ms; largest |measured - expected| %.3f ms\n", runs, runs - bad, worst
             exit bad > 0 }'
