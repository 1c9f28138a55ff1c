# shellcheck shell=bash
# Sourced by the scripts that follow admtool's help: what the help says of
# the tool, read in one place so that they all read it alike.

# admtool_subcommands ADMTOOL: the subcommands `ADMTOOL --help` lists under
# "Subcommands:", one a line. None is an error, said on standard error
# under the running script's name, with status 1: the help's layout must
# have changed.
admtool_subcommands() {
  local subcommands
  subcommands=$("$1" --help | sed -n '/^Subcommands:/,/^$/s/^  \([a-z][a-z0-9-]*\) .*/\1/p')
  [ -n "$subcommands" ] || {
    echo "${0##*/}: no subcommands in '$1 --help'" >&2
    return 1
  }
  printf '%s\n' "$subcommands"
}
