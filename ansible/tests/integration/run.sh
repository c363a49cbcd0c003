#!/usr/bin/env bash
# The collection as an operator runs it: installed from its tarball into a collections path of
# its own, ansible-playbook against two "sites" (two hosts, connection local), each with a
# simulated gateway on a pseudo-terminal. Needs ansible-core.
# Usage: run.sh VELKORIN_CLI VELKORIN_SIM COLLECTION_TARBALL
set -euo pipefail
cli=$(realpath "$1") sim=$(realpath "$2") tarball=$(realpath "$3")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
declare -A sim_pid=()
holder=""
cleanup() {
  for pid in "${sim_pid[@]}" $holder; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'echo "line $LINENO failed (status $?): $BASH_COMMAND" >&2' ERR

export ANSIBLE_HOME=$work/ansible ANSIBLE_COLLECTIONS_PATH=$work/collections
export ANSIBLE_LOCAL_TEMP=$work/ansible/tmp ANSIBLE_REMOTE_TEMP=$work/ansible/tmp
export ANSIBLE_NOCOLOR=1 ANSIBLE_RETRY_FILES_ENABLED=0
export PYTHONDONTWRITEBYTECODE=1
# The modules find velkorin-cli on PATH, and its record of unfinished writes is this run's own.
export PATH=$(dirname "$cli"):$PATH XDG_STATE_HOME=$work/state
cd "$work"  # no ansible.cfg of the current folder applies
ansible-galaxy collection install -p "$work/collections" "$tarball" >/dev/null

# One simulated gateway per site: NAME MAC [velkorin-sim options...]. Its state file and link
# outlive it, so a restarted unit is the same unit.
start_sim() {
  local name=$1 mac=$2
  shift 2
  stop_sim "$name"
  : >"$work/$name.out"
  "$sim" --lang en --link "$work/$name" --mac "$mac" --state "$work/$name.json" "$@" \
    >"$work/$name.out" 2>"$work/$name.err" &
  sim_pid[$name]=$!
  for _ in $(seq 100); do
    [ -s "$work/$name.out" ] && return 0
    sleep 0.05
  done
  echo "velkorin-sim $name did not start" >&2
  return 1
}

# ser2net on loopback in front of simulator NAME's link, its settings and log in FOLDER (any more
# arguments go to the server script); sets served_port to the port of KIND (rfc2217 or socket)
# it serves. Its PID joins the holders stopped at the end.
start_ser2net() {
  local name=$1 kind=$2 folder=$3
  shift 3
  /usr/bin/python3 "$here/../../../tests/remote/servers.py" ser2net --device "$work/$name" \
    --workdir "$folder" "$@" >"$work/ser2net-$name.json" &
  holder="$holder $!"
  for _ in $(seq 200); do
    [ -s "$work/ser2net-$name.json" ] && break
    sleep 0.05
  done
  served_port=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))[sys.argv[2]])' \
    "$work/ser2net-$name.json" "$kind")
}
stop_sim() {
  local pid=${sim_pid[$1]:-}
  [ -n "$pid" ] || return 0
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  unset "sim_pid[$1]"
}
# A unit that fails any write command: a task that passes against it sent none.
no_writes=(--fault Y:silent --fault Z:silent --fault S:silent)

cat >"$work/inventory.yml" <<EOF
all:
  vars:
    ansible_connection: local
    ansible_python_interpreter: /usr/bin/python3
    subnet: 255.255.255.0
  children:
    site_north:
      hosts:
        cabinet_north:
          gateway_port: $work/north
          gateway_ip: 10.20.1.11
          gateway_router: 10.20.1.1
          server_ip: 10.20.1.2
          station: 11
    site_south:
      hosts:
        cabinet_south:
          gateway_port: $work/south
          gateway_ip: 10.30.1.11
          gateway_router: 10.30.1.1
          server_ip: 10.30.1.2
          station: 21
EOF

failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}
# Runs ansible-playbook; its output in $work/out.txt and on stdout, its status in $status.
play() {
  status=0
  ansible-playbook -i "$work/inventory.yml" "$@" >"$work/out.txt" 2>&1 || status=$?
  sed 's/^/    /' "$work/out.txt"
}
# recap HOST changed=N failed=N: the PLAY RECAP line of that host says so.
recap() {
  local host=$1 line
  shift
  line=$(grep -E "^$host +:" "$work/out.txt" || true)
  for want in "$@"; do
    grep -qE "(^| )$want( |$)" <<<"$line" || fail "$host: expected $want in the recap: $line"
  done
}
# adhoc HOST MODULE ARGS_JSON: one ad-hoc run of a module of the collection, as play does.
adhoc() {
  status=0
  ansible -i "$work/inventory.yml" "$1" -m "velkorin.gateway.$2" -a "$3" >"$work/out.txt" 2>&1 ||
    status=$?
  sed 's/^/    /' "$work/out.txt"
}
# The inventory of hosts on this machine itself: the hosts' YAML on stdin, under "hosts:".
local_inventory() {
  {
    printf 'all:\n  vars:\n    ansible_connection: local\n'
    printf '    ansible_python_interpreter: /usr/bin/python3\n  hosts:\n'
    cat
  } >"$work/inventory.yml"
}
says() { grep -qF -- "$1" "$work/out.txt" || fail "expected the output to say: $1"; }
holds() { # NAME KEY VALUE: the unit's saved state
  local got
  got=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))[sys.argv[2]])' \
    "$work/$1.json" "$2" 2>/dev/null || echo "(no state)")
  [ "$got" = "$3" ] || fail "$1 saved $2=$got, expected $3"
}

start_sim north 00-1A-2B-3C-4D-01
start_sim south 00-1A-2B-3C-4D-02

echo "== first run, both sites side by side: both units written"
play -f 2 "$here/site.yml"
[ "$status" -eq 0 ] || fail "the first run failed"
recap cabinet_north changed=1 failed=0
recap cabinet_south changed=1 failed=0
holds north ipAddress 10.20.1.11
holds north rs485Id 11
holds south ipAddress 10.30.1.11
holds south serverPort 1502

echo "== second run against units that fail any write command: nothing to change"
start_sim north 00-1A-2B-3C-4D-01 "${no_writes[@]}"
start_sim south 00-1A-2B-3C-4D-02 "${no_writes[@]}"
play -f 2 "$here/site.yml"
[ "$status" -eq 0 ] || fail "the second run failed"
recap cabinet_north changed=0 failed=0
recap cabinet_south changed=0 failed=0

echo "== --check --diff: a change shown before and after, nothing sent"
play -f 2 --check --diff -e server_port=1503 "$here/site.yml"
[ "$status" -eq 0 ] || fail "the check run failed"
recap cabinet_north changed=1 failed=0
recap cabinet_south changed=1 failed=0
says "-server_port: 1502"
says "+server_port: 1503"
holds north serverPort 1502

echo "== another unit on the port: refused, nothing written"
play --limit cabinet_north -e gateway_mac=00-1A-2B-3C-4D-99 -e server_port=1503 "$here/site.yml"
[ "$status" -ne 0 ] || fail "a wrong expect_mac passed"
recap cabinet_north failed=1
says "is 00-1A-2B-3C-4D-01, not 00-1A-2B-3C-4D-99; nothing was written"
holds north serverPort 1502

echo "== a busy port: the task names the program holding it"
python3 -c 'import fcntl, os, sys, time
fd = os.open(sys.argv[1], os.O_RDWR | os.O_NOCTTY)
fcntl.flock(fd, fcntl.LOCK_EX)
print("held", flush=True)
time.sleep(300)' "$work/south" >"$work/holder.out" &
holder=$!
for _ in $(seq 200); do
  [ -s "$work/holder.out" ] && break
  sleep 0.05
done
play --limit cabinet_south -e server_port=1503 "$here/site.yml"
[ "$status" -ne 0 ] || fail "a busy port passed"
recap cabinet_south failed=1
says "in use by python3 (PID $holder)"
kill "$holder"
wait "$holder" 2>/dev/null || true
holder=""
holds south serverPort 1502

echo "== a write cut off after :Y: failed with what the unit took; a rerun finishes it"
start_sim north 00-1A-2B-3C-4D-01 --fault Z:silent
play --limit cabinet_north -e server_port=1504 "$here/site.yml"
[ "$status" -ne 0 ] || fail "a cut-off write passed"
# A failed task counts as failed, not changed, in the recap; its result says changed.
recap cabinet_north failed=1
says '"changed": true'
says '"accepted": ['
says '":Y"'
says '"unconfirmed": ":Z"'
[ -n "$(ls -A "$work/state/Ovrenta/unfinished-writes" 2>/dev/null)" ] ||
  fail "no record of the unfinished write"
