#!/usr/bin/env bash
# Runs a Windows test program under Wine with the prefix's screen set otherwise for the one run:
# another DPI, and with or without the Korean font that stands in for the dialog font. Whatever the
# test's outcome, the prefix's settings are put back as they were.
# Usage: wine_screen.sh WINE DPI korean|no-korean PROGRAM [ARGUMENT...]
set -euo pipefail
wine=$1 dpi=$2 fonts=$3
shift 3
# Wine reads the Korean value name on its command line in the locale's character set.
export LC_ALL=C.UTF-8
desktop='HKCU\Control Panel\Desktop'
replacements='HKCU\Software\Wine\Fonts\Replacements'

# A value as `reg query` shows it, or nothing when it is not set.
value_of() { "$wine" reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | awk '$2 ~ /^REG_/ { print $3 }' || true; }
put_back() { # KEY NAME TYPE OLD-VALUE
  if [ -n "$4" ]; then
    "$wine" reg add "$1" /v "$2" /t "$3" /d "$4" /f >/dev/null 2>&1 || true
  else
    "$wine" reg delete "$1" /v "$2" /f >/dev/null 2>&1 || true
  fi
}
old_dpi=$(value_of "$desktop" LogPixels)
old_font=$(value_of "$replacements" '굴림')
[ -z "$old_dpi" ] || old_dpi=$((old_dpi))
restore() {
  put_back "$desktop" LogPixels REG_DWORD "$old_dpi"
  put_back "$replacements" '굴림' REG_SZ "$old_font"
}
trap restore EXIT

"$wine" reg add "$desktop" /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null
case $fonts in
  korean) "$wine" reg add "$replacements" /v '굴림' /d NanumGothic /f >/dev/null ;;
  no-korean) "$wine" reg delete "$replacements" /v '굴림' /f >/dev/null 2>&1 || true ;;
  *) echo "wine_screen.sh: korean or no-korean, not $fonts" >&2; exit 2 ;;
esac
# The test checks that the screen it finds is the one asked for.
VELKORIN_EXPECT_DPI=$dpi "$wine" "$@"
