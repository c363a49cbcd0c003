#!/usr/bin/python3
"""Real network servers for the network-port tests: ser2net, and the helpers they share.

Loopback only. Ports are picked free by binding to port 0; readiness is seen by polling the
kernel's socket tables for the server's own listening sockets (never a fixed sleep, and never a
probe connection, which would open the serial device and set its line). Every process is stopped
by the PID this module started.

As a program:
  servers.py ser2net --device PTY [--line 9600e71] [--banner TEXT] [--workdir DIR]
prints one JSON line when ser2net listens, e.g.
  {"pid": 123, "config": "/tmp/x/ser2net.yaml", "line": "9600e71",
   "rfc2217": "rfc2217://127.0.0.1:4001", "rfc2217_v6": "rfc2217://[::1]:4002",
   "socket": "socket://127.0.0.1:4003", "socket_v6": "socket://[::1]:4004",
   "socket_wrong_line": "socket://127.0.0.1:4005", "socket_wrong_line_v6": ...}
and serves until SIGTERM or SIGINT, then stops ser2net and exits 0.
  rfc2217*          Telnet COM-PORT accepter; the device starts at --line, the client sets it
  socket*           raw TCP accepter; the device is set to 115200n81 by ser2net itself
  socket_wrong_line raw TCP accepter; the device is set to --line (a unit hears garbage there)
All of them serve the same device: use one at a time (ser2net does not keep two connections
off one device; see README.md).
"""

import argparse
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

LOOPBACK = ("127.0.0.1", "::1")


def free_port(host="127.0.0.1"):
    """A TCP port free on `host` now (bound to port 0 and released)."""
    family = socket.AF_INET6 if ":" in host else socket.AF_INET
    with socket.socket(family, socket.SOCK_STREAM) as s:
        s.bind((host, 0))
        return s.getsockname()[1]


def url_host(host):
    return "[%s]" % host if ":" in host else host


def _socket_inodes(pid):
    inodes = set()
    try:
        for fd in os.listdir("/proc/%d/fd" % pid):
            try:
                target = os.readlink("/proc/%d/fd/%s" % (pid, fd))
            except OSError:
                continue
            if target.startswith("socket:["):
                inodes.add(target[8:-1])
    except OSError:
        pass
    return inodes


def listening_ports(pid):
    """The TCP ports on which process `pid` has a listening socket."""
    inodes = _socket_inodes(pid)
    ports = set()
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        try:
            with open(table) as f:
                next(f)
                for row in f:
                    fields = row.split()
                    if fields[3] == "0A" and fields[9] in inodes:  # 0A: LISTEN
                        ports.add(int(fields[1].rsplit(":", 1)[1], 16))
        except OSError:
            continue
    return ports


def wait_listening(process, ports, limit_s=20.0):
    """Waits until `process` (a Popen) listens on every port in `ports`. Raises RuntimeError when
    it exits first or does not within `limit_s`."""
    deadline = time.monotonic() + limit_s
    wanted = set(ports)
    while True:
        if process.poll() is not None:
            raise RuntimeError("exited with %s before listening" % process.returncode)
        if wanted <= listening_ports(process.pid):
            return
        if time.monotonic() > deadline:
            raise RuntimeError("not listening on %s within %.0f s" % (sorted(wanted), limit_s))
        time.sleep(0.01)


def stop_process(process, limit_s=5.0):
    """SIGTERM to exactly this process, then SIGKILL to it if it has not ended within `limit_s`
    (a ser2net whose configuration was refused does not end on SIGTERM). Its exit status."""
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(limit_s)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
    return process.returncode


class Simulator:
    """velkorin-sim on its pseudo-terminal; `path` is the terminal."""

    def __init__(self, program, *args):
        self.process = subprocess.Popen([program, *args], stdout=subprocess.PIPE, text=True)
        self.path = self.process.stdout.readline().strip()
        if not self.path.startswith("/dev/"):
            stop_process(self.process)
            raise RuntimeError("velkorin-sim printed no terminal path")

    def stop(self):
        return stop_process(self.process)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


