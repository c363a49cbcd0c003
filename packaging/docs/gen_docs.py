#!/usr/bin/env python3
"""Writes the man pages and the shell completion from programs.json.

Usage: gen_docs.py programs.json OUTDIR VERSION

OUTDIR receives <program>.1.gz for every program (compressed as Debian wants them, with no time
stamp so two builds give the same bytes), and for velkorin-cli its bash completion
(velkorin-cli), its zsh completion (_velkorin-cli) and its Windows manual (velkorin-cli.txt):
plain ASCII text with CRLF line ends, the program's texts with its "windows" replacements, so
that it names COM ports and Windows' folders.
"""
import gzip
import json
import os
import sys
import textwrap

CLI = "velkorin-cli"


def roff(text):
    """Escapes running text for roff: backslashes, hyphens, and a leading dot or quote."""
    text = text.replace("\\", "\\e").replace("-", "\\-")
    if text.startswith((".", "'")):
        text = "\\&" + text
    return text


def option_head(option):
    """The option as its tag line shows it: bold names, an italic argument."""
    names = ", ".join("\\fB" + roff(n) + "\\fR" for n in option["names"])
    arg = option.get("arg")
    if not arg:
        return names
    if option.get("optional_arg"):
        return names + " [\\fI" + roff(arg) + "\\fR]"
    return names + " \\fI" + roff(arg) + "\\fR"


def option_lines(options):
    lines = []
    for option in options:
        lines += [".TP", option_head(option), roff(option["help"])]
    return lines


def man_page(program, manual, section, version):
    name = program["name"]
    lines = [
        '.TH "%s" "%s" "" "Velkorin %s" "%s"' % (name.upper(), section, version, manual),
        ".SH NAME",
        roff(name) + " \\- " + roff(program["summary"]),
        ".SH SYNOPSIS",
    ]
    for usage in program["synopsis"]:
        lines += [".PP", "\\fB" + roff(name) + "\\fR " + roff(usage)]
    lines.append(".SH DESCRIPTION")
    for paragraph in program["description"]:
        lines += [".PP", roff(paragraph)]
    lines.append(".SH OPTIONS")
    lines += option_lines(program["options"])
    if program.get("commands"):
        lines.append(".SH COMMANDS")
        for command in program["commands"]:
            lines += [".SS " + roff(command["name"]), roff(command["help"])]
            lines += option_lines(command["options"])
            if command.get("value_options"):
                lines += [".PP", "The values, each left as the gateway has it when not given:"]
                lines += option_lines(program["value_options"])
    for part in program.get("sections", []):
        lines.append('.SH "%s"' % part["title"])
        for paragraph in part["paragraphs"]:
            lines += [".PP", roff(paragraph)]
    if program.get("exit_status"):
        lines.append(".SH EXIT STATUS")
        for code, meaning in program["exit_status"]:
            lines += [".TP", "\\fB" + code + "\\fR", roff(meaning)]
    if program.get("files"):
        lines.append(".SH FILES")
        for entry in program["files"]:
            lines += [".TP", "\\fI" + roff(entry["name"]) + "\\fR", roff(entry["help"])]
    if program.get("examples"):
        lines.append(".SH EXAMPLES")
        for command, meaning in program["examples"]:
            lines += [".PP", roff(meaning), ".PP", ".RS", "\\f(CW" + roff(command) + "\\fR", ".RE"]
    lines.append(".SH SEE ALSO")
    lines.append(", ".join("\\fB" + roff(s) + "\\fR(" + section + ")" for s in program["see_also"]))
    return "\n".join(lines) + "\n"


def command_options(program, command):
    options = list(command["options"])
    if command.get("value_options"):
        options += program["value_options"]
    # Every command takes --help.
    return [{"names": ["-h", "--help"], "help": "Print this command's options and exit."}] + options


def after_command(program):
    """The program's options a command takes too (-v, --lang): all but the help and version."""
    return [o for o in program["options"]
            if not set(o["names"]) & {"-h", "--help", "-V", "--version"}]


# Where a port may be: its short name, as the README uses it, or a path.
PORT_WORDS = ("$(ls -d /dev/ttyUSB* /dev/ttyACM* /dev/ttyS* /dev/serial/by-id/* 2>/dev/null) "
              "$(cd /dev 2>/dev/null && ls -d ttyUSB* ttyACM* ttyS* 2>/dev/null)")


