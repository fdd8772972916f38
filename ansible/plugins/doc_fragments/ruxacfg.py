# -*- coding: utf-8 -*-
# Copyright: contributors to the tolvek.ruxa collection
# GNU General Public License v3.0+ (see https://www.gnu.org/licenses/gpl-3.0.txt)

from __future__ import absolute_import, division, print_function
__metaclass__ = type


class ModuleDocFragment(object):

    DOCUMENTATION = r'''
options:
  ruxacfg:
    description:
      - The ruxacfg program on the camera, a name on the camera's C(PATH) or a path.
      - When not given, the host variable C(ruxa_ruxacfg), else C(ruxacfg).
    type: str
  environment:
    description:
      - Variables set for ruxacfg's run, over those of the play's and the task's C(environment)
        keyword (which reach ruxacfg too). Exported by the camera's shell before the command,
        each value quoted.
      - On the simulated camera, C(TOLVEK_ROOT) names the camera root.
      - When not given, the host variable C(ruxa_environment), else none.
    type: dict
notes:
  - Runs only shell commands on the camera (an action plugin), with no module, no temporary
    folder and no file transfer. The camera needs a POSIX shell and ruxacfg, nothing else, and
    C(ansible_python_interpreter) is never used.
  - Member of the action group C(tolvek.ruxa.ruxa), so C(module_defaults) with
    C(group/tolvek.ruxa.ruxa) sets C(ruxacfg) and C(environment) for every task of the collection.
'''
