#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright 2026 Velkorin maintainers
# All rights reserved; see COPYING.

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r'''
---
module: site
short_description: Set the configuration of every gateway of a site in one task
version_added: "1.3.0"
description:
  - Makes each gateway of a site hold its settings, every unit in one run of
    C(velkorin-cli apply) on the managed host, as many ports at once as the site has (64 at most).
  - The units are given as I(units), a list in which each unit takes the options of
    M(velkorin.gateway.settings), or as I(plan), a plan file on the managed host as
    C(velkorin-cli apply --plan) reads it. Exactly one of the two.
  - The settings' options and I(force) and I(allow_odd_addresses) may also stand at the top level
    of the task, where they apply to every unit; a unit's own value (a plan's cell) wins. I(port)
    and I(expect_mac) belong to each unit alone.
  - Every unit's values are checked before any port is opened; a refusal names the unit by its
    index in I(units) (or its plan row) and its port, and fails the task with nothing opened.
  - The promises of M(velkorin.gateway.settings) hold for each unit. It is read first and written
    only when a setting differs, when an earlier write to it was cut off before its save, or when
    I(force) is set; a second run of the same task changes nothing and sends no write command.
  - A unit's own failure (another unit than I(expect_mac) names, addresses that cannot work on a
    network, a busy port, a write cut off) fails that unit alone; the other units are still set.
    The task then fails with a message that counts the failed units and names the first.
  - Runs on Linux hosts. Windows hosts are not supported by this collection.
author:
  - Velkorin maintainers
requirements:
  - the remote user may open the serial ports (on Debian, a member of the C(dialout) group)
options:
  units:
    description:
      - The site's units, each set as M(velkorin.gateway.settings) sets one. The result's I(units)
        follow this order.
      - A unit's settings, I(force) and I(allow_odd_addresses) default to those given at the top
        of the task. I(port) and I(expect_mac) are each unit's own.
      - Exactly one of I(units) and I(plan).
    type: list
    elements: dict
  plan:
    description:
      - A plan on the managed host, CSV or a JSON array, as C(velkorin-cli apply --plan) reads it
        (every row names its C(port)). The settings given at the top level fill the cells a row
        leaves empty.
      - Give an absolute path. Exactly one of I(units) and I(plan).
    type: path
  log:
    description:
      - The site ledger on the managed host, the one the station and C(velkorin-cli apply --log)
        keep; every unit's outcome is appended to it, and C(velkorin-cli handover) makes the
        site's handover document from it. Nothing is written to it in check mode.
      - Without I(ip_address), the ledger knows a unit's row by the plan's path and row; with
        I(units), the plan the task hands to C(velkorin-cli) is then kept beside the ledger
        (C(LOG.units.json)), so the rows keep their places from run to run.
      - Give an absolute path.
    type: path
extends_documentation_fragment:
  - velkorin.gateway.cli
  - velkorin.gateway.values
  - velkorin.gateway.values.units
attributes:
  check_mode:
    support: full
    description: Reads every unit and compares (C(velkorin-cli apply --check)); sends no write
      command and writes nothing to I(log).
  diff_mode:
    support: full
    description: Shows, for each unit that differs, the settings that differ, before and after,
      headed by its port and MAC.
notes:
  - Each unit's port is opened once, for its read, write and read-back. Another program that
    holds a port fails that unit, naming the program.
  - Units that differ in I(force) or I(allow_odd_addresses) run as one plan each, the plans one
    after the other.
  - A plan refused as a whole (a bad cell, two rows on one port that name no MAC, two rows with
    one IP address, addresses that cannot work whatever the unit holds) fails the task before
    any port is opened.
seealso:
  - module: velkorin.gateway.settings
  - module: velkorin.gateway.info
'''

EXAMPLES = r'''
- name: Every gateway of the cabinet, one task
  velkorin.gateway.site:
    subnet_mask: 255.255.255.0
    gateway_address: 10.20.1.1
    server_ip_address: 10.20.1.2
    server_port: 502
    log: /var/lib/velkorin/north.ledger
    units:
      - port: /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0
        ip_address: 10.20.1.11
        station: 11
      - port: /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BJ-if00-port0
        ip_address: 10.20.1.12
        station: 12
        expect_mac: 00-1A-2B-3C-4D-5E

- name: A site behind device servers, from the site's plan, all at one speed
  velkorin.gateway.site:
    plan: /etc/velkorin/south-plan.csv
    baud_rate: 38400
'''