def bash_completion(program):
    name = program["name"]
    function = "_" + name.replace("-", "_")
    commands = [c["name"] for c in program["commands"]]
    every = [o for c in program["commands"] for o in command_options(program, c)]
    every += program["options"]
    takes_file = sorted({n for o in every if o.get("complete") == "file" for n in o["names"]})
    takes_port = sorted({n for o in every if o.get("complete") == "port" for n in o["names"]})
    takes_value = sorted(
        {n for o in every if o.get("arg") and not o.get("optional_arg") for n in o["names"]}
        - set(takes_file) - set(takes_port))
    fixed = {}
    for o in every:
        if o.get("values"):
            for n in o["names"]:
                fixed[n] = o["values"]

    out = ["# bash completion for %s" % name, "", "%s()" % function, "{"]
    out += [
        "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}",
        "    local command= word i",
        "    for ((i = 1; i < COMP_CWORD; i++)); do",
        "        word=${COMP_WORDS[i]}",
        "        case $word in",
        "            %s) command=$word; break ;;" % "|".join(commands),
        "        esac",
        "    done",
        "",
        "    case $prev in",
    ]
    for option, values in sorted(fixed.items()):
        out.append('        %s) COMPREPLY=($(compgen -W "%s" -- "$cur")); return ;;'
                   % (option, " ".join(values)))
    out += [
        "        %s)" % "|".join(takes_port),
        "            COMPREPLY=($(compgen -W \"%s\" -- \"$cur\"))" % PORT_WORDS,
        "            return ;;",
        "        %s)" % "|".join(takes_file),
        "            COMPREPLY=($(compgen -f -- \"$cur\")); compopt -o filenames 2>/dev/null",
        "            return ;;",
        "        %s) return ;;" % "|".join(n for n in takes_value if n not in fixed),
        "    esac",
        "",
        "    local opts",
        "    case $command in",
    ]
    out.append('        "") opts="%s" ;;'
               % " ".join(n for o in program["options"] for n in o["names"]))
    for command in program["commands"]:
        names = [n for o in command_options(program, command) + after_command(program)
                 for n in o["names"]]
        out.append('        %s) opts="%s" ;;' % (command["name"], " ".join(names)))
    out += [
        "    esac",
        '    if [[ -z $command && $cur != -* ]]; then',
        '        COMPREPLY=($(compgen -W "%s" -- "$cur"))' % " ".join(commands),
        "    else",
        '        COMPREPLY=($(compgen -W "$opts" -- "$cur"))',
        "    fi",
        "}",
        "complete -F %s %s" % (function, name),
    ]
    return "\n".join(out) + "\n"


def zsh_quote(text):
    return "'" + text.replace("'", "'\\''") + "'"


def zsh_description(text):
    """The first sentence, with what _arguments reads as syntax escaped."""
    first = text.split(". ")[0].rstrip(".")
    for c in "\\[]:":
        first = first.replace(c, "\\" + c)
    return first


def zsh_entry(option):
    names = option["names"]
    desc = zsh_description(option["help"])
    arg = option.get("arg")
    action = ""
    if arg:
        kind = option.get("complete")
        if option.get("values"):
            action = "(" + " ".join(option["values"]) + ")"
        elif kind == "file":
            action = "_files"
        elif kind == "port":
            action = "_velkorin_cli_ports"
        message = arg.lower().replace(":", "\\:")
    if len(names) > 1:
        exclusive = "(" + " ".join(names) + ")"
        entry = zsh_quote(exclusive) + "{" + ",".join(names) + "}" + zsh_quote("[" + desc + "]")
    else:
        name = names[0]
        if arg and option.get("optional_arg"):
            return zsh_quote(name + "=-[" + desc + "]::" + message + ":" + action)
        if arg:
            return zsh_quote(name + "=[" + desc + "]:" + message + ":" + action)
        entry = zsh_quote(name + "[" + desc + "]")
    return entry


def zsh_completion(program):
    name = program["name"]
    out = ["#compdef %s" % name, "", "_velkorin_cli_ports() {",
           "    local -a ports",
           "    ports=(/dev/ttyUSB*(N) /dev/ttyACM*(N) /dev/ttyS*(N) /dev/serial/by-id/*(N)",
           "           /dev/ttyUSB*(N:t) /dev/ttyACM*(N:t) /dev/ttyS*(N:t))",
           "    _describe -t ports 'serial port' ports",
           "}", ""]
    for command in program["commands"]:
        out.append("_%s_%s() {" % (name, command["name"]))
        entries = [zsh_entry(o) for o in command_options(program, command) + after_command(program)]
        out.append("    _arguments -s \\\n        " + " \\\n        ".join(entries))
        out += ["}", ""]
    out.append("_%s() {" % name)
    out.append("    local curcontext=$curcontext state line")
    out.append("    local -a commands")
    out.append("    commands=(")
    for command in program["commands"]:
        out.append("        " + zsh_quote(command["name"] + ":" + zsh_description(command["help"])))
    out.append("    )")
    entries = [zsh_entry(o) for o in program["options"]]
    entries += ["'1: :->command'", "'*:: :->argument'"]
    out.append("    _arguments -C \\\n        " + " \\\n        ".join(entries))
    out += [
        "    case $state in",
        "        command) _describe -t commands 'velkorin-cli command' commands ;;",
        "        argument)",
        "            if (( $+functions[_%s_$words[1]] )); then" % name,
        "                _%s_$words[1]" % name,
        "            fi ;;",
        "    esac",
        "}",
        "",
        '_%s "$@"' % name,
    ]
    return "\n".join(out) + "\n"


