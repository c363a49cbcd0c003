# The settings module's decisions, with velkorin-cli's answers scripted: the one apply run it
# makes (the one-row plan it hands over, its flags), what it never runs, and what it returns.
import codecs
import errno
import json

import pytest

from conftest import JsonLines
from ansible_collections.velkorin.gateway.plugins.modules import settings

MAC = '00-1A-2B-3C-4D-5E'
CURRENT = {'mac': MAC, 'ipAddress': '192.168.0.100', 'subnetMask': '255.255.255.0',
           'gatewayAddress': '0.0.0.0', 'serverIpAddress': '192.168.0.200', 'serverPort': 502,
           'mbtAduId': 255, 'baudRate': 38400, 'timeoutMs': 300, 'rs485Id': 1, 'parity': 'none'}
SNAKE = {'mac': MAC, 'ip_address': '192.168.0.100', 'subnet_mask': '255.255.255.0',
         'gateway_address': '0.0.0.0', 'server_ip_address': '192.168.0.200', 'server_port': 502,
         'unit_id': 255, 'baud_rate': 38400, 'timeout_ms': 300, 'station': 1, 'parity': 'none'}
EXIT = {'done': 0, 'unchanged': 0, 'would-change': 1, 'other-unit': 10, 'odd-addresses': 9,
        'failed': 3, 'partly-written': 8, 'mismatch': 7}
FINDING = 'the IP address 10.0.0.255 is the broadcast address of its subnet 255.255.255.0'


def held(**changes):
    values = dict(CURRENT)
    values.update(changes)
    return values


def row(result, after=None, **extra):
    """The plan's one row as apply --json prints it."""
    line = {'row': 1, 'port': 'ttyUSB0', 'result': result, 'mac': MAC, 'changed': [],
            'written': result in ('done', 'partly-written', 'mismatch'), 'accepted': [],
            'before': CURRENT, 'after': after or CURRENT, 'exitCode': EXIT[result]}
    line.update(extra)
    return line


class Apply(object):
    """A scripted apply run that keeps the plan it was handed."""

    def __init__(self, harness, line, err=''):
        self.line, self.err, self.plans = line, err, []
        harness.answer_with('apply', self)

    def __call__(self, argv):
        path = next(arg.split('=', 1)[1] for arg in argv if arg.startswith('--plan='))
        with open(path) as f:
            self.plans.append(json.load(f))
        rc = self.line.get('exitCode', 0)
        rc = 9 if rc not in (0, 1) else rc
        return rc, JsonLines([self.line, {'summary': {'rows': 1}}]), self.err


def flags(harness):
    return [arg for arg in harness.argv_of('apply')[5:] if not arg.startswith('--plan=')]


def test_a_unit_that_holds_every_value_is_read_once_and_not_written(harness):
    apply = Apply(harness, row('unchanged'))
    failed, result = harness.run(settings, {'port': 'ttyUSB0', 'ip_address': '192.168.0.100'})
    assert not failed
    assert result['changed'] is False and result['unfinished_write'] is False
    assert result['settings'] == SNAKE
    assert harness.commands() == ['apply']
    assert harness.argv_of('apply')[:5] == ['/usr/bin/velkorin-cli', '--lang', 'en', 'apply',
                                            '--json']
    assert flags(harness) == ['--jobs=1']
    assert apply.plans == [[{'ipAddress': '192.168.0.100', 'port': 'ttyUSB0'}]]


def test_a_difference_is_written_in_the_same_run(harness):
    apply = Apply(harness, row('done', held(ipAddress='10.0.0.5', serverPort=1502),
                               changed=['ipAddress', 'serverPort']))
    failed, result = harness.run(settings, {'port': '/dev/ttyUSB0', 'ip_address': '10.0.0.5',
                                            'server_port': 1502,
                                            'expect_mac': '00:1a:2b:3c:4d:5e'})
    assert not failed
    assert result['changed'] is True
    assert result['settings'] == dict(SNAKE, ip_address='10.0.0.5', server_port=1502)
    assert harness.commands() == ['apply']
    assert apply.plans == [[{'ipAddress': '10.0.0.5', 'serverPort': 1502,
                             'port': '/dev/ttyUSB0', 'mac': MAC}]]


