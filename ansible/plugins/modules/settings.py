#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright: contributors to the tolvek.ruxa collection
# GNU General Public License v3.0+ (see https://www.gnu.org/licenses/gpl-3.0.txt)

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
module: settings
short_description: Bring a camera's analytics settings to given values
version_added: 1.0.0
description:
  - Gives the key=value pairs to C(ruxacfg import) on standard input, first as a preview
    (C(--dry-run --json)), then, unless in check mode and only when the preview lists changes,
    for real with C(--if-revision) set to the revision the preview saw.
  - All or nothing on each camera; a camera whose settings changed between the preview and the
    change is left as it is and the task fails there (run again).
  - A pair that the camera refuses (a value outside this camera's range, a state that does not
    let the field change now) fails that host with ruxacfg's reason and what the key allows.
    Nothing is changed on it.
  - Works on a camera with a POSIX shell and no Python.
author:
  - tolvek.ruxa contributors
extends_documentation_fragment:
  - tolvek.ruxa.ruxacfg
options:
  settings:
    description:
      - ruxacfg keys (C(func.field), for example C(od.interval)) and their values. Numbers in
        decimal, switches as 0 or 1 (or true and false), mask choices as file names or C(none).
      - Keys must match C(^[a-z]+\.[A-Za-z][A-Za-z0-9]*$); a value may not hold a line break.
    type: dict
    required: true
attributes:
  check_mode:
    support: full
    description: The preview alone runs; C(changed) says whether the change would change anything.
  diff_mode:
    support: full
    description: Each changed key, with the camera's value before and the wanted value after.
'''

EXAMPLES = r'''
- name: Golden detection settings
  tolvek.ruxa.settings:
    settings:
      od.interval: 6
      od.diffImgNum: 9
      ta.gcRegionSens: 70

- name: On the simulated camera
  tolvek.ruxa.settings:
    settings: {od.interval: 6}
    ruxacfg: /opt/ruxa/bin/ruxacfg
    environment:
      TOLVEK_ROOT: /srv/cameras/cam01
'''

RETURN = r'''
changes:
  description: The changes made (those the preview would make in check mode).
  returned: success
  type: list
  elements: dict
  sample: [{"key": "od.interval", "old": 4, "new": 6}]
refused:
  description: The refused pairs, with C(reason) and, where known, C(min), C(max), C(values), C(blockedBy).
  returned: always
  type: list
  elements: dict
  sample: [{"key": "od.interval", "value": "2", "reason": "out of range, allowed 3 to 8", "min": 3, "max": 8}]
revision:
  description: The settings' revision after the run.
  returned: always
  type: str
  sample: 8105e9b700b13d23
stale:
  description: True when the settings changed between the preview and the change.
  returned: failure
  type: bool
errors:
  description: The lines of ruxacfg's standard error.
  returned: failure
  type: list
  elements: str
'''
