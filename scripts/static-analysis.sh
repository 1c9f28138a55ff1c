#!/usr/bin/env bash
# clang-tidy (checks in .clang-tidy) and cppcheck (suppressions in
# .cppcheck-suppressions, each with its reason) over the library, the
# platform stand-ins, the tools and the host plugins, with the release
# build's compile commands. Any finding fails.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/release
cmake --preset release >/dev/null
# The host plugins' folders too, where their code exists.
dirs=(src platform plugin_common testsignal tools)
for plugin in gst alsa pipewire chain_plugins; do
  [ -d "$plugin" ] && dirs+=("$plugin")
done
mapfile -t sources < <(find "${dirs[@]}" -name '*.c' -o -name '*.cpp' | sort)

failed=0
echo "== clang-tidy: ${#sources[@]} files" >&2
# Its per-file count of (suppressed) system-header warnings is noise.
printf '%s\n' "${sources[@]}" | xargs -r -P "$(nproc)" -n 4 clang-tidy -p "$build" --quiet 2>&1 |
  { grep -v -E '^[0-9]+ warnings? generated\.$' || true; } || failed=1

echo "== cppcheck" >&2
filters=()
for dir in "${dirs[@]}"; do
  filters+=("--file-filter=$dir/*")
done
# The host frameworks' macros: GLib's from cppcheck's own gtk library,
# GStreamer's from ours, which comes first so that its definitions win.
libraries=(--library=scripts/cppcheck-gstreamer.cfg --library=gtk)
cppcheck --project="$build/compile_commands.json" "${filters[@]}" "${libraries[@]}" \
  --enable=warning,style,performance,portability --std=c++17 --inline-suppr \
  --suppressions-list=.cppcheck-suppressions --error-exitcode=1 -q -j "$(nproc)" \
  --template='{file}:{line}: {severity} {id}: {message}' || failed=1
exit "$failed"
