#!/usr/bin/env python3
"""Runs every velkorin-cli example of the README as written, against simulated gateways.

Usage: readme_examples.py README VELKORIN_CLI VELKORIN_SIM

The examples are the lines of the README's ```sh blocks that start with "velkorin-cli" and hold no
placeholder (PORT, [OPTIONS], a|b); its ```csv block is the plan they use, as site.csv. The
simulators are the Quick start's own, started from its "velkorin-sim ... &" lines as written, with
their links and state files in a folder of the test's own: /tmp/velkorin-a stands for ttyUSB0 (and
/dev/ttyUSB0), /tmp/velkorin-b for ttyUSB1 (/dev/ttyUSB1); a port the examples name beyond those
two is a fault of the README. ser2net on loopback stands in for the device server "ts-site3"
(port 4001: RFC 2217 to the first simulator, 4002: raw TCP to the second). Each example runs in
one folder, in the README's order, and must end with the exit status its comment gives ("# exit
1: ..."), else 0; the station runs until it has served its unit and is then stopped with Ctrl+C,
as a person would.
"""
import os
import re
import shlex
import signal
import subprocess
import sys
import tempfile
import time

PLACEHOLDER = re.compile(r"\[|\||\.\.\.|\b(PORT|PLAN|FILE|PROFILE|VALUES|COMMAND)\b")


def examples(readme):
    """The velkorin-cli examples, the plan, and the simulators' arguments (Quick start)."""
    found, plan, simulators = [], None, []
    for lang, body in re.findall(r"```(\w*)\n(.*?)```", readme, re.S):
        if lang == "csv" and plan is None:
            plan = body
        if lang != "sh":
            continue
        for line in body.splitlines():
            if line.startswith("velkorin-cli ") and not PLACEHOLDER.search(line.split("#")[0]):
                found.append(line)
            elif line.startswith("velkorin-sim ") and line.rstrip().endswith("&"):
                simulators.append(shlex.split(line.rstrip()[:-1])[1:])
    return found, plan, simulators


def main(argv):
    readme_path, cli, sim = argv[1:4]
    with open(readme_path, encoding="utf-8") as f:
        lines, plan, simulators = examples(f.read())
    if not lines or plan is None or len(simulators) != 2:
        print("no examples, no plan, or not the two simulators of the Quick start in the README")
        return 1
    work = tempfile.mkdtemp(prefix="velkorin-readme-")
    bindir = os.path.join(work, "bin")
    os.mkdir(bindir)
    os.symlink(os.path.abspath(cli), os.path.join(bindir, "velkorin-cli"))
    links = {name: os.path.join(work, "velkorin-" + name) for name in "ab"}
    # Longest first, so /dev/ttyUSB0 is not taken for ttyUSB0 with a /dev/ left in front.
    ports = [("/tmp/velkorin-a", links["a"]), ("/tmp/velkorin-b", links["b"]),
             ("/dev/ttyUSB0", links["a"]), ("/dev/ttyUSB1", links["b"]),
             ("ttyUSB0", links["a"]), ("ttyUSB1", links["b"])]
    sims = []
    for arguments in simulators:
        arguments = [arg.replace("/tmp/velkorin-", os.path.join(work, "velkorin-"))
                     for arg in arguments]
        process = subprocess.Popen([sim] + arguments, stdout=subprocess.PIPE,
                                   stderr=subprocess.DEVNULL, text=True)
        process.stdout.readline()  # its terminal, once it serves
        sims.append(process)
    if any(not os.path.islink(link) for link in links.values()):
        print("the Quick start's simulators are not linked at /tmp/velkorin-a and /tmp/velkorin-b")
        for process in sims:
            process.terminate()
        return 1

    # The examples of ports behind a serial device server: ser2net on loopback in front of the
    # simulators, one accepter of each kind, where the README names "ts-site3".
    servers = []
    if "ts-site3" in "\n".join(lines):
        sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "remote"))
        import servers as remote  # noqa: E402
        servers = [remote.Ser2net(links["a"]).start(), remote.Ser2net(links["b"]).start()]
        ports[:0] = [("rfc2217://ts-site3:4001", servers[0].urls["rfc2217"]),
                     ("socket://ts-site3:4002", servers[1].urls["socket"])]

    def local(text):
        for written, real in ports:
            text = text.replace(written, real)
        return text

    # Every port the plan and the examples name has its simulator.
    unserved = sorted({m.group(0) for text in [plan] + [line.split("#")[0] for line in lines]
                       for m in re.finditer(r"(/dev/)?tty(USB|ACM|S)\d+", local(text))})
    if unserved:
        print("the README names ports no Quick start simulator stands for: " + ", ".join(unserved))
        for process in sims:
            process.terminate()
        return 1
    with open(os.path.join(work, "site.csv"), "w", encoding="utf-8") as f:
        f.write(local(plan))
    environment = dict(os.environ, PATH=bindir + os.pathsep + os.environ.get("PATH", ""),
                       LANGUAGE="en", XDG_STATE_HOME=os.path.join(work, "state"))
    failed = 0
    try:
        for line in lines:
            command, _, comment = line.partition("#")
            wanted = re.search(r"exit (\d+)", comment)
            expected = {int(wanted.group(1))} if wanted else {0}
            run = local(command.strip())
            if " station " in " " + run + " ":
                ledger = os.path.join(work, "site.jsonl")
                before = os.path.getsize(ledger) if os.path.exists(ledger) else 0
                process = subprocess.Popen(["bash", "-c", "exec " + run], cwd=work, env=environment,
                                           stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                           text=True)
                time.sleep(3)  # it reads, writes and checks its unit, then waits for the unplug
                process.send_signal(signal.SIGINT)
                out, err = process.communicate(timeout=30)
                status = process.returncode
                expected = {0, 130}
                after = open(ledger, encoding="utf-8").read()[before:]
                if '"result"' not in after:
                    err += "\n(the station logged no unit)"
                    status = -1
            else:
                result = subprocess.run(["bash", "-c", run], cwd=work, env=environment,
                                        capture_output=True, text=True, timeout=60)
                status, out, err = result.returncode, result.stdout, result.stderr
            verdict = "ok" if status in expected else "FAILED"
            print("%s: %s (exit %d)" % (verdict, line, status))
            if status not in expected:
                failed = 1
                print("  stdout: " + out.strip().replace("\n", "\n          "))
                print("  stderr: " + err.strip().replace("\n", "\n          "))
    finally:
        for server in servers:
            server.stop()
        for process in sims:
            process.terminate()
            process.wait(timeout=10)
    return failed


if __name__ == "__main__":
    sys.exit(main(sys.argv))
