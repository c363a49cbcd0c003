#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright 2026 Velkorin maintainers
# All rights reserved; see COPYING.

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r'''
---
module: info
short_description: Read gateways and list the serial ports of a host
version_added: "1.3.0"
description:
  - Never changes anything; no write command is sent.
  - With I(port), reads the configuration of the RS485 to MODBUS-RTU TCP/IP client gateway on
    that serial port of the managed host, by running C(velkorin-cli) there.
  - Without it, lists the serial ports of the managed host with their USB ids, serial numbers
    and C(/dev/serial/by-id) links; with I(scan), also asks each free port that is not the
    console for a gateway's MAC.
  - Runs on Linux hosts. Windows hosts are not supported by this collection.
author:
  - Velkorin maintainers
options:
  port:
    description:
      - The serial port of the unit to read, a name from the port list (C(ttyUSB0)), an
        absolute device path, or a port behind a serial device server (C(rfc2217://HOST:PORT),
        C(socket://HOST:PORT)).
      - Without it, the module lists the ports.
    type: str
  log:
    description:
      - With I(port), also append what was read to this site ledger on the managed host, as a
        C(checked) line holding the unit's values (C(velkorin-cli read --log)); it gives the unit
        no address. The handover document made from the ledger (C(velkorin-cli handover)) then
        shows the audit.
      - The ledger is taken before the unit is read; one that a station or an apply holds fails
        the task, naming the holder, and nothing is sent.
      - In check mode nothing is appended.
      - Give an absolute path; an empty or relative one fails the task before the port is opened.
    type: path
  scan:
    description:
      - Without I(port), also ask each listed port that is free and not the console whether a
        gateway answers (one identification command per port; nothing is written).
    type: bool
    default: false
  scan_ports:
    description:
      - With I(scan), ask these ports (names or device paths) instead of the listed ones.
        A port given twice is asked once; an empty or relative one fails the task before any
        port is asked.
    type: list
    elements: str
extends_documentation_fragment:
  - velkorin.gateway.cli
attributes:
  check_mode:
    support: full
    description: Runs as usual; it changes nothing either way.
  diff_mode:
    support: none
notes:
  - A port that another program holds makes a read fail, naming that program; a scan reports it
    as in use and goes on.
seealso:
  - module: velkorin.gateway.settings
'''

EXAMPLES = r'''
- name: Read the unit on the first USB adapter
  velkorin.gateway.info:
    port: /dev/ttyUSB0
  register: unit

- name: Show its address
  ansible.builtin.debug:
    msg: "{{ unit.settings.mac }} is at {{ unit.settings.ip_address }}"

- name: Audit the unit, leaving a line in the site's ledger for the handover document
  velkorin.gateway.info:
    port: /dev/ttyUSB0
    log: /var/lib/velkorin/site.jsonl

- name: Which adapters of the cabinet have a gateway behind them
  velkorin.gateway.info:
    scan: true
  register: cabinet

- name: Their MACs
  ansible.builtin.debug:
    msg: "{{ cabinet.gateways | map(attribute='mac') | list }}"
'''

RETURN = r'''
settings:
  description: With I(port), the unit's settings, in the keys of M(velkorin.gateway.settings).
  returned: when port is given
  type: dict
  sample:
    mac: 00-1A-2B-3C-4D-5E
    ip_address: 192.168.0.100
    subnet_mask: 255.255.255.0
    gateway_address: 0.0.0.0
    server_ip_address: 192.168.0.200
    server_port: 502
    unit_id: 255
    baud_rate: 38400
    timeout_ms: 300
    station: 1
    parity: none
unfinished_write:
  description:
    - With I(port), whether the unit has a write that was cut off before its save; its values
      may then be gone at its next power cycle. The task also warns of it. Running
      M(velkorin.gateway.settings) (or C(velkorin-cli write)) with the same values finishes it.
  returned: when port is given
  type: bool
  sample: false
ports:
  description: Without I(port), the serial ports of the host.
  returned: when port is not given
  type: list
  elements: dict
  contains:
    name:
      description: The port's name, as I(port) takes it.
      type: str
      sample: ttyUSB0
    device_path:
      description: The device.
      type: str
      sample: /dev/ttyUSB0
    friendly_name:
      description: What the system calls the adapter.
      type: str
      sample: FT232R USB UART (ttyUSB0)
    console:
      description: Whether the port is the machine's console (never scanned).
      type: bool
      sample: false
    usb_vendor_id:
      description: The USB vendor id, or empty.
      type: str
      sample: "0403"
    usb_product_id:
      description: The USB product id, or empty.
      type: str
      sample: "6001"
    serial_number:
      description: The adapter's serial number, or empty.
      type: str
      sample: A50285BI
    by_id_link:
      description: The C(/dev/serial/by-id) link, a port name that stays with the adapter.
      type: str
      sample: /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0
scan:
  description: With I(scan), each port and what became of asking it.
  returned: when scan is true and port is not given
  type: list
  elements: dict
  sample:
    - {port: ttyS0, status: "console, not probed"}
    - {port: ttyUSB0, status: gateway, mac: 00-1A-2B-3C-4D-5E}
gateways:
  description: With I(scan), the ports where a gateway answered, and its MAC.
  returned: when scan is true and port is not given
  type: list
  elements: dict
  sample:
    - {port: ttyUSB0, mac: 00-1A-2B-3C-4D-5E}
'''

