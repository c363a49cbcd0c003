#!/usr/bin/env python3
"""Plans and the station, timed against simulated gateways paced like a real 115200 bit/s line.

apply: a one-row plan against a sixteen-row plan over sixteen simulators on sixteen
pseudo-terminals (--jobs 16), each row written (the values differ from the simulator's) and read
back; the median wall time of ROUNDS runs each, the CLI's own CPU time (user + system) per row,
and the peak resident memory of velkorin-cli. Run twice: on a quiet machine, and with another
process holding 3,000 open descriptors (a desktop with a browser has more), which every search
for a port's holder has to look through.
read: one `velkorin-cli read` from exec to exit against the wire-time floor of its three round
trips.
station: the time from a unit's first answer (the simulator printing its terminal) to the
station printing the unit's logged result, over ROUNDS units.

Usage (from the repository root, after building the native preset):
    python3 bench/plan_apply.py [ROUNDS]
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SIM = os.path.join(ROOT, "build/native/sim/velkorin-sim")
# VELKORIN_CLI: another build to measure against the same simulators (an earlier version, say).
CLI = os.environ.get("VELKORIN_CLI", os.path.join(ROOT, "build/native/cli/velkorin-cli"))
PACING = ["--line-rate", "115200", "--turnaround", "2"]


READ_FLOOR_MS = (22 + 46 + 28) * 10 / 115200 * 1000 + 3 * 2
HOLDER = """
import os, resource, sys, time
resource.setrlimit(resource.RLIMIT_NOFILE, (4096, 4096))
fds = [os.open("/dev/null", os.O_RDONLY) for _ in range(1500)]
pipes = [os.pipe() for _ in range(750)]
print(len(fds) + 2 * len(pipes), flush=True)
sys.stdin.read()
"""


def run_measured(argv, memory=True):
    """Runs argv with its output thrown away; its exit code and its own resource usage.

    posix_spawn starts the program without a copy of this interpreter, so the CPU time and the
    peak memory that wait4 reports are the program's alone.
    """
    null = os.open(os.devnull, os.O_WRONLY)
    # GNU time reports the peak resident memory of the program alone (wait4's would include the
    # interpreter's, which the child shares until it execs); its own CPU time is a few tenths of
    # a millisecond, which wait4 counts with the program's.
    report = tempfile.NamedTemporaryFile(prefix="velkorin-bench-", delete=False)
    report.close()
    timed = (["/usr/bin/time", "-f", "%M", "-o", report.name] if memory else []) + argv
    try:
        pid = os.posix_spawn(timed[0], timed, os.environ,
                             file_actions=[(os.POSIX_SPAWN_DUP2, null, 1),
                                           (os.POSIX_SPAWN_DUP2, null, 2)])
    finally:
        os.close(null)
    _, status, usage = os.wait4(pid, 0)
    peak_kib = 0
    if memory:
        with open(report.name) as f:
            peak_kib = int(f.read().split()[-1])
    os.unlink(report.name)
    return os.waitstatus_to_exitcode(status), usage, peak_kib


def start_holder():
    """A process holding 3,000 descriptors: character devices and pipes, half each."""
    holder = subprocess.Popen([sys.executable, "-c", HOLDER], stdin=subprocess.PIPE,
                              stdout=subprocess.PIPE, text=True)
    held = int(holder.stdout.readline())
    return holder, held


def start_sim(args):
    sim = subprocess.Popen([SIM] + PACING + args, stdout=subprocess.PIPE, text=True)
    return sim, sim.stdout.readline().strip()


def stop(process):
    process.terminate()
    process.wait()


def apply_once(terminals, folder, flip, memory=False):
    """One apply: its wall time, its CPU time per row (wait4, to the microsecond, of velkorin-cli
    alone, not of the simulators) and, when asked, its peak resident memory (GNU time, whose own
    start-up would otherwise be counted in the CPU time)."""
    plan = os.path.join(folder, "plan.csv")
    with open(plan, "w") as f:
        f.write("port,ipAddress,serverPort\n")
        for i, terminal in enumerate(terminals):
            f.write(f"{terminal},10.{flip}.0.{i + 1},{5000 + flip}\n")
    start = time.monotonic()
    status, usage, peak_kib = run_measured([CLI, "apply", "--plan", plan, "--jobs", "16"],
                                           memory)
    elapsed = time.monotonic() - start
    if status != 0:
        sys.exit(f"apply failed with exit code {status}")
    cpu_ms_per_row = (usage.ru_utime + usage.ru_stime) * 1000 / len(terminals)
    return elapsed * 1000, peak_kib, cpu_ms_per_row


def bench_apply(rounds, folder):
    # One MAC per unit, as real units have: the record of unfinished writes is kept by MAC.
    sims = [start_sim(["--mac", "02-00-00-00-01-%02X" % i]) for i in range(16)]
    try:
        terminals = [terminal for _, terminal in sims]
        one = [apply_once(terminals[:1], folder, r % 2) for r in range(rounds)]
        sixteen = [apply_once(terminals, folder, r % 2) for r in range(rounds)]
        peak_one = apply_once(terminals[:1], folder, rounds % 2, memory=True)[1]
        peak_sixteen = apply_once(terminals, folder, rounds % 2, memory=True)[1]
    finally:
        for sim, _ in sims:
            stop(sim)
    return {
        "one": statistics.median(t for t, _, _ in one),
        "sixteen": statistics.median(t for t, _, _ in sixteen),
        "peak_one": peak_one,
        "peak_sixteen": peak_sixteen,
        "cpu_one": statistics.median(c for _, _, c in one),
        "cpu_sixteen": statistics.median(c for _, _, c in sixteen),
    }


def bench_read(rounds):
    sim, terminal = start_sim([])
    times = []
    try:
        for _ in range(rounds + 5):
            start = time.monotonic()
            status, _, _ = run_measured([CLI, "read", "--port", terminal, "--json"], memory=False)
            times.append((time.monotonic() - start) * 1000)
            if status != 0:
                sys.exit(f"read failed with exit code {status}")
    finally:
        stop(sim)
    return statistics.median(times[5:])


def bench_station(rounds, folder):
    link = os.path.join(folder, "bench-port")
    plan = os.path.join(folder, "station-plan.csv")
    log = os.path.join(folder, "station.jsonl")
    with open(plan, "w") as f:
        f.write("ipAddress\n")
        for i in range(rounds):
            f.write(f"10.1.{i // 200}.{i % 200 + 1}\n")
    # The station's lines are read for their English words.
    station = subprocess.Popen([CLI, "--lang", "en", "station", "--port", link, "--plan", plan,
                                "--log", log, "--poll-ms", "20"], stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, text=True)
    station.stdout.readline()
    times = []
    try:
        for i in range(rounds):
            state = os.path.join(folder, f"unit{i}.json")
            with open(state, "w") as f:
                f.write('{"mac":"02-00-00-00-%02X-%02X"}' % (i // 256, i % 256))
            sim, _ = start_sim(["--link", link, "--state", state])
            answered = time.monotonic()
            line = station.stdout.readline()
            times.append((time.monotonic() - answered) * 1000)
            if " done " not in line:
                sys.exit(f"station: {line.strip()}")
            stop(sim)
    finally:
        station.send_signal(2)
        station.wait()
    return statistics.median(times), max(times)


def print_apply(label, r):
    print(f"apply, {label}:")
    print(f"  1 row:    median {r['one']:.1f} ms, CLI CPU {r['cpu_one']:.2f} ms/row, "
          f"peak resident memory {r['peak_one'] / 1024:.1f} MiB")
    print(f"  16 rows:  median {r['sixteen']:.1f} ms ({r['sixteen'] / r['one']:.2f} x one row), "
          f"CLI CPU {r['cpu_sixteen']:.2f} ms/row, "
          f"peak resident memory {r['peak_sixteen'] / 1024:.1f} MiB")


def main():
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 20
    if rounds < 1:
        sys.exit("usage: python3 bench/plan_apply.py [ROUNDS], ROUNDS above 0")
    with tempfile.TemporaryDirectory() as folder:
        os.environ["XDG_STATE_HOME"] = folder  # the record of unfinished writes, not the user's
        print_apply("quiet machine", bench_apply(rounds, folder))
        holder, held = start_holder()
        try:
            print_apply(f"another process holding {held} descriptors", bench_apply(rounds, folder))
        finally:
            holder.stdin.close()
            holder.wait()
        read = bench_read(rounds * 5)
        print(f"read: median {read:.2f} ms, wire floor {READ_FLOOR_MS:.2f} ms "
              f"({read / READ_FLOOR_MS:.3f} x the floor)")
        median, worst = bench_station(rounds, folder)
        print(f"station, first answer to logged result: median {median:.1f} ms, max {worst:.1f} ms")


if __name__ == "__main__":
    main()
