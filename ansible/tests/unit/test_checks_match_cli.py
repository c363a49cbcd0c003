# The module refuses exactly what velkorin-cli refuses: each value is given to both. The CLI
# refuses a bad value with exit 2 before it opens anything, and fails to open a port that is not
# there with exit 3 once the values are good.
import json
import os
import subprocess

import pytest

from ansible_collections.velkorin.gateway.plugins.module_utils.velkorin_cli import (
    FIELDS,
    check_settings,
    value_flags,
)
from ansible_collections.velkorin.gateway.plugins.modules.settings import plan_row

REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..', '..'))
CLI = os.environ.get('VELKORIN_CLI', os.path.join(REPO, 'build', 'native', 'cli', 'velkorin-cli'))

CASES = [
    ('ip_address', '10.0.0.1'), ('ip_address', '255.255.255.255'), ('ip_address', '0.0.0.0'),
    ('ip_address', '256.0.0.1'), ('ip_address', '10.0.0'), ('ip_address', '10.0.0.1.2'),
    ('ip_address', '10.0.0.01'), ('ip_address', '10.0.0.0001'), ('ip_address', ' 10.0.0.1'),
    ('ip_address', '10.0.0.1 '), ('ip_address', '10..0.1'), ('ip_address', '1e1.0.0.1'),
    # A trailing line break is part of the value: the CLI refuses it, so the module must too.
    ('ip_address', '10.0.0.1\n'), ('subnet_mask', '255.255.255.0\n'),
    ('gateway_address', '10.0.0.254\r\n'),
    ('subnet_mask', '255.255.255.0'), ('gateway_address', '-1.0.0.0'),
    ('server_ip_address', '10.0.0.2'),
    ('server_port', 0), ('server_port', 1), ('server_port', 65535), ('server_port', 65536),
    ('unit_id', 0), ('unit_id', 1), ('unit_id', 255), ('unit_id', 256),
    ('station', 0), ('station', 255), ('station', -1),
    ('baud_rate', 9600), ('baud_rate', 115200), ('baud_rate', 4800), ('baud_rate', 38401),
    ('timeout_ms', 100), ('timeout_ms', 1000), ('timeout_ms', 0), ('timeout_ms', 150),
    ('timeout_ms', 1100),
    ('parity', 'none'), ('parity', 'even'), ('parity', 'odd'), ('parity', 'mark'),
    ('parity', 'None'),
]


@pytest.fixture(scope='module')
def cli():
    assert os.access(CLI, os.X_OK), ('velkorin-cli not found at %s: build it, or set '
                                     'VELKORIN_CLI' % CLI)
    return CLI


@pytest.mark.parametrize('name, value', CASES)
def test_the_module_and_the_cli_agree(cli, name, value):
    params = {name: value}
    module_takes = check_settings(params) == []
    run = subprocess.run([cli, '--lang', 'en', 'diff', '--port=/dev/velkorin-no-such-port']
                         + value_flags(params), capture_output=True, text=True, timeout=30)
    assert run.returncode in (2, 3), run.stderr
    cli_takes = run.returncode == 3
    if name == 'parity' and value != value.lower() and value.lower() in ('none', 'even', 'odd'):
        # The command line forgives the case of a parity people copy from the window; the modules
        # keep Ansible's documented choices, which are exact.
        assert cli_takes and not module_takes, run.stderr
        return
    assert module_takes == cli_takes, '%s=%r: the module %s, velkorin-cli %s (%s)' % (
        name, value, 'takes it' if module_takes else 'refuses it',
        'takes it' if cli_takes else 'refuses it', run.stderr.strip())


@pytest.mark.parametrize('name, value', CASES)
def test_the_settings_modules_plan_row_is_taken_as_the_module_takes_it(cli, tmp_path, name,
                                                                       value):
    # The settings module hands its values to apply as a one-row plan: a value the module takes
    # must load there too (a plan refused whole exits 2 before any port is opened). Addresses
    # that cannot work are another matter, and allowed here.
    params = {name: value, 'port': '/dev/velkorin-no-such-port'}
    if check_settings(params):
        return
    plan = tmp_path / 'plan.json'
    plan.write_text(json.dumps([plan_row(params, None)]))
    run = subprocess.run([cli, '--lang', 'en', 'apply', '--check', '--allow-odd-addresses',
                          '--plan=%s' % plan],
                         capture_output=True, text=True, timeout=30)
    assert run.returncode != 2, '%s=%r: the module takes it, apply refuses its row (%s)' % (
        name, value, run.stderr.strip())


@pytest.mark.parametrize('mac', [
    '00-1A-2B-3C-4D-5E', '00:1a:2b:3c:4d:5e', '00-1A-2B-3C-4D-5E\n', '00-1A-2B-3C-4D-5E ',
    '001A2B3C4D5E', '00-1A-2B-3C-4D',
])
def test_the_module_and_the_cli_agree_on_a_mac(cli, mac):
    module_takes = check_settings({'expect_mac': mac}) == []
    run = subprocess.run([cli, '--lang', 'en', 'write', '--port=/dev/velkorin-no-such-port',
                          '--ip=10.0.0.1', '--expect-mac=%s' % mac],
                         capture_output=True, text=True, timeout=30)
    assert run.returncode in (2, 3), run.stderr
    cli_takes = run.returncode == 3
    assert module_takes == cli_takes, 'expect_mac=%r: the module %s, velkorin-cli %s (%s)' % (
        mac, 'takes it' if module_takes else 'refuses it',
        'takes it' if cli_takes else 'refuses it', run.stderr.strip())


def test_every_setting_is_in_the_table():
    assert set(name for name, _v in CASES) == set(name for name, _k, _f, _kind in FIELDS)
