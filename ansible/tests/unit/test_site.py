# The site module's decisions, with velkorin-cli apply's answers scripted: how the task's values
# and each unit's merge, what is refused before anything is opened, what apply is asked, and how
# its rows come back as the units.
import json

import pytest

from conftest import JsonLines
from ansible_collections.velkorin.gateway.plugins.modules import site

HELD = {'mac': '00-00-00-00-00-01', 'ipAddress': '192.168.0.100', 'subnetMask': '255.255.255.0',
        'gatewayAddress': '0.0.0.0', 'serverIpAddress': '192.168.0.200', 'serverPort': 502,
        'mbtAduId': 255, 'baudRate': 38400, 'timeoutMs': 300, 'rs485Id': 1, 'parity': 'none'}


def held(mac, **values):
    settings = dict(HELD, mac=mac)
    settings.update(values)
    return settings


def row(number, port, result, mac='00-00-00-00-00-01', before=None, after=None, **extra):
    """A row as apply --json prints it."""
    line = {'row': number, 'port': port, 'result': result, 'mac': mac, 'changed': [],
            'written': result == 'done', 'accepted': [':Y', ':Z', ':S'] if result == 'done' else [],
            'before': before or held(mac), 'after': after or before or held(mac),
            'exitCode': {'done': 0, 'unchanged': 0, 'would-change': 1}.get(result, 10)}
    line.update(extra)
    return line


class Apply(object):
    """Scripted apply runs: each answers with the rows given for it, and keeps the plan it was
    handed."""

    def __init__(self, harness, *answers):
        self.answers = list(answers)
        self.plans = []
        harness.answer_with('apply', self)

    def __call__(self, argv):
        path = next(arg.split('=', 1)[1] for arg in argv if arg.startswith('--plan='))
        with open(path) as f:
            text = f.read()
        self.plans.append(json.loads(text) if text.lstrip().startswith('[') else text)
        rc, rows = self.answers.pop(0)
        return rc, JsonLines(rows + [{'summary': {'rows': len(rows)}}]), ''


@pytest.mark.parametrize('args, plan', [
    # The task's values go to every unit; a unit's own win; port and expect_mac are its own.
    ({'subnet_mask': '255.255.255.0', 'server_port': 502,
      'units': [{'port': 'ttyUSB0', 'ip_address': '10.0.0.1'},
                {'port': '/dev/ttyUSB1', 'ip_address': '10.0.0.2', 'server_port': 1502,
                 'expect_mac': '00:1a:2b:3c:4d:5e'}]},
     [{'port': 'ttyUSB0', 'ipAddress': '10.0.0.1', 'subnetMask': '255.255.255.0',
       'serverPort': 502},
      {'port': '/dev/ttyUSB1', 'mac': '00-1A-2B-3C-4D-5E', 'ipAddress': '10.0.0.2',
       'subnetMask': '255.255.255.0', 'serverPort': 1502}]),
    # Network ports, and a unit that gives only what the task does not.
    ({'parity': 'even', 'units': [{'port': 'rfc2217://127.0.0.1:7001', 'station': 3},
                                  {'port': 'socket://127.0.0.1:7002', 'parity': 'none'}]},
     [{'port': 'rfc2217://127.0.0.1:7001', 'rs485Id': 3, 'parity': 'even'},
      {'port': 'socket://127.0.0.1:7002', 'parity': 'none'}]),
])
def test_the_tasks_values_go_under_each_units_own(harness, args, plan):
    apply = Apply(harness, (0, [row(i + 1, u['port'], 'unchanged')
                                for i, u in enumerate(plan)]))
    failed, result = harness.run(site, args)
    assert not failed, result
    assert apply.plans == [plan]
    assert [u['port'] for u in result['units']] == [u['port'] for u in plan]


