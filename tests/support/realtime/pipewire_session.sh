#!/bin/sh
# A headless PipeWire on the session bus dbus-run-session made for it: the
# daemon ($1) and WirePlumber ($2), until either ends or this is terminated.
"$1" &
daemon=$!
# WirePlumber gives up on a daemon that is not there yet.
for _ in $(seq 100); do
  [ -S "$XDG_RUNTIME_DIR/pipewire-0" ] && break
  sleep 0.05
done
"$2" &
manager=$!
trap 'kill "$manager" "$daemon" 2>/dev/null; wait' TERM INT
wait "$daemon"
kill "$manager" 2>/dev/null
wait
