#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright 2026 Velkorin maintainers
# All rights reserved; see COPYING.

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r'''
---
module: settings
short_description: Set the configuration of an RS485 to MODBUS-RTU TCP/IP client gateway
version_added: "1.3.0"
description:
  - Makes the gateway on one serial port of the managed host hold the given settings, by running
    C(velkorin-cli) there.
  - Only the settings that are given are managed; every other setting keeps what the unit holds.
    At least one setting or a I(profile) must be given.
  - The unit is read first and written only when a setting differs, when an earlier write to it
    was cut off before its save, or when I(force) is set. A second run of the same task changes
    nothing and sends no write command.
  - Values are checked before the port is opened, by the rules C(velkorin-cli) applies.
  - Addresses that the unit would take but that cannot work on a network (an IP that is its
    subnet's broadcast address, a gateway outside the subnet, ...) are refused with nothing
    written, unless I(allow_odd_addresses) is set.
  - A write cut off after a write command reached the unit (a cable pulled, a power cut) fails
    with I(accepted) and I(unconfirmed). C(velkorin-cli) keeps a record of it on the managed
    host, by the unit's MAC, so the next run writes and saves the unit even when its values
    already match.
  - Runs on Linux hosts. Windows hosts are not supported by this collection.
author:
  - Velkorin maintainers
requirements:
  - the remote user may open the serial port (on Debian, a member of the C(dialout) group)
options:
  profile:
    description:
      - A profile on the managed host, the JSON object that C(velkorin-cli read --json) prints.
        Its settings are managed as if given as options; the options win over it. Its MAC is
        not checked unless it is given as I(expect_mac) as well.
      - Give an absolute path. Profiles saved as UTF-8 (with or without a byte order mark) or
        UTF-16 with a byte order mark are read.
    type: path
extends_documentation_fragment:
  - velkorin.gateway.cli
  - velkorin.gateway.values.port
  - velkorin.gateway.values
attributes:
  check_mode:
    support: full
    description: Reads the unit and compares; sends no write command.
  diff_mode:
    support: full
    description: Shows the settings that differ, before and after, one per line.
notes:
  - Each run opens the port once. The module hands C(velkorin-cli apply --json) a plan of one row
    (the I(profile)'s values without its MAC, the options over them, I(port), and I(expect_mac)
    as the row's C(mac)) with C(--jobs=1), and C(--check) in check mode, C(--force) and
    C(--allow-odd-addresses) as asked. That one run reads the unit, compares, writes and saves
    what differs, and reads it back; the row it prints (the unit's values before and after, its
    result, exit code and findings) is all the module returns from.
  - Another program that holds the port makes the task fail, naming that program.
  - A unit that already holds addresses that cannot work on a network does not fail a task that
    leaves those settings alone; they are returned as warnings naming them as the unit's own.
  - A unit whose values match but whose last write was not saved is written again and reported
    changed; the diff shows it as C(saved) going from false to true.
seealso:
  - module: velkorin.gateway.info
'''

EXAMPLES = r'''
- name: Give the unit on the first USB adapter its address
  velkorin.gateway.settings:
    port: /dev/ttyUSB0
    ip_address: 10.20.1.11
    subnet_mask: 255.255.255.0
    gateway_address: 10.20.1.1
    server_ip_address: 10.20.1.2
    server_port: 502

- name: Only the unit we expect, from a site profile, with its own station number
  velkorin.gateway.settings:
    port: /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0
    profile: /etc/velkorin/site-a.json
    station: "{{ rs485_station }}"
    expect_mac: "{{ gateway_mac }}"

- name: Write and save again, values matching or not
  velkorin.gateway.settings:
    port: ttyUSB1
    force: true
'''

