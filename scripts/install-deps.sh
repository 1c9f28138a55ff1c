#!/usr/bin/env bash
# Installs the Debian packages of one of two sets, without their
# recommendations. Idempotent: does nothing when every package is there.
#
#   install-deps.sh --demo   building the library and admtool and running
#                            them: what scripts/demo.sh needs
#   install-deps.sh --all    (the default) everything scripts/test.sh builds,
#                            tests and checks with: the host plugins' hosts,
#                            the sound servers, the cross build, the
#                            sanitizers' runtimes, the analysers, packaging
set -euo pipefail

demo=(
  build-essential cmake ninja-build pkg-config
  libcli11-dev libfmt-dev nlohmann-json3-dev libsndfile1-dev libsamplerate0-dev
)
rest=(
  clang binutils python3 libgtest-dev libgmock-dev libbenchmark-dev gnuplot-nox
  g++-aarch64-linux-gnu libc6-dev-arm64-cross qemu-user googletest
  libclang-rt-14-dev valgrind clang-tidy cppcheck
  abigail-tools dpkg-dev file
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev gstreamer1.0-tools
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad
  libasound2-dev alsa-utils libasound2-plugins jackd2 ladspa-sdk
  lv2-dev lilv-utils swh-plugins
  pipewire pipewire-bin pipewire-alsa wireplumber dbus libpipewire-0.3-dev
  graphviz lintian help2man bash-completion
  prometheus-cpp-dev prometheus
)

case "${1:---all}" in
  --demo) packages=("${demo[@]}") ;;
  --all) packages=("${demo[@]}" "${rest[@]}") ;;
  *)
    echo "usage: $0 [--demo|--all]" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "installing: ${missing[*]}" >&2
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
