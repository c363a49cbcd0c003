#!/usr/bin/python3
"""velkorin-cli over ports behind a serial device server, against real servers on loopback:
ser2net and our RFC 2217 server in front of strict-line simulators (which answer only at 115200
8N1, so only a client that sets the line is answered), and the fault proxy for every fault.

  cli_network_test.py VELKORIN_CLI VELKORIN_SIM

Prints one line per check and "N passed, N failed"; exits 1 when a check failed.
"""

import json
import os
import signal
import socket
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import servers  # noqa: E402

CLI, SIM = sys.argv[1], sys.argv[2]
MAC = "00-1A-2B-3C-4D-5E"
results = []
ENV = dict(os.environ, LANGUAGE="en", XDG_STATE_HOME=tempfile.mkdtemp(prefix="velkorin-net-state-"))


def check(name, ok, detail=""):
    results.append(ok)
    print("%s %s%s" % ("ok  " if ok else "FAIL", name, (": " + detail) if detail else ""), flush=True)


def cli(*args, timeout=60):
    start = time.monotonic()
    r = subprocess.run([CLI, *args], capture_output=True, text=True, env=ENV, timeout=timeout)
    r.seconds = time.monotonic() - start
    try:
        r.json = json.loads(r.stdout.strip().splitlines()[-1]) if r.stdout.strip() else None
    except ValueError:
        r.json = None
    return r


def expect(name, r, code, detail_has=None, within_s=None):
    detail = (r.json or {}).get("detail", "") if isinstance(r.json, dict) else ""
    ok = r.returncode == code and r.json is not None
    if detail_has is not None:
        ok = ok and detail_has in detail
    if within_s is not None:
        ok = ok and r.seconds < within_s
    check(name, ok, "" if ok else "exit %d in %.1f s, stdout %r, stderr %r" %
          (r.returncode, r.seconds, r.stdout[-300:], r.stderr[-300:]))


def proxy(*args):
    process = subprocess.Popen([sys.executable, os.path.join(HERE, "fault_proxy.py"), *args],
                               stdout=subprocess.PIPE, text=True)
    return process, int(process.stdout.readline().strip())


def sim(*args):
    return servers.Simulator(SIM, "--strict-line", "--mac", MAC, *args)


def released(url, limit_s=5.0):
    """Waits until ser2net has let go of the device behind `url` after a client went (its
    accepters share one device, and each holds it until its client's connection is closed)."""
    deadline = time.monotonic() + limit_s
    while time.monotonic() < deadline:
        if cli("read", "--port", url, "--json").returncode == 0:
            return
        time.sleep(0.1)


def reads_mac(name, url):
    r = cli("read", "--port", url, "--json")
    check(name, r.returncode == 0 and (r.json or {}).get("mac") == MAC,
          "exit %d: %s %s" % (r.returncode, r.stdout[-200:], r.stderr[-200:]))


