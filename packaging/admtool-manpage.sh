#!/usr/bin/env bash
# Writes admtool's manual page (gzip-compressed) from the tool's own help,
# so that the page follows its subcommands and options as they change:
# help2man turns `admtool --help` into the page and each subcommand's
# --help into a section of its own, and INCLUDE adds what the help does not
# say. The page is dated by the changelog's latest entry, so the same
# sources give the same page.
#
#   admtool-manpage.sh ADMTOOL VERSION INCLUDE CHANGELOG OUT.1.gz
set -euo pipefail
# From the script's own folder: CMake runs it from the build tree.
# shellcheck source-path=SCRIPTDIR source=admtool-help.sh
source "$(dirname "${BASH_SOURCE[0]}")/admtool-help.sh"
admtool=$1 version=$2 include=$3 changelog=$4 out=$5

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# help2man runs a program with --help; this one prints the help of the tool
# or of the subcommand in VEMO_ADM_SUBCOMMAND, calling the tool admtool
# rather than by its path in the build tree.
cat >"$tmp/admtool" <<EOF
#!/bin/sh
"$admtool" \${VEMO_ADM_SUBCOMMAND:-} --help | sed 's|$admtool|admtool|g'
EOF
chmod +x "$tmp/admtool"

subcommands=$(admtool_subcommands "$admtool")

SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l "$changelog" -STimestamp)
export SOURCE_DATE_EPOCH
page() {
  help2man --no-info --version-string="$version" --name="audio delay measurement with libVemoADM" \
    --section=1 "$@" "$tmp/admtool"
}

# Each subcommand's page from its synopsis on, as one section: its own
# sections become paragraphs, its option groups stay subsections.
cp "$include" "$tmp/include.h2m"
for sub in $subcommands; do
  {
    printf '[ADMTOOL %s]\n' "${sub^^}"
    VEMO_ADM_SUBCOMMAND=$sub page | sed -n '/^\.SH SYNOPSIS/,$p' |
      sed 's/^\.SH SYNOPSIS$/.PP/; s/^\.SH .*/.PP/'
  } >>"$tmp/include.h2m"
done

page --include="$tmp/include.h2m" --output="$tmp/admtool.1"
# The help's first line repeats the NAME section; INCLUDE describes instead.
tagline=$("$admtool" --help | head -n 1 | sed 's/-/\\-/g')
awk -v tagline="$tagline" '
  held { held = 0; if ($0 == tagline) next; print ".PP" }
  $0 == ".PP" { held = 1; next }
  { print }
  END { if (held) print ".PP" }' "$tmp/admtool.1" | gzip -9n >"$out"
