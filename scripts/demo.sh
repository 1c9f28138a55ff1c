#!/usr/bin/env bash
# Installs what is needed, builds the release preset and runs the demo measurement.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target burst_demo
build/release/tools/burst_demo/burst_demo "$@"