import re

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.velkorin.gateway.plugins.module_utils.velkorin_cli import (
    Cli,
    check_path_option,
    check_port,
    snake_settings,
)


def snake_key(key):
    """ipAddress -> ip_address, usbVendorId -> usb_vendor_id."""
    return re.sub(r'(?<=[a-z0-9])([A-Z])', r'_\1', key).lower()


def snake_entries(entries):
    return [dict((snake_key(k), v) for k, v in entry.items()) for entry in entries
            if isinstance(entry, dict)]


def gateways_of(scan):
    return [{'port': e.get('port'), 'mac': e.get('mac')} for e in scan
            if e.get('status') == 'gateway' and e.get('mac')]


def unfinished_note(stderr, mac):
    """velkorin-cli's note that the unit it read has a write cut off before its save, or None."""
    for line in (stderr or '').splitlines():
        if (mac or '') + ' has an unfinished write' in line:
            line = line.strip()
            return line[len('velkorin-cli: '):] if line.startswith('velkorin-cli: ') else line
    return None


def read_unit(module, cli, port):
    args = ['--port=%s' % port]
    # The ledger is velkorin-cli's to write; check mode leaves it alone.
    if module.params.get('log') and not module.check_mode:
        args.append('--log=%s' % module.params['log'])
    rc, result, err = cli.run('read', args)
    if rc != 0 or not isinstance(result, dict) or 'error' in result or 'mac' not in result:
        cli.fail(rc, result, err)
    note = unfinished_note(err, result.get('mac'))
    if note:
        module.warn(note)
    module.exit_json(changed=False, settings=snake_settings(result),
                     unfinished_write=note is not None)


def unique(ports):
    """The ports in their order, each once."""
    seen = set()
    return [port for port in ports if not (port in seen or seen.add(port))]


def list_ports(module, cli, scan):
    rc, ports, err = cli.run('ports', ['-v'])
    if rc != 0 or not isinstance(ports, list):
        cli.fail(rc, ports, err)
    result = dict(changed=False, ports=snake_entries(ports))
    if scan:
        # Exit 1 only says that no gateway answered: that is a fact, not a failure.
        args = ['--port=%s' % port for port in unique(module.params.get('scan_ports') or [])]
        rc, answers, err = cli.run('scan', args)
        if rc not in (0, 1) or not isinstance(answers, list):
            cli.fail(rc, answers, err)
        result['scan'] = snake_entries(answers)
        result['gateways'] = gateways_of(result['scan'])
    module.exit_json(**result)


def module_options():
    return dict(
        port=dict(type='str'),
        scan=dict(type='bool', default=False),
        scan_ports=dict(type='list', elements='str'),
        log=dict(type='path'),
        cli=dict(type='path'),
    )


def main():
    module = AnsibleModule(argument_spec=module_options(), supports_check_mode=True)
    if module.params.get('port') is not None and module.params['scan']:
        module.fail_json(msg='scan lists the ports of the host; give it without port')
    if module.params.get('log') is not None and module.params.get('port') is None:
        module.fail_json(msg='log records a read: give it with port')
    if module.params.get('scan_ports') and not module.params['scan']:
        module.fail_json(msg='scan_ports is only read with scan: true')
    refusals = []
    if module.params.get('port') is not None:
        refusals.append(check_port(module.params['port']))
    if module.params.get('log') is not None:
        # A relative ledger would be the module's working folder's, which no one chose.
        refusals.append(check_path_option('log', module.params['log']))
    for index, port in enumerate(module.params.get('scan_ports') or []):
        problem = check_port(port)
        if problem:
            refusals.append('scan_ports[%d]: %s' % (index, problem[len('port: '):]))
    refusals = [refusal for refusal in refusals if refusal]
    if refusals:
        module.fail_json(msg='; '.join(refusals) + '; nothing was opened', changed=False)
    cli = Cli(module, module.params.get('cli'))
    if module.params.get('port') is not None:
        read_unit(module, cli, module.params['port'])
    list_ports(module, cli, module.params['scan'])


if __name__ == '__main__':
    main()
