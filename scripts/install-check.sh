#!/usr/bin/env bash
# Installs the release build into a temporary prefix and uses it the way a
# consumer does: the README's C example through pkg-config, a C++ program
# through find_package, and the same C++ program with the source tree as a
# subdirectory. Each must log the enable line, exactly one detection line
# of its stream and the disable line; the C++ program also takes the
# process's pool and releases it. Also checks what was installed: the
# headers (the interface alone, each compiling with nothing but the
# installed ones), the layout (the multiarch library folder with
# libVemoADM.so alone in it, the stand-ins in their private folder, the
# LADSPA and LV2 probes in their hosts' folders loading the installed
# library, the manual page, completion, examples, licence and changelog),
# SONAME, run paths, nothing pointing into the build tree, plain paths from
# pkg-config, the version everywhere, and which versions find_package
# accepts.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
CHECK_NAME=install-check
source scripts/release-check-common.sh

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix

cmake --install "$build" --prefix "$prefix" >/dev/null
libdir=$(dirname "$(find "$prefix" -name libVemoADM.so)")

# --- what was installed
for f in include/vemoadm/vemo_adm.h include/vemoadm/audio_delay_measurement.h include/vemoadm/adm_pool.h \
  include/vemoadm/vemo_adm_version.h bin/admtool share/man/man1/admtool.1.gz \
  share/bash-completion/completions/admtool share/doc/vemoadm-tools/examples/budget-check.sh; do
  [ -f "$prefix/$f" ] || fail "$f not installed"
done
for f in libVemoADM.so vemoadm/libhilog.so vemoadm/libproperty.z.so vemoadm/libboundedprint.so \
  vemoadm/libVemoAudioUtils.so pkgconfig/vemoadm.pc cmake/VemoADM/VemoADMConfig.cmake \
  cmake/VemoADM/VemoADMConfigVersion.cmake; do
  [ -f "$libdir/$f" ] || fail "${libdir#"$prefix"/}/$f not installed"
done
# The library folder is the multiarch one where the system has one, and
# holds no library but libVemoADM.so: the stand-ins' generic names stay in
# their own folder. The multiarch name is the compiler's, as CMake reads
# it, which needs no dpkg and is empty where the system has none.
multiarch=$(cc -print-multiarch 2>/dev/null || true)
[ -z "$multiarch" ] || [ "$libdir" = "$prefix/lib/$multiarch" ] ||
  fail "library folder is ${libdir#"$prefix"/}, not lib/$multiarch"
