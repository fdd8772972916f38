# -*- coding: utf-8 -*-
# Copyright: contributors to the tolvek.ruxa collection
# GNU General Public License v3.0+ (see https://www.gnu.org/licenses/gpl-3.0.txt)

from __future__ import absolute_import, division, print_function
__metaclass__ = type

import hashlib
import os.path

from ansible.errors import AnsibleError
from ansible.module_utils.common.text.converters import to_bytes, to_text

from ansible_collections.tolvek.ruxa.plugins.plugin_utils import ruxa
from ansible_collections.tolvek.ruxa.plugins.plugin_utils.ruxa_action import RuxaActionBase


class ActionModule(RuxaActionBase):
    """Puts a mask file into the camera's mask folder and chooses it for a key, through ruxacfg
    alone: the bytes go on the connection's standard input to `ruxacfg upload NAME -`, and the
    comparison is of digests that ruxacfg itself reports."""

    ARGUMENT_OPTIONS = {
        'src': {'type': 'path', 'required': True},
        'name': {'type': 'str'},
        'key': {'type': 'str', 'required': True, 'choices': list(ruxa.MASK_KEYS)},
    }

    def run(self, tmp=None, task_vars=None):
        task_vars = task_vars or {}
        result = super(ActionModule, self).run(tmp, task_vars)
        del tmp
        result.update(changed=False, changes=[])
        args = self._arguments(result, task_vars)
        if args is None:
            return result
        try:
            return self._run(result, args)
        except (ruxa.RuxaError, AnsibleError) as e:
            result.update(failed=True, msg=to_text(e))
            return result

    def _refuse(self, result, key, name, reasons, changed=False):
        result.update(failed=True, changed=changed, changes=[],
                      refused=[{'key': key, 'value': name, 'reason': r} for r in reasons],
                      msg=u'refused: %s' % u'; '.join(u'%s=%s: %s' % (key, name, r) for r in reasons))
        return result

    def _json(self, args, what, data=None):
        res = self._ruxacfg(args, data)
        if res.get('rc') == ruxa.EXIT_USAGE:
            raise AnsibleError(ruxa.outdated_ruxacfg(u'%s was refused as a usage error' % what,
                                                     self._version()))
        doc = ruxa.parse_json(res, what)
        doc['rc'] = res.get('rc')
        return doc

    def _run(self, result, args):
        key = args['key']
        try:
            local = self._find_needle('files', args['src'])
        except AnsibleError as e:
            raise ruxa.RuxaError(to_text(e))
        with open(to_bytes(local, errors='surrogate_or_strict'), 'rb') as f:
            data = f.read()
        name = args.get('name') or os.path.basename(local)
        ruxa.check_mask(name, key)
        sha256 = hashlib.sha256(data).hexdigest()
        result.update(key=key, name=name, new=name, checksum=sha256)

        listing = self._json([u'masks', u'--json'], 'ruxacfg masks --json')
        state = ruxa.mask_state(listing, key, name, sha256)
        there = state['there']
        result.update(old=state['old'], uploaded=False, camera_checksum=(there or {}).get('sha256'))
        if not state['changed']:
            return result

        # Judged on the camera before anything is written: the upload's own rules, then whether
        # the key may choose a file of its kind.
        if state['upload']:
            dry = self._json([u'upload', u'--dry-run', u'--json', u'--', name, u'-'],
                             'ruxacfg upload --dry-run', data)
            if not dry.get('ok'):
                return self._refuse(result, key, name, dry.get('errors') or [u'refused'])
            kind, keys = dry.get('kind'), dry.get('keys')
        else:
            kind, keys = there.get('kind'), there.get('keys')
        why = ruxa.wrong_kind(key, name, kind, keys)
        if why:
            return self._refuse(result, key, name, [why])
        if self._play_context.check_mode and not state['upload']:
            chose = self._json([u'set', u'--dry-run', u'--json', u'--', u'%s=%s' % (key, name)],
                               'ruxacfg set --dry-run')
            if not chose.get('ok'):
                return self._refuse(result, key, name, [ruxa.failure_message(chose, chose['rc'])])

        result.update(changed=True, uploaded=state['upload'],
                      changes=[{'key': key, 'old': state['old'], 'new': name}])
        if self._task.diff:
            result['diff'] = ruxa.mask_diff(key, state, name, sha256)
        if self._play_context.check_mode:
            return result

        if state['upload']:
            put = self._json([u'upload', u'--json', u'--', name, u'-'], 'ruxacfg upload', data)
            if not put.get('ok'):
                result.pop('diff', None)
                result['uploaded'] = False
                return self._refuse(result, key, name, put.get('errors') or [u'refused'])
        if state['choose']:
            chose = self._json([u'set', u'--json', u'--', u'%s=%s' % (key, name)], 'ruxacfg set')
            if chose.get('rc') != ruxa.EXIT_OK or not chose.get('ok'):
                # The file that was put into the folder stays there, unchosen: say so.
                self._refuse(result, key, name, [ruxa.failure_message(chose, chose['rc'])],
                             changed=state['upload'])
                if state['upload']:
                    result['msg'] += u' (%s was put into the mask folder)' % name
                return result
            result['revision'] = chose.get('revision')
        return result
