#!/usr/bin/env python3
"""The handover document end to end: a ledger made by a real station run against simulated
gateways (one unit done, one partly written, one failed, one seen twice), lines of the other
kinds added as apply, read and release write them, and the document read back as parsed HTML.

Usage: handover_content.py VELKORIN_CLI VELKORIN_SIM
"""
import csv
import html.parser
import io
import json
import os
import select
import signal
import subprocess
import sys
import tempfile
import time

CLI, SIM = sys.argv[1], sys.argv[2]
ENV = dict(os.environ, LANGUAGE="en")
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what, file=sys.stderr)


def mac(n):
    return "00-00-00-00-00-%02X" % n


class Proc:
    """A child whose stdout lines are waited for, never slept for."""

    def __init__(self, args):
        self.p = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=ENV)
        self.buffer = b""

    def line(self, limit=20.0):
        deadline = time.monotonic() + limit
        while b"\n" not in self.buffer:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.p.stdout], [], [], left)[0]:
                return ""
            chunk = os.read(self.p.stdout.fileno(), 4096)
            if not chunk:
                return ""
            self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\n", 1)
        return line.decode()

    def stop(self, sig=signal.SIGTERM):
        if self.p.poll() is None:
            self.p.send_signal(sig)
        try:
            return self.p.wait(20)
        finally:
            if self.p.poll() is None:
                self.p.kill()
                self.p.wait()


def run(*args, env=ENV):
    r = subprocess.run([CLI, *args], capture_output=True, text=True, env=env, timeout=60)
    return r.returncode, r.stdout, r.stderr


class Doc(html.parser.HTMLParser):
    """The document's tables as rows of cell texts, its headings, and anything that would fetch or
    run something."""

    def __init__(self, text):
        super().__init__()
        self.tables, self.headings, self.active, self.title = {}, [], [], ""
        self.table = None
        self.row = self.cell = self.heading = None
        self.row_class = ""
        self.feed(text)

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag in ("script", "iframe", "object", "embed", "link", "img") or "src" in a or "href" in a \
                or any(k.startswith("on") for k in a):
            self.active.append(tag)
        if tag == "table":
            self.table = a.get("class", "")
            self.tables[self.table] = []
        elif tag == "tr" and self.table is not None:
            self.row, self.row_class = [], a.get("class", "")
        elif tag in ("td", "th") and self.row is not None:
            self.cell = ""
        elif tag in ("h1", "h2", "h3"):
            self.heading = ""

    def handle_endtag(self, tag):
        if tag in ("td", "th") and self.cell is not None:
            self.row.append(self.cell.strip())
            self.cell = None
        elif tag == "tr" and self.row is not None:
            self.tables[self.table].append((self.row_class, self.row))
            self.row = None
        elif tag == "table":
            self.table = None
        elif tag in ("h1", "h2", "h3") and self.heading is not None:
            self.headings.append(self.heading.strip())
            self.heading = None

    def handle_data(self, data):
        if self.cell is not None:
            self.cell += data
        if self.heading is not None:
            self.heading += data
        if self.lasttag == "title":
            self.title += data


def build_ledger(work):
    """The station's part, for real: four arrivals of three units and one that failed."""
    link = os.path.join(work, "bench")
    log = os.path.join(work, "site.jsonl")
    plan = os.path.join(work, "plan.csv")
    with open(plan, "w") as f:
        f.write("ipAddress,serverIpAddress,mac\n10.0.1.1,10.0.1.200,\n10.0.1.2,10.0.1.200,\n"
                "10.0.1.3,10.0.1.200,\n10.0.1.4,10.0.1.200,\n")
    station = Proc([CLI, "station", "--port", link, "--plan", plan, "--log", log, "--poll-ms", "20"])
    check("waiting for a gateway" in station.line(), "the station started")

    def unit(n, *extra):
        state = os.path.join(work, "unit%d.json" % n)
        if not os.path.exists(state):
            with open(state, "w") as f:
                json.dump({"mac": mac(n)}, f)
        sim = Proc([SIM, "--link", link, "--state", state, *extra])
        said = station.line()
        sim.stop()
        return said

    said = unit(1)
    check(said.startswith(mac(1) + ": row 2 done"), "unit 1 done: " + said)
    # The ledger is the station's, locked, while it runs: a document made now neither waits for the
    # lock nor disturbs the station.
    started = time.monotonic()
    code, out, err = run("handover", "--log", log, "--site", "live", "--out",
                         os.path.join(work, "live.html"))
    check(code == 0 and time.monotonic() - started < 15, "a live ledger is read: %d %s" % (code, err))
    said = unit(2, "--fault", "Z:hangup")
    check(said.startswith(mac(2) + ": row 3 partly-written"), "unit 2 partly written: " + said)
    said = unit(3, "--fault", "P:badsum")
    check(said.startswith(mac(3) + ": row 4 failed"), "unit 3 failed: " + said)
    said = unit(1)
    check(said.startswith(mac(1) + ": row 2 unchanged"), "unit 1 seen again: " + said)
    check(station.stop(signal.SIGINT) == 0, "the station stopped")

    # apply keeps the same ledger: unit 4 set up on a port of its own, by a plan of its own.
    link4, state4 = os.path.join(work, "u4"), os.path.join(work, "unit4.json")
    with open(state4, "w") as f:
        json.dump({"mac": mac(4)}, f)
    sim = Proc([SIM, "--link", link4, "--state", state4])
    sim.line()
    apply_plan = os.path.join(work, "apply.csv")
    with open(apply_plan, "w") as f:
        f.write("port,ipAddress,serverIpAddress\n%s,10.0.1.5,10.0.1.200\n" % link4)
    code, out, err = run("apply", "--plan", apply_plan, "--log", log)
    sim.stop()
    check(code == 0, "apply kept the ledger: %d %s %s" % (code, out, err))
    return log, plan


