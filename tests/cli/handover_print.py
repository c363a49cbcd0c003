#!/usr/bin/env python3
"""The handover document printed for real: headless Chromium prints it to PDF, poppler reads the
pages back. Every unit is on the paper, each page of a table repeats its header, and no unit's row
is split across two pages, in a small document and in one of 500 units.

Usage: handover_print.py VELKORIN_CLI [--picture PNG]
  --picture: also render page one of the small document there (the README's picture).
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

CLI = sys.argv[1]
PICTURE = sys.argv[sys.argv.index("--picture") + 1] if "--picture" in sys.argv else None
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what, file=sys.stderr)


def chromium():
    for name in ("chromium", "chromium-browser"):
        if shutil.which(name):
            return shutil.which(name)
    sys.exit("chromium is not installed (bash scripts/install-deps print)")


def mac(n):
    return "02-00-00-%02X-%02X-%02X" % (n >> 16 & 255, n >> 8 & 255, n & 255)


def ip(n):
    return "10.1.%d.%d" % (n >> 7, 1 + (n & 127))


def ledger(path, count):
    """A site of `count` units in the ledger's own form: most done, some failed or partly written,
    some with an address finding, a long detail now and then so that rows take several lines."""
    plan = "/srv/site/plan-north-building.csv"
    with open(path, "w") as f:
        for n in range(1, count + 1):
            minute = n * 2
            t = "2026-12-14T%02d:%02d:%02d+09:00" % (8 + minute // 60 % 12, minute % 60, n % 60)
            held = {"mac": mac(n), "ipAddress": ip(n), "subnetMask": "255.255.255.0",
                    "gatewayAddress": "10.0.0.254" if n % 7 == 0 else "10.1.%d.254" % (n >> 7),
                    "serverIpAddress": "10.0.0.200", "serverPort": 502, "mbtAduId": 1 + n % 200,
                    "baudRate": 9600, "timeoutMs": 300, "rs485Id": 1 + n % 200, "parity": "even"}
            result = "done"
            detail = ""
            if n % 11 == 0:
                result, detail = "failed", "no reply from the gateway after the network block " \
                                           "was sent; the unit was left as it was"
            elif n % 13 == 0:
                result, detail = "partly-written", "the device hung up (an adapter pulled out?); " \
                                                   "accepted :Y"
            base = {"time": t, "mac": mac(n), "row": n + 1, "plan": plan,
                    "values": {"ipAddress": ip(n)}}
            f.write(json.dumps(dict(base, result="started")) + "\n")
            line = dict(base, result=result, held=held)
            if detail:
                line["detail"] = detail
            f.write(json.dumps(line, ensure_ascii=False) + "\n")


def pages(pdf):
    info = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True, check=True).stdout
    count = int(re.search(r"^Pages:\s+(\d+)", info, re.M).group(1))
    return [subprocess.run(["pdftotext", "-f", str(p), "-l", str(p), "-layout", pdf, "-"],
                           capture_output=True, text=True, check=True).stdout
            for p in range(1, count + 1)]


def print_document(work, name, count, lang):
    log = os.path.join(work, name + ".jsonl")
    html = os.path.join(work, name + ".html")
    pdf = os.path.join(work, name + ".pdf")
    ledger(log, count)
    r = subprocess.run([CLI, "--lang", lang, "handover", "--log", log, "--site",
                        "북측 공장 2동 / North plant, building 2", "--by", "Kim Minjun",
                        "--out", html], capture_output=True, text=True)
    check(r.returncode == 0, "%s: the document was made: %s" % (name, r.stderr))
    args = [chromium(), "--headless", "--disable-gpu", "--no-pdf-header-footer",
            "--user-data-dir=" + os.path.join(work, "profile-" + name),
            "--print-to-pdf=" + pdf, "file://" + html]
    if os.geteuid() == 0:
        args.insert(1, "--no-sandbox")
    subprocess.run(args, capture_output=True, timeout=300, env=dict(os.environ, HOME=work))
    check(os.path.exists(pdf), "%s: Chromium printed it" % name)
    return pdf, pages(pdf) if os.path.exists(pdf) else []


def check_pages(name, count, texts, unit_header, history_header):
    whole = "\n".join(texts)
    missing = [mac(n) for n in range(1, count + 1) if mac(n) not in whole]
    check(not missing, "%s: every MAC is on the paper (missing %s)" % (name, missing[:5]))
    macs = re.compile(r"02-00-00-[0-9A-F]{2}-[0-9A-F]{2}-[0-9A-F]{2}")
    for number, text in enumerate(texts, 1):
        # The units' table comes first: a page with a unit's address on it is one of its pages and
        # repeats its header; so does each page of the history, which shows MACs but no addresses.
        has_unit = any(re.search(re.escape(ip(n)) + r"(?!\d)", text) for n in range(1, count + 1))
        if has_unit:
            check(all(h in text for h in unit_header), "%s page %d: the units' header" % (name, number))
        elif macs.search(text):
            check(all(h in text for h in history_header),
                  "%s page %d: the history's header" % (name, number))
        # A row cut by the page's end would go on at the top of the next one, under the repeated
        # header and before the first row that starts there: its addresses, its finding, the
        # rest of its detail.
        first = macs.search(text)
        top = text[:first.start()] if first else text
        if number > 1:
            check(not re.search(r"\d+\.\d+\.\d+\.\d+|/24|accepted|as it was", top),
                  "%s page %d starts with the rest of a row: %r" % (name, number, top[-300:]))
    # Each unit's address is on one page only, with its MAC.
    for n in range(1, count + 1):
        on = [i for i, text in enumerate(texts) if re.search(re.escape(ip(n)) + r"(?!\d)", text)]
        check(len(on) == 1 and mac(n) in texts[on[0]],
              "%s: unit %d's address and MAC on one page (%s)" % (name, n, on))


def main():
    with tempfile.TemporaryDirectory() as work:
        # Small, and in Korean: the README's picture.
        pdf, texts = print_document(work, "small", 14, "ko")
        check_pages("small", 14, texts, ["서브넷", "패러티"], ["기록 시각", "내용"])
        check(texts and "인계자" in texts[-1] and "인수자" in texts[-1], "small: the signature boxes")
        if PICTURE and os.path.exists(pdf):
            prefix = os.path.join(work, "page")
            subprocess.run(["pdftoppm", "-f", "1", "-l", "1", "-r", "60", "-png", pdf, prefix],
                           check=True)
            made = [p for p in os.listdir(work) if p.startswith("page") and p.endswith(".png")]
            shutil.copyfile(os.path.join(work, made[0]), PICTURE)
        # 500 units, in English.
        pdf, texts = print_document(work, "large", 500, "en")
        check(len(texts) > 10, "large: many pages (%d)" % len(texts))
        check_pages("large", 500, texts, ["Subnet", "Parity"], ["Detail", "Ledger"])
    if failures:
        print("%d failure(s)" % len(failures), file=sys.stderr)
        return 1
    print("handover print: all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
