#!/bin/sh
# Measures the ALSA example (admprobe.conf, beside this script) on a machine
# without a sound card: aplay plays the test signal (8 bursts, a second
# apart) through the example's probes and the plug between them, and where
# the card would be, a pipe to gst-launch-1.0 takes the audio in real time,
# as a card would. admtool analyze then prints the delay from stage app to
# stage card, the plug's: 0.000 ms, as it converts nothing of the test
# signal's 48 kHz stereo s16.
#
#   alsa-without-card.sh [LOG]     (default alsa-delay.log)
#
# Runs aplay (alsa-utils) and gst-launch-1.0 (gstreamer1.0-tools) through
# the admprobe plugin of libasound2-plugin-vemoadm, and admtool
# (vemoadm-tools). ADMPROBE_MODULE names
# the plugin where it is not in ALSA's plugin folder, ADMTOOL the admtool
# to run.
set -eu
log=${1:-alsa-delay.log}
examples=$(cd "$(dirname "$0")" && pwd)
admtool=${ADMTOOL:-admtool}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Measurement stays off unless this system parameter is 1.
echo audio.latencymeas.debug=1 >"$work/adm.properties"
"$admtool" signal "$work/test.wav" --bursts 8 >/dev/null

# ALSA's own configuration, the example's PCMs and, for the card, a plug to
# 48 kHz stereo S32 into the null device through a file PCM, whose writes to
# the pipe wait while gst-launch-1.0 reads 384000 bytes a second (identity
# dates the buffers by that rate, fakesink waits for each one's time).
{
  echo '</usr/share/alsa/alsa.conf>'
  if [ -n "${ADMPROBE_MODULE:-}" ]; then
    echo "pcm_type.admprobe { lib \"$ADMPROBE_MODULE\" }"
  fi
  echo "<$examples/admprobe.conf>"
  cat <<'EOF'
pcm.adm_card.slave.pcm "adm_paced_null"
pcm.adm_paced_null {
    type plug
    slave {
        pcm {
            type file
            slave.pcm "null"
            format raw
            file "|gst-launch-1.0 -q fdsrc fd=0 blocksize=3840 ! identity datarate=384000 ! fakesink sync=true"
        }
        format S32_LE
        rate 48000
        channels 2
    }
}
EOF
} >"$work/asound.conf"

: >"$log"
# HOME and XDG_CONFIG_HOME in the work folder: an ~/.asoundrc that holds the
# example too would otherwise give adm_card its device back.
HOME=$work XDG_CONFIG_HOME=$work ALSA_CONFIG_PATH=$work/asound.conf \
  ADM_PROPERTY_FILE=$work/adm.properties ADM_LOG_FILE=$log \
  aplay -q -D adm_app --period-size=480 --buffer-size=4800 "$work/test.wav"

# Both probes see each transfer at once: with no delay between them, only
# --ref tells which stage comes first.
"$admtool" analyze --ref handle=13:app "$log"
