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

# The SONAME of the ELF file $1, empty when it has none.
soname_of() {
  readelf -d "$1" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p'
}
# The run path of the ELF file $1 (RUNPATH, or the older RPATH), empty when
# it has none.
runpath_of() {
  readelf -d "$1" | sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]/\2/p'
}
# objects_outside_private_dirs ROOT LIBDIR: the shared objects under ROOT,
# relative to it and sorted, one a line, but for those in LIBDIR's (relative
# to ROOT) private folders: the stand-ins' and the host plugins', and the
# LADSPA and LV2 folders in the lib/ beside it. Only libVemoADM.so belongs
# in the loader's folders; the stand-ins' generic names would shadow the
# system's.
objects_outside_private_dirs() {
  local prefix=${2%%lib*}
  (cd "$1" && find . -name '*.so*' ! -path "./$2/vemoadm/*" ! -path "./$2/gstreamer-1.0/*" \
    ! -path "./$2/alsa-lib/*" ! -path "./${prefix}lib/ladspa/*" ! -path "./${prefix}lib/lv2/*" -printf '%P\n') | sort
}