def test_check_mode_asks_for_a_check_and_shows_the_difference(harness):
    Apply(harness, row('would-change', held(ipAddress='10.0.0.5', serverPort=1502)))
    failed, result = harness.run(settings, {'port': 'ttyUSB0', 'ip_address': '10.0.0.5',
                                            'server_port': 1502}, check=True, diff=True)
    assert not failed
    assert result['changed'] is True
    assert flags(harness) == ['--jobs=1', '--check']
    assert result['settings'] == dict(SNAKE, ip_address='10.0.0.5', server_port=1502)
    assert result['diff']['before'] == 'ip_address: 192.168.0.100\nserver_port: 502\n'
    assert result['diff']['after'] == 'ip_address: 10.0.0.5\nserver_port: 1502\n'
    assert result['diff']['before_header'] == 'ttyUSB0 (%s)' % MAC


@pytest.mark.parametrize('params, line, wanted_flags, changed', [
    # Values that match, but the save of an earlier write never came: apply finishes it.
    ({}, row('done', finishedEarlierWrite=True), ['--jobs=1'], True),
    ({'force': True}, row('done'), ['--jobs=1', '--force'], True),
    ({'allow_odd_addresses': True}, row('unchanged'), ['--jobs=1', '--allow-odd-addresses'],
     False),
])
def test_the_tasks_switches_reach_apply(harness, params, line, wanted_flags, changed):
    Apply(harness, line)
    failed, result = harness.run(settings, dict(port='ttyUSB0', station=1, **params), diff=True)
    assert not failed
    assert flags(harness) == wanted_flags
    assert result['changed'] is changed
    assert result['unfinished_write'] is bool(line.get('finishedEarlierWrite'))
    if line.get('finishedEarlierWrite'):
        assert result['diff']['before'] == 'saved: false (an earlier write was cut off before ' \
                                           'the save)\n'


@pytest.mark.parametrize('line, err, wanted', [
    (row('other-unit', error=10, message='another gateway answered', detail=''), '',
     {'msg': 'the unit on ttyUSB0 is %s, not 00-1A-2B-3C-4D-5F; nothing was written' % MAC,
      'mac': MAC, 'rc': 10, 'changed': False}),
    (row('odd-addresses', findings=[FINDING], ownFindings=[]), '',
     {'msg': 'addresses that cannot work on a network; nothing was written '
             '(allow_odd_addresses writes them anyway): ' + FINDING,
      'findings': [FINDING], 'changed': False}),
    (row('failed', error=3, message='Could not open the serial port.', before=None, mac=None,
         detail='/dev/ttyUSB0 is in use by minicom (PID 4242)'), '',
     {'msg': 'Could not open the serial port: /dev/ttyUSB0 is in use by minicom (PID 4242)',
      'rc': 3, 'changed': False, 'detail': '/dev/ttyUSB0 is in use by minicom (PID 4242)'}),
    # A read that failed names its command, as read --json does.
    (row('failed', error=5, exitCode=5, message='The reply from the gateway is malformed.',
         after=None,
         detail='the checksum does not match', command=':P'), '',
     {'msg': 'The reply from the gateway is malformed: the checksum does not match', 'rc': 5,
      'changed': False, 'command': ':P', 'detail': 'the checksum does not match'}),
    (row('partly-written', after=None, error=8, message='No reply came from the gateway.',
         detail='the reply did not come in time', accepted=[':Y'], unconfirmed=':Z'),
     'velkorin-cli: the write stopped\n',
     {'msg': 'No reply came from the gateway: the reply did not come in time', 'rc': 8,
      'changed': True, 'accepted': [':Y'], 'unconfirmed': ':Z', 'command': ':Z',
      'stderr': 'velkorin-cli: the write stopped\n'}),
    (row('mismatch', held(ipAddress='10.0.0.6'), error=7), '',
     {'msg': 'the write completed, but the unit echoed values other than those sent', 'rc': 7,
      'changed': True, 'settings': dict(SNAKE, ip_address='10.0.0.6')}),
])
def test_a_units_failure_keeps_its_words_and_keys(harness, line, err, wanted):
    Apply(harness, line, err)
    failed, result = harness.run(settings, {'port': 'ttyUSB0', 'ip_address': '10.0.0.5',
                                            'expect_mac': '00-1A-2B-3C-4D-5F'})
    assert failed
    for key, value in wanted.items():
        assert result[key] == value, key
    assert harness.commands() == ['apply']


