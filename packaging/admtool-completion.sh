#!/usr/bin/env bash
# Writes admtool's bash completion from the tool's own help, so that it
# follows the subcommands and options as they change. From each
# subcommand's --help it takes the options, whether each takes a value, the
# choices of an ENUM value, and which values and positionals are files (a
# type that names FILE or LOG; extensions such as FILE.svg|FILE.png narrow
# the files offered).
#
#   admtool-completion.sh ADMTOOL OUT
# shellcheck disable=SC2016 # the single-quoted text is the shell code written
set -euo pipefail
# From the script's own folder: CMake runs it from the build tree.
# shellcheck source-path=SCRIPTDIR source=admtool-help.sh
source "$(dirname "${BASH_SOURCE[0]}")/admtool-help.sh"
admtool=$1 out=$2

subcommands=$(admtool_subcommands "$admtool")

# One help text as the case branches of the options that take a value
# ("--opt) COMPLETION; return ;;"), then the line "OPTS <every option>" and,
# when a positional is a file, the line "FILES". Option and positional
# lines are the ones indented less than their descriptions.
describe() {
  awk '
    function extensions(optline,   list, rest) {
      list = ""; rest = optline
      while (match(rest, /\.[A-Za-z0-9]+/)) {
        list = list (list == "" ? "" : "|") substr(rest, RSTART + 1, RLENGTH - 1)
        rest = substr(rest, RSTART + RLENGTH)
      }
      return list
    }
    function value_completion(optline,   choices) {
      if (match(optline, /\{[^}]*\}/)) {
        choices = substr(optline, RSTART + 1, RLENGTH - 2)
        gsub(/, */, " ", choices)
        return "COMPREPLY=($(compgen -W \"" choices "\" -- \"$cur\"))"
      }
      if (optline ~ /FILE|LOG/) {
        return extensions(optline) == "" ? "_filedir" : "_filedir \"" extensions(optline) "\""
      }
      return ":"
    }
    # The part before the description: what the help shows of the item.
    function item(line) {
      sub(/^ +/, "", line)
      sub(/  .*/, "", line)
      return line
    }
    # Items are listed under headings ("Options:", a group such as "Run:");
    # text at the left margin that is no heading (the closing notes, which
    # may quote options) ends the list.
    { match($0, /^ */); indent = RLENGTH }
    indent < 8 && /^ *[A-Za-z][A-Za-z0-9 ]*:$/ {
      listed = 1
      positionals = ($0 ~ /Positionals:$/)
      next
    }
    indent == 0 && NF > 0 { listed = 0; next }
    !listed || indent >= 8 { next }
    /^ *-/ {
      optline = item($0)
      names = optline
      sub(/ .*/, "", names)
      value = substr(optline, length(names) + 2)
      sub(/ *(Excludes|Needs|Requires):.*/, "", value)
      n = split(names, list, ",")
      for (i = 1; i <= n; i++) {
        opts = opts (opts == "" ? "" : " ") list[i]
        if (value != "") printf "%s) %s; return ;;\n", list[i], value_completion(value)
      }
      next
    }
    positionals && item($0) ~ /FILE|LOG/ { files = 1 }
    END {
      printf "OPTS %s\n", opts
      if (files) print "FILES"
    }'
}

{
  cat <<'EOF'
# bash completion for admtool                              -*- shell-script -*-
# Made from admtool's --help when admtool was built.

_comp_admtool()
{
    local cur prev words cword split
    _init_completion -s || return

    local i sub=
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            -*) ;;
            *) sub=${words[i]} && break ;;
        esac
    done

    local opts files=
    case $sub in
EOF
  printf '        "")\n'
  printf '            opts="%s"\n' "$("$admtool" --help | describe | sed -n 's/^OPTS //p')"
  printf '            COMPREPLY=($(compgen -W "%s" -- "$cur"))\n' "$(tr '\n' ' ' <<<"$subcommands" | sed 's/ $//')"
  printf '            [[ $cur == -* ]] && COMPREPLY=($(compgen -W "$opts" -- "$cur"))\n'
  printf '            return\n'
  printf '            ;;\n'
  for sub in $subcommands; do
    description=$("$admtool" "$sub" --help | describe)
    printf '        %s)\n' "$sub"
    printf '            case $prev in\n'
    grep -v '^OPTS \|^FILES$' <<<"$description" | sed 's/^/                /' || true
    printf '            esac\n'
    printf '            opts="%s"\n' "$(sed -n 's/^OPTS //p' <<<"$description")"
    grep -qx FILES <<<"$description" && printf '            files=1\n'
    printf '            ;;\n'
  done
  cat <<'EOF'
        *) return ;;
    esac
    $split && return

    if [[ $cur == -* || -z $files ]]; then
        COMPREPLY=($(compgen -W "$opts" -- "$cur"))
    else
        _filedir
    fi
} &&
    complete -F _comp_admtool admtool
EOF
} >"$out"
