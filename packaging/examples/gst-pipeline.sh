#!/bin/sh
# Measures a GStreamer pipeline: admtestsrc plays the test signal live, an
# admprobe before and one after the part to measure each log one detection
# line per burst, and admtool analyze pairs the lines into the delay
# between them. The part measured here is a queue that holds 40 ms, before
# a sink that plays in time; put your own elements in its place, and a
# real sink such as autoaudiosink in place of fakesink.
#
#   gst-pipeline.sh [LOG]     (default gst-delay.log)
set -eu
log=${1:-gst-delay.log}

properties=$(mktemp)
trap 'rm -f "$properties"' EXIT
# Measurement stays off unless this system parameter is 1.
echo audio.latencymeas.debug=1 >"$properties"
: >"$log"

ADM_PROPERTY_FILE=$properties ADM_LOG_FILE=$log gst-launch-1.0 -q \
  admtestsrc num-buffers=500 \
  ! admprobe io-handle=7 stage=in \
  ! queue min-threshold-time=40000000 \
  ! admprobe io-handle=7 stage=out \
  ! fakesink sync=true

"${ADMTOOL:-admtool}" analyze "$log"
