#!/usr/bin/env python3
"""Ports behind a serial device server, timed against simulated gateways paced like a real
115200 bit/s line (2 ms turnaround), served by ser2net on loopback.

read: `velkorin-cli read` over a local pseudo-terminal and over rfc2217:// on loopback (two
simulators alike), side by side in one run (alternating, ROUNDS each; median wall time from exec
to exit), and what the
opening took (from the -v trace: the connect and the line's negotiation). Beside it, pyserial's
own rfc2217:// client doing the same three round trips (it sets modem lines, which ser2net on a
pseudo-terminal refuses unless told `?ign_set_control`).
distance: the same read and a write through a proxy that delays each direction by 100 ms, against
(round trips x 200 ms + the local wire time); the round trips are counted from the -v trace.
plan: a sixteen-row plan over sixteen rfc2217:// ports (one ser2net, sixteen simulators) against
a one-row plan over one of them, --jobs 16.

Usage (from the repository root, after building the native preset; needs ser2net and
python3-serial): python3 bench/network_ports.py [ROUNDS]
"""
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "remote"))
import servers  # noqa: E402  (the tests' own ser2net and simulator handling)

SIM = os.path.join(ROOT, "build/native/sim/velkorin-sim")
CLI = os.path.join(ROOT, "build/native/cli/velkorin-cli")
PROXY = os.path.join(ROOT, "tests", "remote", "fault_proxy.py")
PACING = ["--line-rate", "115200", "--turnaround", "2"]


def timed(argv):
    start = time.perf_counter()
    result = subprocess.run(argv, capture_output=True, text=True)
    elapsed = (time.perf_counter() - start) * 1000
    if result.returncode != 0:
        raise RuntimeError("%s: exit %d\n%s" % (" ".join(argv), result.returncode, result.stderr))
    return elapsed, result.stderr


def round_trips(trace):
    """Commands sent, from a -v trace; the opening's connect and negotiation come on top."""
    return len(re.findall(r" sent \"", trace))


def opening(trace):
    m = re.search(r"connected in (\d+) ms(?:, line set to 115200 8N1 and purged in (\d+) ms)?", trace)
    return (int(m.group(1)), int(m.group(2) or 0)) if m else (None, None)


def pyserial_read(url):
    import serial
    start = time.perf_counter()
    port = serial.serial_for_url(url, baudrate=115200, timeout=2)
    opened = (time.perf_counter() - start) * 1000
    for command, length in ((b":O4F\r", 17), (b":P50\r", 41), (b":Q51\r", 23)):
        port.reset_input_buffer()
        port.write(command)
        reply = port.read(length)
        if len(reply) != length:
            raise RuntimeError("pyserial: short reply to %r: %r" % (command, reply))
    port.close()
    return (time.perf_counter() - start) * 1000, opened


class Proxy:
    """The tests' fault proxy, adding `delay_ms` each way in front of `target`."""

    def __init__(self, target, delay_ms):
        host_port = target.split("://", 1)[1]
        self.process = subprocess.Popen(
            [sys.executable, PROXY, "--target", host_port, "--delay-ms", str(delay_ms)],
            stdout=subprocess.PIPE, text=True)
        self.port = int(self.process.stdout.readline().strip())
        self.url = "%s://127.0.0.1:%d" % (target.split("://", 1)[0], self.port)

    def stop(self):
        servers.stop_process(self.process)