RETURN = r'''
settings:
  description:
    - What the unit holds after the task; in check mode, what it would hold.
  returned: success
  type: dict
  contains:
    mac:
      description: The unit's MAC.
      type: str
      sample: 00-1A-2B-3C-4D-5E
    ip_address:
      description: The unit's IP address.
      type: str
      sample: 10.20.1.11
    subnet_mask:
      description: The subnet mask.
      type: str
      sample: 255.255.255.0
    gateway_address:
      description: The default gateway (C(0.0.0.0) for none).
      type: str
      sample: 10.20.1.1
    server_ip_address:
      description: The MODBUS TCP server's address.
      type: str
      sample: 10.20.1.2
    server_port:
      description: The MODBUS TCP server's port.
      type: int
      sample: 502
    unit_id:
      description: The MODBUS TCP unit identifier.
      type: int
      sample: 255
    baud_rate:
      description: The RS485 speed.
      type: int
      sample: 38400
    timeout_ms:
      description: The response timeout in milliseconds.
      type: int
      sample: 300
    station:
      description: The RS485 station number.
      type: int
      sample: 1
    parity:
      description: The RS485 parity.
      type: str
      sample: none
unfinished_write:
  description: The unit had a write that was cut off before its save (this run finished it,
    or would in check mode).
  returned: success
  type: bool
  sample: false
accepted:
  description: For a write cut off after a write command reached the unit, the commands whose
    echo came back whole.
  returned: failure, when a write was cut off
  type: list
  elements: str
  sample: [":Y"]
unconfirmed:
  description: For a write cut off after a write command reached the unit, the command in flight,
    which may have landed. Run the task again to finish the write.
  returned: failure, when a write was cut off
  type: str
  sample: ":Z"
findings:
  description: The addresses that cannot work on a network, as velkorin-cli words them.
  returned: failure, when addresses are refused
  type: list
  elements: str
  sample: ["the IP address 10.20.1.255 is the broadcast address of its subnet 255.255.255.0"]
mac:
  description: The MAC of the unit that answered, when it is not the one expected.
  returned: failure, when another unit answered
  type: str
  sample: 00-1A-2B-3C-4D-5F
rc:
  description:
    - The exit status velkorin-cli gives for this unit, as its manual page lists them. Only ever
      velkorin-cli's own status; a failure to start it (not found, not allowed, an argument list
      too long) fails the task with its own message and no I(rc).
  returned: failure, once velkorin-cli ran
  type: int
  sample: 8
command:
  description: The command in flight when the exchange failed, or null.
  returned: failure, when velkorin-cli says it
  type: str
  sample: ":P"
detail:
  description: Why the exchange failed, as velkorin-cli words it (for a busy port, the program
    holding it).
  returned: failure, when velkorin-cli says it
  type: str
  sample: /dev/ttyUSB0 is in use by minicom (PID 4242)
'''

import json
import os

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.velkorin.gateway.plugins.module_utils.velkorin_cli import (
    FIELDS,
    Cli,
    check_path_option,
    check_port,
    check_settings,
    diff_lines,
    failure_message,
    normalise_mac,
    read_profile,
    settings_options,
    snake_settings,
    value_flags,
)

# The words of a unit's failure that apply names by its result alone.
OTHER_UNIT = 'the unit on %s is %s, not %s; nothing was written'
ODD_ADDRESSES = ('addresses that cannot work on a network; nothing was written '
                 '(allow_odd_addresses writes them anyway): ')
ECHO_DIFFERS = 'the write completed, but the unit echoed values other than those sent'
# A row's results that are not a failure.
SETTLED = ('done', 'unchanged', 'would-change')


def module_options():
    options = dict(
        port=dict(type='str', required=True),
        expect_mac=dict(type='str'),
        profile=dict(type='path'),
        force=dict(type='bool', default=False),
        allow_odd_addresses=dict(type='bool', default=False),
        cli=dict(type='path'),
    )
    options.update(settings_options())
    return options


def plan_row(params, profile):
    """The unit as the one row of a JSON plan: the profile's values (never its MAC: a profile is
    often read from one unit to be written to others), the options over them, the port, and the
    MAC the unit must have."""
    row = {}
    for key, value in (profile or {}).items():
        if key.lower() not in ('mac', 'port'):
            row[key] = value
    for name, key, _flag, _kind in FIELDS:
        value = params.get(name)
        if value is None:
            continue
        # The profile's key in any spelling gives way, and a parity its code with it.
        drop = (key.lower(), 'paritycode') if key == 'parity' else (key.lower(),)
        for held in [k for k in row if k.lower() in drop]:
            del row[held]
        row[key] = value
    row['port'] = params['port']
    if params.get('expect_mac'):
        row['mac'] = normalise_mac(params['expect_mac'])
    return row


def apply_args(plan_path, params, check_mode):
    """apply's arguments for the one-row plan: read, compare and, unless checking, write what
    differs, with the port opened once."""
    args = ['--plan=%s' % plan_path, '--jobs=1']
    if check_mode:
        args.append('--check')
    if params.get('force'):
        args.append('--force')
    if params.get('allow_odd_addresses'):
        args.append('--allow-odd-addresses')
    return args


def changes_of(row):
    """The settings that differ between the row's before and after, in the CLI's order."""
    before, after = row.get('before') or {}, row.get('after') or {}
    return [{'key': key, 'from': before[key], 'to': after[key]}
            for _name, key, _flag, _kind in FIELDS
            if key in before and key in after and before[key] != after[key]]


