# The settings module's decisions, with velkorin-cli's answers scripted: what it runs, what it
# never runs, and what it returns.
import pytest

from ansible_collections.velkorin.gateway.plugins.modules import settings

MAC = '00-1A-2B-3C-4D-5E'
CURRENT = {'mac': MAC, 'ipAddress': '192.168.0.100', 'subnetMask': '255.255.255.0',
           'gatewayAddress': '0.0.0.0', 'serverIpAddress': '192.168.0.200', 'serverPort': 502,
           'mbtAduId': 255, 'baudRate': 38400, 'timeoutMs': 300, 'rs485Id': 1, 'parity': 'none'}
SNAKE = {'mac': MAC, 'ip_address': '192.168.0.100', 'subnet_mask': '255.255.255.0',
         'gateway_address': '0.0.0.0', 'server_ip_address': '192.168.0.200', 'server_port': 502,
         'unit_id': 255, 'baud_rate': 38400, 'timeout_ms': 300, 'station': 1, 'parity': 'none'}


def diff_answer(changes=(), findings=(), unfinished=False):
    answer = {'mac': MAC, 'same': not changes, 'changes': list(changes), 'current': CURRENT,
              'findings': list(findings)}
    if unfinished:
        answer['unfinishedWrite'] = True
    return answer


IP_CHANGE = {'key': 'ipAddress', 'from': '192.168.0.100', 'to': '10.0.0.5'}
PORT_CHANGE = {'key': 'serverPort', 'from': '502', 'to': '1502'}


def written(**changes):
    after = dict(CURRENT)
    after.update(changes)
    after['written'] = True
    return after


def test_a_unit_that_holds_every_value_is_not_written(harness):
    harness.answer('diff', 0, diff_answer())
    failed, result = harness.run(settings, {'port': 'ttyUSB0', 'ip_address': '192.168.0.100'})
    assert not failed
    assert result['changed'] is False
    assert result['settings'] == SNAKE
    assert harness.commands() == ['diff']
    assert harness.argv_of('diff') == ['/usr/bin/velkorin-cli', '--lang', 'en', 'diff', '--json',
                                       '--port=ttyUSB0', '--ip=192.168.0.100']


def test_a_difference_is_written_to_the_unit_that_was_read(harness):
    harness.answer('diff', 1, diff_answer([IP_CHANGE, PORT_CHANGE]))
    harness.answer('write', 0, written(ipAddress='10.0.0.5', serverPort=1502))
    failed, result = harness.run(settings, {'port': '/dev/ttyUSB0', 'ip_address': '10.0.0.5',
                                            'server_port': 1502, 'profile': '/etc/site.json'})
    assert not failed
    assert result['changed'] is True
    assert result['settings']['ip_address'] == '10.0.0.5'
    assert result['settings']['server_port'] == 1502
    assert 'written' not in result['settings']
    assert harness.argv_of('write')[4:] == ['--json', '--port=/dev/ttyUSB0',
                                            '--from=/etc/site.json', '--ip=10.0.0.5',
                                            '--server-port=1502', '--expect-mac=' + MAC]


def test_check_mode_says_what_would_change_and_sends_nothing(harness):
    harness.answer('diff', 1, diff_answer([IP_CHANGE, PORT_CHANGE]))
    failed, result = harness.run(settings, {'port': 'ttyUSB0', 'ip_address': '10.0.0.5',
                                            'server_port': 1502}, check=True, diff=True)
    assert not failed
    assert result['changed'] is True
    assert harness.commands() == ['diff']
    expected = dict(SNAKE, ip_address='10.0.0.5', server_port=1502)
    assert result['settings'] == expected
    assert result['diff']['before'] == 'ip_address: 192.168.0.100\nserver_port: 502\n'
    assert result['diff']['after'] == 'ip_address: 10.0.0.5\nserver_port: 1502\n'
    assert result['diff']['before_header'] == 'ttyUSB0 (%s)' % MAC


@pytest.mark.parametrize('params, answer, wanted_write', [
    ({}, diff_answer(unfinished=True), True),          # values match, but the save never came
    ({'force': True}, diff_answer(), True),            # asked to write anyway
    ({}, diff_answer(), False),
])
def test_a_write_is_sent_when_something_is_unsaved_or_forced(harness, params, answer,
                                                             wanted_write):
    harness.answer('diff', 1 if answer.get('unfinishedWrite') else 0, answer)
    harness.answer('write', 0, written())
    args = dict(port='ttyUSB0', station=1, **params)
    failed, result = harness.run(settings, args, diff=True)
    assert not failed
    assert ('write' in harness.commands()) == wanted_write
    assert result['changed'] == wanted_write
    if params.get('force'):
        assert '--force' in harness.argv_of('write')
    if answer.get('unfinishedWrite'):
        assert result['unfinished_write'] is True
        assert 'saved: false' in result['diff']['before']


def test_another_unit_is_refused_before_anything_is_written(harness):
    harness.answer('diff', 0, diff_answer())
    failed, result = harness.run(settings, {'port': 'ttyUSB0', 'ip_address': '10.0.0.5',
                                            'expect_mac': '00:1a:2b:3c:4d:5f'})
    assert failed
    assert result['mac'] == MAC
    assert 'not 00-1A-2B-3C-4D-5F; nothing was written' in result['msg']
    assert harness.commands() == ['diff']


