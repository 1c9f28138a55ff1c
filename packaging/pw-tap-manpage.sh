#!/usr/bin/env bash
# Writes vemoadm-pw-tap's manual page (gzip-compressed) from the program's
# own --help, so that the page follows its options as they change; INCLUDE
# adds what the help does not say. The page is dated by the changelog's
# latest entry, so the same sources give the same page.
#
#   pw-tap-manpage.sh TAP VERSION INCLUDE CHANGELOG OUT.1.gz
set -euo pipefail
tap=$1 version=$2 include=$3 changelog=$4 out=$5

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# help2man names the program as it runs it: by its installed name, not by
# its path in the build tree.
ln -s "$(realpath "$tap")" "$tmp/vemoadm-pw-tap"

SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l "$changelog" -STimestamp)
export SOURCE_DATE_EPOCH
help2man --no-info --version-string="$version" --name="measure audio delays inside a running PipeWire graph" \
  --section=1 --include="$include" --output="$tmp/vemoadm-pw-tap.1" "$tmp/vemoadm-pw-tap"
gzip -9n <"$tmp/vemoadm-pw-tap.1" >"$out"
