#!/usr/bin/env python3
"""Checks the man pages and the completion against what the programs themselves say.

Usage: check_docs.py DOCDIR VERSION --cli PATH --sim PATH [--window PATH]

Every option that `--help` shows (velkorin-cli's, each of its commands', velkorin-sim's and the
window's) must appear in that program's man page; every one of velkorin-cli's must be offered by
the bash and the zsh completion in the same place (before a command, or after that command), and
the completion must offer nothing `--help` does not show. Every `--version` must print VERSION.
velkorin-cli.txt, the Windows manual, must hold every option too, and be a Windows manual: COM
ports and Windows' folders, no /dev or Linux folders, plain hyphens, CRLF line ends.
Prints each mismatch and exits 1 when there is one.
"""
import gzip
import os
import re
import shutil
import subprocess
import sys

OPTION = re.compile(r"(?<![\w-])(--?[A-Za-z][\w-]*)")
problems = []


def run(*args):
    result = subprocess.run(list(args), capture_output=True, text=True, timeout=60)
    return result.returncode, result.stdout + result.stderr


def help_options(text):
    """The options of a help text's option column: the start of each line that names one."""
    found = []
    for line in text.splitlines():
        if not re.match(r"\s{1,8}-", line):
            continue
        column = re.split(r"\s{2,}", line.strip())[0]
        found += OPTION.findall(column)
    return found


def cli_commands(text):
    commands = []
    inside = False
    for line in text.splitlines():
        if line.strip() == "Subcommands:":
            inside = True
        elif inside and re.match(r"\s+\S", line):
            commands.append(line.split()[0])
        elif inside and line.strip() == "":
            break
    return commands


def man_text(docdir, program):
    with gzip.open(os.path.join(docdir, program + ".1.gz"), "rt", encoding="utf-8") as f:
        page = f.read()
    # What a reader sees: hyphens unescaped, font changes gone.
    return re.sub(r"\\f(\(..|\[[^]]*\]|.)", "", page).replace("\\-", "-")


def expect(condition, message):
    if not condition:
        problems.append(message)


def mentions(text, option):
    return re.search(r"(?<![\w-])" + re.escape(option) + r"(?![\w-])", text) is not None


def check_man(docdir, program, options, where):
    page = man_text(docdir, program)
    for option in options:
        expect(mentions(page, option), "%s.1: no %s (%s)" % (program, option, where))
    return page


def check_windows_manual(docdir, shown):
    with open(os.path.join(docdir, "velkorin-cli.txt"), "rb") as f:
        raw = f.read()
    expect(raw.count(b"\n") > 100 and raw.count(b"\n") == raw.count(b"\r\n"),
           "velkorin-cli.txt: not CRLF line ends throughout")
    text = raw.decode("utf-8")
    for where, options in shown.items():
        for option in options:
            expect(mentions(text, option), "velkorin-cli.txt: no %s (%s)"
                   % (option, where or "before a command"))
    for heading in ("SYNOPSIS", "DESCRIPTION", "EXIT STATUS", "EXAMPLES"):
        expect(re.search("^" + heading + "\r?$", text, re.M), "velkorin-cli.txt: no " + heading)
    for wanted in ("--port COM3", "\\\\.\\COM10", "%LOCALAPPDATA%\\Ovrenta\\unfinished-writes",
                   "%ProgramData%\\Ovrenta\\unfinished-writes"):
        expect(wanted in text, "velkorin-cli.txt: does not say " + wanted)
    for linux in ("/dev", "ttyUSB", "XDG_", "~/", "/var/lib", "/tmp", "velkorin-sim", "dialout",
                  "LC_ALL"):
        expect(linux not in text, "velkorin-cli.txt: names Linux's " + linux)
    for dash in ("\u2010", "\u2011", "\u2013", "\u2014"):
        expect(dash not in text, "velkorin-cli.txt: holds U+%04X, not a plain hyphen" % ord(dash))


def bash_offers(script):
    """{command or "": options} from the completion's `opts=` lines."""
    offers = {}
    for key, opts in re.findall(r'^\s*("?[\w-]*"?)\) opts="([^"]*)"', script, re.M):
        offers[key.strip('"')] = opts.split()
    return offers


