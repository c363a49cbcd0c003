#!/usr/bin/python3
"""The collection's `site` module timed in real plays against simulated gateways paced like a
115200 bit/s line (2 ms turnaround), with `ansible_connection: local`.

table: side by side in one run, ROUNDS times each (median wall time of ansible-playbook, from
exec to exit):
  true-1       a play of `ansible.builtin.command: /bin/true` on one host (Ansible's own cost)
  site-1       a play of one `site` task over 1 unit
  site-64      a play of one `site` task over 64 units
  settings-64  a play of the `settings` module, one host per unit (64 hosts, forks 8)
  apply-64     one `velkorin-cli apply` of the same values (--jobs 64)
Every measured run changes a value of every unit it touches (the server port counts up), so
each unit is read, written, saved and read back.

scale: SITES device servers (ser2net, loopback), UNITS simulated units behind each, and in front
of each server a proxy delaying every piece 25 ms each way. One play whose hosts are the sites
(forks SITES, one `site` task a site) against the same play with `ansible.builtin.command:
/bin/true` in its place, and each site's `velkorin-cli apply` through the same proxy, one site
at a time; the slowest of those is the bar.

The settings line can be measured against another checkout: --settings-collection names its
collection folder (the one holding galaxy.yml) and --settings-cli its velkorin-cli (or the
environment's VELKORIN_SETTINGS_COLLECTION and VELKORIN_SETTINGS_CLI).

Usage (from the repository root, after building the native preset; needs ansible-core, ser2net
and python3-serial):
    /usr/bin/python3 bench/site_module.py [table|scale|both] [--rounds N] [--only LINE,...]
        [--settings-collection DIR] [--settings-cli PATH] [--sites N] [--units N]
"""
import argparse
import asyncio
import json
import os
import resource
import shutil
import signal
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
PACING = ["--line-rate", "115200", "--turnaround", "2"]
LINES = ("true-1", "site-1", "site-64", "settings-64", "apply-64")
TABLE_UNITS = 64
DELAY_MS = 25

# Values every unit gets; the server port changes from run to run so that every run writes.
COMMON = {"subnet_mask": "255.255.0.0", "gateway_address": "10.60.255.254",
          "server_ip_address": "10.60.255.250"}
PLAN_KEYS = {"ip_address": "ipAddress", "subnet_mask": "subnetMask",
             "gateway_address": "gatewayAddress", "server_ip_address": "serverIpAddress",
             "server_port": "serverPort", "station": "rs485Id"}

SITE_PLAY = """- hosts: all
  gather_facts: false
  tasks:
    - velkorin.gateway.site:
        subnet_mask: %(subnet_mask)s
        gateway_address: %(gateway_address)s
        server_ip_address: %(server_ip_address)s
        server_port: "{{ server_port }}"
        units: "{{ site_units }}"
""" % COMMON
SETTINGS_PLAY = """- hosts: all
  gather_facts: false
  tasks:
    - velkorin.gateway.settings:
        port: "{{ unit.port }}"
        ip_address: "{{ unit.ip_address }}"
        station: "{{ unit.station }}"
        subnet_mask: %(subnet_mask)s
        gateway_address: %(gateway_address)s
        server_ip_address: %(server_ip_address)s
        server_port: "{{ server_port }}"
""" % COMMON
TRUE_PLAY = """- hosts: all
  gather_facts: false
  tasks:
    - ansible.builtin.command: /bin/true
"""


class Collection:
    """A collection folder installed as velkorin.gateway into a collections path of its own,
    with the velkorin-cli its modules find on PATH."""

    def __init__(self, work, name, source, cli):
        self.cli = os.path.abspath(cli)
        if not os.path.isfile(os.path.join(source, "galaxy.yml")):
            sys.exit("%s: not a collection folder (no galaxy.yml)" % source)
        if not os.access(self.cli, os.X_OK):
            sys.exit("%s: no velkorin-cli there" % self.cli)
        self.path = os.path.join(work, name)
        shutil.copytree(source, os.path.join(self.path, "ansible_collections", "velkorin",
                                             "gateway"),
                        ignore=shutil.ignore_patterns("tests", "__pycache__"))
        home = os.path.join(work, name + "-home")
        self.env = dict(os.environ,
                        ANSIBLE_HOME=home, ANSIBLE_COLLECTIONS_PATH=self.path,
                        ANSIBLE_LOCAL_TEMP=os.path.join(home, "tmp"),
                        ANSIBLE_REMOTE_TEMP=os.path.join(home, "tmp"),
                        ANSIBLE_NOCOLOR="1", ANSIBLE_RETRY_FILES_ENABLED="0",
                        ANSIBLE_HOST_KEY_CHECKING="0",
                        PATH=os.path.dirname(self.cli) + os.pathsep + os.environ["PATH"],
                        # The record of unfinished writes: this run's own.
                        XDG_STATE_HOME=os.path.join(work, "state"))


