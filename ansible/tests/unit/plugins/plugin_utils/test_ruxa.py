# -*- coding: utf-8 -*-
# GNU General Public License v3.0+ (see https://www.gnu.org/licenses/gpl-3.0.txt)

from __future__ import absolute_import, division, print_function
__metaclass__ = type

import os
import stat
import subprocess

import shutil

import pytest

from ansible_collections.tolvek.ruxa.plugins.plugin_utils import ruxa


@pytest.mark.parametrize('key', ['od.interval', 'fd.deadBandFile', 'common.maskVal', 'x.Y9'])
def test_keys_taken(key):
    assert ruxa.check_key(key) == key


@pytest.mark.parametrize('key', [
    'od', 'od.', '.interval', 'OD.interval', 'od.9x', 'od.inter-val', 'od.interval\n',
    'od.interval;reboot', 'od.interval=1', 'od. interval', '-od.interval', 'od.x.y', 3, None,
])
def test_keys_refused(key):
    with pytest.raises(ruxa.RuxaError):
        ruxa.check_key(key)


@pytest.mark.parametrize('value, text', [
    (6, '6'), (-1, '-1'), (True, '1'), (False, '0'), (6.0, '6'), ('none', 'none'),
    ('vmsk_a.dat', 'vmsk_a.dat'), ("it's $(x) `y`", "it's $(x) `y`"),
])
def test_values_rendered(value, text):
    assert ruxa.render_value('k.x', value) == text


@pytest.mark.parametrize('value', ['1\n2', '1\r', 'a\x00', 6.5, [1], {'a': 1}, None])
def test_values_refused(value):
    with pytest.raises(ruxa.RuxaError):
        ruxa.render_value('k.x', value)


def test_pairs_sorted_one_a_line():
    assert ruxa.render_pairs({'ta.gcRegionSens': 70, 'od.interval': 3}) == \
        'od.interval=3\nta.gcRegionSens=70\n'
    for bad in ({}, None, ['od.interval=3'], {'od.interval\nfd.minSize': 1}):
        with pytest.raises(ruxa.RuxaError):
            ruxa.render_pairs(bad)


def test_command_words_reach_the_program_as_given(tmp_path):
    """The command runs through a real shell: hostile words in the path, the environment and the
    arguments must arrive unchanged and run nothing."""
    prog = tmp_path / "ruxa cfg $(touch pwned) 'q'"
    prog.write_text(u'#!/bin/sh\nfor a in "$@"; do printf "[%s]\\n" "$a"; done\n'
                    u'printf "<%s><%s>\\n" "$TOLVEK_ROOT" "$ODD"\n')
    prog.chmod(stat.S_IRWXU)
    env = {'TOLVEK_ROOT': "/r o/'x'", 'ODD': '$(touch pwned2);`id`'}
    cmd = ruxa.command(str(prog), env, ['import', '--json', '--if-revision', 'ab12', '--', '-'])
    out = subprocess.check_output(['/bin/sh', '-c', cmd], cwd=str(tmp_path)).decode()
    assert out.splitlines() == ['[import]', '[--json]', '[--if-revision]', '[ab12]', '[--]', '[-]',
                                "</r o/'x'><$(touch pwned2);`id`>"]
    assert not list(tmp_path.glob('pwned*'))


def test_command_refuses_bad_environment_and_program():
    for env in ({'A B': 'x'}, {'A\n': 'x'}, {'1A': 'x'}, {'A=B': 'x'}, {'A': 'x\x00'}, ['A=x']):
        with pytest.raises(ruxa.RuxaError):
            ruxa.command('ruxacfg', env, ['show'])
    with pytest.raises(ruxa.RuxaError):
        ruxa.command('', {}, ['show'])
    assert ruxa.command('ruxacfg', {}, ['show', '--json']) == 'ruxacfg show --json'


def test_command_path_given_finds_the_program(tmp_path):
    """A PATH of the play's environment is the one the program is looked up in, in the shells a
    camera may have (dash here, busybox's where it is installed)."""
    (tmp_path / 'ruxacfg').write_text(u'#!/bin/sh\necho "found $TOLVEK_ROOT"\n')
    (tmp_path / 'ruxacfg').chmod(stat.S_IRWXU)
    cmd = ruxa.command('ruxacfg', {'PATH': str(tmp_path) + ':/usr/bin:/bin', 'TOLVEK_ROOT': ''}, [])
    shells = [['/bin/sh', '-c']] + ([[shutil.which('busybox'), 'sh', '-c']] if shutil.which('busybox') else [])
    for shell in shells:
        out = subprocess.check_output(shell + [cmd], env={'PATH': '/nonexistent'}).decode()
        assert out == 'found \n'


