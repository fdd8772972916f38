# -*- coding: utf-8 -*-
# Copyright: contributors to the tolvek.ruxa collection
# GNU General Public License v3.0+ (see https://www.gnu.org/licenses/gpl-3.0.txt)

from __future__ import absolute_import, division, print_function
__metaclass__ = type

from ansible.errors import AnsibleError
from ansible.module_utils.common.text.converters import to_text

from ansible_collections.tolvek.ruxa.plugins.plugin_utils import ruxa
from ansible_collections.tolvek.ruxa.plugins.plugin_utils.ruxa_action import RuxaActionBase


class ActionModule(RuxaActionBase):
    """A camera's analytics settings (ruxacfg show --json) as host facts."""

    def run(self, tmp=None, task_vars=None):
        task_vars = task_vars or {}
        result = super(ActionModule, self).run(tmp, task_vars)
        del tmp
        result['changed'] = False
        if self._arguments(result, task_vars) is None:
            return result

        res = self._ruxacfg([u'show', u'--json'])
        try:
            show = ruxa.parse_json(res, 'ruxacfg show --json')
        except AnsibleError as e:
            result.update(failed=True, msg=to_text(e), rc=res.get('rc'))
            return result

        # A function that cannot be read is an "error" in the document and exit status 1: the
        # others are still facts, and the unreadable ones are named.
        unreadable = sorted(f for f, body in show.items()
                            if isinstance(body, dict) and 'error' in body)
        if res.get('rc') != 0:
            result['warnings'] = ['ruxacfg show exited %s; unreadable: %s'
                                  % (res.get('rc'), ', '.join(unreadable) or 'see ruxa_show')]
        result['ansible_facts'] = {
            'ruxa_show': show,
            'ruxa_revision': show.get('revision'),
            'ruxa_values': ruxa.flat_values(show),
            'ruxa_out_of_range': ruxa.out_of_range(show),
            'ruxa_unreadable': unreadable,
        }
        return result
