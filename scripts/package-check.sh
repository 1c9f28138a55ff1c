#!/usr/bin/env bash
# Makes the Debian packages of the release build (cpack -G DEB) and checks
# them: each package's exact files (dpkg-deb -c), its control fields
# (dpkg-deb -I: name, version, architecture, section, dependencies), the
# library's SONAME and run paths, then unpacks them all into a throwaway
# root (dpkg -x) and runs the unpacked admtool from there, which must load
# the unpacked libraries and nothing else.
set -euo pipefail
cd "$(dirname "$0")/.."
CHECK_NAME=package-check
source scripts/release-check-common.sh
deb_version=$version-1
arch=$(dpkg --print-architecture)

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
(cd "$build" && cpack -G DEB -B "$tmp/out" >"$tmp/cpack.log" 2>&1) || {
  cat "$tmp/cpack.log" >&2
  exit 1
}

# Package, section, the files it holds, and what it must depend on
# (space-separated; a dependency on a sibling package is at this version).
packages=(
  "libvemoadm|libs|usr/lib/libVemoADM.so|vemoadm-host-standins (= $deb_version)|libc6 libstdc++6"
  "libvemoadm-dev|libdevel|usr/include/vemoadm/adm_pool.h usr/include/vemoadm/adm_pool_lock.h usr/include/vemoadm/adm_reader_slots.h usr/include/vemoadm/adm_thread_annotations.h usr/include/vemoadm/audio_delay_measurement.h usr/include/vemoadm/vemo_adm.h usr/include/vemoadm/vemo_adm_version.h usr/lib/cmake/VemoADM/VemoADMConfig.cmake usr/lib/cmake/VemoADM/VemoADMConfigVersion.cmake usr/lib/pkgconfig/vemoadm.pc|libvemoadm (= $deb_version)|"
  "vemoadm-host-standins|libs|usr/lib/libVemoAudioUtils.so usr/lib/libboundedprint.so usr/lib/libhilog.so usr/lib/libproperty.z.so usr/share/doc/vemoadm-host-standins/README.md||libc6 libstdc++6"
  "vemoadm-tools|sound|usr/bin/admtool|libvemoadm (= $deb_version), vemoadm-host-standins (= $deb_version)|libc6 libstdc++6 libsndfile1 libsamplerate0 libfmt9"
)

# depends_on FIELD PACKAGE: FIELD lists PACKAGE, with or without a version.
depends_on() {
  tr ',' '\n' <<<"$1" | sed 's/^ *//; s/ *(.*//' | grep -qx "$2"
}

made=$(cd "$tmp/out" && ls -- *.deb | sort | tr '\n' ' ')
want=""
for row in "${packages[@]}"; do
  want+="${row%%|*}_${deb_version}_$arch.deb "
done
want=$(tr ' ' '\n' <<<"$want" | sed '/^$/d' | sort | tr '\n' ' ')
[ "$made" = "$want" ] || fail "cpack made '$made', want '$want'"

for row in "${packages[@]}"; do
  IFS='|' read -r name section files siblings external <<<"$row"
  deb=$tmp/out/${name}_${deb_version}_$arch.deb
  [ -f "$deb" ] || continue

  listed=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | sort | tr '\n' ' ')
  wanted=$(tr ' ' '\n' <<<"$files" | sort | tr '\n' ' ')
  [ "$listed" = "$wanted" ] || fail "$name holds '$listed', want '$wanted'"

  dpkg-deb -I "$deb" >"$tmp/$name.info"
  field() { sed -n "s/^ $1: //p" "$tmp/$name.info"; }
  [ "$(field Package)" = "$name" ] || fail "$name: Package is '$(field Package)'"
  [ "$(field Version)" = "$deb_version" ] || fail "$name: Version is '$(field Version)', want $deb_version"
  [ "$(field Architecture)" = "$arch" ] || fail "$name: Architecture is '$(field Architecture)', want $arch"
  [ "$(field Section)" = "$section" ] || fail "$name: Section is '$(field Section)', want $section"
  depends=$(field Depends)
  IFS=, read -ra sibling_list <<<"$siblings"
  for dep in "${sibling_list[@]}"; do
    dep=${dep# }
    tr ',' '\n' <<<"$depends" | sed 's/^ *//' | grep -qxF "$dep" || fail "$name: Depends '$depends' lacks '$dep'"
  done
  for dep in $external; do
    depends_on "$depends" "$dep" || fail "$name: Depends '$depends' lacks $dep"
  done
  # Nothing else of this project: a package depends on exactly its siblings.
  for other in libvemoadm libvemoadm-dev vemoadm-host-standins vemoadm-tools; do
    if depends_on "$depends" "$other" && ! grep -qF "$other (" <<<"$siblings"; then
      fail "$name depends on $other"
    fi
  done
done

# --- unpacked into a throwaway root
root=$tmp/root
for deb in "$tmp"/out/*.deb; do
  dpkg -x "$deb" "$root"
done
lib=$root/usr/lib/libVemoADM.so
soname=$(readelf -d "$lib" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[ "$soname" = libVemoADM.so ] || fail "packaged SONAME is '$soname', not libVemoADM.so"
for elf in "$lib" "$root/usr/bin/admtool"; do
  runpath=$(readelf -d "$elf" | sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]/\2/p')
  case $runpath in
    '$ORIGIN' | '$ORIGIN/../lib') ;;
    *) fail "${elf#"$root"/} has run path '$runpath'" ;;
  esac
done
pc_includedir=$(PKG_CONFIG_PATH=$root/usr/lib/pkgconfig pkg-config --variable=includedir vemoadm)
[ "$(realpath "$pc_includedir")" = "$root/usr/include" ] ||
  fail "unpacked vemoadm.pc gives include folder $pc_includedir"

# Every library of this project that admtool loads comes from the root.
while read -r soname path; do
  case $path in
    "$root"/*) ;;
    *) fail "unpacked admtool loads $soname from '$path'" ;;
  esac
done < <(env -u LD_LIBRARY_PATH ldd "$root/usr/bin/admtool" |
  awk '$1 ~ /^lib(VemoADM|hilog|property\.z|boundedprint|VemoAudioUtils)\.so$/ { print $1, ($3 == "not" ? "nowhere" : $3) }')
[ "$(env -u LD_LIBRARY_PATH ldd "$root/usr/bin/admtool" | grep -c 'libVemoADM.so\|libhilog.so')" -eq 2 ] ||
  fail "unpacked admtool does not load libVemoADM.so and libhilog.so"

if out=$(env -u LD_LIBRARY_PATH "$root/usr/bin/admtool" --version 2>&1); then
  grep -qF "$version" <<<"$out" || fail "admtool --version printed '$out', want $version"
else
  fail "unpacked admtool --version failed: $out"
fi

finish "packages $deb_version: $made"