def main():
    # Names that cannot be network ports: usage errors, before anything is opened.
    for bad in ("rfc2217://h", "rfc2217://:4001", "rfc2217://h:0", "rfc2217://h:65536",
                "telnet://h:23", "socket://h:1/x"):
        expect("refused name " + bad, cli("read", "--port", bad, "--json"), 2)

    # The line is set by the client: the simulator hears nothing at 9600 until it is.
    with sim() as unit, servers.Ser2net(unit.path, line="9600e71") as s2n:
        reads_mac("ser2net rfc2217 on 127.0.0.1", s2n.urls["rfc2217"])
        released(s2n.urls["rfc2217_v6"])
        reads_mac("ser2net rfc2217 on ::1", s2n.urls["rfc2217_v6"])
        released(s2n.urls["socket"])
        reads_mac("ser2net socket (its line 115200n81)", s2n.urls["socket"])
        r = cli("-v", "read", "--port", s2n.urls["rfc2217"])
        check("-v says what the opening measured", "connected in" in r.stderr and "round trip" in r.stderr,
              r.stderr[:300])
        # A second client of an accepter whose port is held: ser2net says "Port already in use".
        for kind in ("socket", "rfc2217"):
            holder = socket.create_connection(("127.0.0.1", int(s2n.urls[kind].rsplit(":", 1)[1])))
            try:
                time.sleep(0.2)
                expect("ser2net %s held by another client is busy" % kind,
                       cli("read", "--port", s2n.urls[kind], "--json"), 3, "another client")
            finally:
                holder.close()
            released(s2n.urls[kind])
        # Telnet commands between every data byte, one byte per segment; a banner; 300 ms away.
        for args, what in ((["--split"], "rfc2217 split at every byte"),
                           (["--delay-ms", "300"], "rfc2217 300 ms away")):
            p, port = proxy("--target", s2n.urls["rfc2217"].split("://")[1], *args)
            try:
                reads_mac(what, "rfc2217://127.0.0.1:%d" % port)
            finally:
                servers.stop_process(p)
        p, port = proxy("--target", s2n.urls["socket"].split("://")[1], "--banner", "Welcome to ser2net\\r\\n")
        try:
            reads_mac("socket with a banner", "socket://127.0.0.1:%d" % port)
        finally:
            servers.stop_process(p)
        # The server closes mid-exchange before any write command: a hang-up.
        p, port = proxy("--target", s2n.urls["socket"].split("://")[1], "--cut-after", "20")
        try:
            expect("closed during :P is a hang-up", cli("read", "--port", "socket://127.0.0.1:%d" % port, "--json"), 12)
        finally:
            servers.stop_process(p)
        # ... and after one: the write is recorded, and the rerun finishes it.
        # Where to cut: after the reply to ":Y" on the connection that carries it, as a run of
        # the same write shows (the unit job may hold one connection for its read and write).
        trace = cli("-v", "write", "--port", s2n.urls["socket"], "--server-port", "5020", "--json").stderr
        connection, received = 0, 0
        for line in trace.splitlines():
            if " opened: " in line:
                connection, received = connection + 1, 0
            elif " received \"" in line:
                received += len(line.split(" received \"", 1)[1].rstrip('"').replace("\\r", "\r"))
                if line.split(" received \"", 1)[1].startswith(":Y"):
                    break
        p, port = proxy("--target", s2n.urls["socket"].split("://")[1], "--cut-after", str(received),
                        "--cut-connection", str(connection))
        try:
            r = cli("write", "--port", "socket://127.0.0.1:%d" % port, "--server-port", "5021", "--json")
            expect("cut after :Y was accepted", r, 8)
            check("the cut write names :Y accepted", (r.json or {}).get("accepted") == [":Y"], r.stdout[-300:])
        finally:
            servers.stop_process(p)
        r = cli("-v", "write", "--port", s2n.urls["socket"], "--server-port", "5021", "--json")
        check("the rerun finishes the write", r.returncode == 0 and ":S" in r.stderr and ":Y" in r.stderr
              and (r.json or {}).get("written") is True, r.stdout[-300:] + r.stderr[-300:])

    # Our own RFC 2217 server on pyserial's PortManager: a second, independent implementation.
    with sim() as unit:
        server = subprocess.Popen([sys.executable, os.path.join(HERE, "rfc2217_server.py"), "--device", unit.path,
                                   "--speed", "9600"], stdout=subprocess.PIPE, text=True)
        port = int(server.stdout.readline().strip())
        try:
            reads_mac("pyserial's RFC 2217 server", "rfc2217://127.0.0.1:%d" % port)
        finally:
            servers.stop_process(server)

    # Servers that misbehave: each a port that could not be opened, within a few seconds.
    free = servers.free_port()
    expect("connection refused", cli("read", "--port", "rfc2217://127.0.0.1:%d" % free, "--json"), 3,
           "127.0.0.1:%d" % free, within_s=5)
    for fault, code, words, url in (
            ("--silent", 3, "did not finish the Telnet negotiation", "rfc2217"),
            ("--refuse-comport", 3, "socket://", "rfc2217"),
            ("--close-at-once", 3, "another client", "rfc2217"),
            ("--close-at-once", 3, "another client", "socket"),
            ("--long-subneg", 3, "too long", "rfc2217"),
            ("--flood", 5, None, "socket")):
        p, port = proxy(fault)
        try:
            expect("%s over %s" % (fault, url), cli("read", "--port", "%s://127.0.0.1:%d" % (url, port), "--json"),
                   code, words, within_s=10)
        finally:
            servers.stop_process(p)

    # A plan over a local pseudo-terminal, an rfc2217:// and a socket:// port; then a station.
    work = tempfile.mkdtemp(prefix="velkorin-net-plan-")
    with servers.Simulator(SIM, "--mac", "00-1A-2B-3C-4D-01") as local, \
            servers.Simulator(SIM, "--strict-line", "--mac", "00-1A-2B-3C-4D-02") as a, \
            servers.Simulator(SIM, "--strict-line", "--mac", "00-1A-2B-3C-4D-03") as b, \
            servers.Ser2net(a.path) as sa, servers.Ser2net(b.path) as sb:
        plan = os.path.join(work, "plan.csv")
        with open(plan, "w") as f:
            f.write("port,ipAddress,serverIpAddress,mac\n"
                    "%s,10.0.0.1,10.0.0.200,00-1A-2B-3C-4D-01\n%s,10.0.0.2,10.0.0.200,00-1A-2B-3C-4D-02\n"
                    "%s,10.0.0.3,10.0.0.200,00-1A-2B-3C-4D-03\n"
                    % (local.path, sa.urls["rfc2217"], sb.urls["socket"]))
        r = cli("apply", "--plan", plan, "--json", "--jobs", "3")
        rows = [json.loads(line) for line in r.stdout.splitlines() if line.startswith("{")]
        done = [row for row in rows if row.get("result") == "done"]
        check("a plan over a pty, rfc2217:// and socket://", r.returncode == 0 and len(done) == 3,
              r.stdout[-500:] + r.stderr[-300:])
        with open(plan, "w") as f:
            f.write("port,ipAddress\nrfc2217://x:4001,10.0.0.9\nrfc2217://x:99999,10.0.0.8\n")
        r = cli("apply", "--plan", plan, "--json")
        check("a plan's bad network port is refused with its row", r.returncode == 2 and "line 3" in r.stdout,
              r.stdout[-300:])

        station_plan = os.path.join(work, "station.csv")
        with open(station_plan, "w") as f:
            f.write("ipAddress,serverIpAddress\n10.0.1.1,10.0.1.200\n")
        log = os.path.join(work, "station.jsonl")
        station = subprocess.Popen([CLI, "station", "--port", sa.urls["rfc2217"], "--plan", station_plan,
                                    "--log", log, "--poll-ms", "200"], stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, text=True, env=ENV)
        line = ""
        deadline = time.monotonic() + 30
        while "00-1A-2B-3C-4D-02" not in line and time.monotonic() < deadline:
            line = station.stdout.readline()
            if not line:
                break
        station.send_signal(signal.SIGINT)
        out, err = station.communicate(timeout=30)
        logged = open(log).read() if os.path.exists(log) else ""
        check("a station over rfc2217://", "00-1A-2B-3C-4D-02" in line and '"result":"done"' in logged.replace(" ", ""),
              line + out + err + logged)

    print("%d passed, %d failed" % (results.count(True), results.count(False)))
    return 0 if all(results) else 1


if __name__ == "__main__":
    sys.exit(main())
