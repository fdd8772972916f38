# -*- coding: utf-8 -*-
# Copyright: contributors to the tolvek.ruxa collection
# GNU General Public License v3.0+ (see https://www.gnu.org/licenses/gpl-3.0.txt)

from __future__ import absolute_import, division, print_function
__metaclass__ = type

from ansible.errors import AnsibleError
from ansible.module_utils.common.text.converters import to_bytes, to_text
from ansible.plugins.action import ActionBase

from ansible_collections.tolvek.ruxa.plugins.plugin_utils import ruxa


class ActionModule(ActionBase):
    """Brings a camera's analytics settings to the given values with ruxacfg import, all or
    nothing, through the connection's shell alone (the camera needs no Python)."""

    TRANSFERS_FILES = False
    _VALID_ARGS = frozenset(('settings', 'ruxacfg', 'environment'))
    _requires_connection = True

    def _option(self, name, var, default, task_vars):
        if name in self._task.args and self._task.args[name] is not None:
            return self._task.args[name]
        return self._templar.template(task_vars.get(var, default))

    def _ruxacfg(self, ruxacfg, environment, args, data=None):
        cmd = ruxa.command(ruxacfg, environment, args)
        res = self._low_level_execute_command(
            cmd, in_data=to_bytes(data) if data is not None else None)
        return res, cmd

    def run(self, tmp=None, task_vars=None):
        task_vars = task_vars or {}
        result = super(ActionModule, self).run(tmp, task_vars)
        del tmp

        try:
            ruxacfg = self._option('ruxacfg', 'ruxa_ruxacfg', 'ruxacfg', task_vars)
            environment = self._option('environment', 'ruxa_environment', {}, task_vars)
            pairs = ruxa.render_pairs(self._task.args.get('settings'))
            preview_cmd = ruxa.command(ruxacfg, environment, ruxa.import_args(True))
        except ruxa.RuxaError as e:
            result.update(failed=True, msg=to_text(e))
            return result

        # The preview says what would change and the revision it saw; the change is then made
        # only on that same revision, so a camera changed in between is never overwritten.
        res, cmd = self._ruxacfg(ruxacfg, environment, ruxa.import_args(True), pairs)
        try:
            preview = ruxa.parse_json(res, 'ruxacfg import --dry-run')
        except AnsibleError as e:
            result.update(failed=True, msg=to_text(e), rc=res.get('rc'), cmd=preview_cmd)
            return result

        changes = preview.get('changes') or []
        result['revision'] = preview.get('revision')
        result['changes'] = changes
        result['refused'] = preview.get('refused') or []
        if res.get('rc') != ruxa.EXIT_OK or not preview.get('ok', False):
            result.update(failed=True, rc=res.get('rc'), errors=preview.get('errors') or [],
                          msg=ruxa.failure_message(preview, res.get('rc')))
            return result

        result['changed'] = bool(changes)
        if changes and self._task.diff:
            result['diff'] = ruxa.diff_of(changes, 'ruxacfg')
        if not changes or self._play_context.check_mode:
            return result

        res, cmd = self._ruxacfg(ruxacfg, environment,
                                 ruxa.import_args(False, preview.get('revision')), pairs)
        try:
            done = ruxa.parse_json(res, 'ruxacfg import')
        except AnsibleError as e:
            result.update(failed=True, msg=to_text(e), rc=res.get('rc'))
            return result
        result['revision'] = done.get('revision')
        if res.get('rc') != ruxa.EXIT_OK or not done.get('ok', False):
            # Nothing was changed: ruxacfg undoes a failed change as a whole.
            result.update(failed=True, changed=False, rc=res.get('rc'), stale=bool(done.get('stale')),
                          refused=done.get('refused') or [], errors=done.get('errors') or [],
                          msg=ruxa.failure_message(done, res.get('rc')))
            result.pop('diff', None)
            return result
        result['changes'] = done.get('changes') or []
        return result
