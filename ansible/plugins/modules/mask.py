#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright: contributors to the tolvek.ruxa collection
# GNU General Public License v3.0+ (see https://www.gnu.org/licenses/gpl-3.0.txt)

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
module: mask
short_description: Upload a mask file to a camera and choose it
version_added: 1.0.0
description:
  - Compares the file with the camera's file of that name by the SHA-256 that
    C(ruxacfg masks --json) reports, and reads the key's choice in the same command. Unchanged
    when the same bytes are there and chosen.
  - Otherwise judges the file on the camera first (C(ruxacfg upload --dry-run), the upload's own
    rules, and the kinds of file the key may choose), then sends its bytes on the connection's
    standard input to C(ruxacfg upload NAME -), which puts it into the mask folder whole under
    the camera's settings lock, and chooses it with C(ruxacfg set KEY=NAME).
  - The camera's rules are those of C(ruxacfg upload) (a name of letters, digits and underscores
    with one dot and C(.dat); at most 64 KiB; a kind's code, a header and a data area that fit;
    never over a file chosen now, by any mask key or as the common mask) and of
    C(ruxacfg set) (a file of the kind the key takes).
  - A refusal fails the task with the camera's reason and changes nothing; give a new mask
    another name than a chosen one.
  - No temporary file, file transfer or digest program is needed on the camera, only a POSIX shell
    and ruxacfg.
author:
  - tolvek.ruxa contributors
extends_documentation_fragment:
  - tolvek.ruxa.ruxacfg
options:
  src:
    description: The mask file on the controller (looked up in the role's or play's C(files)).
    type: path
    required: true
  name:
    description: The file's name on the camera; the base name of I(src) when not given.
    type: str
  key:
    description:
      - The key that chooses the file; C(common.maskFile) chooses the common OD/FD mask, which the
        camera's coprocessor must be booted to take.
    type: str
    required: true
    choices: [od.maskFile, od.detFile, od.vmfFile, fd.deadBandFile, fd.windFile, common.maskFile]
attributes:
  action_group:
    support: full
    membership: [tolvek.ruxa.ruxa]
  check_mode:
    support: full
    description: Compares, and predicts the camera's refusals with its dry runs.
  diff_mode:
    support: full
    description: The key's choice and the file's digest, before and after.
'''

EXAMPLES = r'''
- name: The site's OD mask
  tolvek.ruxa.mask:
    src: masks/vmsk_lobby.dat
    key: od.maskFile
'''

RETURN = r'''
changed:
  description: Whether the file was put into the mask folder or chosen (in check mode, would be).
  returned: always
  type: bool
changes:
  description: The change made (in check mode, that would be made), as the settings module
    lists them; the same name before and after when only the file's bytes change. Empty when
    nothing changed or the task failed.
  returned: always
  type: list
  elements: dict
  sample: [{"key": "od.maskFile", "old": "none", "new": "vmsk_lobby.dat"}]
key:
  description: The key.
  returned: after the arguments were taken
  type: str
  sample: od.maskFile
name:
  description: The file's name on the camera.
  returned: after the arguments were taken
  type: str
  sample: vmsk_lobby.dat
old:
  description: The key's choice before (a file name, or C(none)).
  returned: when the camera was read
  type: str
  sample: none
new:
  description: The key's choice after.
  returned: after the arguments were taken
  type: str
  sample: vmsk_lobby.dat
uploaded:
  description: Whether the file was (or in check mode would be) put into the mask folder.
  returned: when the camera was read
  type: bool
checksum:
  description: The SHA-256 of the file.
  returned: after the arguments were taken
  type: str
camera_checksum:
  description: The SHA-256 of the camera's file of that name before; null when it had none.
  returned: when the camera was read
  type: str
refused:
  description: The camera's refusals, each with C(key), C(value) (the file's name) and C(reason).
  returned: when refused
  type: list
  elements: dict
revision:
  description: The settings' revision after the choice.
  returned: when the key's choice changed
  type: str
msg:
  description: Why the task failed.
  returned: failure
  type: str
'''
