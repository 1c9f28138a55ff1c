#!/usr/bin/env bash
# Installs what is needed, builds the release preset and runs admtool simulate
# (extra arguments go to it; see tools/admtool/README.md).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target admtool
build/release/tools/admtool/admtool simulate "$@"
