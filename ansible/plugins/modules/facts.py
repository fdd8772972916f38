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
    for drift reports and dashboards.
  - A function that cannot be read is a warning, and is listed in C(ruxa_unreadable).
author:
  - tolvek.ruxa contributors
extends_documentation_fragment:
  - tolvek.ruxa.ruxacfg
options: {}
attributes:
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
- tolvek.ruxa.facts:

- name: Keys that differ from the golden settings
  ansible.builtin.debug:
    msg: "{{ item.key }}: camera {{ ruxa_values[item.key] | default('unreadable') }}, golden {{ item.value }}"
  loop: "{{ ruxa_golden | dict2items }}"
  when: ruxa_values[item.key] | default(None) != item.value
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
    ruxa_values:
      description: Every setting as C(func.field) to its value.
      type: dict
      sample: {"od.interval": 6, "od.maskFile": "vmsk_sample.dat"}
    ruxa_out_of_range:
      description: Keys whose value lies outside what the camera allows now (after a sensor or frame-rate change).
      type: list
      elements: str
    ruxa_unreadable:
      description: Functions that could not be read.
      type: list
      elements: str
'''