HELD = {"subnetMask": "255.255.255.0", "gatewayAddress": "10.0.1.254",
        "serverIpAddress": "10.0.1.200", "serverPort": 502, "mbtAduId": 1, "baudRate": 9600,
        "timeoutMs": 300, "rs485Id": 1, "parity": "none"}


def add_lines(log, plan):
    """What apply --log, read --log and release write, and the lines a hand or a crash leaves."""

    def line(t, m, row, result, **more):
        return json.dumps({"time": t, "mac": m, "row": row, "result": result, **more}) + "\n"

    held5 = dict(HELD, mac=mac(5), ipAddress="10.0.1.0")  # the subnet's own address: a finding
    held1 = dict(HELD, mac=mac(1), ipAddress="10.0.1.1")
    with open(log, "a") as f:
        f.write(line("2099-01-01T09:00:00+09:00", mac(5), 5, "started", plan=plan,
                     values={"ipAddress": "10.0.1.0"}))
        f.write(line("2099-01-01T09:00:01+09:00", mac(5), 5, "done", plan=plan,
                     values={"ipAddress": "10.0.1.0"}, held=held5))
        f.write(line("2099-01-01T09:01:00+09:00", mac(1), 0, "checked", held=held1))
        f.write(line("2099-01-01T09:02:00+09:00", mac(6), 6, "done", plan=plan))
        f.write(line("2099-01-01T09:03:00+09:00", mac(6), 0, "released", detail="replaced"))
        f.write(line("2099-01-01T09:04:00+09:00", mac(7), 7, "started", plan=plan))
        f.write(line("2099-01-01T09:05:00+09:00", "-", 0, "failed", detail="no MAC"))
        f.write(line("2099-01-01T00:06:00Z", mac(8), 8, "failed",
                     detail="<script>alert('x')</script> & \"q\""))
        f.write(line("2099-01-01T00:07:00Z", "=1+2", 9, "done"))


def units_of(doc):
    return [row for cls, row in doc.tables.get("units", [])[1:]]


