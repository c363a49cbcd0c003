#!/usr/bin/python3
"""velkorin-cli.exe under Wine reads a strict-line simulator through ser2net on loopback, over
rfc2217:// (Winsock, the same codec as on Linux) and socket://.

  wine_cli_network.py WINE VELKORIN_SIM VELKORIN_CLI_EXE
"""
import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import servers  # noqa: E402

MAC = "00-1A-2B-3C-4D-5E"


def main(wine, sim, cli):
    failed = 0
    with servers.Simulator(sim, "--strict-line", "--mac", MAC) as unit, \
            servers.Ser2net(unit.path, line="9600e71") as s2n:
        for kind in ("rfc2217", "socket"):
            url = s2n.urls[kind]
            r = subprocess.run([wine, cli, "--lang", "en", "read", "--port", url, "--json"],
                               capture_output=True, text=True, timeout=120)
            try:
                mac = json.loads(r.stdout.strip().splitlines()[-1]).get("mac")
            except (ValueError, IndexError):
                mac = None
            ok = r.returncode == 0 and mac == MAC
            print("%s %s: exit %d %s %s" % ("ok  " if ok else "FAIL", url, r.returncode,
                                             r.stdout.strip(), r.stderr.strip()), flush=True)
            failed += not ok
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:4]))