RETURN = r'''
units:
  description:
    - One entry per unit, in the order of I(units) (or of the plan's rows).
  returned: always, once the units ran
  type: list
  elements: dict
  contains:
    port:
      description: The unit's port.
      type: str
      sample: /dev/ttyUSB0
    mac:
      description: The MAC of the unit that answered; null when none did.
      type: str
      sample: 00-1A-2B-3C-4D-5E
    status:
      description:
        - What became of the unit, as C(velkorin-cli apply) names it - C(done), C(unchanged),
          C(would-change) (check mode), C(other-unit), C(odd-addresses), C(failed),
          C(partly-written), C(mismatch), C(record-failed), C(address-held) or C(skipped).
      type: str
      sample: done
    changed:
      description: A write reached the unit (in check mode, a write would be sent).
      type: bool
      sample: true
    failed:
      description: The unit failed; the other keys below say why.
      type: bool
      sample: false
    settings:
      description:
        - What the unit holds after the task, in the keys of M(velkorin.gateway.settings); in
          check mode, what it would hold. Null when it is not known (a write cut off).
      type: dict
      sample: {"mac": "00-1A-2B-3C-4D-5E", "ip_address": "10.20.1.11", "server_port": 502}
    unfinished_write:
      description: The unit had a write that was cut off before its save (this run finished it,
        or would in check mode).
      type: bool
      sample: false
    msg:
      description: Why the unit failed, as velkorin-cli words it.
      returned: for a failed unit
      type: str
      sample: the unit on /dev/ttyUSB1 is 00-1A-2B-3C-4D-5F, not 00-1A-2B-3C-4D-60
    rc:
      description: The exit status velkorin-cli gives for this unit alone, as its manual page
        lists them.
      returned: for a failed unit
      type: int
      sample: 10
    command:
      description: The command in flight when the exchange failed, or null.
      returned: for a failed unit, when velkorin-cli says it
      type: str
      sample: ":P"
    detail:
      description: Why the exchange failed (for a busy port, the program holding it).
      returned: for a failed unit, when velkorin-cli says it
      type: str
      sample: /dev/ttyUSB0 is in use by minicom (PID 4242)
    accepted:
      description: The write commands whose echo came back whole.
      returned: for a failed unit
      type: list
      elements: str
      sample: [":Y"]
    unconfirmed:
      description: For a write cut off after a write command reached the unit, the command in
        flight, which may have landed. Run the task again to finish the write.
      returned: for a unit whose write was cut off
      type: str
      sample: ":Z"
    findings:
      description: The addresses that cannot work on a network, as velkorin-cli words them.
      returned: for a unit whose addresses were refused
      type: list
      elements: str
      sample: ["the IP address 10.20.1.255 is the broadcast address of its subnet 255.255.255.0"]
failed_units:
  description: How many units failed.
  returned: always, once the units ran
  type: int
  sample: 0
'''

import csv
import io
import json
import os

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.velkorin.gateway.plugins.module_utils.velkorin_cli import (
    FIELDS,
    Cli,
    check_path_option,
    check_port,
    check_value,
    diff_lines,
    failure_message,
    normalise_mac,
    settings_options,
    snake_settings,
)

# Units on more ports than this run in turns.
MAX_JOBS = 64
VALUE_NAMES = tuple(name for name, _key, _flag, _kind in FIELDS)
KEY_OF = dict((name, key) for name, key, _flag, _kind in FIELDS)
KIND_OF = dict((name, kind) for name, _key, _flag, kind in FIELDS)
# What a unit may give besides the values.
UNIT_FLAGS = ('force', 'allow_odd_addresses')
# What a failed row that apply gives no message of means.
RESULT_WORDS = {
    'other-unit': 'the unit on {port} is {mac}, not the one expected; nothing was written',
    'mismatch': 'the unit on {port} ({mac}) read back other values than were written',
    'skipped': 'the unit on {port} was not started (the run was stopped)',
}
# Row results that are not a unit's failure.
SETTLED = ('done', 'unchanged', 'would-change')


