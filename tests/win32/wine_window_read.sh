#!/usr/bin/env bash
# velkorin.exe under Wine, end to end: a person presses "설정정보 읽기" from the keyboard with the
# native simulated gateway as COM42, dismisses the message, and closes the window with Escape; the
# values the window then showed must be in the registry.
# Needs an X display (run under xvfb-run) and an initialised WINEPREFIX.
# Usage: wine_window_read.sh WINE VELKORIN_SIM VELKORIN_EXE
set -euo pipefail
wine=$1 sim=$2 exe=$3
prefix=${WINEPREFIX:?set WINEPREFIX to an initialised Wine prefix}
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'echo "line $LINENO failed (status $?): $BASH_COMMAND" >&2' ERR

# A window manager gives the window the keyboard focus.
openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done

# A gateway whose values differ from the first-run defaults, and a station number the station
# list does not offer: the window must show it and keep it.
cat >"$work/state.json" <<'JSON'
{"ipAddress": "10.1.2.3", "serverPort": 1502, "rs485Id": 0, "baudRate": 57600}
JSON
coproc SIM { exec "$sim" --link "$prefix/dosdevices/com42" --state "$work/state.json"; }
pids+=("$SIM_PID")
read -r -t 30 -u "${SIM[0]}" terminal || { echo "velkorin-sim did not start" >&2; exit 1; }
echo "simulated gateway on $terminal as COM42"

key='HKCU\Software\Ovrenta\velkorin\Tessamor'
"$wine" reg delete "$key" /f >/dev/null 2>&1 || true

# The steps below follow the Korean captions, whatever language Wine gives the user.
"$wine" "$exe" --port COM42 --lang ko &
program=$!
pids+=("$program")

# Waits for a visible window of that name and gives it the focus; prints its id. Wine may map and
# replace a window while it starts, so an id that goes away is looked up again.
activate() {
  local id
  for _ in $(seq 600); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true)
    if [ -n "$id" ] && xdotool windowactivate --sync "$id" >/dev/null 2>&1; then
      echo "$id"
      return 0
    fi
    sleep 0.1
  done
  echo "no window named $1" >&2
  return 1
}

# Gives the window of that name the focus and sends it keys. xdotool fails now and then on a
# window that Wine is replacing at that moment; the keys were not sent then, so it tries again.
press() {
  local name=$1
  shift
  for _ in 1 2 3; do
    activate "$name" >/dev/null
    xdotool key --clearmodifiers "$@" && return 0
    sleep 0.2
  done
  echo "could not send $* to $name" >&2
  return 1
}

# A window that has just been mapped can drop keys until Wine has made it the foreground window,
# and a lost Tab or Space would make the keys that follow press the wrong button. F1 is harmless
# and shows when keys arrive: it opens the About box, which is closed again at once; the focus
# then goes back to "설정정보 쓰기".
ready=0
for _ in $(seq 30); do
  activate '^RS485 to MODBUS-RTU TCP/IP Client' >/dev/null
  xdotool key --clearmodifiers F1 || continue
  for _ in $(seq 20); do
    if xdotool search --onlyvisible --name '^MODBUS TCP/IP ' >/dev/null 2>&1; then
      ready=1
      break
    fi
    sleep 0.1
  done
  [ "$ready" -eq 1 ] && break
done
[ "$ready" -eq 1 ] || { echo "the window never took a key" >&2; exit 1; }
press '^MODBUS TCP/IP ' Escape
for _ in $(seq 300); do
  xdotool search --onlyvisible --name '^MODBUS TCP/IP ' >/dev/null 2>&1 || break
  sleep 0.1
done
# From "설정정보 쓰기" to "설정정보 읽기", and press it.
press '^RS485 to MODBUS-RTU TCP/IP Client' Tab space
press '^velkorin$' Return
for _ in $(seq 300); do
  xdotool search --onlyvisible --name '^velkorin$' >/dev/null 2>&1 || break
  sleep 0.1
done
press '^RS485 to MODBUS-RTU TCP/IP Client' Escape
timeout 30 tail --pid="$program" -f /dev/null
wait "$program" || { rc=$?; echo "velkorin.exe exited with status $rc" >&2; exit 1; }

query() { "$wine" reg query "$key" /v "$1" | tr -d '\r' | awk -v name="$1" '$0 ~ name {print $NF}'; }
status=0
check() {
  local got
  got=$(query "$1") || true
  if [ "$got" != "$2" ]; then
    echo "registry \"$1\": expected $2, found '$got'" >&2
    status=1
  fi
}
check "IP Addr" 0xa010203
check "Server Port" 0x5de
check "Baud Rate" 0xe100
check "RS485 ID" 0x0
check "MAC Addr1" 0x1a
[ "$(query Port)" = "COM42" ] || { echo "registry Port: expected COM42" >&2; status=1; }
[ "$status" -eq 0 ] && echo "the window read the gateway and saved what it showed"
exit "$status"
