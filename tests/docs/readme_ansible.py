#!/usr/bin/python3
"""Runs the README's Ansible examples as written: its inventory and playbook, against one simulated
gateway per unit of the inventory (with the unit's MAC), each host run locally; and its local
inventory (local.yml), whose host is this machine, against the Quick start's two simulators.

Usage: readme_ansible.py README VELKORIN_CLI VELKORIN_SIM COLLECTION_TARBALL

The inventory's ports are swapped for the simulators' links and its hosts get the local
connection; nothing else is changed. The local inventory must say ansible_connection: local itself
and name the Quick start's ports (/tmp/velkorin-a, /tmp/velkorin-b), which stand for links in a
folder of the test's own. With either inventory the playbook must write every unit on its first
run, write none on its second, and pass --check --diff with nothing to change.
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


def play_all(name, inventory, playbook, work, env, sim):
    """Plays `playbook` three times over `inventory` (its units' ports already links to be made);
    the failures found."""
    folder = os.path.join(work, os.path.splitext(name)[0])
    os.mkdir(folder)
    sims, units = [], 0
    try:
        for group in inventory["all"]["children"].values():
            for host, variables in group["hosts"].items():
                for unit in variables["gateways"]:
                    units += 1
                    sims.append(subprocess.Popen(
                        [sim, "--lang", "en", "--link", unit["port"], "--mac", unit["mac"],
                         "--state", unit["port"] + ".json"],
                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True))
                    sims[-1].stdout.readline()
        with open(os.path.join(folder, name), "w") as f:
            yaml.safe_dump(inventory, f)
        with open(os.path.join(folder, "gateways.yml"), "w") as f:
            f.write(playbook)

        def play(*extra):
            run = subprocess.run(["ansible-playbook", "-i", name, "gateways.yml",
                                  "-f", "2"] + list(extra), cwd=folder, env=env,
                                 capture_output=True, text=True)
            print(run.stdout + run.stderr)
            # A task over a loop counts once in the recap; each unit has its own line.
            return run.returncode, recap(run.stdout), len(re.findall(r"^changed: \[", run.stdout, re.M))

        failures = []
        for extra, wanted_changed in (((), units), ((), 0), (("--check", "--diff"), 0)):
            status, hosts, changed = play(*extra)
            failed = sum(h.get("failed", 0) for h in hosts.values())
            if status != 0 or failed or changed != wanted_changed:
                failures.append("%s: ansible-playbook %s: exit %d, %d units changed (expected %d), "
                                "%d failed" % (name, " ".join(extra), status, changed,
                                               wanted_changed, failed))
        for group in inventory["all"]["children"].values():
            for variables in group["hosts"].values():
                for unit in variables["gateways"]:
                    with open(unit["port"] + ".json") as f:
                        if "ipAddress" not in f.read():
                            failures.append("%s: %s was never saved" % (name, unit["port"]))
        return failures
    finally:
        for p in sims:
            p.terminate()
            p.wait()


def main():
    readme_path, cli, sim, tarball = (os.path.abspath(p) for p in sys.argv[1:5])
    with open(readme_path, encoding="utf-8") as f:
        found = blocks(f.read())
    for name in ("inventory.yml", "gateways.yml", "local.yml"):
        if name not in found:
            sys.exit("the README has no yaml block that starts with '# %s'" % name)

    work = tempfile.mkdtemp()
    env = dict(os.environ, ANSIBLE_HOME=os.path.join(work, "ansible"),
               ANSIBLE_COLLECTIONS_PATH=os.path.join(work, "collections"), ANSIBLE_NOCOLOR="1",
               ANSIBLE_RETRY_FILES_ENABLED="0", XDG_STATE_HOME=os.path.join(work, "state"),
               PATH=os.path.dirname(cli) + os.pathsep + os.environ["PATH"])
    subprocess.run(["ansible-galaxy", "collection", "install", "-p", env["ANSIBLE_COLLECTIONS_PATH"],
                    tarball], cwd=work, env=env, check=True, stdout=subprocess.DEVNULL)
    failures = []
    try:
        # The fleet's inventory: its hosts run here, each unit on a simulator of its own.
        inventory = yaml.safe_load(found["inventory.yml"])
        units = 0
        for group in inventory["all"]["children"].values():
            for variables in group["hosts"].values():
                variables["ansible_connection"] = "local"
                variables["ansible_python_interpreter"] = "/usr/bin/python3"
                for unit in variables["gateways"]:
                    units += 1
                    unit["port"] = os.path.join(work, "unit%d" % units)
        failures += play_all("inventory.yml", inventory, found["gateways.yml"], work, env, sim)

        # The local inventory, as written but for where the Quick start's links are.
        local = yaml.safe_load(found["local.yml"])
        for group in local["all"]["children"].values():
            for host, variables in group["hosts"].items():
                if variables.get("ansible_connection") != "local":
                    failures.append("local.yml: %s has no ansible_connection: local" % host)
                for unit in variables["gateways"]:
                    if not unit["port"].startswith("/tmp/velkorin-"):
                        failures.append("local.yml: %s is no port of the Quick start" % unit["port"])
                    unit["port"] = os.path.join(work, os.path.basename(unit["port"]))
        if not failures:
            failures += play_all("local.yml", local, found["gateways.yml"], work, env, sim)
    finally:
        subprocess.run(["rm", "-rf", work])
    if failures:
        sys.exit("\n".join(failures))
    print("the README's playbook set up the units of both inventories and then left them alone")


if __name__ == "__main__":
    main()
