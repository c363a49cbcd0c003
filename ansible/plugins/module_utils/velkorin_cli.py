# -*- coding: utf-8 -*-
# Copyright 2026 Velkorin maintainers
# All rights reserved; see COPYING.
"""What the collection's modules share: the settings' names, their checks, and running
velkorin-cli on the managed host with its JSON read back."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import json
import re

# The oldest velkorin-cli whose JSON has everything the modules read (apply's rows with the
# unit's values before and after and their own exit code, read's values).
MIN_CLI_VERSION = (1, 3, 0)

BAUD_RATES = (9600, 19200, 38400, 57600, 115200)
PARITIES = ('none', 'even', 'odd')

# One row per setting: the module's option and result key, the CLI's JSON key, its flag, and
# the kind of value (which check it gets). The order is the order of the CLI's output.
FIELDS = (
    ('ip_address', 'ipAddress', '--ip', 'address'),
    ('subnet_mask', 'subnetMask', '--subnet', 'address'),
    ('gateway_address', 'gatewayAddress', '--gateway', 'address'),
    ('server_ip_address', 'serverIpAddress', '--server-ip', 'address'),
    ('server_port', 'serverPort', '--server-port', 'server_port'),
    ('unit_id', 'mbtAduId', '--unit-id', 'byte'),
    ('baud_rate', 'baudRate', '--baud', 'baud'),
    ('timeout_ms', 'timeoutMs', '--timeout-ms', 'timeout'),
    ('station', 'rs485Id', '--station', 'byte'),
    ('parity', 'parity', '--parity', 'parity'),
)
SNAKE_OF = dict((key, name) for name, key, _flag, _kind in FIELDS)
SNAKE_OF['mac'] = 'mac'

# \Z, not $: "$" also matches before a final line break, which the CLI refuses as part of the value.
_QUAD = re.compile(r'^([0-9]{1,3})\.([0-9]{1,3})\.([0-9]{1,3})\.([0-9]{1,3})\Z')
_MAC = re.compile(r'^[0-9A-Fa-f]{2}([-:][0-9A-Fa-f]{2}){5}\Z')


def settings_options():
    """The module options of the ten settings, all optional."""
    options = {}
    for name, _key, _flag, kind in FIELDS:
        if kind == 'address':
            options[name] = dict(type='str')
        elif kind == 'parity':
            options[name] = dict(type='str', choices=list(PARITIES))
        elif kind == 'baud':
            options[name] = dict(type='int', choices=list(BAUD_RATES))
        else:
            options[name] = dict(type='int')
    return options


def normalise_mac(text):
    """00-1A-2B-3C-4D-5E for any spelling the CLI takes (dashes or colons, either case), else
    None."""
    if not isinstance(text, str) or not _MAC.match(text):
        return None
    return text.upper().replace(':', '-')


def check_value(name, kind, value):
    """None when the value is one the CLI takes, else why not (naming the module's option)."""
    if kind == 'address':
        match = _QUAD.match(value) if isinstance(value, str) else None
        if match is None or any(int(part) > 255 for part in match.groups()):
            return '%s: expected an address A.B.C.D (each part 0-255), not %r' % (name, value)
        return None
    if kind == 'parity':
        return None if value in PARITIES else '%s: expected none, even or odd, not %r' % (name, value)
    if isinstance(value, bool) or not isinstance(value, int):
        return '%s: expected a whole number, not %r' % (name, value)
    if kind == 'server_port' and not 1 <= value <= 65535:
        return '%s: expected 1-65535, not %d' % (name, value)
    if kind == 'byte' and not 1 <= value <= 255:
        return '%s: expected 1-255, not %d' % (name, value)
    if kind == 'baud' and value not in BAUD_RATES:
        return '%s: expected 9600, 19200, 38400, 57600 or 115200, not %d' % (name, value)
    if kind == 'timeout' and (not 100 <= value <= 1000 or value % 100 != 0):
        return '%s: expected 100-1000 in steps of 100, not %d' % (name, value)
    return None


def check_port(port):
    """None when `port` names a port as the CLI takes it (a name, an absolute path, or
    rfc2217:// or socket:// HOST:PORT), else why not. An empty one would make --port= take the
    next argument."""
    if not isinstance(port, str) or not port.strip():
        return 'port: must not be empty'
    if re.match(r'^(rfc2217|socket)://', port) or port.startswith('/') or '/' not in port:
        return None
    return 'port: give a port name or an absolute path, not %r' % (port,)


def check_settings(params):
    """The refusals of the given settings, in option order; empty when all are good."""
    refusals = []
    for name, _key, _flag, kind in FIELDS:
        value = params.get(name)
        if value is not None:
            refusal = check_value(name, kind, value)
            if refusal:
                refusals.append(refusal)
    if params.get('expect_mac') is not None and normalise_mac(params['expect_mac']) is None:
        refusals.append('expect_mac: expected a MAC such as 00-1A-2B-3C-4D-5E, not %r'
                        % (params['expect_mac'],))
    return refusals


def value_flags(params):
    """The CLI's flags for the settings that are given, as --flag=value (a value never reads as
    an option)."""
    flags = []
    for name, _key, flag, _kind in FIELDS:
        value = params.get(name)
        if value is not None:
            flags.append('%s=%s' % (flag, value))
    return flags


def snake_settings(cli_json):
    """A profile as the CLI prints it, in the modules' keys; keys it does not know are left
    out."""
    return dict((SNAKE_OF[key], value) for key, value in cli_json.items() if key in SNAKE_OF)


def diff_lines(changes, unfinished):
    """Ansible's diff: the settings that differ, one per line, before and after."""
    before, after = [], []
    for change in changes:
        name = SNAKE_OF.get(change.get('key'), change.get('key'))
        before.append('%s: %s\n' % (name, change.get('from')))
        after.append('%s: %s\n' % (name, change.get('to')))
    if unfinished:
        before.append('saved: false (an earlier write was cut off before the save)\n')
        after.append('saved: true\n')
    return {'before': ''.join(before), 'after': ''.join(after)}


def parse_version(text):
    """(major, minor, patch) from what velkorin-cli --version prints, its whole output being
    the one line "velkorin-cli X.Y.Z"; None for anything else (another program's banner)."""
    match = re.match(r'velkorin-cli (\d+)\.(\d+)\.(\d+)\Z', (text or '').strip())
    if match is None:
        return None
    return tuple(int(part) for part in match.groups())


def check_path_option(name, path):
    """None when `path` is an absolute path, else why not (naming the option)."""
    if not isinstance(path, str) or not path.strip():
        return '%s: must not be empty' % name
    if not path.startswith('/'):
        return '%s: give an absolute path, not %r' % (name, path)
    return None


def read_profile(path):
    """(the profile's JSON object, None) or (None, why not). The text is taken as velkorin-cli
    takes a profile: UTF-8 with or without a byte order mark, or UTF-16 with one; its keys and
    values are velkorin-cli's to check."""
    try:
        with open(path, 'rb') as f:
            data = f.read()
    except (IOError, OSError) as e:
        return None, 'profile %s cannot be read: %s' % (path, e.strerror or e)
    try:
        if data.startswith(b'\xef\xbb\xbf'):
            text = data[3:].decode('utf-8')
        elif data.startswith(b'\xff\xfe') or data.startswith(b'\xfe\xff'):
            text = data.decode('utf-16')
        else:
            text = data.decode('utf-8')
    except UnicodeDecodeError:
        return None, 'profile %s is not UTF-8 or UTF-16 text with a byte order mark' % path
    try:
        profile = json.loads(text)
    except ValueError as e:
        return None, 'profile %s is not JSON: %s' % (path, e)
    if not isinstance(profile, dict):
        return None, 'profile %s is not a JSON object' % path
    return profile, None


def last_json(out):
    """The JSON object or array on the last non-empty line of the CLI's stdout, else None."""
    lines = [line for line in (out or '').splitlines() if line.strip()]
    if not lines:
        return None
    try:
        return json.loads(lines[-1])
    except ValueError:
        return None


def failure_message(result, stderr):
    """The CLI's message and its detail line, as one sentence; its stderr when it printed no
    JSON."""
    if isinstance(result, dict) and result.get('message'):
        message = result['message']
        detail = result.get('detail')
        return '%s: %s' % (message.rstrip('.'), detail) if detail else message
    lines = [line for line in (stderr or '').splitlines() if line.strip()]
    return lines[-1] if lines else 'velkorin-cli printed nothing'


def failure_facts(rc, result, stderr):
    """What a failed run returns besides its message: the exit status, the command in flight,
    and for a write cut off after a command reached the unit, what it took and what it may
    have taken."""
    facts = {'rc': rc, 'stderr': stderr or ''}
    if isinstance(result, dict):
        for key in ('command', 'detail', 'accepted', 'unconfirmed', 'mac'):
            if key in result:
                facts[key] = result[key]
    return facts


class Cli(object):
    """velkorin-cli on the managed host, always in English and with --json."""

    def __init__(self, module, path=None):
        self.module = module
        self.path = path or module.get_bin_path('velkorin-cli')
        if not self.path:
            module.fail_json(msg='velkorin-cli was not found on the managed host; install the '
                                 'velkorin package there, or give its path as the option cli')
        rc, out, err = self.run_argv([self.path, '--version'])
        version = parse_version(out)
        if rc != 0 or version is None:
            # What another program prints is not repeated: it is no message of ours.
            module.fail_json(msg='%s is not velkorin-cli: it did not print velkorin-cli\'s version '
                                 'line (exit %d)' % (self.path, rc), changed=False)
        if version < MIN_CLI_VERSION:
            module.fail_json(msg='%s is velkorin-cli %s; the collection needs %s or later'
                                 % (self.path, '.'.join(map(str, version)),
                                    '.'.join(map(str, MIN_CLI_VERSION))), changed=False)
        self.version = version

    def run_argv(self, argv):
        """(exit status, stdout, stderr) of `argv`. A program that cannot be started fails the
        task with its own message: the system's error number is no exit status of velkorin-cli,
        so it is never returned as rc."""
        try:
            return self.module.run_command(argv, handle_exceptions=False)
        except (OSError, IOError) as e:
            why = e.strerror or str(e)
            self.module.fail_json(msg='%s could not be started: %s' % (argv[0], why),
                                  changed=False)
        except Exception as e:  # pylint: disable=broad-except
            self.module.fail_json(msg='%s could not be started: %s' % (argv[0], e),
                                  changed=False)

    def run(self, command, args):
        """(exit status, its JSON or None, stderr) of `velkorin-cli --lang en COMMAND --json
        ARGS`."""
        argv = [self.path, '--lang', 'en', command, '--json'] + list(args)
        rc, out, err = self.run_argv(argv)
        return rc, last_json(out), err

    def apply(self, args):
        """(exit status, the JSON objects of `velkorin-cli --lang en apply --json ARGS` in order,
        stderr): a line that is not JSON is passed over."""
        rc, out, err = self.run_argv([self.path, '--lang', 'en', 'apply', '--json'] + list(args))
        lines = []
        for line in (out or '').splitlines():
            try:
                lines.append(json.loads(line))
            except ValueError:
                continue
        return rc, lines, err

    def fail(self, rc, result, stderr, **extra):
        facts = failure_facts(rc, result, stderr)
        facts.update(extra)
        self.module.fail_json(msg=failure_message(result, stderr), **facts)
