# -*- coding: utf-8 -*-
# GNU General Public License v3.0+ (see https://www.gnu.org/licenses/gpl-3.0.txt)
"""The action plugins' decisions against a scripted camera: what each sends, what it reports
when the camera refuses, when an answer is lost, and that nothing but ruxacfg commands reach the
camera (no temporary folder, no file transfer)."""

from __future__ import absolute_import, division, print_function
__metaclass__ = type

import hashlib
import json
import re

import pytest
import yaml

from ansible.errors import AnsibleConnectionFailure
from ansible.parsing.dataloader import DataLoader
from ansible.playbook.play_context import PlayContext
from ansible.playbook.task import Task
from ansible.plugins.shell.sh import ShellModule
from ansible.template import Templar

from ansible_collections.tolvek.ruxa.plugins.action import facts, mask, settings
from ansible_collections.tolvek.ruxa.plugins.doc_fragments import ruxacfg as ruxacfg_fragment
from ansible_collections.tolvek.ruxa.plugins.modules import facts as facts_doc
from ansible_collections.tolvek.ruxa.plugins.modules import mask as mask_doc
from ansible_collections.tolvek.ruxa.plugins.modules import settings as settings_doc
from ansible_collections.tolvek.ruxa.plugins.plugin_utils import ruxa
from ansible_collections.tolvek.ruxa.plugins.plugin_utils.ruxa_action import TaskTimeoutError


class Connection(object):
    """Only what the plugins may use: a shell for quoting, close for a reconnect."""

    def __init__(self):
        self._shell = ShellModule()
        self.closed = 0

    def close(self):
        self.closed += 1


class Camera(object):
    """Answers each ruxacfg command by the first rule whose pattern its words match: a JSON
    document (with an exit status), or an exception to raise."""

    def __init__(self, rules):
        self.rules = rules
        self.sent = []

    def __call__(self, cmd, sudoable=True, in_data=None, executable=None, chdir=None):
        self.sent.append((cmd, in_data))
        for pattern, answer in self.rules:
            if re.search(pattern, cmd):
                if isinstance(answer, BaseException):
                    raise answer
                if callable(answer):
                    answer = answer(cmd)
                rc, doc = answer
                out = doc if isinstance(doc, str) else json.dumps(doc)
                return {'rc': rc, 'stdout': out + '\n', 'stderr': ''}
        raise AssertionError('unexpected command: %s' % cmd)

    def commands(self):
        return [c for c, _ in self.sent]


def action(module, args, camera, check=False, diff=False, environment=None, task_vars=None):
    task = Task()
    task.args = args
    task.action = 'tolvek.ruxa.x'
    task.diff = diff
    if environment is not None:
        task.environment = environment
    context = PlayContext()
    context.check_mode = check
    loader = DataLoader()
    plugin = module.ActionModule(task, Connection(), context, loader, Templar(loader=loader), None)
    plugin._load_name = 'tolvek.ruxa.x'
    plugin._low_level_execute_command = camera
    plugin._find_needle = lambda folder, src: src
    plugin._make_tmp_path = None   # never called: nothing is written on the camera
    plugin._transfer_file = None
    return plugin.run(task_vars=task_vars or {})


def change(ok=True, revision='aa', changes=None, refused=None, rc=0, **extra):
    doc = {'ok': ok, 'dryRun': True, 'stale': False, 'revision': revision,
           'changes': changes or [], 'refused': refused or [], 'errors': []}
    doc.update(extra)
    return rc, doc


INTERVAL = [{'key': 'od.interval', 'old': 4, 'new': 3}]
DRY = r'import --json --dry-run'
REAL = r'--if-revision aa'


def test_no_change_is_one_preview():
    cam = Camera([(DRY, change())])
    r = action(settings, {'settings': {'od.interval': 3}}, cam)
    assert r['changed'] is False and 'failed' not in r and len(cam.sent) == 1
    assert cam.sent[0][1] == b'od.interval=3\n'


def test_a_refusal_changes_nothing_and_names_the_rest():
    refused = [{'key': 'od.interval', 'value': '3', 'reason': 'out of range, allowed 4 to 8', 'min': 4, 'max': 8}]
    fd = [{'key': 'fd.minSize', 'old': 160, 'new': 130}]
    cam = Camera([(DRY, lambda cmd: change(False, refused=refused, rc=1) if len(cam.sent) == 1
                   else change(changes=fd))])
    r = action(settings, {'settings': {'od.interval': 3, 'fd.minSize': 130}}, cam)
    assert r['failed'] and r['changed'] is False and r['changes'] == []
    assert 'od.interval=3: out of range, allowed 4 to 8' in r['msg']
    assert r['other_changes'] == fd
    assert cam.sent[1][1] == b'fd.minSize=130\n'
    assert not [c for c in cam.commands() if '--if-revision' in c]


