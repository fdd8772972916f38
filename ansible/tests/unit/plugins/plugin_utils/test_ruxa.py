# -*- coding: utf-8 -*-
# GNU General Public License v3.0+ (see https://www.gnu.org/licenses/gpl-3.0.txt)

from __future__ import absolute_import, division, print_function
__metaclass__ = type

import os
import stat
import struct
import subprocess
import tempfile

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
    assert ruxa.out_of_range(SHOW) == ['od.interval']


def test_diff_of():
    d = ruxa.diff_of([{'key': 'od.interval', 'old': 4, 'new': 3}], 'ruxacfg')
    assert (d['before'], d['after']) == ('od.interval=4\n', 'od.interval=3\n')


@pytest.mark.parametrize('data', [b'', b'a', b'VMSK' * 100, bytes(bytearray(range(256))) * 9])
def test_posix_cksum_matches_the_system(data):
    with tempfile.NamedTemporaryFile() as f:
        f.write(data)
        f.flush()
        out = subprocess.check_output(['cksum', f.name]).split()
    assert (ruxa.posix_cksum(data), len(data)) == (int(out[0]), int(out[1]))


def mask(kind, area=16, extra=0):
    # A kind's 128-byte header; its little-endian word at 84 gives the data area's size.
    header = bytearray(kind + b'\0' * 124)
    header[84:88] = struct.pack('<I', area)
    return bytes(header) + b'\1' * (area + extra)


@pytest.mark.parametrize('name, key, why', [
    ('vmsk_lobby.dat', 'od.maskFile', None),
    ('any name the camera judges', 'fd.windFile', None),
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


def sh(cmd, path=None):
    env = dict(os.environ)
    if path is not None:
        env['PATH'] = path
    p = subprocess.run(['/bin/sh', '-c', cmd], stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
    return p.returncode, p.stdout.decode()


@pytest.mark.parametrize('no_sha256sum', [False, True])
def test_mask_probe_compares_by_checksum(tmp_path, no_sha256sum):
    """The probe in a real shell, with sha256sum and, as on a camera without it, with cksum."""
    path = None
    if no_sha256sum:
        tools = tmp_path / 'bin'
        tools.mkdir()
        os.symlink(subprocess.check_output(['sh', '-c', 'command -v cksum']).decode().strip(),
                   str(tools / 'cksum'))
        path = str(tools)
    folder = tmp_path / "mask 'folder'"
    folder.mkdir()
    data = mask(b'VMSK')
    (folder / 'a.dat').write_bytes(data)
    get = "printf '{\"values\": {}}\\n'"
    for name, against, same in (('a.dat', data, True), ('a.dat', data[:-1] + b'\2', False),
                                ('b.dat', data, False)):
        rc, out = sh(ruxa.mask_probe_command(str(folder / name), get), path)
        there, got, rest = ruxa.mask_probe_result(out, against)
        assert rc == 0 and got == same and rest == '{"values": {}}\n'
        assert there[0] == ('absent' if name == 'b.dat' else 'cksum' if no_sha256sum else 'sha256')