start_sim north 00-1A-2B-3C-4D-01
echo "== info on the unit whose write was cut off: unfinished_write, and a warning"
adhoc cabinet_north info "{\"port\": \"$work/north\"}"
[ "$status" -eq 0 ] || fail "info on the unit with an unfinished write failed"
says '"unfinished_write": true'
says "00-1A-2B-3C-4D-01 has an unfinished"  # the warning is wrapped after it
play --limit cabinet_north -e server_port=1504 "$here/site.yml"
[ "$status" -eq 0 ] || fail "the rerun failed"
recap cabinet_north changed=1 failed=0
holds north serverPort 1504
[ -z "$(ls -A "$work/state/Ovrenta/unfinished-writes" 2>/dev/null)" ] ||
  fail "the record of the finished write is still there"
start_sim north 00-1A-2B-3C-4D-01 "${no_writes[@]}"
play --limit cabinet_north -e server_port=1504 "$here/site.yml"
recap cabinet_north changed=0 failed=0

echo "== settings on a unit that already holds an address that cannot work"
# A gateway outside the unit's subnet, written by hand; a task that sets only the server port
# leaves it alone, so it is the unit's own finding: a warning, not a failure.
start_sim north 00-1A-2B-3C-4D-01
"$cli" --lang en write --port "$work/north" --gateway 10.99.0.1 >/dev/null 2>&1 ||
  fail "the odd gateway could not be written by hand"
adhoc cabinet_north settings "{\"port\": \"$work/north\", \"server_port\": 1506}"
[ "$status" -eq 0 ] || fail "a unit's own odd address failed a task that leaves it alone"
says "CHANGED"
says "as the unit already holds it"
holds north serverPort 1506
adhoc cabinet_north settings "{\"port\": \"$work/north\", \"gateway_address\": \"10.98.0.1\"}"
[ "$status" -ne 0 ] || fail "a task's own odd address passed"
says "addresses that cannot work on a network; nothing was written"
holds north gatewayAddress 10.99.0.1
# Addresses that cannot work whatever the unit holds: refused before the port is opened.
adhoc cabinet_north settings "{\"port\": \"$work/north\", \"ip_address\": \"10.20.1.255\", \"subnet_mask\": \"255.255.255.0\"}"
[ "$status" -ne 0 ] || fail "a broadcast address passed"
says "broadcast address of its subnet"
says '"findings": ['
"$cli" --lang en write --port "$work/north" --gateway 10.20.1.1 --server-port 1504 >/dev/null 2>&1 ||
  fail "the unit could not be set back"

echo "== an empty port is refused by name before anything runs"
adhoc cabinet_north info '{"port": ""}'
[ "$status" -ne 0 ] || fail "info with an empty port passed"
says "port: must not be empty; nothing was opened"
adhoc cabinet_north settings '{"port": "", "station": 3}'
[ "$status" -ne 0 ] || fail "settings with an empty port passed"
says "port: must not be empty; nothing was opened"

echo "== info returns what read does"
start_sim south 00-1A-2B-3C-4D-02 "${no_writes[@]}"
play -f 2 "$here/info.yml"
[ "$status" -eq 0 ] || fail "info failed"
recap cabinet_north changed=0 failed=0
recap cabinet_south changed=0 failed=0

echo "== a site behind a serial device server: ser2net in front of the unit, rfc2217://"
# The unit answers only at 115200 8N1 and ser2net starts its line at 9600: only a client that
# sets the line gets an answer.
start_sim east 00-1A-2B-3C-4D-03 --strict-line
start_ser2net east rfc2217 "$work" --line 9600e71
east_port=$served_port
local_inventory <<EOF
    cabinet_east:
      gateway_port: "$east_port"
      gateway_ip: 10.40.1.11
      gateway_router: 10.40.1.1
      server_ip: 10.40.1.2
      station: 31
EOF
play "$here/site.yml"
[ "$status" -eq 0 ] || fail "the run over rfc2217:// failed"
recap cabinet_east changed=1 failed=0
holds east ipAddress 10.40.1.11
play "$here/site.yml"
recap cabinet_east changed=0 failed=0