def failure_of(row, params, stderr):
    """(message, facts) of a row that failed, worded as the module has always worded them."""
    status = row.get('result')
    facts = {'rc': row.get('exitCode', row.get('error', 1)), 'stderr': stderr or '',
             'changed': bool(row.get('written'))}
    if status == 'other-unit':
        facts['mac'] = row.get('mac')
        return OTHER_UNIT % (params['port'], row.get('mac'),
                             normalise_mac(params.get('expect_mac'))), facts
    if status == 'odd-addresses':
        findings = list(row.get('findings', []))
        facts['findings'] = findings
        return ODD_ADDRESSES + '; '.join(findings), facts
    if status == 'mismatch':
        if isinstance(row.get('after'), dict):
            facts['settings'] = snake_settings(row['after'])
        return ECHO_DIFFERS, facts
    for key in ('detail', 'unconfirmed', 'command'):
        if row.get(key) is not None:
            facts[key] = row[key]
    if status == 'partly-written':
        facts['accepted'] = list(row.get('accepted', []))
        facts.setdefault('command', row.get('unconfirmed'))
    if row.get('message'):
        return failure_message(row, stderr), facts
    if status == 'skipped':
        return 'the run was stopped before the unit on %s was written' % params['port'], facts
    return status, facts


def refused_whole(rc, out_lines, stderr, plan_path):
    """(message, facts) of a plan refused before the port was opened, in velkorin-cli's words
    (each of its lines, without the module's plan file and its one row: the task named
    neither). Addresses that cannot work whatever the unit holds are refused as the module
    refuses a unit's: with the findings."""
    said = []
    for line in (stderr or '').splitlines():
        line = line.strip()
        for prefix in ('velkorin-cli: ', plan_path + ': ', 'row 1: ', 'entry 1: '):
            if line.startswith(prefix):
                line = line[len(prefix):]
        if line:
            said.append(line)
    facts = {'rc': rc, 'stderr': stderr or '', 'changed': False}
    if said and '--allow-odd-addresses' in said[-1]:
        facts['findings'] = said[:-1]
        return ODD_ADDRESSES + '; '.join(said[:-1]), facts
    if said:
        return '; '.join(said), facts
    return failure_message(out_lines[-1] if out_lines else None, stderr), facts


def run(module, cli, profile):
    params = module.params
    plan_path = os.path.join(module.tmpdir, 'settings-plan.json')
    with open(plan_path, 'w') as f:
        json.dump([plan_row(params, profile)], f)
    rc, lines, err = cli.apply(apply_args(plan_path, params, module.check_mode))
    rows = [line for line in lines if isinstance(line, dict) and 'row' in line]
    if not rows:
        message, facts = refused_whole(rc, lines, err, plan_path)
        module.fail_json(msg=message, **facts)
    row = rows[0]
    if 'exitCode' not in row or 'before' not in row:
        module.fail_json(msg='%s is too old for this collection: its apply does not say the '
                             'unit\'s values and exit code' % cli.path, rc=rc, changed=False)
    status = row.get('result')
    if status not in SETTLED:
        message, facts = failure_of(row, params, err)
        module.fail_json(msg=message, **facts)

    for finding in row.get('findings', []):
        module.warn(finding)
    for finding in row.get('ownFindings', []):
        module.warn('%s, as the unit already holds it' % finding)
    unfinished = bool(row.get('finishedEarlierWrite'))
    result = dict(changed=status in ('done', 'would-change'), unfinished_write=unfinished)
    after = row.get('after') if isinstance(row.get('after'), dict) else row.get('before')
    result['settings'] = snake_settings(after or {})
    if module._diff:
        result['diff'] = diff_lines(changes_of(row), unfinished)
        result['diff']['before_header'] = result['diff']['after_header'] = (
            '%s (%s)' % (params['port'], row.get('mac')))
    module.exit_json(**result)


def main():
    module = AnsibleModule(argument_spec=module_options(), supports_check_mode=True)
    params = module.params
    refusals = []
    port_problem = check_port(params['port'])
    if port_problem:
        refusals.append(port_problem)
    refusals.extend(check_settings(params))
    if params.get('profile') is not None:
        problem = check_path_option('profile', params['profile'])
        if problem:
            refusals.append(problem)
    elif not value_flags(params):
        refusals.append('give at least one setting or a profile')
    if refusals:
        module.fail_json(msg='; '.join(refusals) + '; nothing was opened', changed=False)
    profile = None
    if params.get('profile'):
        profile, problem = read_profile(params['profile'])
        if problem:
            module.fail_json(msg=problem + '; nothing was opened', changed=False)
    run(module, Cli(module, params.get('cli')), profile)


if __name__ == '__main__':
    main()
