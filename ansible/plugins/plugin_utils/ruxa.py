# -*- coding: utf-8 -*-
# Copyright: contributors to the tolvek.ruxa collection
# GNU General Public License v3.0+ (see https://www.gnu.org/licenses/gpl-3.0.txt)
"""Controller-side helpers of the tolvek.ruxa action plugins.

Everything here runs on the controller. A camera runs only the shell commands built here, so
that it needs no Python: every word that reaches its shell is quoted, and every key and value is
checked before it is sent.
"""

from __future__ import absolute_import, division, print_function
__metaclass__ = type

import hashlib
import json
import re

from ansible.errors import AnsibleError
from ansible.module_utils.six import binary_type, integer_types, string_types, text_type
from ansible.module_utils.common.text.converters import to_text

try:
    from shlex import quote as shell_quote
except ImportError:  # pragma: no cover - Python 2 controllers are not supported
    from pipes import quote as shell_quote

KEY_RE = re.compile(r'^[a-z]+\.[A-Za-z][A-Za-z0-9]*\Z')
ENV_NAME_RE = re.compile(r'^[A-Za-z_][A-Za-z0-9_]*\Z')

# The folder of mask files, below the camera root (TOLVEK_ROOT on the simulator, / on a camera).
MASK_DIR = '/usr/local/tolvek/app/conf/data/ruxa'

# The keys that choose a mask file. Which files they may take (name, kind, size, not chosen now)
# is the camera's to judge: `ruxacfg upload` and `ruxacfg set` apply its rules.
MASK_KEYS = ('od.maskFile', 'od.detFile', 'od.vmfFile', 'fd.deadBandFile', 'fd.windFile')

# ruxacfg's exit status
EXIT_OK = 0
EXIT_FAILURE = 1
EXIT_USAGE = 2
EXIT_STALE = 3


class RuxaError(AnsibleError):
    """A check on the controller refused a task's arguments; nothing was sent."""


def check_key(key):
    if not isinstance(key, string_types) or not KEY_RE.match(key):
        raise RuxaError('not a ruxacfg key (func.field): %r' % (key,))
    return to_text(key)


def render_value(key, value):
    """The text of one value as ruxacfg reads it: numbers in decimal, switches as 0 or 1."""
    if isinstance(value, bool):
        return u'1' if value else u'0'
    if isinstance(value, integer_types):
        return text_type(value)
    if isinstance(value, float):
        if value != int(value):
            raise RuxaError('%s: ruxacfg takes whole numbers, not %r' % (key, value))
        return text_type(int(value))
    if isinstance(value, (string_types, binary_type)):
        text = to_text(value, errors='surrogate_or_strict')
        if u'\n' in text or u'\r' in text:
            raise RuxaError('%s: a value may not hold a line break' % key)
        if u'\x00' in text:
            raise RuxaError('%s: a value may not hold a NUL byte' % key)
        return text
    raise RuxaError('%s: a value must be a number, a switch or a name, not %s'
                    % (key, type(value).__name__))


def render_pairs(settings):
    """The import text of a mapping of keys to values, one key=value a line, keys sorted."""
    if not isinstance(settings, dict):
        raise RuxaError('settings must be a mapping of ruxacfg keys to values')
    if not settings:
        raise RuxaError('settings is empty: name at least one key')
    lines = []
    for key in sorted(settings):
        lines.append(u'%s=%s\n' % (check_key(key), render_value(key, settings[key])))
    return u''.join(lines)


def command(ruxacfg, environment, args):
    """One shell command: env NAME=VALUE... ruxacfg ARGS..., every word quoted."""
    if not isinstance(ruxacfg, string_types) or not ruxacfg:
        raise RuxaError('ruxacfg must name the program (a name on PATH or a path)')
    words = []
    if environment:
        if not isinstance(environment, dict):
            raise RuxaError('environment must be a mapping of names to values')
        words.append(u'env')
        for name in sorted(environment):
            if not isinstance(name, string_types) or not ENV_NAME_RE.match(name):
                raise RuxaError('not an environment variable name: %r' % (name,))
            value = to_text(environment[name])
            if u'\x00' in value:
                raise RuxaError('%s: an environment value may not hold a NUL byte' % name)
            words.append(shell_quote(u'%s=%s' % (name, value)))
    words.append(shell_quote(to_text(ruxacfg)))
    words.extend(shell_quote(to_text(a)) for a in args)
    return u' '.join(words)


def import_args(dry_run, revision=None):
    args = [u'import', u'--json']
    if dry_run:
        args.append(u'--dry-run')
    if revision is not None:
        if not re.match(r'^[0-9a-f]+\Z', revision or u''):
            raise RuxaError('ruxacfg gave no usable revision: %r' % (revision,))
        args.extend([u'--if-revision', revision])
    # Keys and pairs never start with "--", but the file name "-" must not be read as an option.
    args.extend([u'--', u'-'])
    return args


def parse_json(res, what):
    """ruxacfg's JSON document from a _low_level_execute_command result, or an error naming
    what ran, its exit status and its standard error."""
    out = to_text(res.get('stdout', u''), errors='surrogate_or_replace').strip()
    # ruxacfg writes its JSON as one line. Over SSH with a terminal (Ansible's default when no
    # standard input is sent), standard error comes mixed into standard output: its lines start
    # with "ruxacfg:", never with "{".
    doc = None
    for line in reversed(out.splitlines()):
        if line.lstrip().startswith(u'{'):
            try:
                doc = json.loads(line)
            except ValueError:
                doc = None
            break
    if not isinstance(doc, dict):
        err = to_text(res.get('stderr', u''), errors='surrogate_or_replace').strip()
        raise AnsibleError('%s gave no JSON result (exit status %s): %s'
                           % (what, res.get('rc'), err or out or 'no output'))
    return doc


