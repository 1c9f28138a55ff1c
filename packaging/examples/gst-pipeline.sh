#!/bin/sh
# Measures a GStreamer pipeline: admtestsrc plays the test signal live (8
# bursts, 500 ms apart), an admprobe before and one after the part to
# measure each log one detection line per burst, and admtool analyze pairs
# the lines into the delay between them. The part measured here is a queue
# that holds 40 ms back, before a sink that plays in time: the delay is
# 40 ms. Put your own elements in its place, and a real sink such as
# autoaudiosink in place of fakesink.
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
  admtestsrc num-bursts=8 period=500 \
  ! admprobe io-handle=7 stage=in \
  ! queue min-threshold-time=40000000 \
  ! admprobe io-handle=7 stage=out \
  ! fakesink sync=true processing-deadline=0

"${ADMTOOL:-admtool}" analyze "$log"