global=$(objects_outside_private_dirs "$prefix" "${libdir#"$prefix"/}" | tr '\n' ' ')
[ "$global" = "${libdir#"$prefix"/}/libVemoADM.so " ] || fail "shared objects outside the private folders: $global"
# Every component carries its licence and changelog.
for doc in "$prefix"/share/doc/*/; do
  for f in copyright changelog.Debian.gz; do
    [ -f "$doc$f" ] || fail "${doc#"$prefix"/}$f not installed"
  done
done
# The LADSPA and LV2 probes, where the build has them, in the hosts' folders
# under the prefix's lib/, each loading the installed library.
if [ -f "$build/chain_plugins/ladspa/vemoadm_probe.so" ]; then
  bundle=lib/lv2/vemoadm-probe.lv2
  for f in lib/ladspa/vemoadm_probe.so $bundle/manifest.ttl $bundle/vemoadm-probe.ttl $bundle/vemoadm_probe.so \
    share/doc/vemoadm-chain-plugins/README.md share/doc/vemoadm-chain-plugins/examples/asoundrc \
    share/doc/vemoadm-chain-plugins/examples/filter-chain-probes.conf; do
    [ -f "$prefix/$f" ] || fail "$f not installed"
  done
  for module in lib/ladspa/vemoadm_probe.so $bundle/vemoadm_probe.so; do
    [ -f "$prefix/$module" ] || continue
    loaded=$(env -u LD_LIBRARY_PATH ldd "$prefix/$module" | awk '$1 == "libVemoADM.so" { print $3 }')
    [ "$(realpath -m "$loaded")" = "$libdir/libVemoADM.so" ] || fail "installed $module loads libVemoADM.so from '$loaded'"
  done
fi
[ -L "$libdir/libVemoADM.so" ] && fail "libVemoADM.so is a symbolic link, hosts load the file by that name"
soname=$(soname_of "$libdir/libVemoADM.so")
[ "$soname" = libVemoADM.so ] || fail "SONAME is '$soname', not libVemoADM.so"

# Run paths only relative to the binary itself; then an installed program
# finds its libraries under any prefix without help.
while IFS= read -r elf; do
  runpath=$(runpath_of "$elf")
  IFS=: read -ra entries <<<"$runpath"
  for entry in "${entries[@]}"; do
    case $entry in
      '$ORIGIN' | '$ORIGIN/'*) ;;
      *) fail "${elf#"$prefix"/} has run path entry '$entry'" ;;
    esac
  done
done < <(find "$prefix" -type f \( -name '*.so' -o -path '*/bin/*' \))
if grep -rlF "$build" "$prefix" >"$tmp/leaks"; then
  fail "installed files name the build tree: $(tr '\n' ' ' <"$tmp/leaks")"
fi
# The interface alone: the C entry points, the detector class and the pool's
# declaration, each header complete with nothing but the installed ones.
headers=$(cd "$prefix/include" && find . -type f | sed 's|^\./||' | sort | tr '\n' ' ')
[ "$headers" = "vemoadm/adm_pool.h vemoadm/audio_delay_measurement.h vemoadm/vemo_adm.h vemoadm/vemo_adm_version.h " ] ||
  fail "installed headers are '$headers'"
for header in $headers; do
  printf '#include <%s>\n' "$header" | "${CXX:-c++}" -std=c++17 -Wall -Wextra -Werror -fsyntax-only \
    -I"$prefix/include" -x c++ - 2>"$tmp/header.err" || fail "$header does not compile alone: $(cat "$tmp/header.err")"
done
printf '#include <vemoadm/vemo_adm.h>\n' | "${CC:-cc}" -std=c11 -Wall -Wextra -Wpedantic -Werror -fsyntax-only \
  -I"$prefix/include" -x c - 2>"$tmp/header.err" || fail "vemo_adm.h does not compile alone as C: $(cat "$tmp/header.err")"
header_version=$(sed -n 's/^#define VEMO_ADM_VERSION_STRING "\(.*\)"/\1/p' "$prefix/include/vemoadm/vemo_adm_version.h")
[ "$header_version" = "$version" ] || fail "header version '$header_version', project $version"

# --- running programs against the install
printf 'audio.latencymeas.debug=1\n' >"$tmp/adm.properties"
time_re='[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3}'
line_head="^[0-9]{4}-[0-9]{2}-[0-9]{2} $time_re [0-9]+ [0-9]+ I D002562/VemoADM: "
# check_run NAME TAG OFFSET_MS PROGRAM...: runs PROGRAM with measurement on
# and checks its log.
check_run() {
  local name=$1 tag=$2 offset=$3
  shift 3
  local log=$tmp/$name.log before=$check_failures rc=0
  : >"$log"
  ADM_PROPERTY_FILE=$tmp/adm.properties ADM_LOG_FILE=$log "$@" >"$tmp/$name.out" || rc=$?
  [ "$rc" -eq 0 ] || fail "$name exited with $rc"
  local detections
  detections=$(grep -cE "${line_head}CheckAudioData: " "$log" || true)
  [ "$detections" -eq 1 ] || fail "$name logged $detections detection lines, want 1"
  grep -qE "${line_head}CheckAudioData: find latency measurement signal in $tag, Time=$time_re\+$offset\$" "$log" ||
    fail "$name: no detection line for $tag at +$offset"
  grep -qE "${line_head}enable AudioDelayMeasurement\$" "$log" || fail "$name: EnableADM logged nothing"
  grep -qE "${line_head}disable AudioDelayMeasurement\$" "$log" || fail "$name: DisableADMByHandle did not switch off"
  if [ "$check_failures" -ne "$before" ]; then
    sed "s/^/  $name log: /" "$log" >&2
  fi
}

# C through pkg-config: the README's example, which must be the tested file.
readme_example=$(sed -n '/^```c$/,/^```$/p' README.md | sed '1d;$d')
[ "$readme_example" = "$(cat packaging/examples/adm_example.c)" ] ||
  fail "README's C example differs from packaging/examples/adm_example.c"
export PKG_CONFIG_PATH=$libdir/pkgconfig
pc_version=$(pkg-config --modversion vemoadm)
[ "$pc_version" = "$version" ] || fail "vemoadm.pc says $pc_version, project $version"
# Plain paths under the prefix the install was made to, no "..".
pc_flags=$(pkg-config --cflags --libs vemoadm | sed 's/ *$//')
[ "$pc_flags" = "-I$prefix/include -L$libdir -lVemoADM" ] || fail "vemoadm.pc gives '$pc_flags'"
# shellcheck disable=SC2046 # pkg-config prints one flag per word
"${CC:-cc}" -std=c11 -Wall -Wextra -Wpedantic -Werror $(pkg-config --cflags vemoadm) \
  packaging/examples/adm_example.c -o "$tmp/adm_example" $(pkg-config --libs vemoadm) \
  -Wl,-rpath,"$(pkg-config --variable=libdir vemoadm)"
check_run c_pkg_config 'handle=13:render' '2\.00' "$tmp/adm_example"

# C++ through find_package, then as a subdirectory of the consumer.
cmake -S tests/consumer -B "$tmp/cpp" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_FLAGS="-Wall -Wextra -Werror" >/dev/null
cmake --build "$tmp/cpp" >/dev/null
check_run cpp_find_package 'handle=21:hal' '3\.33' "$tmp/cpp/adm_consumer"
grep -qx "header $version package $version tag handle=21:hal" "$tmp/cpp_find_package.out" ||
  fail "C++ consumer printed '$(cat "$tmp/cpp_find_package.out")', want versions $version"

cmake -S tests/consumer -B "$tmp/sub" -G Ninja -DVEMO_ADM_SOURCE_DIR="$repo" >/dev/null
cmake --build "$tmp/sub" >/dev/null
check_run cpp_subdirectory 'handle=21:hal' '3\.33' "$tmp/sub/adm_consumer"
grep -qx "header $version package $version tag handle=21:hal" "$tmp/cpp_subdirectory.out" ||
  fail "subdirectory consumer printed '$(cat "$tmp/cpp_subdirectory.out")', want versions $version"
extra_targets=$(ninja -C "$tmp/sub" -t targets all | grep -oE '^[^:]*(admtool|adm_bench|_test|_replay):' || true)
[ -z "$extra_targets" ] || fail "as a subdirectory it builds tests, tools or benchmarks: $extra_targets"

# --- versions find_package accepts: the same major.minor, patch at most ours
IFS=. read -r major minor patch <<<"$version"
version_rows=("$major.$minor found" "$version found" "$major.$minor.$((patch + 1)) refused"
  "$major.$((minor + 1)) refused" "$((major + 1)).0 refused")
[ "$minor" -gt 0 ] && version_rows+=("$major.$((minor - 1)) refused")
for row in "${version_rows[@]}"; do
  read -r wanted expect <<<"$row"
  if cmake -S tests/consumer/find_version -B "$tmp/find-$wanted" -DCMAKE_PREFIX_PATH="$prefix" \
    -DVEMO_ADM_WANTED="$wanted" >/dev/null 2>&1; then
    got=found
  else
    got=refused
  fi
  [ "$got" = "$expect" ] || fail "find_package(VemoADM $wanted) $got against $version, want $expect"
done

# The PipeWire tap, where it is built: installed with its manual page, and
# finding the library from the prefix by its run path alone.
if [ -f "$build/pipewire/vemoadm-pw-tap" ]; then
  for f in bin/vemoadm-pw-tap share/man/man1/vemoadm-pw-tap.1.gz share/doc/vemoadm-pipewire-tap/README.md; do
    [ -f "$prefix/$f" ] || fail "$f not installed"
  done
  tap_version=$(env -u LD_LIBRARY_PATH "$prefix/bin/vemoadm-pw-tap" --version 2>&1) ||
    fail "installed vemoadm-pw-tap --version failed: $tap_version"
  [ "$tap_version" = "vemoadm-pw-tap $version" ] || fail "installed vemoadm-pw-tap --version printed '$tap_version'"
fi

finish "installed $version; the C (pkg-config) and C++ (find_package, subdirectory) consumers logged their detections"