def test_environment_layers_later_win():
    assert ruxa.merged_environment({'A': '1', 'B': '2'}, None, {'B': '3'}) == {'A': '1', 'B': '3'}
    assert ruxa.merged_environment({}, {}) == {}
    with pytest.raises(ruxa.RuxaError):
        ruxa.merged_environment({'A': '1'}, ['B=2'])


def test_import_args():
    assert ruxa.import_args(True) == ['import', '--json', '--dry-run', '--', '-']
    assert ruxa.import_args(False, 'ab12') == ['import', '--json', '--if-revision', 'ab12', '--', '-']
    for rev in ('', 'ab 12', '--json', 'AB12', 'ab12\n'):
        with pytest.raises(ruxa.RuxaError):
            ruxa.import_args(False, rev)


@pytest.mark.parametrize('doc, rc, words', [
    ({'stale': True, 'revision': 'ab'}, 3, ['changed on the camera', 'ab']),
    ({'refused': [{'key': 'od.interval', 'value': '1', 'reason': 'out of range', 'min': 4, 'max': 8}]},
     1, ['od.interval=1', 'out of range', '4 to 8']),
    ({'refused': [{'key': 'od.output', 'value': '4', 'reason': 'not allowed', 'min': 1, 'max': 7,
                   'values': [1, 2, 3, 5]}]}, 1, ['values 1, 2, 3, 5']),
    ({'refused': [{'key': 'od.diffImgNum', 'value': '9', 'reason': 'blocked', 'min': 4, 'max': 8,
                   'blockedBy': {'key': 'od.interval', 'value': 2}}]}, 1, ['blocked by od.interval=2']),
    ({'errors': ['cannot save the OD setting file']}, 1, ['cannot save']),
    ({}, 1, ['exit status 1']),
])
def test_failure_message(doc, rc, words):
    msg = ruxa.failure_message(doc, rc)
    for word in words:
        assert word in msg


def test_parse_json_names_the_failure():
    assert ruxa.parse_json({'stdout': '{"ok": true}\n', 'rc': 0}, 'x') == {'ok': True}
    for res in ({'stdout': '', 'stderr': 'ruxacfg: not found', 'rc': 127}, {'stdout': '[1]', 'rc': 0}):
        with pytest.raises(Exception) as e:
            ruxa.parse_json(res, 'ruxacfg show')
        assert 'ruxacfg show' in str(e.value)


SHOW = {
    'revision': 'ab', 'booted': True,
    'od': {'running': True, 'settings': {'interval': {'value': 2, 'min': 4, 'max': 8, 'inRange': False},
                                         'maskFile': {'value': 'none', 'values': ['none']}}},
    'fd': {'error': 'cannot read'},
    'common': {'settings': {'maskVal': {'value': 128, 'min': 0, 'max': 255}}},
}


def test_flat_values_and_out_of_range():
    assert ruxa.flat_values(SHOW) == {'od.interval': 2, 'od.maskFile': 'none', 'common.maskVal': 128}
    assert ruxa.out_of_range(SHOW) == {'od.interval': {'value': 2, 'min': 4, 'max': 8}}


def test_diff_of():
    d = ruxa.diff_of([{'key': 'od.interval', 'old': 4, 'new': 3}], 'ruxacfg')
    assert (d['before'], d['after']) == ('od.interval=4\n', 'od.interval=3\n')


@pytest.mark.parametrize('name, key, why', [
    ('vmsk_lobby.dat', 'od.maskFile', None),
    ('any name the camera judges', 'fd.windFile', None),
    ('mada_site.dat', 'common.maskFile', None),
    ('../x.dat', 'od.maskFile', 'not a path'),
    ('a/b.dat', 'od.detFile', 'not a path'),
    ('..', 'od.maskFile', 'not a path'),
    ('x.dat\n', 'od.maskFile', 'not a path'),
    ('x.dat', 'common.maskVal', 'does not choose'),
])
def test_mask_names_and_keys(name, key, why):
    if why is None:
        ruxa.check_mask(name, key)
        return
    with pytest.raises(ruxa.RuxaError) as e:
        ruxa.check_mask(name, key)
    assert why in str(e.value)


