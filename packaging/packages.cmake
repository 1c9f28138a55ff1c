# One Debian package per install component: its name, section, synopsis
# and description, the other components it needs (DEPENDS, at the same
# version) and the Debian packages it suggests. Only suggests: a plain
# `apt install` brings recommended packages too, and what this project's
# packages would recommend (gnuplot-nox's groff and ImageMagick, above all)
# is many times their own size. A component that some
# build leaves out (no GStreamer, no ALSA) is simply not packaged; a
# component installed without a row here is refused when configuring.
#
# Descriptions are Debian's extended descriptions: paragraphs separated by
# an empty line, wrapped at 80 columns.

vemo_debian_package(library
  NAME libvemoadm
  SECTION libs
  SYNOPSIS "audio delay measurement library for audio pipelines"
  DEPENDS standins
  DESCRIPTION [[
A host hands libVemoADM.so the PCM buffers that pass named stages of its
streams. For each stream and stage the library finds each test burst's peak
and logs one line with the peak's time of day; two stages' lines for the
same burst give the delay between them. Measurement stays off until the
system parameter audio.latencymeas.debug is 1.

This package holds the shared library. On a development host it runs with
the stand-ins of vemoadm-host-standins for the device's platform libraries.
]])

vemo_debian_package(dev
  NAME libvemoadm-dev
  SECTION libdevel
  SYNOPSIS "audio delay measurement library - development files"
  DEPENDS library
  DESCRIPTION [[
libVemoADM.so measures how long audio takes to travel through an audio
pipeline: a host hands it the buffers that pass named stages of its
streams, and it logs the time of day at which each test burst passed each
stage.

This package holds the C and C++ headers, the CMake package
(find_package(VemoADM)), the pkg-config file (vemoadm) and an example host.
]])

vemo_debian_package(standins
  NAME vemoadm-host-standins
  SECTION libs
  SYNOPSIS "host stand-ins for the platform libraries libVemoADM.so calls"
  DESCRIPTION [[
Small replacements of the device's logging service (libhilog.so), system
parameters (libproperty.z.so), bounded print (libboundedprint.so) and
sample-format conversion (libVemoAudioUtils.so), so that libVemoADM.so runs
on a development host. The system parameters are read from the file named
by ADM_PROPERTY_FILE; log lines go to the file named by ADM_LOG_FILE, or to
standard error.

They are installed in a private folder where only libVemoADM.so and admtool
look for them. They are not the device's libraries.
]])

vemo_debian_package(tools
  NAME vemoadm-tools
  SECTION sound
  SYNOPSIS "audio delay measurement toolkit (admtool)"
  DEPENDS library standins
  SUGGESTS gnuplot-nox graphviz
  DESCRIPTION [[
admtool makes the test signal, simulates pipelines of stages through
libVemoADM.so, checks sound files against its detector and turns the
library's log lines into stage-to-stage delays: count, mean, median, p95,
spread and trend per stage pair, pass/fail delay budgets for CI, plots
(through gnuplot, gnuplot-nox), diagrams of the pipeline (through Graphviz,
graphviz) and metrics
for Prometheus: an OpenMetrics file, or a /metrics endpoint while it
follows a log.

The examples show a CI job that fails on a delay budget, a GStreamer
pipeline and an ALSA configuration to measure (with a script that measures
it on a machine without a sound card), and a Prometheus scrape
configuration and a Grafana dashboard for a lab's delays.
]])

vemo_debian_package(gstreamer
  NAME gstreamer1.0-vemoadm
  SECTION libs
  SYNOPSIS "GStreamer elements for audio delay measurement"
  DEPENDS library
  SUGGESTS gstreamer1.0-tools
  DESCRIPTION [[
admprobe hands every audio buffer passing it to libVemoADM.so as one stage
of a stream, so that two or more probes in a pipeline measure the delays
between them; admtestsrc is a live source of the test signal.
]])

vemo_debian_package(alsa
  NAME libasound2-plugin-vemoadm
  SECTION libs
  SYNOPSIS "ALSA PCM plugin for audio delay measurement"
  DEPENDS library
  SUGGESTS alsa-utils
  DESCRIPTION [[
The admprobe PCM plugin hands the audio an ALSA program writes or reads to
libVemoADM.so as one stage of a stream, then passes it on to its slave PCM
unchanged. Probes before and after a part of the audio path measure its
delay.
]])

vemo_debian_package(pipewire
  NAME vemoadm-pipewire-tap
  SECTION sound
  SYNOPSIS "PipeWire tap for audio delay measurement (vemoadm-pw-tap)"
  DEPENDS library
  SUGGESTS pipewire-bin
  DESCRIPTION [[
vemoadm-pw-tap reads the audio of any output ports of a running PipeWire
graph, without changing it, and hands it every cycle to libVemoADM.so as
stages of a stream, so that admtool analyze measures the delay between
them: what a filter chain, an equaliser, a loopback or a Bluetooth sink
adds, as the audio shows it. It also writes the latency the graph declares
for those ports, which admtool analyze reports beside the measured delay.
]])

vemo_debian_package(chain_plugins
  NAME vemoadm-chain-plugins
  SECTION sound
  SYNOPSIS "LADSPA and LV2 probes for audio delay measurement"
  DEPENDS library
  SUGGESTS ladspa-sdk lilv-utils alsa-utils
  DESCRIPTION [[
A probe passes its audio on unchanged and hands every block to
libVemoADM.so as one stage of a stream. Probes before and after a plugin in
a chain (PipeWire's filter-chain, ALSA's ladspa PCM, Ardour, jalv) measure
the delay its audio shows, beside the latency the plugin reports.

This package holds the LADSPA plugin library vemoadm_probe.so (labels
vemoadm_probe_mono and vemoadm_probe_stereo) and the LV2 bundle
vemoadm-probe.lv2 (urn:vemoadm:probe:mono and urn:vemoadm:probe:stereo).
]])