def main():
    with tempfile.TemporaryDirectory() as work:
        log, plan = build_ledger(work)
        add_lines(log, plan)
        with open(log, "rb") as f:
            ledger_before = f.read()
        entries = [json.loads(l) for l in ledger_before.decode().splitlines() if l.strip()]
        out, table = os.path.join(work, "handover.html"), os.path.join(work, "units.csv")
        hostile = "<script>alert(1)</script> Plant & \"Co\""

        code, said, err = run("handover", "--log", log, "--site", hostile, "--by", "<b>Kim</b>",
                              "--out", out, "--csv", table)
        check(code == 0, "the document was made: " + err)
        check("handover document written (9 units)" in said, "it says what it wrote: " + said)
        with open(log, "rb") as f:
            check(f.read() == ledger_before, "the ledger is left as it was")
        with open(out, encoding="utf-8") as f:
            text = f.read()
        doc = Doc(text)
        check(not doc.active, "nothing runs or is fetched: %s" % doc.active)
        check("&lt;script&gt;alert(1)&lt;/script&gt; Plant &amp; &quot;Co&quot;" in text,
              "the site is escaped")
        check("&lt;b&gt;Kim&lt;/b&gt;" in text, "--by is escaped")
        check("@page" in text and "size: A4" in text and "table-header-group" in text
              and "break-inside: avoid" in text, "the print stylesheet")
        check({"Latest state of each unit", "History", "Handed over by", "Received by"}
              <= set(doc.headings), "English headings: %s" % doc.headings)

        units = units_of(doc)
        macs = [row[0] for row in units]
        expected = {mac(n) for n in (1, 2, 3, 4, 5, 6, 7, 8)} | {"=1+2"}
        check(sorted(macs) == sorted(expected), "every unit once: %s" % macs)
        marked = [row[0] for row in units if "⚠ CHECK" in row[11]]
        check(set(marked) == {mac(2), mac(3), mac(7), mac(8)}, "the ones to check: %s" % marked)
        check(macs[:len(marked)] == marked, "the ones to check come first: %s" % macs)
        by_mac = {row[0]: row for row in units}
        check("partly" in by_mac[mac(2)][11], "unit 2's result: %s" % by_mac[mac(2)])
        check("no outcome recorded" in by_mac[mac(7)][11], "unit 7's open start")
        check(by_mac[mac(1)][11] == "checked" and by_mac[mac(1)][1] == "10.0.1.1",
              "unit 1: its last check and its values: %s" % by_mac[mac(1)])
        check(by_mac[mac(6)][11] == "released", "unit 6 released: %s" % by_mac[mac(6)])
        check(by_mac[mac(4)][11] == "done" and by_mac[mac(4)][1] == "10.0.1.5",
              "unit 4, set up by apply, with what it holds: %s" % by_mac[mac(4)])
        check(by_mac[mac(5)][1].startswith("10.0.1.0") and "network address" in by_mac[mac(5)][1],
              "unit 5's address is marked with its finding: %s" % by_mac[mac(5)][1])
        # Unit 3 could not be read: nothing is known of what it holds.
        check(by_mac[mac(3)][1:11] == ["not recorded"] * 10, "unit 3's values: %s" % by_mac[mac(3)])
        check(by_mac[mac(6)][1] == "not recorded", "an older line has no values: %s" % by_mac[mac(6)])
        history = [row for cls, row in doc.tables.get("history", [])[1:]]
        check(len(history) == len(entries), "every ledger line in the history: %d of %d"
              % (len(history), len(entries)))
        check(any("<script>alert('x')</script>" in row[4] for row in history),
              "a detail is shown as text")

        with open(table, "rb") as f:
            raw = f.read()
        check(raw.startswith(b"\xef\xbb\xbf"), "the CSV starts with a BOM")
        rows = list(csv.reader(io.StringIO(raw[3:].decode("utf-8"), newline="")))
        check(len(rows) == 1 + len(expected), "one CSV row per unit: %d" % len(rows))
        check(any(r[0] == "'=1+2" for r in rows), "a formula is kept as text")
        check([r[0].lstrip("'") for r in rows[1:]] == macs, "the CSV in the table's order")

        # Korean: the headings and the mark.
        code, _, err = run("--lang", "ko", "handover", "--log", log, "--site", "현장", "--out", out)
        with open(out, encoding="utf-8") as f:
            doc = Doc(f.read())
        check(code == 0 and {"장치별 최종 상태", "작업 이력", "인계자", "인수자"} <= set(doc.headings),
              "Korean headings: %s %s" % (doc.headings, err))
        check(sum("⚠ 확인 필요" in row[11] for row in units_of(doc)) == 4, "the Korean mark")

        refusals(work, log, plan)
    if failures:
        print("%d failure(s)" % len(failures), file=sys.stderr)
        return 1
    print("handover content: all checks passed")
    return 0


def refusals(work, log, plan):
    """Each refusal exits 2, says why, and writes nothing: an old document is left as it was."""
    damaged = os.path.join(work, "damaged.jsonl")
    with open(log) as f:
        lines = f.readlines()
    with open(damaged, "w") as f:
        f.writelines(lines[:2] + ["{not json\n"] + lines[2:])
    empty = os.path.join(work, "empty.jsonl")
    open(empty, "w").close()
    torn = os.path.join(work, "torn.jsonl")
    with open(torn, "w") as f:
        f.writelines(lines + ['{"time":"2099-01-01T00:08:00Z","mac":"00-00'])
    link = os.path.join(work, "link.html")
    os.symlink(log, link)
    old, old_csv = os.path.join(work, "old.html"), os.path.join(work, "old.csv")
    cases = [
        (["--log", plan, "--out", old], 2, "not a station log", "en"),
        (["--log", log, "--log", damaged, "--out", old, "--csv", old_csv], 2,
         "damaged.jsonl: line 3 is damaged", "en"),
        (["--log", empty, "--out", old], 2, "no units in the ledger", "en"),
        (["--log", empty, "--out", old], 2, "원장에 장치가 없습니다", "ko"),
        # Refused before anything is read: the plan is no ledger, but the refusal is the same file.
        (["--log", plan, "--out", plan], 2, "are the same file", "en"),
        (["--log", log, "--out", old, "--csv", log], 2, "are the same file", "en"),
        (["--log", log, "--out", old, "--csv", old], 2, "are the same file", "en"),
        (["--log", log, "--out", link], 2, "are the same file", "en"),
        (["--log", log, "--log", link, "--out", old], 2, "are the same file", "en"),
        # A torn last line is passed over.
        (["--log", torn, "--out", old], 0, "", "en"),
    ]
    for args, code, words, lang in cases:
        for path in (old, old_csv):
            with open(path, "w") as f:
                f.write("old")
        before = {p: open(p, "rb").read() for p in (log, plan)}
        got, _, err = run("--lang", lang, "handover", "--site", "s", *args)
        check(got == code, "%s: exit %d, not %d: %s" % (args, got, code, err))
        check(words in err, "%s: says %r: %s" % (args, words, err))
        for p, text in before.items():
            check(open(p, "rb").read() == text, "%s: %s untouched" % (args, p))
        if code != 0:
            for path in (old, old_csv):
                check(open(path).read() == "old", "%s: %s left as it was" % (args, path))
        check(os.path.islink(link), "the link is still a link")


if __name__ == "__main__":
    sys.exit(main())