@pytest.mark.parametrize('args, said', [
    ({'units': [{'port': 'ttyUSB0', 'ip_address': '10.0.0.1'},
                {'port': 'ttyUSB1', 'server_port': 0}]},
     'units[1] on ttyUSB1: server_port: expected 1-65535, not 0'),
    ({'server_port': 70000, 'units': [{'port': 'ttyUSB0', 'ip_address': '10.0.0.1'}]},
     'server_port: expected 1-65535, not 70000'),
    # A task's value out of range is named with each unit it reaches, unless the unit's wins.
    ({'timeout_ms': 150, 'units': [{'port': 'ttyUSB0', 'timeout_ms': 200},
                                   {'port': 'ttyUSB1'}]},
     'units[1] on ttyUSB1: timeout_ms: expected 100-1000 in steps of 100, not 150'),
    ({'units': [{'port': 'ttyUSB0', 'ip_address': '10.0.0.256'}]},
     'units[0] on ttyUSB0: ip_address: expected an address'),
    ({'units': [{'port': 'ttyUSB0', 'ip_address': '10.0.0.1', 'expect_mac': '00-1A'}]},
     'units[0] on ttyUSB0: expect_mac: expected a MAC'),
    ({'units': [{'port': '', 'ip_address': '10.0.0.1'}]}, 'units[0]: port: must not be empty'),
    ({'units': [{'port': 'dev/ttyUSB0', 'ip_address': '10.0.0.1'}]},
     "units[0]: port: give a port name or an absolute path, not 'dev/ttyUSB0'"),
    ({'units': [{'port': 'ttyUSB0'}]}, 'units[0] on ttyUSB0: no setting given'),
    ({'units': []}, 'units: the list is empty'),
    # What apply would refuse whole, said of the units.
    ({'units': [{'port': 'ttyUSB0', 'station': 1}, {'port': 'ttyUSB0', 'station': 2}]},
     'units[0] and units[1] both give port ttyUSB0'),
    ({'ip_address': '10.0.0.1', 'units': [{'port': 'ttyUSB0'}, {'port': 'ttyUSB1'}]},
     'units[0] and units[1] both give ip_address 10.0.0.1'),
    ({'units': [{'port': 'ttyUSB0', 'station': 1, 'expect_mac': '00-00-00-00-00-01'},
                {'port': 'ttyUSB1', 'station': 2, 'expect_mac': '00:00:00:00:00:01'}]},
     'units[0] and units[1] both give expect_mac 00-00-00-00-00-01'),
    ({'plan': 'plans/site.csv'}, "plan: give an absolute path, not"),
    ({'plan': ''}, 'plan: must not be empty'),
    ({'plan': '/etc/site.csv', 'log': 'site.log'}, "log: give an absolute path, not"),
    # Ansible's own checks of the options.
    ({'units': [{'ip_address': '10.0.0.1'}]}, 'missing required arguments: port'),
    ({'units': [{'port': 'ttyUSB0', 'station': 1}], 'plan': '/etc/site.csv'},
     'mutually exclusive'),
    ({'station': 1}, 'one of the following is required'),
])
def test_a_refused_unit_is_named_and_nothing_is_opened(harness, args, said):
    failed, result = harness.run(site, args)
    assert failed
    assert said in result['msg']
    assert harness.commands() == []


def test_each_unit_comes_back_in_the_tasks_order_and_one_failure_fails_the_task(harness):
    units = [{'port': 'ttyUSB%d' % i, 'ip_address': '10.0.0.%d' % (i + 1)} for i in range(4)]
    units[2]['expect_mac'] = '00-00-00-00-00-09'
    after = held('00-00-00-00-00-01', ipAddress='10.0.0.1')
    Apply(harness, (9, [
        row(3, 'ttyUSB2', 'other-unit', mac='00-00-00-00-00-03', error=10,
            message='the gateway is not the one expected', detail='ttyUSB2: 00-00-00-00-00-03'),
        row(1, 'ttyUSB0', 'done', before=held('00-00-00-00-00-01'), after=after,
            changed=['ipAddress']),
        row(2, 'ttyUSB1', 'unchanged', mac='00-00-00-00-00-02',
            ownFindings=['the gateway 10.9.9.9 is outside the subnet']),
        row(4, 'ttyUSB3', 'failed', mac='00-00-00-00-00-04', error=5, exitCode=5,
            message='The reply from the gateway is malformed.',
            detail='the checksum does not match', command=':P'),
    ]))
    failed, result = harness.run(site, {'units': units})
    assert failed
    assert result['msg'] == ('2 of 4 units failed; the first, on ttyUSB2: the gateway is not the '
                             'one expected: ttyUSB2: 00-00-00-00-00-03')
    assert result['changed'] is True
    assert result['failed_units'] == 2
    assert [u['port'] for u in result['units']] == ['ttyUSB0', 'ttyUSB1', 'ttyUSB2', 'ttyUSB3']
    done, unchanged, other, garbled = result['units']
    assert (done['status'], done['changed'], done['failed']) == ('done', True, False)
    assert done['settings']['ip_address'] == '10.0.0.1'
    assert 'rc' not in done
    assert (unchanged['status'], unchanged['changed']) == ('unchanged', False)
    assert (other['status'], other['rc'], other['mac']) == ('other-unit', 10, '00-00-00-00-00-03')
    assert other['accepted'] == [] and 'command' not in other
    # A read that failed names its command, as settings returns it.
    assert (garbled['rc'], garbled['command'], garbled['detail']) == (
        5, ':P', 'the checksum does not match')
    # A finding on what the unit already holds and the task leaves alone is only a warning.
    assert harness.warnings == ['ttyUSB1 (00-00-00-00-00-02): the gateway 10.9.9.9 is outside '
                                'the subnet, as the unit already holds it']
    argv = harness.argv_of('apply')
    assert '--jobs=4' in argv and '--check' not in argv