def bench_read(rounds):
    print("== read: local pseudo-terminal against rfc2217:// through ser2net on loopback ==")
    # Two simulators alike, one local and one behind ser2net: ser2net holds its device for a
    # moment after each client, which would make the local reads of the same one busy.
    with servers.Simulator(SIM, *PACING) as near, servers.Simulator(SIM, *PACING) as sim, \
            servers.Ser2net(sim.path) as server:
        url = server.urls["rfc2217"]
        local, remote, opens, negotiations, py, py_open = [], [], [], [], [], []
        for _ in range(rounds):
            local.append(timed([CLI, "read", "--port", near.path])[0])
            ms, trace = timed([CLI, "-v", "read", "--port", url])
            remote.append(ms)
            connect, negotiation = opening(trace)
            opens.append(connect)
            negotiations.append(negotiation)
        for _ in range(rounds):
            total, opened = pyserial_read(url + "?ign_set_control")
            py.append(total)
            py_open.append(opened)
        med = statistics.median
        print("local read          median %7.1f ms" % med(local))
        print("rfc2217 read        median %7.1f ms  (%.2f x local)" % (med(remote), med(remote) / med(local)))
        print("  opening: connect median %d ms, negotiation (options, line, purge) median %d ms" %
              (med(opens), med(negotiations)))
        print("pyserial rfc2217    median %7.1f ms  (open %.1f ms; ?ign_set_control)" % (med(py), med(py_open)))
        return med(local)


def bench_distance(local_ms):
    print("\n== 100 ms each way: a proxy between velkorin-cli and ser2net ==")
    with servers.Simulator(SIM, *PACING) as sim, servers.Ser2net(sim.path) as server:
        proxy = Proxy(server.urls["rfc2217"], 100)
        try:
            for what, argv in (("read", ["read"]), ("write", ["write", "--server-port", "5020", "--force"])):
                ms, trace = timed([CLI, "-v", *argv, "--port", proxy.url])
                commands = round_trips(trace)
                # Each opening: the options, then the line and the purge (the connect is to the
                # proxy, next door).
                opens = trace.count(" opened: ")
                trips = commands + 2 * opens
                model = trips * 200 + local_ms
                print("%-6s %7.0f ms  round trips %d (%d opening + %d commands)  model %d ms  ratio %.2f" %
                      (what, ms, trips, 2 * opens, commands, model, ms / model))
        finally:
            proxy.stop()


def bench_plan(rounds):
    print("\n== apply: one row against sixteen rows, each over its own rfc2217:// port ==")
    sims = [servers.Simulator(SIM, *PACING, "--mac", "00-1A-2B-3C-4E-%02X" % i) for i in range(16)]
    work = tempfile.mkdtemp(prefix="velkorin-bench-net-")
    ports = {}
    yaml = ["%YAML 1.1", "---"]
    for i, sim in enumerate(sims):
        ports[i] = servers.free_port()
        yaml += ["connection: &c%d" % i, "  accepter: telnet(rfc2217),tcp,127.0.0.1,%d" % ports[i],
                 "  connector: serialdev,%s,9600n81,local" % sim.path]
    config = os.path.join(work, "ser2net.yaml")
    with open(config, "w") as f:
        f.write("\n".join(yaml) + "\n")
    server = subprocess.Popen(["ser2net", "-n", "-d", "-u", "-c", config], stdout=subprocess.DEVNULL,
                              stderr=subprocess.STDOUT)
    try:
        servers.wait_listening(server, ports.values())
        results = {}
        for rows in (1, 16):
            times = []
            for r in range(rounds):
                plan = os.path.join(work, "plan-%d.csv" % rows)
                with open(plan, "w") as f:
                    f.write("port,serverPort\n")
                    for i in range(rows):
                        f.write("rfc2217://127.0.0.1:%d,%d\n" % (ports[i], 6000 + r))
                times.append(timed([CLI, "apply", "--plan", plan, "--jobs", "16"])[0])
            results[rows] = statistics.median(times)
            print("%2d row(s)  median %7.1f ms" % (rows, results[rows]))
        print("ratio %.2f" % (results[16] / results[1]))
    finally:
        servers.stop_process(server)
        for sim in sims:
            sim.stop()


def main(argv):
    rounds = int(argv[1]) if len(argv) > 1 else 20
    local_ms = bench_read(rounds)
    bench_distance(local_ms)
    bench_plan(max(3, rounds // 4))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
