#!/usr/bin/env bash
# Guards the binary interface of libVemoADM.so. Builds the library alone with
# debug information (GCC, build/abi), describes what it exports with abidw
# (the exported functions and every type they reach that the public headers
# define) and compares that with the checked-in baseline
# tests/abi/libVemoADM.abi through abidiff. Fails on any change but added
# functions: a function removed or changed, a changed layout of a type the
# interface uses. Types the installed headers only declare (the pool, which
# callers hold through a pointer) are left out of the comparison:
# tests/abi/opaque_types.suppr.
#
# An intended change rewrites the baseline, committed together with the
# change and a one-line reason in the commit message:
#   scripts/abi-check.sh --update
set -euo pipefail
cd "$(dirname "$0")/.."

baseline=tests/abi/libVemoADM.abi
opaque=tests/abi/opaque_types.suppr
build=build/abi
update=false
case ${1:-} in
  --update) update=true ;;
  '') ;;
  *)
    echo "usage: $0 [--update]" >&2
    exit 2
    ;;
esac

# Source paths in the debug information relative to the tree, so the
# description is the same whichever folder it is built in.
relative_paths="-ffile-prefix-map=$PWD/="
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ -DVEMO_ADM_WERROR=ON \
  -DCMAKE_C_FLAGS="$relative_paths" -DCMAKE_CXX_FLAGS="$relative_paths" \
  -DVEMO_ADM_BUILD_TESTS=OFF -DVEMO_ADM_BUILD_TOOLS=OFF -DVEMO_ADM_BUILD_BENCH=OFF -DVEMO_ADM_INSTALL=OFF >/dev/null
cmake --build "$build" --target VemoADM

# Header locations and build paths left out: the description changes only
# when the interface does.
current=$(mktemp)
trap 'rm -f "$current"' EXIT
abidw --headers-dir include/vemoadm --headers-dir "$build/include/vemoadm" --drop-private-types \
  --no-corpus-path --no-comp-dir-path --no-show-locs \
  --out-file "$current" "$build/src/libVemoADM.so"

if $update; then
  cp "$current" "$baseline"
  echo "abi-check: wrote $baseline; commit it with the change and a one-line reason" >&2
  exit 0
fi

status=0
abidiff --no-added-syms --suppressions "$opaque" "$baseline" "$current" || status=$?
if [ "$status" -ne 0 ]; then
  echo "abi-check: FAIL: libVemoADM.so's binary interface differs from $baseline (abidiff status $status)." >&2
  echo "abi-check: if the change is intended, run scripts/abi-check.sh --update and commit the baseline with a one-line reason." >&2
  exit 1
fi
if ! abidiff --suppressions "$opaque" "$baseline" "$current" >/dev/null; then
  (abidiff --suppressions "$opaque" "$baseline" "$current" || true) | sed -n '/Added function/,$p' >&2
  echo "abi-check: functions were added since $baseline; run scripts/abi-check.sh --update to guard them too" >&2
fi
echo "abi-check: libVemoADM.so's binary interface matches $baseline" >&2