def test_findings_on_values_the_task_leaves_alone_are_the_units_own_warning(harness):
    # The unit already holds an address that cannot work; the task only sets its server port.
    own = 'the gateway 10.9.9.1 is outside the subnet of 192.168.0.100/255.255.255.0'
    Apply(harness, row('done', held(serverPort=1502), findings=[], ownFindings=[own]))
    failed, result = harness.run(settings, {'port': 'ttyUSB0', 'server_port': 1502})
    assert not failed and result['changed'] is True
    assert harness.warnings == [own + ', as the unit already holds it']


def test_allowed_findings_are_warnings(harness):
    Apply(harness, row('done', held(ipAddress='10.0.0.255'), findings=[FINDING], ownFindings=[]))
    failed, result = harness.run(settings, {'port': 'ttyUSB0', 'ip_address': '10.0.0.255',
                                            'allow_odd_addresses': True})
    assert not failed and result['changed'] is True
    assert harness.warnings == [FINDING]


@pytest.mark.parametrize('err, wanted', [
    ('velkorin-cli: {plan}: entry 1: ipAddress: not an address\n',
     {'msg': 'ipAddress: not an address'}),
    # Addresses that cannot work whatever the unit holds: refused as a unit's are.
    ('velkorin-cli: {plan}: row 1: %s\nvelkorin-cli: {plan}: the plan is refused; nothing was '
     'opened (--allow-odd-addresses lets odd addresses through)\n' % FINDING,
     {'msg': 'addresses that cannot work on a network; nothing was written '
             '(allow_odd_addresses writes them anyway): ' + FINDING, 'findings': [FINDING]}),
])
def test_a_plan_refused_whole_fails_with_velkorin_clis_words(harness, err, wanted):
    def refuse(argv):
        plan = next(arg.split('=', 1)[1] for arg in argv if arg.startswith('--plan='))
        return 2, {'error': 2, 'message': 'the plan is refused', 'command': None}, err.format(
            plan=plan)
    harness.answer_with('apply', refuse)
    failed, result = harness.run(settings, {'port': 'ttyUSB0', 'ip_address': '10.0.0.5'})
    assert failed and result['rc'] == 2 and result['changed'] is False
    for key, value in wanted.items():
        assert result[key] == value, key


@pytest.mark.parametrize('version, bin_path, says', [
    ('velkorin-cli 1.2.0\n', '/usr/bin/velkorin-cli', 'velkorin-cli 1.2.0; the collection needs 1.3.0'),
    ('something else\n', '/usr/bin/velkorin-cli', 'is not velkorin-cli'),
    ('xvelkorin-cli 9.9.9\n', '/usr/bin/velkorin-cli', 'is not velkorin-cli'),
    ('Usage: velkorin-cli 1.3.0 [options]\n', '/usr/bin/velkorin-cli', 'is not velkorin-cli'),
    ('velkorin-cli 1.3.0\nand more\n', '/usr/bin/velkorin-cli', 'is not velkorin-cli'),
    ('velkorin-cli 1.3.0\n', None, 'velkorin-cli was not found on the managed host'),
])
def test_a_missing_old_or_foreign_cli_is_a_clear_failure(harness, version, bin_path, says):
    harness.version, harness.bin_path = version, bin_path
    failed, result = harness.run(settings, {'port': 'ttyUSB0', 'station': 1})
    assert failed and says in result['msg']
    assert version.strip() not in result['msg'] or version.startswith('velkorin-cli ')
    assert 'rc' not in result
    assert harness.commands() == []


@pytest.mark.parametrize('error, says', [
    (OSError(errno.E2BIG, 'Argument list too long'), 'could not be started: Argument list too long'),
    (OSError(errno.EACCES, 'Permission denied'), 'could not be started: Permission denied'),
    (OSError(errno.ENOENT, 'No such file or directory'), 'could not be started: No such file'),
])
def test_a_program_that_cannot_be_started_is_no_exit_status(harness, error, says):
    def refuse(argv):
        raise error
    harness.answer_with('apply', refuse)
    failed, result = harness.run(settings, {'port': 'ttyUSB0', 'station': 1})
    assert failed and says in result['msg'] and '/usr/bin/velkorin-cli' in result['msg']
    assert 'rc' not in result