def write(path, text):
    with open(path, "w") as f:
        f.write(text)
    return path


def inventory(work, name, hosts):
    """An inventory of local hosts, `hosts` mapping each name to its variables (JSON is YAML)."""
    for variables in hosts.values():
        variables.update(ansible_connection="local",
                         ansible_python_interpreter="/usr/bin/python3")
    return write(os.path.join(work, name + ".yml"), json.dumps({"all": {"hosts": hosts}}))


def run(argv, env, cwd=None):
    """Runs argv; its wall time and the CPU time (user + system) of it and every process it
    waited for, in seconds. Exits with its output when it fails."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    result = subprocess.run(argv, env=env, capture_output=True, text=True, cwd=cwd)
    elapsed = time.monotonic() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if result.returncode != 0:
        sys.exit("%s failed (%d):\n%s%s" % (" ".join(argv), result.returncode,
                                            result.stdout[-4000:], result.stderr[-2000:]))
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return elapsed, cpu


def play(collection, inventory_path, playbook, forks, server_port):
    """One ansible-playbook run: (wall time, CPU time) in seconds."""
    return run(["ansible-playbook", "-i", inventory_path, "-f", str(forks),
                "-e", "server_port=%d" % server_port, playbook],
               collection.env, os.path.dirname(playbook))


def apply(cli, work, name, units, server_port, env):
    """One `velkorin-cli apply` of `units`: (wall time, CPU time) in seconds."""
    rows = []
    for unit in units:
        row = {"port": unit["port"], "serverPort": server_port}
        for key, value in list(unit.items()) + list(COMMON.items()):
            if key in PLAN_KEYS:
                row[PLAN_KEYS[key]] = value
        rows.append(row)
    plan = write(os.path.join(work, name + ".json"), json.dumps(rows))
    return run([cli, "apply", "--plan", plan, "--jobs", str(min(64, len(units)))], env)


def units_of(ports, site=0):
    return [{"port": port, "ip_address": "10.60.%d.%d" % (site, i + 1), "station": i + 1}
            for i, port in enumerate(ports)]


def start_sims(count, tag):
    sims = []
    try:
        for i in range(count):
            sims.append(servers.Simulator(SIM, *PACING, "--mac",
                                          "02-00-%02X-00-%02X-%02X" % (tag, i // 256, i % 256)))
    except BaseException:
        for sim in sims:
            sim.stop()
        raise
    return sims


def table(args, work):
    ours = Collection(work, "ours", os.path.join(ROOT, "ansible"), CLI)
    theirs = Collection(work, "settings", args.settings_collection, args.settings_cli)
    sims = start_sims(TABLE_UNITS, 1)
    try:
        units = units_of([sim.path for sim in sims])
        books = {name: write(os.path.join(work, name + ".play.yml"), text)
                 for name, text in (("site", SITE_PLAY), ("settings", SETTINGS_PLAY),
                                    ("true", TRUE_PLAY))}
        one = inventory(work, "one", {"site": {"site_units": units[:1]}})
        all64 = inventory(work, "all", {"site": {"site_units": units}})
        per_unit = inventory(work, "per-unit",
                             {"unit%02d" % i: {"unit": u} for i, u in enumerate(units)})
        runs = {
            "true-1": lambda port: play(ours, one, books["true"], 1, port),
            "site-1": lambda port: play(ours, one, books["site"], 1, port),
            "site-64": lambda port: play(ours, all64, books["site"], 1, port),
            "settings-64": lambda port: play(theirs, per_unit, books["settings"], 8, port),
            "apply-64": lambda port: apply(CLI, work, "apply", units, port, ours.env),
        }
        lines = [line for line in LINES if line in args.only]
        times = {line: [] for line in lines}
        cpus = {line: [] for line in lines}
        port = 5000
        # A first run of each writes every unit once and warms the caches; not counted.
        for r in range(args.rounds + 1):
            # Each round in another order, so that no line always follows the same one.
            for line in lines[r % len(lines):] + lines[:r % len(lines)]:
                port += 1
                elapsed, cpu = runs[line](port)
                if r:
                    times[line].append(elapsed)
                    cpus[line].append(cpu)
        med = {line: statistics.median(t) for line, t in times.items()}
        print("== plays against %d simulated units on pseudo-terminals, %d rounds, median =="
              % (TABLE_UNITS, args.rounds))
        print("settings line: collection %s, velkorin-cli %s"
              % (args.settings_collection, theirs.cli))
        print("| what | units | wall time | per unit | CPU time | vs apply-64 |")
        print("|---|---:|---:|---:|---:|---:|")
        for line in lines:
            count = 1 if line.endswith("-1") else TABLE_UNITS
            ratio = ("%.0f x" % (med[line] / med["apply-64"])
                     if "apply-64" in med and count == TABLE_UNITS else "")
            print("| %s | %d | %.2f s | %.0f ms | %.2f s | %s |"
                  % (line, count, med[line], med[line] * 1000 / count,
                     statistics.median(cpus[line]), ratio))
        if "site-1" in med and "site-64" in med:
            print("site-64 / site-1 = %.2f (goal <= 1.5)" % (med["site-64"] / med["site-1"]))
        if "settings-64" in med and "site-64" in med:
            print("settings-64 / site-64 = %.1f" % (med["settings-64"] / med["site-64"]))
        print("every run's wall time (s): %s" % json.dumps(
            {k: [round(x, 3) for x in v] for k, v in times.items()}))
    finally:
        for sim in sims:
            sim.stop()


def serve_proxies(delay_ms, targets):
    """Runs in a process of its own: one delaying listener on loopback for each HOST:PORT of
    `targets` (the tests' fault proxy, so the delay is the one the tests use), prints their ports
    as a JSON list, and serves until SIGTERM."""
    import fault_proxy

    async def run():
        servers_ = []
        for target in targets:
            options = argparse.Namespace(
                target=fault_proxy.parse_target(target), delay_ms=delay_ms, cut_after=None,
                cut_connection=None, split=False, banner=None, silent=False,
                refuse_comport=False, close_at_once=False, flood=False, long_subneg=False,
                limit=0)
            proxy = fault_proxy.Proxy(options)
            servers_.append(await asyncio.start_server(proxy.handle, "127.0.0.1", 0))
        print(json.dumps([s.sockets[0].getsockname()[1] for s in servers_]), flush=True)
        stop = asyncio.Event()
        loop = asyncio.get_running_loop()
        for sig in (signal.SIGTERM, signal.SIGINT):
            loop.add_signal_handler(sig, stop.set)
        await stop.wait()
        for s in servers_:
            s.close()

    asyncio.run(run())


class DeviceServer:
    """ser2net serving `devices` on loopback, one RFC 2217 port each, and in front of it a proxy
    delaying each way; `urls` are the proxy's, in the order of `devices`."""

    def __init__(self, work, index, devices, delay_ms):
        self.server = self.proxy = None
        ports = [servers.free_port() for _ in devices]
        yaml = ["%YAML 1.1", "---"]
        for n, (device, port) in enumerate(zip(devices, ports)):
            yaml += ["connection: &c%d" % n,
                     "  accepter: telnet(rfc2217),tcp,127.0.0.1,%d" % port,
                     "  connector: serialdev,%s,9600n81,local" % device]
        config = write(os.path.join(work, "ser2net-%02d.yaml" % index), "\n".join(yaml) + "\n")
        self.server = subprocess.Popen(["ser2net", "-n", "-d", "-u", "-c", config],
                                       stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT,
                                       stdin=subprocess.DEVNULL)
        try:
            servers.wait_listening(self.server, ports)
            self.proxy = subprocess.Popen(
                [sys.executable, os.path.abspath(__file__), "proxies", "--delay-ms",
                 str(delay_ms)] + ["127.0.0.1:%d" % p for p in ports],
                stdout=subprocess.PIPE, text=True)
            self.urls = ["rfc2217://127.0.0.1:%d" % p
                         for p in json.loads(self.proxy.stdout.readline())]
        except BaseException:
            self.stop()
            raise

    def stop(self):
        for process in (self.proxy, self.server):
            if process is not None:
                servers.stop_process(process)


def scale(args, work):
    ours = Collection(work, "ours", os.path.join(ROOT, "ansible"), CLI)
    sims, device_servers = [], []
    try:
        sims = start_sims(args.sites * args.units, 2)
        for s in range(args.sites):
            devices = [sim.path for sim in sims[s * args.units:(s + 1) * args.units]]
            device_servers.append(DeviceServer(work, s, devices, DELAY_MS))
        sites = {"site%02d" % s: {"site_units": units_of(d.urls, s)}
                 for s, d in enumerate(device_servers)}
        # inventory() adds the connection variables; the plans are built from the units alone.
        site_units = {name: list(v["site_units"]) for name, v in sites.items()}
        hosts = inventory(work, "sites", sites)
        site_book = write(os.path.join(work, "site.play.yml"), SITE_PLAY)
        true_book = write(os.path.join(work, "true.play.yml"), TRUE_PLAY)
        times = {"true": [], "site": [], "apply": []}
        cpus = {"true": [], "site": [], "apply": []}
        port = 6000
        for r in range(args.rounds + 1):  # the first round warms up, not counted
            port += 1
            true_s, true_cpu = play(ours, hosts, true_book, args.sites, port)
            port += 1
            site_s, site_cpu = play(ours, hosts, site_book, args.sites, port)
            port += 1
            # Each site's apply alone, one after another: the time its wires take.
            each = [apply(CLI, work, "apply-" + name, units, port, ours.env)
                    for name, units in site_units.items()]
            walls = [wall for wall, _ in each]
            if r:
                times["true"].append(true_s)
                times["site"].append(site_s)
                times["apply"].append(max(walls))
                cpus["true"].append(true_cpu)
                cpus["site"].append(site_cpu)
                cpus["apply"].append(sum(cpu for _, cpu in each))
            print("round %d%s: true-play %.2f s (CPU %.2f s), site play %.2f s (CPU %.2f s), "
                  "apply per site min %.2f / median %.2f / max %.2f s (CPU %.2f s in all)"
                  % (r, " (warm-up)" if not r else "", true_s, true_cpu, site_s, site_cpu,
                     min(walls), statistics.median(walls), max(walls),
                     sum(cpu for _, cpu in each)))
        med = {k: statistics.median(v) for k, v in times.items()}
        cpu = {k: statistics.median(v) for k, v in cpus.items()}
        bar = med["true"] + 1.3 * med["apply"]
        print("== %d units behind %d device servers (ser2net, loopback, %d ms each way), "
              "forks %d, %d rounds, median ==" % (args.sites * args.units, args.sites, DELAY_MS,
                                                  args.sites, args.rounds))
        print("| what | wall time | CPU time |")
        print("|---|---:|---:|")
        print("| play of one `site` task a site | %.2f s | %.2f s |" % (med["site"], cpu["site"]))
        print("| the same play with /bin/true | %.2f s | %.2f s |" % (med["true"], cpu["true"]))
        print("| slowest site's apply (CPU: all sites' applies) | %.2f s | %.2f s |"
              % (med["apply"], cpu["apply"]))
        print("goal: %.2f <= %.2f + 1.3 x %.2f = %.2f: %s"
              % (med["site"], med["true"], med["apply"], bar,
                 "met" if med["site"] <= bar else "missed"))
        print("play - true-play = %.2f s = %.2f x the slowest apply"
              % (med["site"] - med["true"], (med["site"] - med["true"]) / med["apply"]))
    finally:
        for d in device_servers:
            d.stop()
        for sim in sims:
            sim.stop()


def main(argv):
    if argv[:1] == ["proxies"]:
        parser = argparse.ArgumentParser(prog="site_module.py proxies")
        parser.add_argument("--delay-ms", type=int, required=True)
        parser.add_argument("targets", nargs="+")
        a = parser.parse_args(argv[1:])
        serve_proxies(a.delay_ms, a.targets)
        return 0
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("what", nargs="?", choices=("table", "scale", "both"), default="both")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--only", default=",".join(LINES),
                        help="the table's lines, comma-separated: " + ",".join(LINES))
    parser.add_argument("--settings-collection",
                        default=os.environ.get("VELKORIN_SETTINGS_COLLECTION",
                                               os.path.join(ROOT, "ansible")))
    parser.add_argument("--settings-cli", default=os.environ.get("VELKORIN_SETTINGS_CLI", CLI))
    parser.add_argument("--sites", type=int, default=20)
    parser.add_argument("--units", type=int, default=10, help="units behind each device server")
    args = parser.parse_args(argv)
    args.only = [line.strip() for line in args.only.split(",") if line.strip()]
    unknown = [line for line in args.only if line not in LINES]
    if unknown or not args.only:
        parser.error("--only takes lines of %s" % ",".join(LINES))
    if args.rounds < 1 or args.sites < 1 or not 1 <= args.units <= 64:
        parser.error("--rounds and --sites above 0, --units from 1 to 64")
    args.settings_collection = os.path.abspath(args.settings_collection)
    work = tempfile.mkdtemp(prefix="velkorin-bench-site-")
    try:
        if args.what in ("table", "both"):
            os.mkdir(os.path.join(work, "table"))
            table(args, os.path.join(work, "table"))
        if args.what in ("scale", "both"):
            if args.what == "both":
                print()
            os.mkdir(os.path.join(work, "scale"))
            scale(args, os.path.join(work, "scale"))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