def describe_refusal(item):
    """One line for a refused pair: the key, the value, ruxacfg's reason and what is allowed."""
    text = u'%s=%s: %s' % (item.get('key'), item.get('value'), item.get('reason'))
    allowed = []
    # ruxacfg's reason names the range of an out-of-range value itself.
    if 'min' in item and 'max' in item and u'allowed' not in to_text(item.get('reason')):
        allowed.append(u'range %s to %s' % (item['min'], item['max']))
    if item.get('values') is not None:
        allowed.append(u'values %s' % u', '.join(to_text(v) for v in item['values']))
    blocked = item.get('blockedBy')
    if isinstance(blocked, dict):
        allowed.append(u'blocked by %s=%s' % (blocked.get('key'), blocked.get('value')))
    if allowed:
        text += u' [%s]' % u'; '.join(allowed)
    return text


def failure_message(doc, rc):
    """Why a run failed, from its JSON result."""
    if doc.get('stale'):
        return (u'the settings changed on the camera since the preview (revision %s); nothing '
                u'was changed: run again' % doc.get('revision'))
    refused = doc.get('refused') or []
    if refused:
        return u'refused: ' + u'; '.join(describe_refusal(r) for r in refused)
    errors = doc.get('errors') or []
    if errors:
        return u'; '.join(to_text(e) for e in errors)
    return u'ruxacfg failed with exit status %s' % rc


def diff_of(changes, header):
    """Ansible's diff of a list of changes: before and after, one key=value a line."""
    before = u''.join(u'%s=%s\n' % (c['key'], to_text(c['old'])) for c in changes)
    after = u''.join(u'%s=%s\n' % (c['key'], to_text(c['new'])) for c in changes)
    return {'before': before, 'after': after,
            'before_header': u'%s (camera)' % header, 'after_header': u'%s (wanted)' % header}


def flat_values(show):
    """The settings of a show --json document as one mapping of key to value."""
    values = {}
    for func, body in show.items():
        if not isinstance(body, dict) or not isinstance(body.get('settings'), dict):
            continue
        for field, setting in body['settings'].items():
            if isinstance(setting, dict) and 'value' in setting:
                values[u'%s.%s' % (func, field)] = setting['value']
    return values


def out_of_range(show):
    """The keys whose value lies outside what the camera allows now (after a camera change)."""
    keys = []
    for func, body in show.items():
        if not isinstance(body, dict) or not isinstance(body.get('settings'), dict):
            continue
        for field, setting in body['settings'].items():
            if isinstance(setting, dict) and setting.get('inRange') is False:
                keys.append(u'%s.%s' % (func, field))
    return sorted(keys)


def posix_cksum(data):
    """The CRC of POSIX cksum(1) (CRC-32/CKSUM over the bytes and then their length), so that a
    camera without sha256sum can still be compared."""
    crc = _cksum_update(0, bytearray(data))
    length = len(data)
    tail = bytearray()
    while length:
        tail.append(length & 0xff)
        length >>= 8
    crc = _cksum_update(crc, tail)
    return (~crc) & 0xffffffff


def _cksum_table():
    table = []
    for i in range(256):
        c = i << 24
        for _ in range(8):
            c = ((c << 1) ^ 0x04c11db7) if c & 0x80000000 else (c << 1)
        table.append(c & 0xffffffff)
    return table


_CKSUM_TABLE = _cksum_table()


def _cksum_update(crc, data):
    for byte in data:
        crc = ((crc << 8) & 0xffffffff) ^ _CKSUM_TABLE[((crc >> 24) ^ byte) & 0xff]
    return crc


def check_mask(name, key):
    """Refuses, before anything is sent, a key that chooses no mask file, and a name that is no
    plain file name (it goes into a path on the camera); every other rule is the camera's."""
    if key not in MASK_KEYS:
        raise RuxaError('%s does not choose a mask file; use one of %s'
                        % (key, ', '.join(sorted(MASK_KEYS))))
    text = name or u''
    if text in (u'', u'.', u'..') or u'/' in text or u'\0' in text or u'\n' in text:
        raise RuxaError('mask file name %r: a file name, not a path' % (name,))


def mask_probe_command(path, get_command):
    """One round trip: a line with the checksum of the file at path (sha256sum where the camera
    has it, else POSIX cksum) or "absent", then the output of get_command (the mask choices)."""
    return (u'p=%s; if [ ! -f "$p" ]; then echo absent; '
            u'elif command -v sha256sum >/dev/null 2>&1; then echo "sha256 $(sha256sum <"$p")"; '
            u'else echo "cksum $(cksum <"$p")"; fi; %s' % (shell_quote(path), get_command))


def mask_probe_result(stdout, data):
    """From the probe's output: what the camera has (words of its first line), whether it holds
    exactly data, and the rest of the output."""
    text = to_text(stdout, errors='surrogate_or_replace').lstrip(u'\r\n')
    first, _, rest = text.partition(u'\n')
    there = first.split()
    same = False
    if len(there) >= 2 and there[0] == u'sha256':
        same = there[1] == hashlib.sha256(data).hexdigest()
    elif len(there) >= 3 and there[0] == u'cksum':
        same = (there[1], there[2]) == (text_type(posix_cksum(data)), text_type(len(data)))
    return there, same, rest