def test_odd_addresses_are_refused_unless_allowed(harness):
    finding = 'the IP address 10.0.0.255 is the broadcast address of its subnet 255.255.255.0'
    harness.answer('diff', 1, diff_answer([IP_CHANGE], [finding]))
    harness.answer('write', 0, written(ipAddress='10.0.0.255'))
    failed, result = harness.run(settings, {'port': 'ttyUSB0', 'ip_address': '10.0.0.255'})
    assert failed and finding in result['msg'] and result['findings'] == [finding]
    assert harness.commands() == ['diff']

    failed, result = harness.run(settings, {'port': 'ttyUSB0', 'ip_address': '10.0.0.255',
                                            'allow_odd_addresses': True})
    assert not failed and result['changed'] is True
    assert harness.warnings == [finding]


def test_a_cut_off_write_fails_with_what_the_unit_took(harness):
    harness.answer('diff', 1, diff_answer([IP_CHANGE]))
    harness.answer('write', 8, {'error': 8, 'message': 'No reply came from the gateway.',
                                'command': ':Z', 'detail': 'the reply did not come in time',
                                'written': True, 'accepted': [':Y'], 'unconfirmed': ':Z'},
                   'velkorin-cli: the write stopped\n')
    failed, result = harness.run(settings, {'port': 'ttyUSB0', 'ip_address': '10.0.0.5'})
    assert failed
    assert result['rc'] == 8
    assert result['changed'] is True
    assert result['accepted'] == [':Y'] and result['unconfirmed'] == ':Z'
    assert result['msg'] == 'No reply came from the gateway: the reply did not come in time'


def test_a_busy_port_fails_naming_its_holder_and_writes_nothing(harness):
    harness.answer('diff', 3, {'error': 3, 'message': 'Could not open the serial port.',
                               'command': None,
                               'detail': '/dev/ttyUSB0 is in use by minicom (PID 4242)'})
    failed, result = harness.run(settings, {'port': '/dev/ttyUSB0', 'ip_address': '10.0.0.5'})
    assert failed and result['rc'] == 3 and result['changed'] is False
    assert 'in use by minicom (PID 4242)' in result['msg']
    assert harness.commands() == ['diff']


def test_an_echo_that_differs_fails_as_changed(harness):
    harness.answer('diff', 1, diff_answer([IP_CHANGE]))
    harness.answer('write', 7, written(ipAddress='10.0.0.6'))
    failed, result = harness.run(settings, {'port': 'ttyUSB0', 'ip_address': '10.0.0.5'})
    assert failed and result['rc'] == 7 and result['changed'] is True
    assert result['settings']['ip_address'] == '10.0.0.6'


@pytest.mark.parametrize('version, bin_path, says', [
    ('velkorin-cli 1.2.0\n', '/usr/bin/velkorin-cli', 'velkorin-cli 1.2.0; the collection needs 1.3.0'),
    ('something else\n', '/usr/bin/velkorin-cli', 'did not say its version'),
    ('velkorin-cli 1.3.0\n', None, 'velkorin-cli was not found on the managed host'),
])
def test_a_missing_or_old_cli_is_a_clear_failure(harness, version, bin_path, says):
    harness.version, harness.bin_path = version, bin_path
    failed, result = harness.run(settings, {'port': 'ttyUSB0', 'station': 1})
    assert failed and says in result['msg']
    assert harness.commands() == []


def test_bad_values_are_refused_before_velkorin_cli_runs(harness):
    failed, result = harness.run(settings, {'port': 'ttyUSB0', 'server_port': 0,
                                            'timeout_ms': 150, 'ip_address': '10.0.0'})
    assert failed
    assert result['msg'] == ("ip_address: expected an address A.B.C.D (each part 0-255), not "
                             "'10.0.0'; server_port: expected 1-65535, not 0; timeout_ms: expected "
                             "100-1000 in steps of 100, not 150; nothing was opened")
    assert harness.calls == []


def test_a_value_with_a_line_break_is_refused_before_velkorin_cli_runs(harness):
    # A pattern that lets "\n" through would pass the MAC on and then refuse the right unit.
    failed, result = harness.run(settings, {'port': 'ttyUSB0', 'ip_address': '10.0.0.5\n',
                                            'expect_mac': MAC + '\n'})
    assert failed
    assert result['msg'] == ("ip_address: expected an address A.B.C.D (each part 0-255), not "
                             "'10.0.0.5\\n'; expect_mac: expected a MAC such as "
                             "00-1A-2B-3C-4D-5E, not '00-1A-2B-3C-4D-5E\\n'; nothing was opened")
    assert harness.calls == []


def test_nothing_to_manage_is_refused_before_velkorin_cli_runs(harness):
    failed, result = harness.run(settings, {'port': 'ttyUSB0', 'force': True})
    assert failed
    assert result['msg'] == 'give at least one setting or a profile; nothing was opened'
    assert harness.calls == []