@pytest.mark.parametrize('lost', [
    AnsibleConnectionFailure('Failed to connect to the host via ssh: broken pipe'),
    TaskTimeoutError(),
    (0, '{half an answer'),
])
@pytest.mark.parametrize('again, outcome', [
    (change(), 'landed'),
    (change(changes=INTERVAL), 'untouched'),
    (change(revision='cc', changes=[{'key': 'od.interval', 'old': 5, 'new': 3}]), 'moved'),
])
def test_a_lost_answer_is_read_again(lost, again, outcome):
    previews = [change(changes=INTERVAL), again]
    cam = Camera([(REAL, lost), (DRY, lambda cmd: previews.pop(0))])
    plugin_result = action(settings, {'settings': {'od.interval': 3}}, cam)
    r = plugin_result
    assert cam.commands()[-1] == cam.commands()[0], 'the second read is the same preview'
    if outcome == 'landed':
        assert r['changed'] is True and not r.get('failed') and r['changes'] == INTERVAL
        assert 'the camera holds the wanted values' in r['warnings'][0]
    elif outcome == 'untouched':
        assert r['failed'] and r['changed'] is False
        assert 'nothing was changed: the camera holds: od.interval=4' in r['msg']
    else:
        assert r['failed'] and r['changed'] is True and 'od.interval=5' in r['msg']


def test_a_camera_that_cannot_be_read_again_is_unknown():
    calls = []

    def dry(cmd):
        calls.append(cmd)
        if len(calls) == 2:
            raise AnsibleConnectionFailure('no route')
        return change(changes=INTERVAL)
    cam = Camera([(REAL, AnsibleConnectionFailure('reset')), (DRY, dry)])
    r = action(settings, {'settings': {'od.interval': 3}}, cam)
    assert r['unreachable'] and r['changed'] is False
    assert 'whether the change was made is not known' in r['msg']


def test_a_ruxacfg_without_revisions_is_refused_before_any_change():
    doc = change(changes=INTERVAL)[1]
    del doc['revision']
    cam = Camera([(DRY, (0, doc)), (r'--version', (0, 'ruxacfg 1.0.0'))])
    r = action(settings, {'settings': {'od.interval': 3}}, cam)
    assert r['failed'] and r['changed'] is False
    assert 'needs ruxacfg %s' % ruxa.RUXACFG_NEEDED in r['msg'] and 'ruxacfg 1.0.0' in r['msg']
    assert not [c for c in cam.commands() if c.endswith("import --json -- -")]


def test_check_mode_previews_and_diff():
    cam = Camera([(DRY, change(changes=INTERVAL))])
    r = action(settings, {'settings': {'od.interval': 3}}, cam, check=True, diff=True)
    assert r['changed'] and r['diff']['after'] == 'od.interval=3\n' and len(cam.sent) == 1


def test_environment_keyword_and_option_reach_the_command():
    cam = Camera([(DRY, change())])
    action(settings, {'settings': {'od.interval': 3}}, cam,
           environment=[{'TOLVEK_ROOT': '/play', 'A': 'x y'}, {'B': '2'}],
           task_vars={'ruxa_environment': {'TOLVEK_ROOT': '/host'}})
    assert cam.commands()[0].startswith("export A='x y' B=2 TOLVEK_ROOT=/host; ruxacfg import")
    cam = Camera([(DRY, change())])
    action(settings, {'settings': {'od.interval': 3}, 'environment': {'TOLVEK_ROOT': '/task'}}, cam,
           environment=[{'TOLVEK_ROOT': '/play'}], task_vars={'ruxa_environment': {'X': '1'}})
    assert cam.commands()[0].startswith('export TOLVEK_ROOT=/task; ')


@pytest.mark.parametrize('module, args, words', [
    (settings, {'settings': {'od.interval': 3}, 'bogus': 1}, 'Unsupported parameters'),
    (settings, {}, 'missing required arguments: settings'),
    (mask, {'src': '/x', 'key': 'od.interval'}, 'value of key must be one of'),
    (facts, {'environment': ['TOLVEK_ROOT=/x']}, 'environment'),
])
def test_arguments_are_validated_without_a_traceback(module, args, words):
    cam = Camera([])
    r = action(module, args, cam)
    assert r['failed'] and words in r['msg'] and 'exception' not in r and cam.sent == []


def mask_listing(files=(), choices=None):
    base = {k: 'none' for k in ruxa.MASK_KEYS}
    base.update(choices or {})
    return 0, {'files': list(files), 'choices': base, 'cut': False, 'errors': []}


DATA = b'VMSK' + b'\0' * 200
SHA = hashlib.sha256(DATA).hexdigest()


