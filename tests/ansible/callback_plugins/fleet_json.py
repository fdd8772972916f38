# The fleet test's stdout callback: every play, task and host result as one JSON document, the
# shape the test reads. ansible-core has no JSON callback of its own (that one lives in a
# collection Debian's ansible-core does not carry), and the test must run on ansible-core alone.
from __future__ import absolute_import, division, print_function
__metaclass__ = type

import json

from ansible.plugins.callback import CallbackBase

DOCUMENTATION = '''
    name: fleet_json
    type: stdout
    short_description: plays, tasks and host results as one JSON document
    description: For the fleet test only.
'''


class CallbackModule(CallbackBase):
    CALLBACK_VERSION = 2.0
    CALLBACK_TYPE = 'stdout'
    CALLBACK_NAME = 'fleet_json'

    def __init__(self, display=None):
        super(CallbackModule, self).__init__(display)
        self.plays = []

    def v2_playbook_on_play_start(self, play):
        self.plays.append({'play': {'name': play.get_name()}, 'tasks': []})

    def _task(self, task):
        if self.plays:
            self.plays[-1]['tasks'].append({'task': {'name': task.get_name()}, 'hosts': {}})

    def v2_playbook_on_task_start(self, task, is_conditional):
        self._task(task)

    def v2_playbook_on_handler_task_start(self, task):
        self._task(task)

    def _host(self, result, **extra):
        if not self.plays or not self.plays[-1]['tasks']:
            return
        found = dict(result._result)
        found.update(extra)
        found['action'] = result._task.action
        self.plays[-1]['tasks'][-1]['hosts'][result._host.get_name()] = found

    def v2_runner_on_ok(self, result, **kwargs):
        self._host(result)

    def v2_runner_on_failed(self, result, ignore_errors=False, **kwargs):
        self._host(result, failed=True)

    def v2_runner_on_unreachable(self, result, **kwargs):
        self._host(result, unreachable=True)

    def v2_runner_on_skipped(self, result, **kwargs):
        self._host(result, skipped=True)

    def v2_playbook_on_stats(self, stats):
        summary = {h: stats.summarize(h) for h in sorted(stats.processed)}
        self._display.display(json.dumps({'plays': self.plays, 'stats': summary},
                                          default=str, sort_keys=True))
