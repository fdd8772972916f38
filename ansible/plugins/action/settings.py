# -*- coding: utf-8 -*-
# Copyright: contributors to the tolvek.ruxa collection
# GNU General Public License v3.0+ (see https://www.gnu.org/licenses/gpl-3.0.txt)

from __future__ import absolute_import, division, print_function
__metaclass__ = type

from ansible.errors import AnsibleConnectionFailure, AnsibleError
from ansible.module_utils.common.text.converters import to_text

from ansible_collections.tolvek.ruxa.plugins.plugin_utils import ruxa
from ansible_collections.tolvek.ruxa.plugins.plugin_utils.ruxa_action import (
    RuxaActionBase, TaskTimeoutError)


class ActionModule(RuxaActionBase):
    """Brings a camera's analytics settings to the given values with ruxacfg import, all or
    nothing, through the connection's shell alone (the camera needs no Python)."""

    ARGUMENT_OPTIONS = {'settings': {'type': 'dict', 'required': True}}

    def run(self, tmp=None, task_vars=None):
        task_vars = task_vars or {}
        result = super(ActionModule, self).run(tmp, task_vars)
        del tmp
        result.update(changed=False, changes=[], refused=[])
        args = self._arguments(result, task_vars)
        if args is None:
            return result
        try:
            pairs = ruxa.render_pairs(args['settings'])
        except ruxa.RuxaError as e:
            result.update(failed=True, msg=to_text(e))
            return result

        # The preview says what would change and the revision it saw; the change is then made
        # only on that same revision, so a camera changed in between is never overwritten.
        preview, failure = self._import(ruxa.import_args(True), pairs, 'ruxacfg import --dry-run')
        if failure:
            result.update(failure)
            return result
        changes = preview.get('changes') or []
        result.update(revision=preview.get('revision'), changes=changes,
                      refused=preview.get('refused') or [])
        if not preview.get('ok', False) or preview.get('rc') != ruxa.EXIT_OK:
            result.update(failed=True, rc=preview.get('rc'), errors=preview.get('errors') or [],
                          msg=ruxa.failure_message(preview, preview.get('rc')))
            if result['refused']:
                result['other_changes'] = self._other_changes(args['settings'], result['refused'])
            return result
        if not ruxa.REVISION_RE.match(preview.get('revision') or u''):
            # A change without --if-revision could overwrite one made since the preview.
            result.update(failed=True, changes=[], msg=ruxa.outdated_ruxacfg(
                u'ruxacfg answered without a revision, so a change made on the camera after '
                u'the preview could be overwritten; nothing was changed', self._version()))
            return result

        if changes and self._task.diff:
            result['diff'] = ruxa.diff_of(changes, 'ruxacfg')
        result['changed'] = bool(changes)
        if not changes or self._play_context.check_mode:
            return result

        lost = None
        try:
            done, failure = self._import(ruxa.import_args(False, preview['revision']), pairs,
                                         'ruxacfg import')
        except (AnsibleConnectionFailure, TaskTimeoutError) as e:
            lost = u'the connection was lost during the change' if isinstance(
                e, AnsibleConnectionFailure) else u'the change ran out of time (timeout %s)' % (
                    self._task.timeout,)
            lost = u'%s: %s' % (lost, to_text(e)) if to_text(e) else lost
        else:
            if failure:
                lost = failure['msg']
        if lost is not None:
            return self._settle(result, preview, pairs, lost)

        result['revision'] = done.get('revision')
        if done.get('rc') != ruxa.EXIT_OK or not done.get('ok', False):
            # Nothing was changed: ruxacfg undoes a failed change as a whole.
            result.update(failed=True, changed=False, rc=done.get('rc'),
                          stale=bool(done.get('stale')), refused=done.get('refused') or [],
                          errors=done.get('errors') or [], changes=[],
                          msg=ruxa.failure_message(done, done.get('rc')))
            result.pop('diff', None)
            return result
        result['changes'] = done.get('changes') or []
        return result

    def _import(self, args, pairs, what):
        """One ruxacfg import; its JSON result with its exit status as `rc`, or a failure."""
        res = self._ruxacfg(args, pairs)
        if res.get('rc') == ruxa.EXIT_USAGE:
            return None, {'failed': True, 'rc': res.get('rc'), 'msg': ruxa.outdated_ruxacfg(
                u'%s was refused as a usage error' % what, self._version())}
        try:
            doc = ruxa.parse_json(res, what)
        except AnsibleError as e:
            return None, {'failed': True, 'msg': to_text(e), 'rc': res.get('rc')}
        doc['rc'] = res.get('rc')
        return doc, None

    def _other_changes(self, settings, refused):
        """On a refused camera, what the pairs it takes would change (a drift report names
        them too); nothing is changed."""
        rest = ruxa.without_refused(settings, refused)
        if not rest:
            return []
        try:
            doc, failure = self._import(ruxa.import_args(True), ruxa.render_pairs(rest),
                                        'ruxacfg import --dry-run')
        except (ruxa.RuxaError, AnsibleError):
            return []
        return [] if failure else doc.get('changes') or []

    def _settle(self, result, preview, pairs, lost):
        """The change's answer was lost: one fresh connection and a second preview of the same
        pairs tell whether it was made."""
        result.pop('diff', None)
        self._reconnect()
        try:
            again, failure = self._import(ruxa.import_args(True), pairs, 'ruxacfg import --dry-run')
        except AnsibleConnectionFailure as e:
            result.update(unreachable=True, changed=False, changes=[], msg=(
                u'%s; whether the change was made is not known: the camera could not be read '
                u'again (%s)' % (lost, to_text(e))))
            return result
        if failure:
            result.update(failed=True, changed=False, changes=[], msg=(
                u'%s; whether the change was made is not known: %s' % (lost, failure['msg'])))
            return result
        outcome = ruxa.settle(preview, again)
        result['revision'] = again.get('revision')
        if outcome == 'landed':
            result['warnings'] = [u'%s; read again, the camera holds the wanted values' % lost]
            if self._task.diff:
                result['diff'] = ruxa.diff_of(result['changes'], 'ruxacfg')
            return result
        result.update(failed=True, changes=[], changed=outcome == 'moved')
        now = (ruxa.holds(again.get('changes') or []) if again.get('ok')
               else ruxa.failure_message(again, again.get('rc')))
        if outcome == 'untouched':
            result['msg'] = u'%s; nothing was changed: the camera holds: %s' % (lost, now)
        else:
            result['msg'] = (u'%s; the settings changed on the camera since the preview, but '
                             u'not to the wanted values: the camera holds: %s' % (lost, now))
        return result
