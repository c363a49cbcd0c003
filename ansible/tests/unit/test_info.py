# The info module: facts from velkorin-cli, never a write.
import pytest

from ansible_collections.velkorin.gateway.plugins.modules import info

MAC = '00-1A-2B-3C-4D-5E'
CURRENT = {'mac': MAC, 'ipAddress': '10.0.0.5', 'subnetMask': '255.255.255.0',
           'gatewayAddress': '0.0.0.0', 'serverIpAddress': '10.0.0.2', 'serverPort': 502,
           'mbtAduId': 255, 'baudRate': 9600, 'timeoutMs': 300, 'rs485Id': 7, 'parity': 'even'}


def test_a_port_gives_its_units_settings(harness):
    harness.answer('read', 0, CURRENT)
    failed, result = harness.run(info, {'port': 'ttyUSB0'})
    assert not failed and result['changed'] is False
    assert result['settings'] == {'mac': MAC, 'ip_address': '10.0.0.5',
                                  'subnet_mask': '255.255.255.0', 'gateway_address': '0.0.0.0',
                                  'server_ip_address': '10.0.0.2', 'server_port': 502,
                                  'unit_id': 255, 'baud_rate': 9600, 'timeout_ms': 300,
                                  'station': 7, 'parity': 'even'}
    assert harness.argv_of('read')[3:] == ['read', '--json', '--port=ttyUSB0']


def test_the_ports_and_who_answers(harness):
    harness.answer('ports', 0, [
        {'name': 'ttyS0', 'devicePath': '/dev/ttyS0', 'friendlyName': 'serial (ttyS0)',
         'console': True, 'usbVendorId': '', 'usbProductId': '', 'serialNumber': '',
         'byIdLink': ''}])
    # No gateway anywhere is exit 1, and a fact.
    harness.answer('scan', 1, [{'port': 'ttyS0', 'status': 'console, not probed'},
                               {'port': '/dev/pts/3', 'status': 'gateway', 'mac': MAC}])
    failed, result = harness.run(info, {'scan': True, 'scan_ports': ['/dev/pts/3']})
    assert not failed
    assert result['ports'] == [{'name': 'ttyS0', 'device_path': '/dev/ttyS0',
                                'friendly_name': 'serial (ttyS0)', 'console': True,
                                'usb_vendor_id': '', 'usb_product_id': '', 'serial_number': '',
                                'by_id_link': ''}]
    assert result['gateways'] == [{'port': '/dev/pts/3', 'mac': MAC}]
    assert result['scan'][0] == {'port': 'ttyS0', 'status': 'console, not probed'}
    assert harness.argv_of('scan')[3:] == ['scan', '--json', '--port=/dev/pts/3']


def test_a_failed_read_fails_with_its_detail(harness):
    harness.answer('read', 5, {'error': 5, 'message': 'No reply came from the gateway.',
                               'command': ':P', 'detail': 'the reply did not come in time'})
    failed, result = harness.run(info, {'port': 'ttyUSB0'})
    assert failed and result['rc'] == 5 and result['command'] == ':P'
    assert 'did not come in time' in result['msg']


def test_a_read_leaves_its_line_in_the_ledger_unless_only_checking(harness):
    harness.answer('read', 0, CURRENT)
    failed, result = harness.run(info, {'port': 'ttyUSB0', 'log': '/site/ledger.jsonl'})
    assert not failed and result['changed'] is False
    assert harness.argv_of('read')[3:] == ['read', '--json', '--port=ttyUSB0',
                                           '--log=/site/ledger.jsonl']
    harness.calls.clear()
    harness.answer('read', 0, CURRENT)
    failed, result = harness.run(info, {'port': 'ttyUSB0', 'log': '/site/ledger.jsonl'},
                                 check=True)
    assert not failed
    assert harness.argv_of('read')[3:] == ['read', '--json', '--port=ttyUSB0']


def test_a_ledger_held_by_a_station_fails_the_read(harness):
    harness.answer('read', 11, {'error': 11, 'message': 'site.jsonl: in use by velkorin-cli (PID 7)'})
    failed, result = harness.run(info, {'port': 'ttyUSB0', 'log': '/site/site.jsonl'})
    assert failed and result['rc'] == 11 and 'in use by velkorin-cli' in result['msg']


def test_a_ledger_without_a_port_is_refused(harness):
    failed, result = harness.run(info, {'log': 'site.jsonl'})
    assert failed and 'with port' in result['msg']
    assert harness.commands() == []


def test_an_unfinished_write_is_returned_and_warned_of(harness):
    note = ('velkorin-cli: ttyUSB0: %s has an unfinished write: its values may not be saved and '
            'may be gone at the next power cycle; run the write again\n' % MAC)
    harness.answer('read', 0, CURRENT, note)
    failed, result = harness.run(info, {'port': 'ttyUSB0'})
    assert not failed and result['unfinished_write'] is True
    assert harness.warnings == [note[len('velkorin-cli: '):].strip()]

    harness.warnings[:] = []
    harness.answer('read', 0, CURRENT)
    failed, result = harness.run(info, {'port': 'ttyUSB0'})
    assert not failed and result['unfinished_write'] is False and harness.warnings == []


@pytest.mark.parametrize('args, said', [
    # An empty port would make --port= take the next argument (and list the host's ports).
    ({'port': ''}, 'port: must not be empty'),
    ({'port': 'dev/ttyUSB0'}, "port: give a port name or an absolute path, not 'dev/ttyUSB0'"),
    # A relative ledger would be wherever the module happens to run.
    ({'port': 'ttyUSB0', 'log': 'site.jsonl'}, "log: give an absolute path, not 'site.jsonl'"),
    ({'port': 'ttyUSB0', 'log': ''}, 'log: must not be empty'),
    ({'scan': True, 'scan_ports': ['ttyUSB0', '', 'pts/3']},
     "scan_ports[1]: must not be empty; scan_ports[2]: give a port name or an absolute path, "
     "not 'pts/3'"),
])
def test_an_empty_or_relative_port_or_ledger_is_refused_by_name(harness, args, said):
    failed, result = harness.run(info, args)
    assert failed and result['msg'] == said + '; nothing was opened'
    assert harness.calls == []


def test_a_port_given_twice_is_scanned_once(harness):
    harness.answer('ports', 0, [])
    harness.answer('scan', 1, [])
    failed, result = harness.run(info, {'scan': True, 'scan_ports': [
        '/dev/pts/3', 'ttyUSB0', '/dev/pts/3', 'rfc2217://127.0.0.1:7001', 'ttyUSB0']})
    assert not failed
    assert harness.argv_of('scan')[5:] == ['--port=/dev/pts/3', '--port=ttyUSB0',
                                           '--port=rfc2217://127.0.0.1:7001']
