#!/usr/bin/python3
"""Runs the README's Ansible example as written: its inventory and playbook, against one simulated
gateway per unit of the inventory (with the unit's MAC), each host run locally.

Usage: readme_ansible.py README VELKORIN_CLI VELKORIN_SIM COLLECTION_TARBALL

The inventory's ports are swapped for the simulators' links and its hosts get the local
connection; nothing else is changed. The playbook must write every unit on its first run, write
none on its second, and pass --check --diff with nothing to change.
"""
import os
import re
import subprocess
import sys
import tempfile
import time

import yaml


def blocks(readme):
    """The README's yaml blocks, by the file name of their first line's comment."""
    found = {}
    for lang, body in re.findall(r"```(\w*)\n(.*?)```", readme, re.S):
        if lang == "yaml":
            first = body.splitlines()[0]
            if first.startswith("# "):
                found[first[2:].strip()] = body
    return found


def recap(output):
    """host -> {"ok": n, "changed": n, "failed": n, ...} from PLAY RECAP (tasks, not units)."""
    hosts = {}
    for host, counts in re.findall(r"^(\S+)\s+:\s+(ok=.*)$", output, re.M):
        hosts[host] = {k: int(v) for k, v in re.findall(r"(\w+)=(\d+)", counts)}
    return hosts


def main():
    readme_path, cli, sim, tarball = (os.path.abspath(p) for p in sys.argv[1:5])
    with open(readme_path, encoding="utf-8") as f:
        found = blocks(f.read())
    for name in ("inventory.yml", "gateways.yml"):
        if name not in found:
            sys.exit("the README has no yaml block that starts with '# %s'" % name)

    work = tempfile.mkdtemp()
    env = dict(os.environ, ANSIBLE_HOME=os.path.join(work, "ansible"),
               ANSIBLE_COLLECTIONS_PATH=os.path.join(work, "collections"), ANSIBLE_NOCOLOR="1",
               ANSIBLE_RETRY_FILES_ENABLED="0", XDG_STATE_HOME=os.path.join(work, "state"),
               PATH=os.path.dirname(cli) + os.pathsep + os.environ["PATH"])
    subprocess.run(["ansible-galaxy", "collection", "install", "-p", env["ANSIBLE_COLLECTIONS_PATH"],
                    tarball], cwd=work, env=env, check=True, stdout=subprocess.DEVNULL)

    inventory = yaml.safe_load(found["inventory.yml"])
    sims, units = [], 0
    try:
        for group in inventory["all"]["children"].values():
            for host, variables in group["hosts"].items():
                variables["ansible_connection"] = "local"
                variables["ansible_python_interpreter"] = "/usr/bin/python3"
                for unit in variables["gateways"]:
                    units += 1
                    link = os.path.join(work, "unit%d" % units)
                    sims.append(subprocess.Popen(
                        [sim, "--lang", "en", "--link", link, "--mac", unit["mac"],
                         "--state", link + ".json"],
                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True))
                    sims[-1].stdout.readline()
                    unit["port"] = link
        with open(os.path.join(work, "inventory.yml"), "w") as f:
            yaml.safe_dump(inventory, f)
        with open(os.path.join(work, "gateways.yml"), "w") as f:
            f.write(found["gateways.yml"])

        def play(*extra):
            run = subprocess.run(["ansible-playbook", "-i", "inventory.yml", "gateways.yml",
                                  "-f", "2"] + list(extra), cwd=work, env=env,
                                 capture_output=True, text=True)
            print(run.stdout + run.stderr)
            # A task over a loop counts once in the recap; each unit has its own line.
            return run.returncode, recap(run.stdout), len(re.findall(r"^changed: \[", run.stdout, re.M))

        failures = []
        for extra, wanted_changed in (((), units), ((), 0), (("--check", "--diff"), 0)):
            status, hosts, changed = play(*extra)
            failed = sum(h.get("failed", 0) for h in hosts.values())
            if status != 0 or failed or changed != wanted_changed:
                failures.append("ansible-playbook %s: exit %d, %d units changed (expected %d), %d failed"
                                % (" ".join(extra), status, changed, wanted_changed, failed))
        for i in range(1, units + 1):
            with open(os.path.join(work, "unit%d.json" % i)) as f:
                if "ipAddress" not in f.read():
                    failures.append("unit%d was never saved" % i)
    finally:
        for p in sims:
            p.terminate()
            p.wait()
        subprocess.run(["rm", "-rf", work])
    if failures:
        sys.exit("\n".join(failures))
    print("the README's playbook set up its %d units and then left them alone" % units)


if __name__ == "__main__":
    main()
