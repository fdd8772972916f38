#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright: contributors to the tolvek.ruxa collection
# GNU General Public License v3.0+ (see https://www.gnu.org/licenses/gpl-3.0.txt)

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
module: facts
short_description: A camera's analytics settings as host facts
version_added: 1.0.0
description:
  - Runs C(ruxacfg show --json) and sets its document and a flat map of its values as facts,
    for dashboards and fact caches.
  - A function that cannot be read is a warning, and is listed in C(ruxa_unreadable).
author:
  - tolvek.ruxa contributors
extends_documentation_fragment:
  - tolvek.ruxa.ruxacfg
options: {}
attributes:
  action_group:
    support: full
    membership: [tolvek.ruxa.ruxa]
  check_mode:
    support: full
    description: Reads only.
  diff_mode:
    support: none
  facts:
    support: full
    description: Sets the facts below.
'''

EXAMPLES = r'''
- name: Read the cameras' settings
  tolvek.ruxa.facts:

- name: Values a sensor or frame-rate change left out of range
  ansible.builtin.debug:
    msg: "{{ item.key }}={{ item.value.value }}, allowed {{ item.value.min }} to {{ item.value.max }}"
  loop: "{{ ruxa_out_of_range | dict2items }}"
'''

RETURN = r'''
ansible_facts:
  description: The facts.
  returned: success
  type: complex
  contains:
    ruxa_show:
      description: The whole C(ruxacfg show --json) document (values, ranges, running functions).
      type: dict
    ruxa_revision:
      description: The settings' revision.
      type: str
      sample: 8105e9b700b13d23
    ruxa_values:
      description: Every setting as C(func.field) to its value.
      type: dict
      sample: {"od.interval": 6, "od.maskFile": "vmsk_sample.dat"}
    ruxa_out_of_range:
      description: The keys whose value lies outside what the camera allows now (after a sensor
        or frame-rate change), each with its value and range.
      type: dict
      sample: {"od.interval": {"value": 2, "min": 4, "max": 8}}
    ruxa_unreadable:
      description: Functions that could not be read.
      type: list
      elements: str
changed:
  description: Always false.
  returned: always
  type: bool
msg:
  description: Why the camera could not be read.
  returned: failure
  type: str
rc:
  description: ruxacfg's exit status.
  returned: failure
  type: int
'''
