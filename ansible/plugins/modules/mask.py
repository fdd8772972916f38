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
  - Compares the camera's file of that name by checksum (C(sha256sum), or POSIX C(cksum) where
    the camera lacks it). Unchanged when the same bytes are there and chosen.
  - Otherwise copies the file through the connection's file transfer to a temporary name and hands
    it to C(ruxacfg upload), which judges it by the camera's own rules (a name of letters, digits
    and underscores with one dot and C(.dat); at most 64 KiB; a kind's code, a header and a data
    area that fit; never over a file chosen now, by any mask key or as the common mask) under the
    camera's settings lock and puts it into the mask folder whole; then chooses it with
    C(ruxacfg set KEY=NAME), which refuses a file of another kind than O(key) takes.
  - A refusal fails the task with the camera's reason; give a new mask another name than a chosen
    one.
  - Works on a camera with a POSIX shell and no Python.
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
    description: The file's name on the camera; the base name of O(src) when not given.
    type: str
  key:
    description: The key that chooses the file.
    type: str
    required: true
    choices: [od.maskFile, od.detFile, od.vmfFile, fd.deadBandFile, fd.windFile]
  root:
    description:
      - The camera root the mask folder lies under (the simulator's C(TOLVEK_ROOT)).
      - When not given, C(TOLVEK_ROOT) of the environment, else C(/).
    type: str
attributes:
  check_mode:
    support: full
    description: Compares only.
  diff_mode:
    support: full
    description: The key's choice and the file's checksum, before and after.
'''

EXAMPLES = r'''
- name: The site's OD mask
  tolvek.ruxa.mask:
    src: masks/vmsk_lobby.dat
    key: od.maskFile
'''

RETURN = r'''
old:
  description: The key's choice before.
  returned: success
  type: str
  sample: none
new:
  description: The key's choice after.
  returned: success
  type: str
  sample: vmsk_lobby.dat
uploaded:
  description: Whether the file was (or in check mode would be) copied.
  returned: success
  type: bool
checksum:
  description: The SHA-256 of the file.
  returned: success
  type: str
'''
