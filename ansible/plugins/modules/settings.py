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
  port:
    description:
      - The serial port of the unit, a name from C(velkorin-cli ports) (C(ttyUSB0)) or an
        absolute device path (C(/dev/serial/by-id/...) stays the same unit's port across
        reboots).
      - Or a port behind a serial device server, reached from the managed host over the network
        (which may then be the control node itself, with C(ansible_connection=local)), named
        C(rfc2217://HOST:PORT) (RFC 2217, the line is set to 115200 8N1) or
        C(socket://HOST:PORT) (raw TCP, the server's line must already be 115200 8N1).
    type: str
    required: true
  ip_address:
    description: The unit's IP address, A.B.C.D.
    type: str
  subnet_mask:
    description: The subnet mask, A.B.C.D.
    type: str
  gateway_address:
    description: The default gateway, A.B.C.D; C(0.0.0.0) for none.
    type: str
  server_ip_address:
    description: The address of the MODBUS TCP server the unit connects to, A.B.C.D.
    type: str
  server_port:
    description: The MODBUS TCP server's port, 1-65535.
    type: int
  unit_id:
    description: The MODBUS TCP unit identifier, 1-255.
    type: int
  baud_rate:
    description: The RS485 speed in bit/s.
    type: int
    choices: [9600, 19200, 38400, 57600, 115200]
  timeout_ms:
    description: The response timeout in milliseconds, 100-1000 in steps of 100.
    type: int
  station:
    description: The RS485 station number, 1-255.
    type: int
  parity:
    description: The RS485 parity.
    type: str
    choices: [none, even, odd]
  expect_mac:
    description:
      - The MAC the unit must have, such as C(00-1A-2B-3C-4D-5E) (colons and lower case are
        taken too). Another unit on the port fails the task with nothing written.
      - A MAC in I(profile) is not checked unless it is given here as well.
    type: str
  profile:
    description:
      - A profile on the managed host, the JSON object that C(velkorin-cli read --json) prints.
        Its settings are managed as if given as options; the options win over it.
      - Give an absolute path.
    type: path
  force:
    description: Write and save even when the unit already holds every value.
    type: bool
    default: false
  allow_odd_addresses:
    description:
      - Write addresses that cannot work on a network (they are returned as warnings) instead of
        failing.
    type: bool
    default: false
extends_documentation_fragment:
  - velkorin.gateway.cli
attributes:
  check_mode:
    support: full
    description: Reads the unit and compares; sends no write command.
  diff_mode:
    support: full
    description: Shows the settings that differ, before and after, one per line.
notes:
  - Each run opens the port twice (a read to compare, then the write); another program that holds
    the port makes the task fail, naming that program.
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
  description: The exit status of velkorin-cli, as its manual page lists them.
  returned: failure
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

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.velkorin.gateway.plugins.module_utils.velkorin_cli import (
    Cli,
    apply_changes,
    check_settings,
    diff_lines,
    normalise_mac,
    settings_options,
    snake_settings,
    value_flags,
)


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


def value_args(params):
    """The CLI's arguments for the desired values: the profile, then the options over it."""
    args = ['--port=%s' % params['port']]
    if params.get('profile'):
        args.append('--from=%s' % params['profile'])
    return args + value_flags(params)


def plan(diff, params):
    """From the CLI's diff: (whether a write is needed, whether an earlier write is unfinished,
    the settings now, the settings after, the odd addresses). Fails nothing itself."""
    current = snake_settings(diff.get('current', {}))
    current['mac'] = diff.get('mac')
    changes = diff.get('changes', [])
    unfinished = bool(diff.get('unfinishedWrite', False))
    needed = bool(changes) or unfinished or bool(params.get('force'))
    return (needed, unfinished, current, apply_changes(current, changes),
            list(diff.get('findings', [])))


def run(module, cli):
    params = module.params
    args = value_args(params)
    rc, diff, err = cli.run('diff', args)
    if rc not in (0, 1) or not isinstance(diff, dict) or 'error' in diff or 'mac' not in diff:
        cli.fail(rc, diff, err, changed=False)
    needed, unfinished, current, after, findings = plan(diff, params)

    expected = normalise_mac(params.get('expect_mac')) if params.get('expect_mac') else None
    if expected is not None and current['mac'] != expected:
        module.fail_json(msg='the unit on %s is %s, not %s; nothing was written'
                             % (params['port'], current['mac'], expected),
                         mac=current['mac'], changed=False)
    if findings and not params['allow_odd_addresses']:
        module.fail_json(msg='addresses that cannot work on a network; nothing was written '
                             '(allow_odd_addresses writes them anyway): ' + '; '.join(findings),
                         findings=findings, changed=False)
    for finding in findings:
        module.warn(finding)

    result = dict(changed=needed, unfinished_write=unfinished)
    if module._diff:
        result['diff'] = diff_lines(diff.get('changes', []), unfinished)
        result['diff']['before_header'] = result['diff']['after_header'] = (
            '%s (%s)' % (params['port'], current['mac']))
    if module.check_mode or not needed:
        result['settings'] = after if module.check_mode else current
        module.exit_json(**result)

    # The unit that was read is the one written: another one plugged in meanwhile is refused.
    write_args = args + ['--expect-mac=%s' % current['mac']]
    if params['force']:
        write_args.append('--force')
    rc, written, err = cli.run('write', write_args)
    took = isinstance(written, dict) and bool(written.get('written'))
    if rc == 7 and isinstance(written, dict):
        cli.fail(rc, {'message': 'the write completed, but the unit echoed values other than '
                                 'those sent'}, err, changed=True,
                 settings=snake_settings(written))
    if rc != 0 or not isinstance(written, dict) or 'error' in written:
        cli.fail(rc, written, err, changed=took)
    result['changed'] = took
    result['settings'] = snake_settings(written)
    module.exit_json(**result)


def main():
    module = AnsibleModule(argument_spec=module_options(), supports_check_mode=True)
    refusals = check_settings(module.params)
    if not module.params.get('profile') and not value_flags(module.params):
        refusals.append('give at least one setting or a profile')
    if refusals:
        module.fail_json(msg='; '.join(refusals) + '; nothing was opened', changed=False)
    run(module, Cli(module, module.params.get('cli')))


if __name__ == '__main__':
    main()