echo "== site: a site whose units are behind device servers, rfc2217:// and socket://"
start_sim west 00-1A-2B-3C-4D-04 --strict-line
mkdir -p "$work/ser2net-west"
start_ser2net west socket "$work/ser2net-west"
west_port=$served_port
local_inventory <<EOF
    site_network:
      net_units:
        - {port: "$east_port", ip_address: 10.60.1.11, expect_mac: 00-1A-2B-3C-4D-03}
        - {port: "$west_port", ip_address: 10.60.1.12, station: 42}
EOF
play "$here/network.yml"
[ "$status" -eq 0 ] || fail "the site behind device servers failed"
recap site_network changed=1 failed=0
holds east ipAddress 10.60.1.11
holds west ipAddress 10.60.1.12
holds west rs485Id 42
play "$here/network.yml"
[ "$status" -eq 0 ] || fail "the second run of the site behind device servers failed"
recap site_network changed=0 failed=0

echo "== site: three units of one cabinet in one task"
for i in 1 2 3; do start_sim "f$i" "00-1A-2B-3C-5D-0$i"; done
local_inventory <<EOF
    cabinet_fleet:
      ledger: $work/fleet.ledger
      fleet_ports: ["$work/f1", "$work/f2", "$work/f3"]
EOF
play "$here/fleet.yml"
[ "$status" -eq 0 ] || fail "the site's first run failed"
recap cabinet_fleet changed=1 failed=0
holds f1 ipAddress 10.50.1.11
holds f2 rs485Id 12
holds f3 serverPort 2502
holds f3 subnetMask 255.255.255.0

echo "== site, again, against units that fail any write command: nothing to change"
for i in 1 2 3; do start_sim "f$i" "00-1A-2B-3C-5D-0$i" "${no_writes[@]}"; done
play "$here/fleet.yml"
[ "$status" -eq 0 ] || fail "the site's second run failed"
recap cabinet_fleet changed=0 failed=0

echo "== site --check --diff: each unit that differs shown by port and MAC, nothing sent"
play --check --diff -e server_port=1503 "$here/fleet.yml"
[ "$status" -eq 0 ] || fail "the site's check run failed"
recap cabinet_fleet changed=1 failed=0
says "$work/f1 (00-1A-2B-3C-5D-01)"
says "$work/f2 (00-1A-2B-3C-5D-02)"
says "-server_port: 1502"
says "+server_port: 1503"
if grep -qF "$work/f3 (" "$work/out.txt"; then
  fail "the unit that keeps its port was shown as differing"
fi
holds f1 serverPort 1502

echo "== site: a wrong expect_mac fails that unit alone; the others are set"
for i in 1 2 3; do start_sim "f$i" "00-1A-2B-3C-5D-0$i"; done
play -e server_port=1504 -e second_mac=00-1A-2B-3C-5D-99 "$here/fleet.yml"
[ "$status" -ne 0 ] || fail "a wrong expect_mac passed"
recap cabinet_fleet failed=1
says "1 of 3 units failed; the first, on $work/f2: the unit on $work/f2 is 00-1A-2B-3C-5D-02, not the one expected"
holds f1 serverPort 1504
holds f2 serverPort 1502

echo "== site: a write cut off fails its unit with what it took; a rerun finishes it"
start_sim f2 00-1A-2B-3C-5D-02 --fault Z:silent
play -e server_port=1505 "$here/fleet.yml"
[ "$status" -ne 0 ] || fail "a cut-off write passed"
says '"unconfirmed": ":Z"'
says '"status": "partly-written"'
holds f1 serverPort 1505
start_sim f2 00-1A-2B-3C-5D-02
play -e server_port=1505 "$here/fleet.yml"
[ "$status" -eq 0 ] || fail "the site's rerun failed"
recap cabinet_fleet changed=1 failed=0
holds f2 serverPort 1505

echo "== site: the ledger it kept makes the handover document"
if ! "$cli" --lang en handover --log "$work/fleet.ledger" --site North --out "$work/fleet.html" \
  >"$work/out.txt" 2>&1; then
  fail "handover could not read the site's ledger: $(cat "$work/out.txt")"
fi
for i in 1 2 3; do
  grep -qF "00-1A-2B-3C-5D-0$i" "$work/fleet.html" 2>/dev/null ||
    fail "the handover document does not name unit f$i"
done

[ "$failed" -eq 0 ] && echo "the collection did what its documentation says"
exit "$failed"