def zsh_offers(script, commands):
    offers = {}
    for name in [""] + commands:
        function = "_velkorin-cli" + ("_" + name if name else "")
        body = re.search(r"^" + re.escape(function) + r"\(\) \{\n(.*?)^\}", script, re.M | re.S)
        if body is None:
            offers[name] = None
            continue
        # One option entry a line: '(-h --help)'{-h,--help}'[...]' or '--port=[...]:...'.
        names = []
        for entry in body.group(1).splitlines():
            entry = entry.strip()
            group = re.match(r"'\([^)]*\)'\{([^}]*)\}", entry)
            if group:
                names += group.group(1).split(",")
            else:
                single = re.match(r"'(--?[A-Za-z][\w-]*)[=\[]", entry)
                if single:
                    names.append(single.group(1))
        offers[name] = names
    return offers


def main(argv):
    args = argv[1:]
    if len(args) < 4:
        sys.stderr.write(__doc__)
        return 2
    docdir, version = args[0], args[1]
    paths = dict(zip(args[2::2], args[3::2]))

    for flag in ("--cli", "--sim", "--window"):
        if flag not in paths:
            continue
        status, out = run(paths[flag], "--version")
        expect(status == 0 and version in out.split(),
               "%s --version: %r, want %s" % (paths[flag], out.strip(), version))

    cli = paths["--cli"]
    # programs.json holds the English help; without --lang the help follows the system.
    _, top = run(cli, "--lang", "en", "--help")
    commands = cli_commands(top)
    expect(commands, "velkorin-cli --help lists no commands")
    shown = {"": help_options(top)}
    for command in commands:
        _, text = run(cli, "--lang", "en", command, "--help")
        shown[command] = help_options(text)
        expect(shown[command], "velkorin-cli %s --help shows no options" % command)

    page = man_text(docdir, "velkorin-cli")
    for command, options in shown.items():
        check_man(docdir, "velkorin-cli", options, command or "before a command")
        if command:
            expect(re.search(r"^\.SS " + re.escape(command) + r"$", page, re.M),
                   "velkorin-cli.1: no section for %s" % command)

    check_windows_manual(docdir, shown)

    with open(os.path.join(docdir, "velkorin-cli"), encoding="utf-8") as f:
        bash = f.read()
    with open(os.path.join(docdir, "_velkorin-cli"), encoding="utf-8") as f:
        zsh = f.read()
    for shell, offers in (("bash", bash_offers(bash)), ("zsh", zsh_offers(zsh, commands))):
        for command, options in shown.items():
            where = command or "before a command"
            offered = offers.get(command)
            if offered is None:
                problems.append("%s completion: nothing for %s" % (shell, where))
                continue
            for option in options:
                expect(option in offered, "%s completion: no %s (%s)" % (shell, option, where))
            # The program's -v and --lang are taken after a command as well.
            allowed = set(options) | ({"-v", "--verbose", "--lang"} if command else set())
            for option in offered:
                expect(option in allowed,
                       "%s completion offers %s, which --help does not show (%s)"
                       % (shell, option, where))
        extra = set(offers) - set(shown)
        expect(not extra, "%s completion: commands --help does not list: %s"
               % (shell, ", ".join(sorted(extra))))

    # One table of exit codes: the README's and the man page's give the same codes.
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "..", "..", "README.md"), encoding="utf-8") as f:
        readme = f.read()
    table = readme[readme.find("| exit code | meaning |"):]
    table = table[:table.find("\n\n")]
    readme_codes = re.findall(r"^\| (\d+) \|", table, re.M)
    with open(os.path.join(here, "programs.json"), encoding="utf-8") as f:
        import json
        programs = {p["name"]: p for p in json.load(f)["programs"]}
    man_codes = [code for code, _ in programs["velkorin-cli"]["exit_status"]]
    expect(readme_codes and readme_codes == man_codes,
           "exit codes: README %s, man page %s" % (readme_codes, man_codes))

    _, sim = run(paths["--sim"], "--lang", "en", "--help")
    sim_options = sorted(set(OPTION.findall(sim)))
    expect(sim_options, "velkorin-sim --help shows no options")
    check_man(docdir, "velkorin-sim", sim_options, "velkorin-sim --help")

    if "--window" in paths:
        _, window = run(paths["--window"], "--lang", "en", "--help")
        window_options = help_options(window)
        expect(window_options, "velkorin --help shows no options")
        check_man(docdir, "velkorin", window_options, "velkorin --help")

    # The scripts must at least parse; zsh is checked where it is installed.
    status, out = run("bash", "-n", os.path.join(docdir, "velkorin-cli"))
    expect(status == 0, "bash completion does not parse: " + out)
    if shutil.which("zsh"):
        status, out = run("zsh", "-n", os.path.join(docdir, "_velkorin-cli"))
        expect(status == 0, "zsh completion does not parse: " + out)

    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