def module_options():
    unit = dict(port=dict(type='str', required=True), expect_mac=dict(type='str'),
                force=dict(type='bool'), allow_odd_addresses=dict(type='bool'))
    unit.update(settings_options())
    options = dict(
        units=dict(type='list', elements='dict', options=unit),
        plan=dict(type='path'),
        force=dict(type='bool', default=False),
        allow_odd_addresses=dict(type='bool', default=False),
        log=dict(type='path'),
        cli=dict(type='path'),
    )
    options.update(settings_options())
    return options


def merge_units(params):
    """(units, refusals): each unit of `units` with the task's values under its own, and every
    refusal, naming the unit by its index and port. Nothing is opened."""
    units, refusals = [], []
    for index, given in enumerate(params.get('units') or []):
        unit = dict((name, given.get(name)) for name in ('port', 'expect_mac'))
        for name in VALUE_NAMES + UNIT_FLAGS:
            own = given.get(name)
            unit[name] = own if own is not None else params.get(name)
        name = 'units[%d] on %s' % (index, unit['port'])
        problems = []
        port_problem = check_port(unit['port'])
        if port_problem:
            name = 'units[%d]' % index
            problems.append(port_problem)
        for value_name in VALUE_NAMES:
            if unit[value_name] is not None:
                problem = check_value(value_name, KIND_OF[value_name], unit[value_name])
                if problem:
                    problems.append(problem)
        if unit['expect_mac'] is not None:
            mac = normalise_mac(unit['expect_mac'])
            if mac is None:
                problems.append('expect_mac: expected a MAC such as 00-1A-2B-3C-4D-5E, not %r'
                                % (unit['expect_mac'],))
            unit['expect_mac'] = mac
        if not any(unit[value_name] is not None for value_name in VALUE_NAMES):
            problems.append('no setting given')
        refusals.extend('%s: %s' % (name, problem) for problem in problems)
        units.append(unit)
    refusals.extend(conflicts(units))
    return units, refusals


def conflicts(units):
    """What would make velkorin-cli refuse the whole plan, said of the units: two on one port
    that name no MAC, two with one IP address or one MAC."""
    refusals = []
    seen = {}
    for index, unit in enumerate(units):
        keys = [('ip_address', unit.get('ip_address')), ('expect_mac', unit.get('expect_mac'))]
        if not unit.get('expect_mac'):
            keys.append(('port', unit.get('port')))
        for name, value in keys:
            if value is None:
                continue
            if (name, value) in seen:
                refusals.append('units[%d] and units[%d] both give %s %s'
                                % (seen[(name, value)], index, name, value))
            else:
                seen[(name, value)] = index
    return refusals


def plan_row(unit):
    """A unit as a row of a JSON plan."""
    row = {'port': unit['port']}
    if unit.get('expect_mac'):
        row['mac'] = unit['expect_mac']
    for name in VALUE_NAMES:
        if unit.get(name) is not None:
            row[KEY_OF[name]] = unit[name]
    return row


def groups_of(units):
    """The units by what they ask of apply as a whole: [((force, allow_odd), [index, ...])], in
    the order of their first unit."""
    groups = []
    for index, unit in enumerate(units):
        flags = (bool(unit['force']), bool(unit['allow_odd_addresses']))
        for key, members in groups:
            if key == flags:
                members.append(index)
                break
        else:
            groups.append((flags, [index]))
    return groups


def merged_plan(text, params):
    """The plan's text with the task's values in the cells its rows leave empty; None when the
    task gives none (the plan runs as it is)."""
    given = [(name, params[name]) for name in VALUE_NAMES if params.get(name) is not None]
    if not given:
        return None
    if text.lstrip().startswith('['):
        rows = json.loads(text)
        for row in rows:
            if not isinstance(row, dict):
                continue
            for name, value in given:
                if name == 'parity' and 'parityCode' in row:
                    continue
                row.setdefault(KEY_OF[name], value)
        return json.dumps(rows)
    table = list(csv.reader(io.StringIO(text)))
    header = table[0] if table else []
    for name, value in given:
        key = KEY_OF[name]
        if key not in header:
            header.append(key)
        column = header.index(key)
        code = header.index('parityCode') if 'parityCode' in header else None
        for row in table[1:]:
            if not any(cell.strip() for cell in row):
                continue
            row.extend([''] * (len(header) - len(row)))
            if name == 'parity' and code is not None and row[code].strip():
                continue
            if not row[column].strip():
                row[column] = str(value)
    out = io.StringIO()
    csv.writer(out, lineterminator='\n').writerows(table)
    return out.getvalue()


