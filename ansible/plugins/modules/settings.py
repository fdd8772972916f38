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
    Nothing is changed on it, and C(changed) is false.
  - When the connection is lost or the task's C(timeout) runs out during the change, the task
    reads the camera again, once, on a fresh connection, and reports what it found (changed, or
    a failure that says what the camera holds).
  - A ruxacfg that answers without a revision is refused, with the version needed.
  - Works on a camera with a POSIX shell and no Python.
author:
  - tolvek.ruxa contributors
extends_documentation_fragment:
  - tolvek.ruxa.ruxacfg
options:
  settings:
    description:
      - ruxacfg keys (C(func.field), for example C(od.interval)) and their values. Numbers in
        decimal (a float with no fraction is taken as the whole number), switches as 0 or 1 (or
        true and false), mask choices (C(common.maskFile), the common OD/FD mask, among them) as
        file names or C(none).
      - Keys must match C(^[a-z]+\.[A-Za-z][A-Za-z0-9]*$); a value may not hold a line break.
      - The keys, each with what it takes on any camera (C(ruxacfg show) gives a camera's own
        ranges).
      # ruxa-table begin: the lines up to the end mark are written from the table of settings
      - 'C(od.output) Detection outputs. Values: 1 DO output only, 2 SO output only, 3 DO and SO
        output, 5 DO output with alarm, 6 SO output with alarm, 7 DO and SO output with alarm.'
      - 'C(od.res) Detection resolution. Values: 0 Low, 1 Middle, 2 High.'
      - 'C(od.interval) Interval (frames). From the shortest interval at this frame rate (2, or 4 at
        60, 59.94 and 50 frames per second) to 8.'
      - 'C(od.diffImgNum) Difference images. 1 to 15.'
      - 'C(od.alarmTimes) Alarm times. 0 to 300.'
      - 'C(od.scalingMode) Scaling mode. Values: 0 Disable, 1 Enable.'
      - 'C(od.maskFile) OD mask file. A file name of the mask folder, or C(none).'
      - 'C(od.detFile) OD detect area file. A file name of the mask folder, or C(none).'
      - 'C(od.vmfFile) VMF mask file. A file name of the mask folder, or C(none).'
      - 'C(ta.alarmMethod) Alarm method. Values: 0 Level Alarm, 1 Trigger Alarm.'
      - 'C(ta.deFocusAlarmTime) Defocus alarm period. 0 to 300.'
      - 'C(ta.gcRegionSens) Global change: sensitivity (%). 0 to 100.'
      - 'C(ta.gcAreaRate) Global change: threshold ratio (%). 0 to 100.'
      - 'C(ta.gcWaitTime) Global change: interval time (frames). 0 to 300.'
      - 'C(ta.gcAlarmShape) Global change: alarm lifetime (frames). 0 to 300.'
      - 'C(ta.dfThresh) Defocus: contrast sensitivity. 0 to 1360.'
      - 'C(ta.dfPixelRate) Defocus: high-contrast pixels (%). 0 to 100.'
      - 'C(ta.dfAreaRate) Defocus: threshold ratio (%). 0 to 100.'
      - 'C(ta.dfRepeatTh) Defocus: false report removal (frames). 0 to 300.'
      - 'C(ta.dfAlarmShape) Defocus: alarm lifetime (frames). 0 to 300.'
      - 'C(fd.verticalFlip) Vertical flip. Values: 0 off, 1 on.'
      - 'C(fd.enableSizeRestrict) Size restriction. Values: 0 off, 1 on.'
      - 'C(fd.minSize) Smallest face size. From the sensor''s smallest face (at least 40) up to
        fd.maxSize.'
      - 'C(fd.maxSize) Largest face size. From fd.minSize up to the sensor''s largest face (at most
        1280).'
      - 'C(fd.angle) Detect angle. Values: 0 0 degree, 1 -90 degree, 2 +90 degree.'
      - 'C(fd.threshRatio) Threshold ratio. 0 to 64.'
      - 'C(fd.deadBandFile) Dead-band mask file. A file name of the mask folder, or C(none).'
      - 'C(fd.windFile) Wind mask file. A file name of the mask folder, or C(none).'
      - 'C(dis.suppressLocalMotion) Local motion suppression. Values: 0 off, 1 on.'
      - 'C(dis.suppressIlluminanceChange) Illuminance change suppression. Values: 0 off, 1 on.'
      - 'C(dis.suppressPlainBackground) Plain background suppression. Values: 0 off, 1 on.'
      - 'C(dis.suppressSlowMotion) Slow motion suppression. Values: 0 off, 1 on.'
      - 'C(dis.suppressFrameDifference) Frame difference suppression. Values: 0 off, 1 on.'
      - 'C(common.maskVal) Common mask value. 0 to 255.'
      - 'C(common.maskFile) Common mask file. A file name of the mask folder, or C(none).'
      # ruxa-table end
    type: dict
    required: true
attributes:
  action_group:
    support: full
    membership: [tolvek.ruxa.ruxa]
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

- name: On the simulated camera, with the play's environment
  tolvek.ruxa.settings:
    settings: {od.interval: 6}
    ruxacfg: /opt/ruxa/bin/ruxacfg
  environment:
    TOLVEK_ROOT: /srv/cameras/cam01
'''

RETURN = r'''
changed:
  description: Whether the camera's settings changed (in check mode, would change).
  returned: always
  type: bool
changes:
  description: The changes made (those the preview would make in check mode); empty on failure.
  returned: always
  type: list
  elements: dict
  sample: [{"key": "od.interval", "old": 4, "new": 6}]
  contains:
    key:
      description: The key.
      type: str
    old:
      description: The camera's value before (a number, or a mask file's name).
      type: raw
    new:
      description: The value after.
      type: raw
refused:
  description: The refused pairs, with C(reason) and, where known, C(min), C(max), C(values), C(blockedBy).
  returned: always
  type: list
  elements: dict
  sample: [{"key": "od.interval", "value": "2", "reason": "out of range, allowed 3 to 8", "min": 3, "max": 8}]
other_changes:
  description: On a camera that refused a pair, what the pairs it takes would change; nothing was changed.
  returned: when a pair was refused
  type: list
  elements: dict
  sample: [{"key": "fd.minSize", "old": 160, "new": 130}]
revision:
  description: The settings' revision after the run.
  returned: when ruxacfg answered
  type: str
  sample: 8105e9b700b13d23
rc:
  description: ruxacfg's exit status (1 refused or failed, 2 usage, 3 stale).
  returned: failure
  type: int
stale:
  description: True when the settings changed between the preview and the change.
  returned: when the change was refused
  type: bool
errors:
  description: The lines of ruxacfg's standard error.
  returned: failure
  type: list
  elements: str
msg:
  description: Why the task failed.
  returned: failure
  type: str
warnings:
  description: That the change's answer was lost and the camera was read again.
  returned: when the change's answer was lost
  type: list
  elements: str
'''