def windows_program(program):
    """The program as its Windows manual describes it: every text with the "windows"
    replacements made, the examples that do not apply there left out."""
    windows = program.get("windows", {})
    pairs = windows.get("replace", [])
    unused = [pair[0] for pair in pairs]

    def convert(value):
        if isinstance(value, str):
            for old, new in pairs:
                if old in value:
                    value = value.replace(old, new)
                    if old in unused:
                        unused.remove(old)
            return value
        if isinstance(value, list):
            return [convert(v) for v in value]
        if isinstance(value, dict):
            return {k: convert(v) for k, v in value.items()}
        return value

    dropped = set(windows.get("drop_examples", []))
    converted = convert({k: v for k, v in program.items() if k != "windows"})
    converted["examples"] = [e for e in program.get("examples", []) if e[0] not in dropped]
    converted["examples"] = convert(converted["examples"])
    converted["see_also"] = windows.get("see_also", program["see_also"])
    if unused:
        # A text the replacement was written for has changed: the manual would keep its Linux words.
        raise SystemExit("programs.json: Windows replacements match nothing: %s" % unused)
    return converted, windows.get("about", "")


def text_manual(program, version):
    """The Windows manual of a program as plain text, 78 columns."""
    program, about = windows_program(program)
    out = []

    def para(text, indent=4, hanging=0):
        out.extend(textwrap.wrap(text, 78, initial_indent=" " * indent,
                                 subsequent_indent=" " * (indent + hanging),
                                 break_on_hyphens=False, break_long_words=False) or [""])

    def options(entries):
        for option in entries:
            head = ", ".join(option["names"])
            if option.get("arg"):
                arg = option["arg"]
                head += " [" + arg + "]" if option.get("optional_arg") else " " + arg
            out.append("    " + head)
            para(option["help"], 8)
            out.append("")

    name = program["name"]
    out += ["%s(1)    Velkorin %s    %s(1)" % (name.upper(), version, name.upper()), ""]
    out += ["NAME", "    %s - %s" % (name, program["summary"]), ""]
    if about:
        para(about)
        out.append("")
    out.append("SYNOPSIS")
    for usage in program["synopsis"]:
        para(name + " " + usage, hanging=4)
    out += ["", "DESCRIPTION"]
    for paragraph in program["description"]:
        para(paragraph)
        out.append("")
    out.append("OPTIONS")
    options(program["options"])
    if program.get("commands"):
        out.append("COMMANDS")
        for command in program["commands"]:
            out.append("  " + command["name"])
            para(command["help"])
            out.append("")
            options(command["options"])
            if command.get("value_options"):
                para("The values, each left as the gateway has it when not given:")
                out.append("")
                options(program["value_options"])
    for part in program.get("sections", []):
        out.append(part["title"])
        for paragraph in part["paragraphs"]:
            para(paragraph)
            out.append("")
    if program.get("exit_status"):
        out.append("EXIT STATUS")
        for code, meaning in program["exit_status"]:
            out.append("    " + code)
            para(meaning, 8)
        out.append("")
    if program.get("examples"):
        out.append("EXAMPLES")
        for command, meaning in program["examples"]:
            para(meaning)
            out += ["        " + command, ""]
    out += ["SEE ALSO", "    " + ", ".join(program["see_also"]), ""]
    text = "\r\n".join(line.rstrip() for line in out)
    # Typographic dashes, hyphens and quotes as plain ASCII: Notepad and a console show those
    # in any code page.
    for fancy, plain in {"\u2010": "-", "\u2011": "-", "\u2013": "-", "\u2014": "--",
                         "\u2018": "'", "\u2019": "'", "\u201c": '"', "\u201d": '"',
                         "\u2026": "...", "\u00d7": "x", "\u2264": "<=", "\u2265": ">="}.items():
        text = text.replace(fancy, plain)
    return text


def write(path, text, compress=False):
    data = text.encode("utf-8")
    if compress:
        with open(path, "wb") as raw:
            with gzip.GzipFile(filename="", mode="wb", fileobj=raw, compresslevel=9, mtime=0) as gz:
                gz.write(data)
    else:
        with open(path, "wb") as f:
            f.write(data)


def main(argv):
    if len(argv) != 4:
        sys.stderr.write(__doc__)
        return 2
    source, outdir, version = argv[1:]
    with open(source, encoding="utf-8") as f:
        docs = json.load(f)
    os.makedirs(outdir, exist_ok=True)
    for program in docs["programs"]:
        page = man_page(program, docs["manual"], docs["section"], version)
        write(os.path.join(outdir, program["name"] + ".1.gz"), page, compress=True)
        if program["name"] == CLI:
            write(os.path.join(outdir, CLI), bash_completion(program))
            write(os.path.join(outdir, "_" + CLI), zsh_completion(program))
            write(os.path.join(outdir, CLI + ".txt"), text_manual(program, version))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