def unit_result(row, check_mode):
    """A plan row of apply --json as the module returns the unit."""
    status = row.get('result', 'failed')
    after = row.get('after')
    unit = {
        'port': row.get('port'),
        'mac': row.get('mac'),
        'status': status,
        'changed': bool(row.get('written')) or (check_mode and status == 'would-change'),
        'failed': status not in SETTLED,
        'settings': snake_settings(after) if isinstance(after, dict) else None,
        'unfinished_write': bool(row.get('finishedEarlierWrite')),
    }
    if unit['failed']:
        unit['rc'] = row.get('exitCode', row.get('error', 1))
        unit['msg'] = failure_message(row, '') if row.get('message') else RESULT_WORDS.get(
            status, status).format(port=row.get('port'), mac=row.get('mac'))
        unit['accepted'] = row.get('accepted', [])
        for key in ('command', 'detail', 'unconfirmed', 'findings'):
            if key in row:
                unit[key] = row[key]
    return unit


def unit_diff(row):
    """Ansible's diff of one unit that differs, headed by its port and MAC."""
    before, after = row.get('before') or {}, row.get('after') or {}
    changes = []
    for _name, key, _flag, _kind in FIELDS:
        if key in before and key in after and before[key] != after[key]:
            changes.append({'key': key, 'from': before[key], 'to': after[key]})
    unfinished = bool(row.get('finishedEarlierWrite'))
    if not changes and not unfinished:
        return None
    diff = diff_lines(changes, unfinished)
    diff['before_header'] = diff['after_header'] = '%s (%s)' % (row.get('port'), row.get('mac'))
    return diff