def upload(ok=True, kind='VMSK', keys=('od.maskFile', 'od.detFile'), errors=()):
    return (0 if ok else 1), {'ok': ok, 'dryRun': True, 'name': 'm.dat', 'kind': kind, 'keys': list(keys),
                              'size': len(DATA), 'sha256': SHA, 'replaced': False, 'errors': list(errors)}


@pytest.fixture
def src(tmp_path):
    path = tmp_path / 'm.dat'
    path.write_bytes(DATA)
    return str(path)


def test_mask_unchanged_is_one_command(src):
    there = {'name': 'm.dat', 'kind': 'VMSK', 'sha256': SHA, 'keys': ['od.maskFile'], 'chosenBy': ['od.maskFile']}
    cam = Camera([(r'masks --json', mask_listing([there], {'od.maskFile': 'm.dat'}))])
    r = action(mask, {'src': src, 'key': 'od.maskFile'}, cam)
    assert r['changed'] is False and r['changes'] == [] and len(cam.sent) == 1


def test_mask_bytes_go_on_standard_input_after_a_dry_run(src):
    cam = Camera([(r'masks --json', mask_listing()), (r'upload --dry-run', upload()),
                  (r'upload --json', upload()), (r'set --json', change(revision='bb'))])
    r = action(mask, {'src': src, 'key': 'od.maskFile'}, cam)
    assert r['changed'] and r['uploaded'] and r['revision'] == 'bb'
    assert r['changes'] == [{'key': 'od.maskFile', 'old': 'none', 'new': 'm.dat'}]
    assert [d for _, d in cam.sent] == [None, DATA, DATA, None]
    assert cam.commands()[2] == "ruxacfg upload --json -- m.dat -"
    assert cam.commands()[3] == "ruxacfg set --json -- od.maskFile=m.dat"


@pytest.mark.parametrize('check', [True, False])
@pytest.mark.parametrize('dry, words', [
    (upload(False, errors=['m.dat is chosen now, and a chosen file is never overwritten']), 'never overwritten'),
    (upload(kind='VDED', keys=['fd.deadBandFile']), 'm.dat is a VDED file, which od.maskFile cannot choose'),
])
def test_mask_refusals_are_predicted_and_change_nothing(src, check, dry, words):
    cam = Camera([(r'masks --json', mask_listing()), (r'upload --dry-run', dry)])
    r = action(mask, {'src': src, 'key': 'od.maskFile'}, cam, check=check)
    assert r['failed'] and r['changed'] is False and words in r['msg'] and r['refused'][0]['key'] == 'od.maskFile'
    assert len(cam.sent) == 2


def test_a_refused_choice_after_an_upload_says_what_changed(src):
    refused = [{'key': 'od.maskFile', 'value': 'm.dat', 'reason': 'OD mask and detect area cannot both be none'}]
    cam = Camera([(r'masks --json', mask_listing()), (r'upload --dry-run', upload()),
                  (r'upload --json', upload()), (r'set --json', change(False, refused=refused, rc=1))])
    r = action(mask, {'src': src, 'key': 'od.maskFile'}, cam)
    assert r['failed'] and r['changed'] is True and 'm.dat was put into the mask folder' in r['msg']


def test_a_ruxacfg_without_masks_names_the_version(src):
    cam = Camera([(r'masks --json', (2, 'ruxacfg: unknown command')), (r'--version', (0, 'ruxacfg 1.0.0'))])
    r = action(mask, {'src': src, 'key': 'od.maskFile'}, cam)
    assert r['failed'] and 'needs ruxacfg' in r['msg'] and 'ruxacfg 1.0.0' in r['msg']


def documented_options(module):
    doc = yaml.safe_load(module.DOCUMENTATION)
    options = set(doc.get('options') or {})
    assert doc['extends_documentation_fragment'] == ['tolvek.ruxa.ruxacfg']
    options |= set(yaml.safe_load(ruxacfg_fragment.ModuleDocFragment.DOCUMENTATION)['options'])
    return options, doc


@pytest.mark.parametrize('doc, plugin', [(settings_doc, settings), (facts_doc, facts), (mask_doc, mask)])
def test_documentation_matches_what_the_plugin_takes(doc, plugin):
    options, parsed = documented_options(doc)
    assert options == set(ruxa.COMMON_OPTIONS) | set(plugin.ActionModule.ARGUMENT_OPTIONS)
    for name, option in plugin.ActionModule.ARGUMENT_OPTIONS.items():
        assert parsed['options'][name]['type'] == option['type']
        assert parsed['options'][name].get('required', False) == option.get('required', False)
    # ansible-core 2.14 shows the newer O() and V() markup as it is written.
    assert not re.search(r'\b[OVRPE]\(', doc.DOCUMENTATION + doc.RETURN)
    assert yaml.safe_load(doc.RETURN)
    assert parsed['attributes']['action_group']['membership'] == ['tolvek.ruxa.ruxa']
