# -*- coding: utf-8 -*-
# Copyright: contributors to the tolvek.ruxa collection
# GNU General Public License v3.0+ (see https://www.gnu.org/licenses/gpl-3.0.txt)

from __future__ import absolute_import, division, print_function
__metaclass__ = type

import hashlib
import os.path

from ansible.errors import AnsibleError, AnsibleActionFail
from ansible.module_utils.common.text.converters import to_bytes, to_text
from ansible.plugins.action import ActionBase

from ansible_collections.tolvek.ruxa.plugins.plugin_utils import ruxa


class ActionModule(ActionBase):
    """Puts a mask file into the camera's mask folder and chooses it for a key, through the
    connection's file transfer and shell alone (the camera needs no Python)."""

    TRANSFERS_FILES = True
    _VALID_ARGS = frozenset(('src', 'name', 'key', 'ruxacfg', 'environment', 'root'))
    _requires_connection = True

    def run(self, tmp=None, task_vars=None):
        task_vars = task_vars or {}
        result = super(ActionModule, self).run(tmp, task_vars)
        del tmp
        try:
            return self._run(result, task_vars)
        except ruxa.RuxaError as e:
            result.update(failed=True, msg=to_text(e))
            return result
        except AnsibleActionFail as e:
            result.update(e.result)
            return result

    def _option(self, name, var, default, task_vars):
        if self._task.args.get(name) is not None:
            return self._task.args[name]
        return self._templar.template(task_vars.get(var, default))

    def _run(self, result, task_vars):
        args = self._task.args
        key = args.get('key')
        src = args.get('src')
        if not key or not src:
            raise ruxa.RuxaError('key and src are required')
        ruxacfg = self._option('ruxacfg', 'ruxa_ruxacfg', 'ruxacfg', task_vars)
        environment = self._option('environment', 'ruxa_environment', {}, task_vars) or {}
        root = args.get('root')
        if root is None:
            # The simulator's camera root is the folder every camera path lies under.
            root = (environment or {}).get('TOLVEK_ROOT', u'')
        folder = to_text(root).rstrip(u'/') + ruxa.MASK_DIR

        try:
            local = self._find_needle('files', src)
        except AnsibleError as e:
            raise AnsibleActionFail(to_text(e))
        with open(to_bytes(local, errors='surrogate_or_strict'), 'rb') as f:
            data = f.read()
        name = args.get('name') or os.path.basename(local)
        ruxa.check_mask(name, key)
        sha256 = hashlib.sha256(data).hexdigest()
        result.update(key=key, name=name, checksum=sha256)

        path = u'%s/%s' % (folder, name)
        keys = list(ruxa.MASK_KEYS)
        res = self._low_level_execute_command(ruxa.mask_probe_command(
            path, ruxa.command(ruxacfg, environment, [u'get', u'--json'] + keys)))
        there, same, rest = ruxa.mask_probe_result(res.get('stdout', u''), data)
        doc = ruxa.parse_json({'stdout': rest, 'stderr': res.get('stderr'), 'rc': res.get('rc')},
                              'ruxacfg get --json')
        values = doc.get('values') or {}
        if key not in values:
            raise AnsibleActionFail(u'cannot read %s: %s' % (key, u'; '.join(doc.get('errors') or [])))
        old = values[key]
        result.update(old=old, new=name, uploaded=not same)
        if same and old == name:
            result['changed'] = False
            return result

        result['changed'] = True
        if self._task.diff:
            result['diff'] = {
                'before_header': u'%s (camera)' % key, 'after_header': u'%s (wanted)' % key,
                'before': u'%s=%s\n%s\n' % (key, old, u'%s %s' % (name, u' '.join(there))
                                            if there and there[0] != u'absent' else u'%s absent' % name),
                'after': u'%s=%s\n%s sha256 %s\n' % (key, name, name, sha256),
            }
        if self._play_context.check_mode:
            return result

        if not same:
            self._install(ruxacfg, environment, local, name)
        if old != name:
            res = self._low_level_execute_command(
                ruxa.command(ruxacfg, environment, [u'set', u'--json', u'--', u'%s=%s' % (key, name)]))
            done = ruxa.parse_json(res, 'ruxacfg set')
            if res.get('rc') != ruxa.EXIT_OK or not done.get('ok', False):
                result.update(failed=True, refused=done.get('refused') or [],
                              msg=ruxa.failure_message(done, res.get('rc')))
                return result
            result['revision'] = done.get('revision')
        return result

    def _install(self, ruxacfg, environment, local, name):
        """Copies the file to a temporary name on the camera, then hands it to `ruxacfg upload`,
        which judges it by the camera's rules (name, kind, size, never over a file chosen now)
        under the settings lock and puts it into the mask folder whole."""
        tmpdir = self._make_tmp_path()
        try:
            tmp_src = self._connection._shell.join_path(tmpdir, 'mask.dat')
            self._transfer_file(local, tmp_src)
            self._fixup_perms2((tmpdir, tmp_src))
            res = self._low_level_execute_command(
                ruxa.command(ruxacfg, environment, [u'upload', u'--', name, tmp_src]))
            if res.get('rc') != 0:
                # Over SSH with a terminal the program's standard error arrives on standard output.
                why = [to_text(res.get(k, u''), errors='surrogate_or_replace').strip()
                       for k in ('stdout', 'stderr')]
                raise AnsibleActionFail(u'cannot put %s into the mask folder: %s' % (
                    name, u'; '.join(w for w in why if w) or u'exit status %s' % res.get('rc')))
        finally:
            self._remove_tmp_path(tmpdir)