PREVIEW = {'ok': True, 'revision': 'aa', 'changes': [{'key': 'od.interval', 'old': 4, 'new': 3}]}


@pytest.mark.parametrize('again, outcome', [
    ({'ok': True, 'revision': 'bb', 'changes': []}, 'landed'),
    ({'ok': True, 'revision': 'aa', 'changes': PREVIEW['changes']}, 'untouched'),
    ({'ok': True, 'revision': 'cc', 'changes': [{'key': 'od.interval', 'old': 5, 'new': 3}]}, 'moved'),
    # A camera that now refuses the pairs has not taken them, whatever its revision says.
    ({'ok': False, 'revision': 'aa', 'changes': [], 'refused': [{'key': 'od.interval'}]}, 'untouched'),
    ({'ok': False, 'revision': 'cc', 'changes': [], 'refused': [{'key': 'od.interval'}]}, 'moved'),
    ({'ok': True, 'changes': PREVIEW['changes']}, 'moved'),
])
def test_settle_after_a_lost_answer(again, outcome):
    assert ruxa.settle(PREVIEW, again) == outcome


def test_holds_and_the_rest_of_a_refused_set():
    assert ruxa.holds([{'key': 'od.interval', 'old': 4}, {'key': 'od.maskFile', 'old': 'none'}]) == \
        'od.interval=4, od.maskFile=none'
    assert ruxa.without_refused({'od.interval': 3, 'fd.minSize': 130},
                                [{'key': 'od.interval'}]) == {'fd.minSize': 130}


def test_outdated_ruxacfg_names_both_versions():
    msg = ruxa.outdated_ruxacfg('no revision', 'ruxacfg 1.0.0\n')
    assert 'needs ruxacfg %s or later' % ruxa.RUXACFG_NEEDED in msg and 'has ruxacfg 1.0.0' in msg
    assert 'an unknown version' in ruxa.outdated_ruxacfg('no revision', '')


LISTING = {
    'files': [{'name': 'a.dat', 'kind': 'VMSK', 'sha256': 'aa', 'keys': ['od.maskFile', 'od.detFile'],
               'chosenBy': ['od.maskFile'], 'commonMask': False},
              {'name': 'b.dat', 'kind': 'VDED', 'sha256': 'bb', 'keys': ['fd.deadBandFile'],
               'chosenBy': [], 'commonMask': False}],
    'choices': {'od.maskFile': 'a.dat', 'od.detFile': 'none', 'fd.deadBandFile': 'none'},
    'errors': [],
}


@pytest.mark.parametrize('key, name, sha, upload, choose', [
    ('od.maskFile', 'a.dat', 'aa', False, False),   # there and chosen: nothing to do
    ('od.detFile', 'a.dat', 'aa', False, True),     # there, chosen by another key
    ('od.maskFile', 'a.dat', 'a2', True, False),    # chosen, other bytes: the camera refuses
    ('od.detFile', 'c.dat', 'cc', True, True),      # absent
])
def test_mask_state(key, name, sha, upload, choose):
    state = ruxa.mask_state(LISTING, key, name, sha)
    assert (state['upload'], state['choose'], state['changed']) == (upload, choose, upload or choose)
    assert state['old'] == LISTING['choices'][key]


def test_mask_state_needs_the_keys_choice():
    with pytest.raises(Exception) as e:
        ruxa.mask_state(dict(LISTING, choices={}, errors=['cannot read od.maskFile']), 'od.maskFile',
                        'a.dat', 'aa')
    assert 'cannot read od.maskFile' in str(e.value)


def test_wrong_kind():
    assert ruxa.wrong_kind('od.detFile', 'a.dat', 'VMSK', ['od.maskFile', 'od.detFile']) is None
    assert 'b.dat is a VDED file, which od.maskFile cannot choose' == \
        ruxa.wrong_kind('od.maskFile', 'b.dat', 'VDED', ['fd.deadBandFile'])
    assert 'MADA' in ruxa.wrong_kind('od.maskFile', 'c.dat', 'MADA', [])