class Site(object):
    def __init__(self, module):
        self.module = module
        self.params = module.params
        self.warnings = []

    def fail(self, msg, **extra):
        self.module.fail_json(msg=msg, changed=False, **extra)

    def apply(self, cli, plan_path, rows, force, allow_odd):
        """apply's rows, by row number, for one plan; fails the task when the plan is refused
        as a whole."""
        args = ['--plan=%s' % plan_path, '--jobs=%d' % max(1, min(MAX_JOBS, rows))]
        if self.module.check_mode:
            args.append('--check')
        elif self.params.get('log'):
            args.append('--log=%s' % self.params['log'])
        if force:
            args.append('--force')
        if allow_odd:
            args.append('--allow-odd-addresses')
        rc, lines, err = cli.apply(args)
        by_row = dict((line['row'], line) for line in lines
                      if isinstance(line, dict) and 'row' in line)
        if not by_row:
            # Refused as a whole, before any port was opened: its stderr names each row.
            last = lines[-1] if lines else None
            said = [line for line in (err or '').splitlines() if line.strip()]
            self.fail('%s; nothing was opened' % '; '.join(said or [failure_message(last, err)]),
                      rc=rc, stderr=err or '')
        if any('exitCode' not in line for line in by_row.values()):
            self.fail('%s is too old for the site module: its apply does not say each unit\'s '
                      'values and exit code' % cli.path, rc=rc)
        return by_row

    def finish(self, rows):
        """Exits with `rows` (apply's, in the task's order) as the units."""
        check_mode = self.module.check_mode
        units = [unit_result(row, check_mode) for row in rows]
        for row in rows:
            for finding in row.get('ownFindings', []):
                self.module.warn('%s (%s): %s, as the unit already holds it'
                                 % (row.get('port'), row.get('mac'), finding))
            if row.get('result') in ('done', 'would-change'):
                for finding in row.get('findings', []):
                    self.module.warn('%s (%s): %s' % (row.get('port'), row.get('mac'), finding))
        failed = [unit for unit in units if unit['failed']]
        result = dict(changed=any(unit['changed'] for unit in units), units=units,
                      failed_units=len(failed))
        if self.module._diff:
            result['diff'] = [d for d in (unit_diff(row) for row in rows
                                          if row.get('result') in ('done', 'would-change'))
                              if d is not None]
        if failed:
            first = failed[0]
            self.module.fail_json(msg='%d of %d units failed; the first, on %s: %s'
                                      % (len(failed), len(units), first['port'], first['msg']),
                                  **result)
        self.module.exit_json(**result)

    def run_units(self, cli, units):
        rows = [None] * len(units)
        groups = groups_of(units)
        log = self.params.get('log')
        for number, ((force, allow_odd), members) in enumerate(groups):
            plan = json.dumps([plan_row(units[index]) for index in members])
            if log and not self.module.check_mode:
                # The ledger knows a row without an IP address by its plan and line: the same
                # plan file keeps them from run to run.
                path = '%s.units%s.json' % (log, '' if len(groups) == 1 else '-%d' % number)
            else:
                path = os.path.join(self.module.tmpdir, 'units-%d.json' % number)
            self.write(path, plan)
            by_row = self.apply(cli, path, len(set(units[i]['port'] for i in members)), force,
                                allow_odd)
            for entry, index in enumerate(members, 1):
                rows[index] = by_row.get(entry) or {'port': units[index]['port'],
                                                    'result': 'skipped', 'exitCode': 130}
        self.finish(rows)

    def run_plan(self, cli):
        path = self.params['plan']
        try:
            with open(path) as f:
                text = f.read()
        except (IOError, OSError) as e:
            self.fail('plan %s cannot be read: %s; nothing was opened' % (path, e))
        try:
            merged = merged_plan(text, self.params)
        except ValueError as e:
            self.fail('plan %s is not a JSON array: %s; nothing was opened' % (path, e))
        if merged is not None:
            log = self.params.get('log')
            path = ('%s.plan%s' % (log, os.path.splitext(path)[1])
                    if log and not self.module.check_mode
                    else os.path.join(self.module.tmpdir, 'plan' + os.path.splitext(path)[1]))
            self.write(path, merged)
        ports = count_ports(merged if merged is not None else text)
        by_row = self.apply(cli, path, ports, self.params['force'],
                            self.params['allow_odd_addresses'])
        self.finish([by_row[row] for row in sorted(by_row)])

    def write(self, path, text):
        try:
            with open(path, 'w') as f:
                f.write(text)
        except (IOError, OSError) as e:
            self.fail('%s cannot be written: %s; nothing was opened' % (path, e))


def count_ports(text):
    """How many ports a plan's rows name (at least one), for the number of jobs."""
    try:
        if text.lstrip().startswith('['):
            return max(1, len(set(row.get('port') for row in json.loads(text)
                                  if isinstance(row, dict))))
        table = list(csv.reader(io.StringIO(text)))
        column = table[0].index('port')
        return max(1, len(set(row[column] for row in table[1:] if len(row) > column)))
    except (ValueError, IndexError, AttributeError):
        return MAX_JOBS


def main():
    module = AnsibleModule(argument_spec=module_options(), supports_check_mode=True,
                           mutually_exclusive=[('units', 'plan')],
                           required_one_of=[('units', 'plan')])
    params = module.params
    site = Site(module)
    refusals = []
    for name in VALUE_NAMES:
        if params.get(name) is not None:
            problem = check_value(name, KIND_OF[name], params[name])
            if problem:
                refusals.append(problem)
    for name in ('plan', 'log'):
        if params.get(name) is not None:
            problem = check_path_option(name, params[name])
            if problem:
                refusals.append(problem)
    units = []
    if params.get('units') is not None:
        if not params['units']:
            refusals.append('units: the list is empty')
        units, unit_refusals = merge_units(params)
        refusals.extend(unit_refusals)
    if refusals:
        site.fail('; '.join(refusals) + '; nothing was opened')
    cli = Cli(module, params.get('cli'))
    if params.get('units') is not None:
        site.run_units(cli, units)
    else:
        site.run_plan(cli)


if __name__ == '__main__':
    main()
