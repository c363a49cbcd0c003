# -*- coding: utf-8 -*-
# Copyright 2026 Velkorin maintainers
# All rights reserved; see COPYING.

from __future__ import absolute_import, division, print_function

__metaclass__ = type

# The options that say what one unit is to hold, written once: the settings module takes them at
# the top of a task, the site module at the top of a task (for every unit) and in each of its
# units.

_PORT = r'''
port:
  description:
    - The serial port of the unit, a name from C(velkorin-cli ports) (C(ttyUSB0)) or an
      absolute device path (C(/dev/serial/by-id/...) stays the same unit's port across
      reboots).
    - Or a port behind a serial device server, reached from the managed host over the network
      (which may then be the control node itself, with C(ansible_connection=local)), named
      C(rfc2217://HOST:PORT) (RFC 2217, the line is set to 115200 8N1) or
      C(socket://HOST:PORT) (raw TCP, the server's line must already be 115200 8N1).
    - An empty or relative one (C(dev/ttyUSB0)) is refused before anything runs.
  type: str
  required: true
expect_mac:
  description:
    - The MAC the unit must have, such as C(00-1A-2B-3C-4D-5E) (colons and lower case are
      taken too). Another unit on the port fails with nothing written to it.
  type: str
'''

_VALUES = r'''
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
'''

_FORCE = r'''
force:
  description: Write and save even when the unit already holds every value.
  type: bool
allow_odd_addresses:
  description:
    - Write addresses that cannot work on a network (they are returned as warnings) instead of
      failing. Addresses the unit already holds in settings the task leaves alone are only
      warned of, either way.
  type: bool
'''


def _options(text, indent, default=None):
    """`text` indented under `indent` spaces; with `default`, each option of `text` that is a
    switch gets it."""
    lines = []
    for line in text.strip('\n').splitlines():
        lines.append(' ' * indent + line if line else line)
        if default is not None and line == '  type: bool':
            lines.append(' ' * indent + '  default: %s' % default)
    return '\n'.join(lines) + '\n'


class ModuleDocFragment(object):
    # The settings and the two switches, at the top of a task.
    DOCUMENTATION = 'options:\n' + _options(_VALUES + _FORCE, 2, default='false')

    # The unit's port and the MAC it must have, at the top of a task.
    PORT = 'options:\n' + _options(_PORT, 2)

    # Each unit of a list of units: its port, its MAC, its settings and switches (without a
    # default of their own: the task's apply).
    UNITS = 'options:\n  units:\n    suboptions:\n' + _options(_PORT + _VALUES + _FORCE, 6)
