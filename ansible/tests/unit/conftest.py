# The collection importable as Ansible imports it (ansible_collections.velkorin.gateway), and a
# harness that runs a module's main() with its arguments, velkorin-cli's answers scripted.
import json
import os
import sys
import tempfile

import pytest

from ansible.module_utils import basic
from ansible.module_utils.common.text.converters import to_bytes

COLLECTION = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..'))
_root = tempfile.mkdtemp(prefix='velkorin-collection-')
os.makedirs(os.path.join(_root, 'ansible_collections', 'velkorin'))
os.symlink(COLLECTION, os.path.join(_root, 'ansible_collections', 'velkorin', 'gateway'))
sys.path.insert(0, _root)


class Exited(Exception):
    """exit_json: the module's result."""


class Failed(Exception):
    """fail_json: the module's result."""


class JsonLines(list):
    """An answer printed as one JSON line per entry, as apply --json prints its rows."""


class Harness(object):
    """Runs a module against scripted velkorin-cli answers and keeps every command line."""

    def __init__(self, monkeypatch):
        self.calls = []
        self.answers = {}
        self.version = 'velkorin-cli 1.3.0\n'
        self.bin_path = '/usr/bin/velkorin-cli'
        self.warnings = []
        harness = self

        def run_command(module, argv, **kwargs):
            harness.calls.append(list(argv))
            if argv[1:] == ['--version']:
                return 0, harness.version, ''
            command = argv[3]
            if command not in harness.answers:
                raise AssertionError('velkorin-cli %s was not expected: %r' % (command, argv))
            answer = harness.answers[command]
            rc, result, err = answer(argv) if callable(answer) else answer
            if isinstance(result, JsonLines):
                out = ''.join(json.dumps(line) + '\n' for line in result)
            else:
                out = '' if result is None else json.dumps(result) + '\n'
            return rc, out, err

        def exit_json(module, **result):
            raise Exited(result)

        def fail_json(module, **result):
            raise Failed(result)

        monkeypatch.setattr(basic.AnsibleModule, 'run_command', run_command)
        monkeypatch.setattr(basic.AnsibleModule, 'get_bin_path',
                            lambda module, name, *a, **k: harness.bin_path)
        monkeypatch.setattr(basic.AnsibleModule, 'exit_json', exit_json)
        monkeypatch.setattr(basic.AnsibleModule, 'fail_json', fail_json)
        monkeypatch.setattr(basic.AnsibleModule, 'warn',
                            lambda module, text: harness.warnings.append(text))

    def answer(self, command, rc, result, err=''):
        self.answers[command] = (rc, result, err)

    def answer_with(self, command, function):
        """`function(argv)` gives (rc, result, stderr) for each run of `command`."""
        self.answers[command] = function

    def commands(self):
        """The velkorin-cli commands run, without the version check."""
        return [argv[3] for argv in self.calls if argv[1:] != ['--version']]

    def argv_of(self, command):
        return next(argv for argv in self.calls if argv[1:] != ['--version'] and argv[3] == command)

    def run(self, module, args, check=False, diff=False):
        """(failed, result) of one run of the module's main()."""
        params = dict(args)
        params['_ansible_check_mode'] = check
        params['_ansible_diff'] = diff
        basic._ANSIBLE_ARGS = to_bytes(json.dumps({'ANSIBLE_MODULE_ARGS': params}))
        try:
            module.main()
        except Exited as e:
            return False, e.args[0]
        except Failed as e:
            return True, e.args[0]
        raise AssertionError('the module ended without a result')


@pytest.fixture
def harness(monkeypatch):
    return Harness(monkeypatch)
