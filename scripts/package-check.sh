#!/usr/bin/env bash
# Makes the Debian packages of the release build (cpack -G DEB) and checks
# them as Debian and a user see them:
# - the packages made: one per install component of the build, each with a
#   -dbgsym package when it holds binaries; their files (dpkg-deb -c) and
#   control fields (dpkg-deb -I); lintian on every one, failing on any
#   error; installed into an empty root and purged, nothing left behind;
# - unpacked into a throwaway root (dpkg -x): where the libraries land and
#   their run paths, each binary's debug file by build ID, admtool loading the unpacked libraries and nothing
#   else, vemoadm.pc's paths, the dependencies the symbols file gives a
#   program built against the library, the manual page (every subcommand
#   and option of the tool) and the bash completion (sourced in bash);
# - the examples: the budget script against a log of admtool simulate
#   --clock virtual and, where their plugins are packaged, the GStreamer
#   pipeline and the ALSA configuration (paced without a sound card);
# - where they are packaged, the LADSPA and LV2 probes: both load the
#   unpacked library, analyseplugin and lv2info read them, and their ALSA
#   example finds every burst at both probes.
set -euo pipefail
cd "$(dirname "$0")/.."
CHECK_NAME=package-check
source scripts/release-check-common.sh
source packaging/admtool-help.sh
arch=$(dpkg --print-architecture)
# Debian's multiarch folder, asked of dpkg rather than of the compiler that
# CMake took it from, so that the packages are checked against Debian.
triplet=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
lib=usr/lib/$triplet
changelog_version=$(dpkg-parsechangelog -l packaging/changelog -SVersion)
deb_version=$version-${changelog_version##*-}
[ "$changelog_version" = "$deb_version" ] ||
  fail "packaging/changelog's latest entry is $changelog_version, the project is at $version"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
(cd "$build" && cpack -G DEB -B "$tmp/out" >"$tmp/cpack.log" 2>&1) || {
  cat "$tmp/cpack.log" >&2
  exit 1
}

# Component, package, section, files ("=" the package holds exactly these
# beside its doc folder's copyright and changelog, "+" at least these),
# sibling dependencies (at this version) and Debian packages it must
# depend on and suggest. None recommends anything: apt installs recommended
# packages unasked, and gnuplot-nox's alone are some 150 more.
doc=usr/share/doc
packages=(
  "library|libvemoadm|libs|= $lib/libVemoADM.so usr/share/lintian/overrides/libvemoadm|vemoadm-host-standins (= $deb_version)|libc6 libstdc++6|"
  "dev|libvemoadm-dev|libdevel|= usr/include/vemoadm/adm_pool.h usr/include/vemoadm/audio_delay_measurement.h usr/include/vemoadm/vemo_adm.h usr/include/vemoadm/vemo_adm_version.h $lib/cmake/VemoADM/VemoADMConfig.cmake $lib/cmake/VemoADM/VemoADMConfigVersion.cmake $lib/pkgconfig/vemoadm.pc $doc/libvemoadm-dev/examples/adm_example.c|libvemoadm (= $deb_version)||"
  "standins|vemoadm-host-standins|libs|= $lib/vemoadm/libVemoAudioUtils.so $lib/vemoadm/libboundedprint.so $lib/vemoadm/libhilog.so $lib/vemoadm/libproperty.z.so $doc/vemoadm-host-standins/README.md||libc6 libstdc++6|"
  "tools|vemoadm-tools|sound|= usr/bin/admtool usr/share/man/man1/admtool.1.gz usr/share/bash-completion/completions/admtool $doc/vemoadm-tools/README.md $doc/vemoadm-tools/examples/budget-check.sh $doc/vemoadm-tools/examples/gitlab-ci.yml $doc/vemoadm-tools/examples/gst-pipeline.sh $doc/vemoadm-tools/examples/grafana-dashboard.json $doc/vemoadm-tools/examples/prometheus.yml|libvemoadm (= $deb_version), vemoadm-host-standins (= $deb_version)|libc6 libstdc++6 libsndfile1 libsamplerate0 libfmt9 libprometheus-cpp-pull1.0|gnuplot-nox graphviz"
  "gstreamer|gstreamer1.0-vemoadm|libs|+ $lib/gstreamer-1.0/libgstadmprobe.so $doc/gstreamer1.0-vemoadm/README.md|libvemoadm (= $deb_version)|libc6 libgstreamer1.0-0|gstreamer1.0-tools"
  "alsa|libasound2-plugin-vemoadm|libs|+ $lib/alsa-lib/libasound_module_pcm_admprobe.so $doc/libasound2-plugin-vemoadm/README.md $doc/libasound2-plugin-vemoadm/examples/admprobe.conf $doc/libasound2-plugin-vemoadm/examples/alsa-without-card.sh $doc/libasound2-plugin-vemoadm/examples/pipewire-admprobe-sink.conf|libvemoadm (= $deb_version)|libc6 libasound2|alsa-utils"
  "pipewire|vemoadm-pipewire-tap|sound|= usr/bin/vemoadm-pw-tap usr/share/man/man1/vemoadm-pw-tap.1.gz $doc/vemoadm-pipewire-tap/README.md|libvemoadm (= $deb_version)|libc6 libpipewire-0.3-0|pipewire-bin"
  "chain_plugins|vemoadm-chain-plugins|sound|= usr/lib/ladspa/vemoadm_probe.so usr/lib/lv2/vemoadm-probe.lv2/manifest.ttl usr/lib/lv2/vemoadm-probe.lv2/vemoadm-probe.ttl usr/lib/lv2/vemoadm-probe.lv2/vemoadm_probe.so $doc/vemoadm-chain-plugins/README.md $doc/vemoadm-chain-plugins/examples/asoundrc $doc/vemoadm-chain-plugins/examples/filter-chain-probes.conf|libvemoadm (= $deb_version)|libc6|ladspa-sdk lilv-utils alsa-utils"
)
siblings_all=$(for row in "${packages[@]}"; do IFS='|' read -r _ name _ <<<"$row" && echo "$name"; done)

# The components this build installs, as cpack was told.
components=$(sed -n 's/^set(CPACK_COMPONENTS_ALL "\(.*\)")$/\1/p' "$build/CPackConfig.cmake" | tr ';' ' ')
for component in $components; do
  grep -q "^$component|" <(printf '%s\n' "${packages[@]}") || fail "component $component has no row here"
done

# depends_on FIELD PACKAGE: FIELD lists PACKAGE, with or without a version.
depends_on() {
  tr ',' '\n' <<<"$1" | sed 's/^ *//; s/ *(.*//' | grep -qx "$2"
}
# The lines of $1 as one line of words, for messages.
words() {
  tr '\n' ' ' <<<"$1" | sed 's/ *$//'
}
listing() {
  dpkg-deb -c "$1" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | sort
}

# Every package unpacked into one throwaway root, once: the checks of each
# package and those of the whole read their files there.
root=$tmp/root
for deb in "$tmp"/out/*.deb; do
  dpkg -x "$deb" "$root"
done
# holds_elf LISTING: whether a file of LISTING (paths in the root, one a
# line) is an ELF object; file names a link as a link. Run inside the root,
# so that only the package's own paths stand beside file's verdict.
holds_elf() {
  grep -q ELF <(cd "$root" && xargs -r -d '\n' file -- <<<"$1")
}

want=""
for row in "${packages[@]}"; do
  IFS='|' read -r component name section files siblings external suggests <<<"$row"
  [[ " $components " == *" $component "* ]] || continue
  deb=$tmp/out/${name}_${deb_version}_$arch.deb
  want+="$(basename "$deb") "
  [ -f "$deb" ] || continue

  read -r mode files <<<"$files"
  listed=$(listing "$deb")
  wanted=$(tr ' ' '\n' <<<"$files $doc/$name/copyright $doc/$name/changelog.Debian.gz" | sort)
  if [ "$mode" = "=" ]; then
    [ "$listed" = "$wanted" ] || fail "$name holds '$(words "$listed")', want '$(words "$wanted")'"
  else
    missing=$(comm -13 <(echo "$listed") <(echo "$wanted"))
    [ -z "$missing" ] || fail "$name lacks $(words "$missing")"
  fi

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
  for other in $siblings_all; do
    if depends_on "$depends" "$other" && ! grep -qF "$other (" <<<"$siblings"; then
      fail "$name depends on $other"
    fi
  done
  for dep in $suggests; do
    depends_on "$(field Suggests)" "$dep" || fail "$name: Suggests '$(field Suggests)' lacks $dep"
  done
  [ -z "$(field Recommends)" ] || fail "$name recommends '$(field Recommends)'"

  # Binaries come stripped, their debug information in <name>-dbgsym, whose
  # doc folder is the package's own.
  if holds_elf "$listed"; then
    dbgsym=$tmp/out/${name}-dbgsym_${deb_version}_$arch.ddeb
    want+="$(basename "$dbgsym") "
    if [ -f "$dbgsym" ]; then
      dpkg-deb -c "$dbgsym" | grep -qE "\./$doc/$name-dbgsym -> $name\$" ||
        fail "$name-dbgsym: no doc link to $name"
      extra=$(listing "$dbgsym" | grep -vxE "usr/lib/debug/\.build-id/[0-9a-f]{2}/[0-9a-f]+\.debug|$doc/$name-dbgsym" || true)
      [ -z "$extra" ] || fail "$name-dbgsym holds more than debug files: $(words "$extra")"
    fi
  fi
done
made=$(find "$tmp/out" -maxdepth 1 -name '*.*deb' -printf '%f\n' | sort | tr '\n' ' ')
want=$(tr ' ' '\n' <<<"$want" | sed '/^$/d' | sort | tr '\n' ' ')
[ "$made" = "$want" ] || fail "cpack made '$made', want '$want'"

# --- lintian: no error. Its other tags are printed for whoever reads the log.
lintian_rc=0
lintian --tag-display-limit 0 "$tmp"/out/*.deb "$tmp"/out/*.ddeb >"$tmp/lintian.log" 2>&1 || lintian_rc=$?
grep -v '^running with root privileges' "$tmp/lintian.log" >&2 || true
# Exit status 1 is tags of error severity, more is lintian failing to run.
[ "$lintian_rc" -le 1 ] || fail "lintian could not check the packages (exit status $lintian_rc)"
grep -q '^E: ' "$tmp/lintian.log" && fail "lintian reports errors (above)"

# --- purge leaves nothing behind: every package installed into an empty
# root of dpkg's own, then purged, leaves no file or folder of its own and
# nothing in dpkg's database. None has a maintainer script, which dpkg
# could not run there: the ldconfig trigger is all the library needs.
purge_root=$tmp/purge-root
mkdir -p "$purge_root/var/lib/dpkg/info" "$purge_root/var/lib/dpkg/updates" "$purge_root/var/lib/dpkg/triggers"
: >"$purge_root/var/lib/dpkg/status"
: >"$purge_root/var/lib/dpkg/available"
in_purge_root() {
  dpkg --root="$purge_root" --log=/dev/null --force-depends --force-not-root "$@" >>"$tmp/purge.log" 2>&1
}
if in_purge_root --install "$tmp"/out/*.deb; then
  mapfile -t names < <(for deb in "$tmp"/out/*.deb; do dpkg-deb -f "$deb" Package; done)
  in_purge_root --purge "${names[@]}" || fail "purging the packages fails: $(cat "$tmp/purge.log")"
  left=$(cd "$purge_root" && find . -mindepth 1 ! -path ./var ! -path ./var/lib ! -path ./var/lib/dpkg ! -path './var/lib/dpkg/*' -printf '%P\n')
  [ -z "$left" ] || fail "purging the packages leaves $(words "$left")"
  known=$(dpkg-query --admindir="$purge_root/var/lib/dpkg" -W -f='${Package} ${db:Status-Abbrev}\n' 2>/dev/null || true)
  [ -z "$known" ] || fail "after the purge dpkg still knows $(words "$known")"
else
  fail "installing the packages into an empty root fails: $(cat "$tmp/purge.log")"
fi

# --- unpacked into a throwaway root (above, once for every check)
# Each binary's debug file, found by its build ID as debuggers look for it.
for ddeb in "$tmp"/out/*.ddeb; do
  dpkg -x "$ddeb" "$tmp/debug-root"
done
while IFS= read -r elf; do
  id=$(readelf -n "$elf" | sed -n 's/.*Build ID: \([0-9a-f]*\)/\1/p')
  if [ -z "$id" ] || [ ! -f "$tmp/debug-root/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug" ]; then
    fail "${elf#"$root"/} (build ID '$id') has no debug file in the -dbgsym packages"
  fi
done < <(find "$root" -type f \( -name '*.so' -o -path '*/bin/*' \))
soname=$(soname_of "$root/$lib/libVemoADM.so")
[ "$soname" = libVemoADM.so ] || fail "packaged SONAME is '$soname', not libVemoADM.so"
# Only libVemoADM.so in the loader's folders; the stand-ins in the private
# one, the plugins in their hosts' folders.
global=$(objects_outside_private_dirs "$root" "$lib")
[ "$global" = "$lib/libVemoADM.so" ] || fail "shared objects outside the private folders: $(words "$global")"
while IFS='|' read -r elf want_runpath; do
  [ -f "$root/$elf" ] || continue
  runpath=$(runpath_of "$root/$elf")
  [ "$runpath" = "$want_runpath" ] || fail "$elf has run path '$runpath', want '$want_runpath'"
done <<EOF
$lib/libVemoADM.so|\$ORIGIN/vemoadm
usr/bin/admtool|\$ORIGIN/../lib/$triplet:\$ORIGIN/../lib/$triplet/vemoadm
$lib/gstreamer-1.0/libgstadmprobe.so|\$ORIGIN/..
$lib/alsa-lib/libasound_module_pcm_admprobe.so|\$ORIGIN/..
usr/bin/vemoadm-pw-tap|\$ORIGIN/../lib/$triplet
usr/lib/ladspa/vemoadm_probe.so|\$ORIGIN/../$triplet
usr/lib/lv2/vemoadm-probe.lv2/vemoadm_probe.so|\$ORIGIN/../../$triplet
EOF

# Every library of this project that admtool loads comes from the root.
env -u LD_LIBRARY_PATH ldd "$root/usr/bin/admtool" >"$tmp/ldd"
while read -r soname path; do
  case $path in
    "$root"/*) ;;
    *) fail "unpacked admtool loads $soname from '$path'" ;;
  esac
done < <(awk '$1 ~ /^lib(VemoADM|hilog|property\.z|boundedprint|VemoAudioUtils)\.so$/ { print $1, ($3 == "not" ? "nowhere" : $3) }' "$tmp/ldd")
[ "$(grep -c 'libVemoADM.so\|libhilog.so' "$tmp/ldd")" -eq 2 ] ||
  fail "unpacked admtool does not load libVemoADM.so and libhilog.so"
admtool=$root/usr/bin/admtool
if out=$(env -u LD_LIBRARY_PATH "$admtool" --version 2>&1); then
  grep -qF "$version" <<<"$out" || fail "admtool --version printed '$out', want $version"
else
  fail "unpacked admtool --version failed: $out"
fi

# vemoadm.pc names the installed paths themselves.
for row in "includedir /usr/include" "libdir /$lib"; do
  read -r variable expect <<<"$row"
  got=$(PKG_CONFIG_PATH=$root/$lib/pkgconfig pkg-config --variable="$variable" vemoadm)
  [ "$got" = "$expect" ] || fail "unpacked vemoadm.pc gives $variable $got, want $expect"
done

# A package of a program built against the library depends on this minor
# release, as the symbols file says.
mkdir -p "$tmp/consumer/debian" "$tmp/symbols-root/DEBIAN"
: >"$tmp/consumer/debian/control"
cp -a "$root/usr" "$tmp/symbols-root/"
dpkg-deb --ctrl-tarfile "$tmp/out/libvemoadm_${deb_version}_$arch.deb" | tar -xO ./symbols >"$tmp/symbols-root/DEBIAN/symbols"
"${CC:-cc}" -I"$root/usr/include" packaging/examples/adm_example.c -o "$tmp/consumer/adm_example" \
  -L"$tmp/symbols-root/$lib" -lVemoADM
IFS=. read -r major minor _ <<<"$version"
shlibdeps=$(cd "$tmp/consumer" && dpkg-shlibdeps -O -l"$tmp/symbols-root/$lib" adm_example 2>/dev/null)
grep -qF "libvemoadm (>= $version), libvemoadm (<< $major.$((minor + 1))~)" <<<"$shlibdeps" ||
  fail "a program linked to the library gets '$shlibdeps'"

# --- admtool's manual page: renders without a warning and holds a section
# per subcommand with each of its options.
man_text=$(LC_ALL=C.UTF-8 MANWIDTH=200 man --warnings -l "$root/usr/share/man/man1/admtool.1.gz" 2>"$tmp/man.err")
grep -v 'cannot adjust line' "$tmp/man.err" >&2 && fail "admtool.1 renders with warnings (above)"
subcommands=$(admtool_subcommands "$admtool") || fail "the unpacked admtool's help lists no subcommands to check admtool.1 by"
for sub in $subcommands; do
  section=$(sed -n "/^ADMTOOL ${sub^^}\$/,/^[A-Z]/p" <<<"$man_text")
  [ -n "$section" ] || fail "admtool.1 has no section ADMTOOL ${sub^^}"
  for option in $("$admtool" "$sub" --help | grep -oE '^ {2,6}(-[a-z],)?--[a-z][a-z0-9-]*' | sed 's/.*--/--/'); do
    grep -qF -- "$option" <<<"$section" || fail "admtool.1's section ADMTOOL ${sub^^} lacks $option"
  done
done

# --- bash completion: LINE completes to exactly these words, in a folder
# holding a.log, b.png, c.svg, d.txt. A trailing space asks for the next word.
mkdir "$tmp/files" && touch "$tmp/files/a.log" "$tmp/files/b.png" "$tmp/files/c.svg" "$tmp/files/d.txt"
completion_cases=(
  "admtool |analyze scan signal simulate"
  "admtool an|analyze"
  "admtool --v|--version"
  "admtool analyze --budget|--budget --budget-stat"
  "admtool analyze --budget-stat m|max mean median"
  "admtool analyze --plot |b.png c.svg"
  "admtool analyze |a.log b.png c.svg d.txt"
  "admtool simulate --clock |real virtual"
  "admtool simulate --clock=v|virtual"
  "admtool simulate --rate |"
  "admtool signal --shape t|tone"
  "admtool nosuch --|"
)
for case in "${completion_cases[@]}"; do
  line=${case%%|*} expect=${case#*|}
  got=$(cd "$tmp/files" && bash --norc --noprofile -c '
    source /usr/share/bash-completion/bash_completion
    source "$1"
    COMP_LINE=$2 COMP_POINT=${#2}
    read -ra COMP_WORDS <<<"$COMP_LINE"
    [[ $COMP_LINE == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _comp_admtool admtool "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf "%s\n" "${COMPREPLY[@]}"' _ "$root/usr/share/bash-completion/completions/admtool" "$line" |
    sed '/^$/d' | sort | tr '\n' ' ' | sed 's/ $//')
  [ "$got" = "$expect" ] || fail "completing '$line' gives '$got', want '$expect'"
done

# --- the examples, run from the root
examples=$root/$doc/vemoadm-tools/examples
"$admtool" simulate --clock virtual --bursts 20 --log "$tmp/sim.log" \
  --stream '13:render=0ms,mixer=20ms,hal=35ms' >/dev/null 2>&1 || fail "admtool simulate for the budget example failed"
budget_cases=(
  "0|handle=13:render->handle=13:hal<=40ms"
  "0|handle=13:render->handle=13:mixer<=25ms|handle=13:render->handle=13:hal<=40ms"
  "1|handle=13:render->handle=13:mixer<=25ms|handle=13:render->handle=13:hal<=30ms"
  "1|handle=13:render->handle=13:speaker<=40ms"
  "2|handle=13:render to hal under 40ms"
  "2"
)
for case in "${budget_cases[@]}"; do
  IFS='|' read -ra budgets <<<"$case"
  rc=0
  ADMTOOL=$admtool sh "$examples/budget-check.sh" "$tmp/sim.log" "${budgets[@]:1}" >/dev/null 2>&1 || rc=$?
  [ "$rc" = "${budgets[0]}" ] || fail "budget-check.sh ${budgets[*]:1} exits $rc, want ${budgets[0]}"
done

if [ -f "$root/$lib/gstreamer-1.0/libgstadmprobe.so" ]; then
  rc=0
  (cd "$tmp" && GST_PLUGIN_PATH=$root/$lib/gstreamer-1.0 GST_REGISTRY=$tmp/gst-registry.bin ADMTOOL=$admtool \
    timeout 60 sh "$examples/gst-pipeline.sh" gst.log >gst.out 2>&1) || rc=$?
  if [ "$rc" -ne 0 ] || ! grep -qE 'handle=7:in +handle=7:out +8 ' "$tmp/gst.out"; then
    fail "gst-pipeline.sh exits $rc without the in-to-out delay: $(cat "$tmp/gst.out")"
  fi
else
  echo "$CHECK_NAME: the GStreamer example not run: no GStreamer plugin packaged" >&2
fi

# alsa_example_finds_bursts WHAT CONFIG PCM CHANNELS HANDLE STAGE...: aplay
# plays 3 bursts of CHANNELS through PCM of the ALSA configuration CONFIG,
# whose device is the null one; each STAGE of HANDLE must find all 3. The
# null device takes the audio faster than real time, so the check is that
# the probes found every burst rather than the delay between them.
alsa_example_finds_bursts() {
  local what=$1 config=$2 pcm=$3 channels=$4 handle=$5 rc=0 found stage
  shift 5
  local run=$tmp/$pcm
  printf 'audio.latencymeas.debug=1\n' >"$run.properties"
  "$admtool" signal "$run.wav" --channels "$channels" --bursts 3 --period 300 >/dev/null 2>&1
  ALSA_CONFIG_PATH=$config ADM_PROPERTY_FILE=$run.properties ADM_LOG_FILE=$run.log \
    timeout 60 aplay -q -D "$pcm" "$run.wav" >"$run.out" 2>&1 || rc=$?
  [ "$rc" -eq 0 ] || fail "aplay through $what exits $rc: $(cat "$run.out")"
  for stage in "$@"; do
    found=$(grep -c "signal in handle=$handle:$stage, Time=" "$run.log" || true)
    [ "$found" -eq 3 ] || fail "$what's probe $stage found $found of 3 bursts"
  done
}

if [ -f "$root/$lib/alsa-lib/libasound_module_pcm_admprobe.so" ]; then
  # The ALSA example without a sound card, its plugin named in the root: a
  # card's pace gives every burst at both probes, and the plug between them
  # converts nothing of the test signal.
  rc=0
  (cd "$tmp" && ADMPROBE_MODULE=$root/$lib/alsa-lib/libasound_module_pcm_admprobe.so ADMTOOL=$admtool \
    timeout 60 sh "$root/$doc/libasound2-plugin-vemoadm/examples/alsa-without-card.sh" alsa.log >alsa.out 2>&1) || rc=$?
  median=$(awk '$1 == "handle=13:app" && $2 == "handle=13:card" && $3 == 8 && $4 == 0 { print $6 }' "$tmp/alsa.out")
  if [ "$rc" -ne 0 ] || ! awk -v m="$median" 'BEGIN { exit !(m != "" && m >= 0 && m < 2) }'; then
    fail "alsa-without-card.sh exits $rc without 8 bursts from app to card under 2 ms: $(cat "$tmp/alsa.out")"
  fi
else
  echo "$CHECK_NAME: the ALSA example not run: no ALSA plugin packaged" >&2
fi

if [ -f "$root/usr/bin/vemoadm-pw-tap" ]; then
  # PipeWire comes with the tap's package alone.
  for package in "$tmp"/out/vemoadm-tools_*.deb; do
    dpkg-deb -f "$package" Depends | grep -q libpipewire && fail "vemoadm-tools depends on PipeWire"
  done
  tap=$root/usr/bin/vemoadm-pw-tap
  if out=$(env -u LD_LIBRARY_PATH "$tap" --version 2>&1); then
    [ "$out" = "vemoadm-pw-tap $version" ] || fail "vemoadm-pw-tap --version printed '$out', want $version"
  else
    fail "unpacked vemoadm-pw-tap --version failed: $out"
  fi
  # Its manual page renders without a warning and holds every option of its help.
  tap_man=$(LC_ALL=C.UTF-8 MANWIDTH=200 man --warnings -l "$root/usr/share/man/man1/vemoadm-pw-tap.1.gz" 2>"$tmp/tap-man.err")
  grep -v 'cannot adjust line' "$tmp/tap-man.err" >&2 && fail "vemoadm-pw-tap.1 renders with warnings (above)"
  for option in $("$tap" --help | grep -oE '^ {2,6}(-[a-z], )?--[a-z][a-z0-9-]*' | sed 's/.*--/--/'); do
    grep -qF -- "$option" <<<"$tap_man" || fail "vemoadm-pw-tap.1 lacks $option"
  done
else
  echo "$CHECK_NAME: the PipeWire tap not checked: not packaged" >&2
fi

chain_examples=$root/$doc/vemoadm-chain-plugins/examples
if [ -d "$chain_examples" ]; then
  # Both forms load the unpacked library, and their hosts' tools read them there.
  for module in usr/lib/ladspa/vemoadm_probe.so usr/lib/lv2/vemoadm-probe.lv2/vemoadm_probe.so; do
    loaded=$(env -u LD_LIBRARY_PATH ldd "$root/$module" | awk '$1 == "libVemoADM.so" { print $3 }')
    [[ $loaded == "$root"/* ]] || fail "unpacked $module loads libVemoADM.so from '$loaded'"
  done
  analyseplugin "$root/usr/lib/ladspa/vemoadm_probe.so" >"$tmp/analyseplugin.out" 2>&1 &&
    grep -q 'Plugin Label: "vemoadm_probe_stereo"' "$tmp/analyseplugin.out" ||
    fail "analyseplugin does not read the unpacked LADSPA probes: $(cat "$tmp/analyseplugin.out")"
  LV2_PATH=$root/usr/lib/lv2 lv2info urn:vemoadm:probe:stereo >"$tmp/lv2info.out" 2>&1 &&
    grep -q 'Symbol: *in_r' "$tmp/lv2info.out" ||
    fail "lv2info does not read the unpacked LV2 bundle: $(cat "$tmp/lv2info.out")"
  # The ALSA example as ~/.asoundrc would add it, its probes found in the
  # root, and the null device in place of "default".
  cat >"$tmp/chain.conf" <<EOF
</usr/share/alsa/alsa.conf>
</$chain_examples/asoundrc>
pcm.probed_chain_plugins.path "$root/usr/lib/ladspa:/usr/lib/ladspa"
pcm.probed_chain_out.slave.pcm "null"
EOF
  alsa_example_finds_bursts "the chain plugins' ALSA example" "$tmp/chain.conf" probed_chain 1 7 probe1 probe2
else
  echo "$CHECK_NAME: the chain plugins' example not run: no chain plugins packaged" >&2
fi

finish "packages $deb_version: $made"
