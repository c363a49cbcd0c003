#!/usr/bin/env bash
# velkorin.exe answers --help, --version and a bad option where it was started from, with the
# exit codes of velkorin-cli, and opens no window for any of them (a window would keep it
# running past the time limit).
# Usage: wine_window_arguments.sh WINE VELKORIN_EXE VERSION
set -uo pipefail
wine=$1 exe=$2 version=$3
failed=0
check() { # EXPECTED-STATUS EXPECTED-TEXT ARGUMENTS...
  local status=$1 text=$2
  shift 2
  local out rc
  out=$(timeout 60 "$wine" "$exe" "$@" 2>&1)
  rc=$?
  echo "velkorin.exe $*: exit $rc"
  echo "$out" | sed 's/^/  /'
  if [ "$rc" -ne "$status" ]; then
    echo "FAIL: expected exit $status" >&2
    failed=1
  fi
  if ! grep -qF -- "$text" <<<"$out"; then
    echo "FAIL: expected to read: $text" >&2
    failed=1
  fi
}
check 0 "velkorin $version" --version
check 0 "velkorin $version" -V
check 0 "--port PATH" --lang en --help
check 0 "Usage: velkorin.exe" --lang en -h
check 2 'unknown option "--bogus"' --lang en --bogus
check 2 "--lang takes ko or en, not 'xx'" --lang xx
exit $failed
