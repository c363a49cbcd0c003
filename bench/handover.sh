#!/usr/bin/env bash
# Handover benchmark: a 10,000-line site ledger (5,000 units, a started line and an outcome line
# each, every outcome with its held values) made into the HTML document and the CSV register, from
# exec to exit. Prints the wall times (hyperfine) and the peak memory (/usr/bin/time -v).
# Usage (from the repository root): bash bench/handover.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-20}
case "$runs" in
  '' | *[!0-9]* | 0) echo "usage: bash bench/handover.sh [RUNS], RUNS a whole number above 0" >&2; exit 2 ;;
esac

cmake --preset native >/dev/null
cmake --build --preset native --target velkorin-cli >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 - "$work/site.jsonl" <<'PY'
import json, sys
with open(sys.argv[1], "w") as f:
    for n in range(1, 5001):
        mac = "02-00-00-%02X-%02X-%02X" % (n >> 16 & 255, n >> 8 & 255, n & 255)
        ip = "10.%d.%d.%d" % (n >> 16 & 255, n >> 8 & 255, 1 + (n & 127))
        t = "2026-12-%02dT%02d:%02d:%02d+09:00" % (1 + n // 1440 % 28, n // 60 % 24, n % 60, n % 60)
        base = {"time": t, "mac": mac, "row": n + 1, "plan": "/srv/site/plan.csv",
                "values": {"ipAddress": ip}}
        f.write(json.dumps(dict(base, result="started")) + "\n")
        held = {"mac": mac, "ipAddress": ip, "subnetMask": "255.255.255.0",
                "gatewayAddress": "10.0.0.254", "serverIpAddress": "10.0.0.200", "serverPort": 502,
                "mbtAduId": 1, "baudRate": 9600, "timeoutMs": 300, "rs485Id": 1, "parity": "even"}
        result = "failed" if n % 50 == 0 else "done"
        f.write(json.dumps(dict(base, result=result, held=held,
                                detail="no reply" if result == "failed" else "")) + "\n")
PY
echo "ledger: $(wc -l < "$work/site.jsonl") lines, $(du -k "$work/site.jsonl" | cut -f1) KiB"

cli=build/native/cli/velkorin-cli
command="$cli handover --log $work/site.jsonl --site bench --out $work/out.html --csv $work/out.csv"
hyperfine -N --warmup 2 --runs "$runs" -n handover "$command"
/usr/bin/time -v $command 2>"$work/time" >/dev/null
grep -E "Maximum resident set size|Elapsed" "$work/time"
echo "document: $(du -k "$work/out.html" | cut -f1) KiB, register: $(du -k "$work/out.csv" | cut -f1) KiB"
