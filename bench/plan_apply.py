#!/usr/bin/env python3
"""Plans and the station, timed against simulated gateways paced like a real 115200 bit/s line.

apply: a one-row plan against a sixteen-row plan over sixteen simulators on sixteen
pseudo-terminals (--jobs 16), each row written (the values differ from the simulator's) and read
back; the median wall time of ROUNDS runs each, and the peak resident memory of velkorin-cli.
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
CLI = os.path.join(ROOT, "build/native/cli/velkorin-cli")
PACING = ["--line-rate", "115200", "--turnaround", "2"]


def start_sim(args):
    sim = subprocess.Popen([SIM] + PACING + args, stdout=subprocess.PIPE, text=True)
    return sim, sim.stdout.readline().strip()


def stop(process):
    process.terminate()
    process.wait()


def apply_once(terminals, folder, flip):
    plan = os.path.join(folder, "plan.csv")
    with open(plan, "w") as f:
        f.write("port,ipAddress,serverPort\n")
        for i, terminal in enumerate(terminals):
            f.write(f"{terminal},10.{flip}.0.{i + 1},{5000 + flip}\n")
    usage = os.path.join(folder, "usage")
    start = time.monotonic()
    # GNU time reports the peak resident memory of velkorin-cli alone, not of the simulators.
    result = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", usage,
                             CLI, "apply", "--plan", plan, "--jobs", "16"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    elapsed = time.monotonic() - start
    if result.returncode != 0:
        sys.exit(f"apply failed with exit code {result.returncode}")
    with open(usage) as f:
        peak_kib = int(f.read().split()[-1])
    return elapsed * 1000, peak_kib


def bench_apply(rounds, folder):
    sims = [start_sim([]) for _ in range(16)]
    try:
        terminals = [terminal for _, terminal in sims]
        one = [apply_once(terminals[:1], folder, r % 2) for r in range(rounds)]
        sixteen = [apply_once(terminals, folder, r % 2) for r in range(rounds)]
    finally:
        for sim, _ in sims:
            stop(sim)
    return (statistics.median(t for t, _ in one), statistics.median(t for t, _ in sixteen),
            max(m for _, m in one), max(m for _, m in sixteen))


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


def main():
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 20
    if rounds < 1:
        sys.exit("usage: python3 bench/plan_apply.py [ROUNDS], ROUNDS above 0")
    with tempfile.TemporaryDirectory() as folder:
        one, sixteen, peak_one, peak_sixteen = bench_apply(rounds, folder)
        print(f"apply, 1 row:    median {one:.1f} ms, peak resident memory {peak_one / 1024:.1f} MiB")
        print(f"apply, 16 rows:  median {sixteen:.1f} ms ({sixteen / one:.2f} x one row), "
              f"peak resident memory {peak_sixteen / 1024:.1f} MiB")
        median, worst = bench_station(rounds, folder)
        print(f"station, first answer to logged result: median {median:.1f} ms, max {worst:.1f} ms")


if __name__ == "__main__":
    main()