@pytest.mark.parametrize('args, said', [
    ({'port': 'ttyUSB0', 'server_port': 0, 'timeout_ms': 150, 'ip_address': '10.0.0'},
     "ip_address: expected an address A.B.C.D (each part 0-255), not '10.0.0'; server_port: "
     "expected 1-65535, not 0; timeout_ms: expected 100-1000 in steps of 100, not 150"),
    # A pattern that lets "\n" through would pass the MAC on and then refuse the right unit.
    ({'port': 'ttyUSB0', 'ip_address': '10.0.0.5\n', 'expect_mac': MAC + '\n'},
     "ip_address: expected an address A.B.C.D (each part 0-255), not '10.0.0.5\\n'; "
     "expect_mac: expected a MAC such as 00-1A-2B-3C-4D-5E, not '00-1A-2B-3C-4D-5E\\n'"),
    ({'port': 'ttyUSB0', 'force': True}, 'give at least one setting or a profile'),
    # An empty port would make --port= take the next argument; a relative one names a file
    # of whatever folder the module runs in.
    ({'port': '', 'station': 1}, 'port: must not be empty'),
    ({'port': 'dev/ttyUSB0', 'station': 1},
     "port: give a port name or an absolute path, not 'dev/ttyUSB0'"),
    ({'port': 'ttyUSB0', 'profile': ''}, 'profile: must not be empty'),
    ({'port': 'ttyUSB0', 'profile': 'site/a.json'},
     "profile: give an absolute path, not 'site/a.json'"),
])
def test_bad_options_are_refused_before_velkorin_cli_runs(harness, args, said):
    failed, result = harness.run(settings, args)
    assert failed
    assert result['msg'] == said + '; nothing was opened'
    assert harness.calls == []


@pytest.mark.parametrize('data, params, plan_row', [
    # The profile's MAC never binds; the options win over its values, a parity over its code.
    (json.dumps(dict(CURRENT, parityCode=0)).encode(), {'parity': 'even', 'station': 9},
     dict([(k, v) for k, v in CURRENT.items() if k != 'mac'], parity='even', rs485Id=9,
          port='ttyUSB0')),
    # As people's tools save it: UTF-16 with a byte order mark, names in another case.
    (codecs.BOM_UTF16_LE + json.dumps({'IPADDRESS': '10.0.0.9', 'mac': MAC}).encode('utf-16-le'),
     {'ip_address': '10.0.0.7'}, {'ipAddress': '10.0.0.7', 'port': 'ttyUSB0'}),
    (codecs.BOM_UTF8 + b'{"serverPort": 1502}', {}, {'serverPort': 1502, 'port': 'ttyUSB0'}),
])
def test_a_profile_goes_under_the_options_in_the_plans_row(harness, tmp_path, data, params,
                                                          plan_row):
    profile = tmp_path / 'site.json'
    profile.write_bytes(data)
    apply = Apply(harness, row('unchanged'))
    failed, result = harness.run(settings, dict(port='ttyUSB0', profile=str(profile), **params))
    assert not failed, result
    assert apply.plans == [[plan_row]]


@pytest.mark.parametrize('data, said', [
    (None, 'cannot be read'),
    (b'[1, 2]', 'is not a JSON object'),
    (b'{"ipAddress": ', 'is not JSON'),
    (b'\xff\xff{}', 'is not UTF-8 or UTF-16 text'),
])
def test_a_profile_that_cannot_be_used_is_refused_before_anything_is_opened(harness, tmp_path,
                                                                           data, said):
    profile = tmp_path / 'site.json'
    if data is not None:
        profile.write_bytes(data)
    failed, result = harness.run(settings, {'port': 'ttyUSB0', 'profile': str(profile)})
    assert failed and said in result['msg'] and result['msg'].endswith('; nothing was opened')
    assert harness.commands() == []