def ser2net_yaml(device, line, ports, banner=None):
    """The ser2net 4.x YAML: for each loopback address an RFC 2217 accepter (device at `line`), a
    raw accepter at 115200n81 and a raw accepter at `line`. `ports` maps (kind, host) to a port,
    kind one of "rfc2217", "socket", "socket_wrong_line"."""
    accepters = {"rfc2217": "telnet(rfc2217),tcp", "socket": "tcp", "socket_wrong_line": "tcp"}
    lines = {"rfc2217": line, "socket": "115200n81", "socket_wrong_line": line}
    out = ["%YAML 1.1", "---"]
    for n, ((kind, host), port) in enumerate(sorted(ports.items())):
        out += [
            "connection: &c%d" % n,
            "  accepter: %s,%s,%d" % (accepters[kind], host, port),
            # local: ignore the modem lines, which a pseudo-terminal does not have.
            "  connector: serialdev,%s,%s,local" % (device, lines[kind]),
        ]
        if banner is not None:
            out += ["  options:", "    banner: %s" % json.dumps(banner)]
    return "\n".join(out) + "\n"


class Ser2net:
    """ser2net serving `device` (velkorin-sim's terminal) on loopback ports.

    with Ser2net(sim.path) as server: server.urls["rfc2217"] ...
    """

    KINDS = ("rfc2217", "socket", "socket_wrong_line")

    def __init__(self, device, line="9600e71", banner=None, workdir=None):
        self.device, self.line, self.banner = device, line, banner
        self._own_workdir = workdir is None
        self.workdir = workdir or tempfile.mkdtemp(prefix="velkorin-ser2net-")
        self.config = os.path.join(self.workdir, "ser2net.yaml")  # must end in .yaml
        self.process = None
        self.urls = {}
        self.log = ""

    def start(self, tries=3):
        for attempt in range(tries):
            ports = {(k, h): free_port(h) for k in self.KINDS for h in LOOPBACK}
            with open(self.config, "w") as f:
                f.write(ser2net_yaml(self.device, self.line, ports, self.banner))
            # -n: stay in the foreground (the PID is ser2net's own, no daemon, no pid file);
            # -d: its log on stdout instead of syslog; -u: no UUCP lock files in /var/lock.
            self._logfile = open(os.path.join(self.workdir, "ser2net.log"), "w+")
            self.process = subprocess.Popen(
                ["ser2net", "-n", "-d", "-u", "-c", self.config],
                stdout=self._logfile, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
            try:
                wait_listening(self.process, ports.values())
            except RuntimeError as e:
                stop_process(self.process)
                self._logfile.seek(0)
                self.log = self._logfile.read()
                if attempt + 1 == tries:
                    raise RuntimeError("ser2net: %s\n%s" % (e, self.log))
                continue  # a port taken meanwhile: pick new ones
            for (kind, host), port in ports.items():
                scheme = "rfc2217" if kind == "rfc2217" else "socket"
                name = kind + ("_v6" if ":" in host else "")
                self.urls[name] = "%s://%s:%d" % (scheme, url_host(host), port)
            return self
        raise AssertionError("unreachable")

    def stop(self):
        status = None
        if self.process is not None:
            status = stop_process(self.process)
            self.process = None
            self._logfile.seek(0)
            self.log = self._logfile.read()
            self._logfile.close()
        if self._own_workdir:
            shutil.rmtree(self.workdir, ignore_errors=True)
        return status

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()


def serve_until_signal(report, stop):
    """Prints `report` as one JSON line, waits for SIGTERM or SIGINT, then calls `stop`."""
    signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGTERM, signal.SIGINT})
    print(json.dumps(report), flush=True)
    signal.sigwait({signal.SIGTERM, signal.SIGINT})
    stop()


def main(argv):
    parser = argparse.ArgumentParser(description="Starts a real server for the network tests.")
    sub = parser.add_subparsers(dest="server", required=True)
    s2n = sub.add_parser("ser2net", help="ser2net on a device, on loopback ports")
    s2n.add_argument("--device", required=True, help="the serial device (a simulator's terminal)")
    s2n.add_argument("--line", default="9600e71",
                     help="the line of the RFC 2217 and wrong-line connections (default 9600e71)")
    s2n.add_argument("--banner", help="text that ser2net sends to each client first")
    s2n.add_argument("--workdir", help="folder for its YAML and log (default: a new temp folder)")
    args = parser.parse_args(argv)
    server = Ser2net(args.device, args.line, args.banner, args.workdir)
    try:
        server.start()
    except RuntimeError as e:
        print(e, file=sys.stderr)
        return 1
    report = {"pid": server.process.pid, "config": server.config, "line": args.line}
    report.update(server.urls)
    serve_until_signal(report, server.stop)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
