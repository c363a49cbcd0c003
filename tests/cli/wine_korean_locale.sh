#!/usr/bin/env bash
# velkorin-cli.exe on a Korean Windows (code page 949), as Wine gives one when the locale is
# ko_KR: the console shows its Korean as written, the system's error texts arrive whole in the
# JSON, and paths that the code page cannot hold (or holds differently) open the file they name.
# The window's message box gets the system's words whole as well.
# Usage: wine_korean_locale.sh WINE CONSOLE_PROBE_EXE VELKORIN_CLI_EXE [WIN32_TESTS_EXE]
set -euo pipefail
wine=$1 probe=$(realpath "$2") cli=$(realpath "$3") window_tests=${4:+$(realpath "$4")}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The locale in a folder of the test's own: the machine need not have it generated.
mkdir -p "$work/locales"
localedef -i ko_KR -f UTF-8 "$work/locales/ko_KR.UTF-8" 2>/dev/null || true
[ -d "$work/locales/ko_KR.UTF-8" ] || { echo "could not build the ko_KR.UTF-8 locale" >&2; exit 1; }
export LOCPATH=$work/locales
kwine() { LC_ALL=ko_KR.UTF-8 "$wine" "$@"; }
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

# 1. A console shows the Korean as the program wrote it (a failed open: catalog text and the
# system's own words).
if ! kwine "$probe" "$cli" --lang ko read --port COM199; then
  fail "the console does not show the Korean the CLI wrote"
fi

# 2. The failed open's JSON: valid UTF-8, no replacement character, in both languages.
for lang in ko en; do
  json=$(kwine "$cli" --lang "$lang" read --port COM199 --json 2>/dev/null || true)
  echo "$json"
  python3 - "$json" <<'PY' || fail "--lang $lang: the JSON detail is not whole"
import json, sys
j = json.loads(sys.argv[1])
assert j["error"] == 3, j
assert "\ufffd" not in j["detail"], j["detail"]
assert "COM199" in j["detail"], j["detail"]
PY
done

# 3. Paths beyond the code page: Korean (which CP949 has) and accented (which it has not) open
# the file they name. Each holds a profile that is not JSON, so reaching its text is proof that
# this very file was opened.
mkdir -p "$work/현장"
printf '{' >"$work/현장/프로필.json"
printf '{' >"$work/café.json"
for name in '현장\프로필.json' 'café.json'; do
  json=$(cd "$work" && kwine "$cli" --lang en write --from "$name" --port COM199 --json \
    2>/dev/null || true)
  echo "$json"
  python3 - "$json" "$name" <<'PY' || fail "--from $name was not opened and named as given"
import json, sys
j = json.loads(sys.argv[1])
assert j["error"] == 2, j
assert j["message"].startswith(sys.argv[2] + ": not valid JSON"), j["message"]
PY
done
# 4. The window's box for a failed open, in the same locale.
if [ -n "$window_tests" ]; then
  out=$(kwine "$window_tests" --gtest_filter='*AFailedOpenShowsTheSystemsWordsWhole*' 2>&1 || true)
  echo "$out" | grep -E '^\[|Failure|Which|Expected' || true
  grep -q '^\[  PASSED  \] 1 test' <<<"$out" || fail "the window's box does not show the system's words whole"
fi
exit $failed
