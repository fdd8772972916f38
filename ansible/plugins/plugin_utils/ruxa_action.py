# -*- coding: utf-8 -*-
# Copyright: contributors to the tolvek.ruxa collection
# GNU General Public License v3.0+ (see https://www.gnu.org/licenses/gpl-3.0.txt)
"""The part every tolvek.ruxa action plugin shares: its arguments checked against its options, the
environment that reaches ruxacfg, and ruxacfg run through the connection's shell alone."""

from __future__ import absolute_import, division, print_function
__metaclass__ = type

from ansible.errors import AnsibleActionFail, AnsibleError
from ansible.module_utils.common.text.converters import to_bytes, to_text
from ansible.plugins.action import ActionBase

from ansible_collections.tolvek.ruxa.plugins.plugin_utils import ruxa

try:
    # Raised by the task's `timeout:` from a signal, wherever the action is at that moment.
    from ansible.executor.task_executor import TaskTimeoutError
except ImportError:  # pragma: no cover - every supported ansible-core has it
    class TaskTimeoutError(BaseException):
        pass


class RuxaActionBase(ActionBase):
    """Runs ruxacfg on the camera with shell commands only: no module, no Python, no temporary
    folder and no file transfer, so that a camera needs a POSIX shell and ruxacfg alone."""

    TRANSFERS_FILES = False
    _requires_connection = True
    # The task's own options beside ruxacfg and environment.
    ARGUMENT_OPTIONS = {}

    def _early_needs_tmp_path(self):
        # Nothing is ever written on the camera but through ruxacfg.
        return False

    def _arguments(self, result, task_vars):
        """The task's arguments checked against the options, with ruxacfg and the environment
        resolved; None (and `result` failed) when they are refused."""
        options = dict(ruxa.COMMON_OPTIONS)
        options.update(self.ARGUMENT_OPTIONS)
        try:
            validation, args = self.validate_argument_spec(argument_spec=options)
        except AnsibleActionFail as e:
            # Its own result would carry an empty traceback.
            result.update(failed=True, msg=to_text(e.message))
            return None
        del validation

        def var(name, default):
            return self._templar.template(task_vars.get(name, default))

        try:
            raw = {}
            self._compute_environment_string(raw_environment_out=raw)
            extra = args.get('environment')
            self._env = ruxa.merged_environment(
                raw, var('ruxa_environment', {}) if extra is None else extra)
            self._ruxacfg_program = args.get('ruxacfg') or var('ruxa_ruxacfg', 'ruxacfg')
            ruxa.command(self._ruxacfg_program, self._env, [])
        except (ruxa.RuxaError, AnsibleError) as e:
            result.update(failed=True, msg=to_text(e))
            return None
        return args

    def _ruxacfg(self, args, data=None):
        """Runs ruxacfg ARGS on the camera, `data` (text or bytes) on its standard input."""
        cmd = ruxa.command(self._ruxacfg_program, self._env, args)
        if data is not None and not isinstance(data, bytes):
            data = to_bytes(data)
        return self._low_level_execute_command(cmd, in_data=data)

    def _version(self):
        """The camera's `ruxacfg --version`, for a message; empty when it cannot be had."""
        try:
            res = self._ruxacfg([u'--version'])
        except AnsibleError:
            return u''
        return to_text(res.get('stdout', u''), errors='surrogate_or_replace')

    def _reconnect(self):
        """A fresh connection for the one read after a change whose answer was lost."""
        try:
            self._connection.close()
        except Exception:  # pylint: disable=broad-except
            pass  # closing a dead connection may fail in its own ways; the read will tell