def test_check_mode_checks_and_the_diff_shows_each_unit_that_differs(harness):
    would = held('00-00-00-00-00-01', serverPort=1503)
    Apply(harness, (1, [row(1, 'ttyUSB0', 'would-change', after=would, changed=['serverPort']),
                        row(2, 'ttyUSB1', 'unchanged', mac='00-00-00-00-00-02')]))
    failed, result = harness.run(site, {'server_port': 1503, 'log': '/var/lib/site.ledger',
                                        'units': [{'port': 'ttyUSB0'}, {'port': 'ttyUSB1'}]},
                                 check=True, diff=True)
    assert not failed, result
    argv = harness.argv_of('apply')
    assert '--check' in argv
    assert not [arg for arg in argv if arg.startswith('--log')]
    assert result['changed'] is True
    assert [u['status'] for u in result['units']] == ['would-change', 'unchanged']
    assert result['units'][0]['settings']['server_port'] == 1503
    assert result['diff'] == [{'before': 'server_port: 502\n', 'after': 'server_port: 1503\n',
                               'before_header': 'ttyUSB0 (00-00-00-00-00-01)',
                               'after_header': 'ttyUSB0 (00-00-00-00-00-01)'}]


def test_units_that_differ_in_force_run_as_plans_of_their_own(harness, tmp_path):
    log = str(tmp_path / 'site.ledger')
    apply = Apply(harness, (0, [row(1, 'ttyUSB0', 'unchanged'), row(2, 'ttyUSB2', 'unchanged')]),
                  (0, [row(1, 'ttyUSB1', 'done', mac='00-00-00-00-00-02')]))
    failed, result = harness.run(site, {'station': 4, 'log': log, 'units': [
        {'port': 'ttyUSB0'}, {'port': 'ttyUSB1', 'force': True}, {'port': 'ttyUSB2'}]})
    assert not failed, result
    assert [[r['port'] for r in plan] for plan in apply.plans] == [['ttyUSB0', 'ttyUSB2'],
                                                                   ['ttyUSB1']]
    runs = [argv for argv in harness.calls if argv[3:4] == ['apply']]
    assert ['--force' in argv for argv in runs] == [False, True]
    assert all('--log=' + log in argv for argv in runs)
    # Beside the ledger, so that rows known by their plan and line keep them from run to run.
    assert '--plan=%s.units-0.json' % log in runs[0]
    assert '--plan=%s.units-1.json' % log in runs[1]
    assert [u['status'] for u in result['units']] == ['unchanged', 'done', 'unchanged']


@pytest.mark.parametrize('text, merged', [
    ('port,ipAddress,baudRate\nttyUSB0,10.0.0.1,\nttyUSB1,10.0.0.2,9600\n',
     'port,ipAddress,baudRate,serverPort\nttyUSB0,10.0.0.1,38400,1502\n'
     'ttyUSB1,10.0.0.2,9600,1502\n'),
    ('[{"port": "ttyUSB0", "ipAddress": "10.0.0.1"},'
     ' {"port": "ttyUSB1", "baudRate": 9600, "serverPort": 600}]',
     [{'port': 'ttyUSB0', 'ipAddress': '10.0.0.1', 'baudRate': 38400, 'serverPort': 1502},
      {'port': 'ttyUSB1', 'baudRate': 9600, 'serverPort': 600}]),
])
def test_a_plans_cells_win_over_the_tasks_values(harness, tmp_path, text, merged):
    plan = tmp_path / 'site-plan'
    plan.write_text(text)
    apply = Apply(harness, (0, [row(1, 'ttyUSB0', 'unchanged'), row(2, 'ttyUSB1', 'unchanged')]))
    failed, result = harness.run(site, {'plan': str(plan), 'baud_rate': 38400,
                                        'server_port': 1502})
    assert not failed, result
    assert apply.plans == [merged]
    assert '--jobs=2' in harness.argv_of('apply')


def test_a_plan_without_task_values_runs_as_it_is(harness, tmp_path):
    plan = tmp_path / 'site.csv'
    plan.write_text('port,ipAddress\nttyUSB0,10.0.0.1\n')
    Apply(harness, (0, [row(1, 'ttyUSB0', 'unchanged')]))
    failed, result = harness.run(site, {'plan': str(plan)})
    assert not failed, result
    assert '--plan=%s' % plan in harness.argv_of('apply')


def test_a_plan_refused_whole_fails_with_each_rows_refusal(harness, tmp_path):
    plan = tmp_path / 'site.csv'
    plan.write_text('port,ipAddress\nttyUSB0,10.0.0.1\nttyUSB0,10.0.0.2\n')
    harness.answer('apply', 2, {'error': 2, 'message': 'the plan was refused'},
                   'velkorin-cli: %s: rows 2 and 3 are both on port ttyUSB0 and name no mac\n'
                   'velkorin-cli: the plan was refused\n' % plan)
    failed, result = harness.run(site, {'plan': str(plan)})
    assert failed
    assert 'rows 2 and 3 are both on port ttyUSB0 and name no mac' in result['msg']
    assert result['msg'].endswith('nothing was opened')
    assert result['rc'] == 2


def test_a_cli_whose_rows_lack_the_units_values_is_too_old(harness):
    old = row(1, 'ttyUSB0', 'unchanged')
    del old['exitCode']
    Apply(harness, (0, [old]))
    failed, result = harness.run(site, {'units': [{'port': 'ttyUSB0', 'station': 2}]})
    assert failed
    assert 'too old for the site module' in result['msg']
