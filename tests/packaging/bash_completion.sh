#!/usr/bin/env bash
# The generated bash completion, asked as bash asks it: what each half-typed line offers.
# Usage: bash_completion.sh COMPLETION_SCRIPT
set -uo pipefail
# The script calls compopt, which only works inside a real completion; a stand-in does here.
compopt() { :; }
# shellcheck disable=SC1090
source "$1"
failed=0
offers() { # WORDS... (the last one is the word being completed)
  COMP_WORDS=(velkorin-cli "$@")
  COMP_CWORD=$#
  COMPREPLY=()
  _velkorin_cli
  printf '%s\n' "${COMPREPLY[@]}"
}
# Whether the completion offers WORD. The offers are taken whole first: `grep -q` in a pipe
# stops reading at its first match, and under pipefail the writer's broken pipe would then read
# as "not offered".
offered() { # WORD WORDS...
  local word=$1 all
  shift
  all=$(offers "$@")
  grep -qxF -- "$word" <<<"$all"
}
expect() { # DESCRIPTION EXPECTED-WORD WORDS...
  local what=$1 word=$2
  shift 2
  if ! offered "$word" "$@"; then
    echo "FAIL: $what: '$*' does not offer $word (offers: $(offers "$@" | tr '\n' ' '))" >&2
    failed=1
  fi
}
refuse() { # DESCRIPTION UNEXPECTED-WORD WORDS...
  local what=$1 word=$2
  shift 2
  if offered "$word" "$@"; then
    echo "FAIL: $what: '$*' offers $word" >&2
    failed=1
  fi
}
expect "languages after --lang" ko --lang ''
expect "languages after --lang" en --lang ''
refuse "no commands after --lang" read --lang ''
expect "languages after a command's --lang" en read --lang ''
expect "ports takes -v" -v ports -
expect "the program's options after a command" --lang read --
expect "the program's options after a command" -v write -
expect "commands first" apply ''
expect "baud rates" 115200 write --baud ''
# Short names as the README writes them, where this machine has such a port.
for device in /dev/ttyS0 /dev/ttyUSB0 /dev/ttyACM0; do
  if [ -e "$device" ]; then
    expect "a port's short name" "${device#/dev/}" read --port tty
    expect "a port's path" "$device" read --port /dev/tty
    break
  fi
done
[ "$failed" -eq 0 ] && echo "bash completion: every line offers what it should"
exit $failed
