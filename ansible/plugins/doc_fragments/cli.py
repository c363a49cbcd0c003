# -*- coding: utf-8 -*-
# Copyright 2026 Velkorin maintainers
# All rights reserved; see COPYING.

from __future__ import absolute_import, division, print_function

__metaclass__ = type


class ModuleDocFragment(object):
    # What every module of the collection says of velkorin-cli, the program it runs.
    DOCUMENTATION = r'''
requirements:
  - velkorin-cli 1.3.0 or later on the managed host (the C(velkorin) package)
options:
  cli:
    description: The path of C(velkorin-cli) on the managed host; by default it is looked up on
      C(PATH).
    type: path
'''
