#!/usr/bin/env bash
# Runs a Windows test program under Wine with the prefix's screen set to another DPI, and sets it
# back afterwards, whatever the test's outcome.
# Usage: at_dpi.sh WINE DPI PROGRAM [ARGUMENT...]
set -euo pipefail
wine=$1 dpi=$2
shift 2
key='HKCU\Control Panel\Desktop'
restore() { "$wine" reg add "$key" /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1 || true; }
trap restore EXIT
"$wine" reg add "$key" /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null
"$wine" "$@"
