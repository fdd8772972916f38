# -*- coding: utf-8 -*-
# Copyright: contributors to the tolvek.ruxa collection
# GNU General Public License v3.0+ (see https://www.gnu.org/licenses/gpl-3.0.txt)
"""Controller-side helpers of the tolvek.ruxa action plugins.

Everything here runs on the controller. A camera runs only the shell commands built here, so
that it needs nothing but a POSIX shell and ruxacfg: every word that reaches its shell is quoted,
and every key and value is checked before it is sent. The decisions the plugins take on ruxacfg's
answers live here too, as plain functions, so that they are tested without a camera.
"""

from __future__ import absolute_import, division, print_function
__metaclass__ = type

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
REVISION_RE = re.compile(r'^[0-9a-f]+\Z')

# The keys that choose a mask file. Which files they may take (name, kind, size, not chosen now)
# is the camera's to judge: `ruxacfg upload` and `ruxacfg set` apply its rules.
MASK_KEYS = ('od.maskFile', 'od.detFile', 'od.vmfFile', 'fd.deadBandFile', 'fd.windFile',
             'common.maskFile')

# The ruxacfg that answers with revisions (so that a change is made on the revision previewed),
# lists its mask files with their digests and dry-runs an upload.
RUXACFG_NEEDED = '1.1.0'

# ruxacfg's exit status
EXIT_OK = 0
EXIT_FAILURE = 1
EXIT_USAGE = 2
EXIT_STALE = 3

# The options every plugin takes, as validate_argument_spec reads them.
COMMON_OPTIONS = {
    'ruxacfg': {'type': 'str'},
    'environment': {'type': 'dict'},
}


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


def merged_environment(*layers):
    """One environment from several mappings, later ones winning: the play's and task's
    `environment:`, then ruxa_environment or the task's own option."""
    merged = {}
    for layer in layers:
        if not layer:
            continue
        if not isinstance(layer, dict):
            raise RuxaError('environment must be a mapping of names to values')
        merged.update(layer)
    return merged


def command(ruxacfg, environment, args):
    """One shell command: export NAME=VALUE...; ruxacfg ARGS..., every word quoted. The shell's
    own export, not an env program, so that the camera needs nothing but its shell; exported
    before the command, so that a PATH given is the one the command is looked up in."""
    if not isinstance(ruxacfg, string_types) or not ruxacfg:
        raise RuxaError('ruxacfg must name the program (a name on PATH or a path)')
    words = []
    if environment:
        if not isinstance(environment, dict):
            raise RuxaError('environment must be a mapping of names to values')
        assignments = []
        for name in sorted(environment):
            if not isinstance(name, string_types) or not ENV_NAME_RE.match(name):
                raise RuxaError('not an environment variable name: %r' % (name,))
            value = environment[name]
            value = u'' if value is None else to_text(value)
            if u'\x00' in value:
                raise RuxaError('%s: an environment value may not hold a NUL byte' % name)
            assignments.append(u'%s=%s' % (name, shell_quote(value)))
        words.append(u'export %s;' % u' '.join(assignments))
    words.append(shell_quote(to_text(ruxacfg)))
    words.extend(shell_quote(to_text(a)) for a in args)
    return u' '.join(words)


def import_args(dry_run, revision=None):
    args = [u'import', u'--json']
    if dry_run:
        args.append(u'--dry-run')
    if revision is not None:
        if not REVISION_RE.match(revision or u''):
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


def outdated_ruxacfg(what, version_text):
    """Why a camera's ruxacfg cannot serve a task, with the version it needs."""
    found = to_text(version_text or u'').strip().splitlines()
    return (u'%s; the collection needs ruxacfg %s or later (this camera has %s)'
            % (what, RUXACFG_NEEDED, found[-1] if found else u'an unknown version'))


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


def without_refused(settings, refused):
    """The settings less the refused keys: what a refused camera would still change."""
    gone = set(r.get('key') for r in refused or [])
    return dict((k, v) for k, v in settings.items() if k not in gone)


def holds(changes):
    """What the camera holds of the keys still to change: "key=old, ..."."""
    return u', '.join(u'%s=%s' % (c['key'], to_text(c['old'])) for c in changes) or u'the wanted values'


def settle(preview, again):
    """After a change whose answer was lost (a dropped connection, a timeout, no readable
    result), what a second preview of the same pairs tells: 'landed' when nothing is left to
    change, 'untouched' when the camera is still at the previewed revision, 'moved' when its
    settings changed, but not to the wanted values."""
    if again.get('ok') and not again.get('changes'):
        return 'landed'
    if again.get('revision') and again.get('revision') == preview.get('revision'):
        return 'untouched'
    return 'moved'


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
    """The keys whose value lies outside what the camera allows now (after a camera change),
    each with its range: {key: {value, min, max}}."""
    keys = {}
    for func, body in show.items():
        if not isinstance(body, dict) or not isinstance(body.get('settings'), dict):
            continue
        for field, setting in body['settings'].items():
            if isinstance(setting, dict) and setting.get('inRange') is False:
                keys[u'%s.%s' % (func, field)] = {'value': setting.get('value'),
                                                  'min': setting.get('min'),
                                                  'max': setting.get('max')}
    return keys


def check_mask(name, key):
    """Refuses, before anything is sent, a key that chooses no mask file, and a name that is no
    plain file name; every other rule is the camera's."""
    if key not in MASK_KEYS:
        raise RuxaError('%s does not choose a mask file; use one of %s'
                        % (key, ', '.join(sorted(MASK_KEYS))))
    text = name or u''
    if text in (u'', u'.', u'..') or u'/' in text or u'\0' in text or u'\n' in text:
        raise RuxaError('mask file name %r: a file name, not a path' % (name,))


def mask_state(listing, key, name, sha256):
    """What a camera's `ruxacfg masks --json` says of one mask task: the key's choice now
    (`old`), the camera's file of that name (`there`, or None), whether it holds the wanted
    bytes (`same`), and whether anything is to do. Raises AnsibleError when the key's choice
    could not be read."""
    choices = listing.get('choices') or {}
    if key not in choices:
        errors = listing.get('errors') or []
        raise AnsibleError(u'cannot read %s: %s' % (key, u'; '.join(errors) or u'not listed'))
    there = None
    for item in listing.get('files') or []:
        if isinstance(item, dict) and item.get('name') == name:
            there = item
            break
    same = there is not None and there.get('sha256') == sha256
    old = choices[key]
    return {'old': old, 'there': there, 'same': same, 'upload': not same,
            'choose': old != name, 'changed': not same or old != name}


def wrong_kind(key, name, kind, keys):
    """Why a key cannot choose a file whose kind the camera lets `keys` choose; None when it can."""
    if key in (keys or []):
        return None
    return u'%s is a %s file, which %s cannot choose' % (name, kind or u'kindless', key)


def mask_diff(key, state, name, sha256):
    """Ansible's diff of a mask task: the key's choice and the file's digest."""
    there = state.get('there')
    return {
        'before_header': u'%s (camera)' % key, 'after_header': u'%s (wanted)' % key,
        'before': u'%s=%s\n%s %s\n' % (key, state.get('old'), name,
                                       u'sha256 %s' % there.get('sha256') if there else u'absent'),
        'after': u'%s=%s\n%s sha256 %s\n' % (key, name, name, sha256),
    }
