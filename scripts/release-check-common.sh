# shellcheck shell=bash disable=SC2034 # build and version are for the sourcing script
# Sourced, from the top of the tree, by the checks of what the release build
# installs: builds the release preset, sets `build` (its folder) and
# `version` (the project's), and collects failures so that one run reports
# all of them. CHECK_NAME names the check in each message.
cmake --preset release >/dev/null
cmake --build --preset release
build=$PWD/build/release
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")

check_failures=0
fail() {
  echo "$CHECK_NAME: FAIL: $*" >&2
  check_failures=$((check_failures + 1))
}
# Exits 1 after failures, else prints the summary given.
finish() {
  if [ "$check_failures" -ne 0 ]; then
    echo "$CHECK_NAME: $check_failures failure(s)" >&2
    exit 1
  fi
  echo "$CHECK_NAME: $*" >&2
}
