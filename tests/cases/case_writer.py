"""Writes one end-to-end case directory; shared by the case scripts."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from testdata import write_case  # noqa: E402


def case(tool, name, args, stdout, files=None, expect=None, status=0, only=None):
    write_case(os.path.join(HERE, tool, name), args, stdout, files, expect, status, only)


def error_cases(tool, table):
    """Rows of (name, args, files before, stdout, status, files after, only):
    every way a run can fail, with what it prints and leaves behind."""
    for name, args, files, stdout, status, expect, only in table:
        case(tool, name, args, stdout, files=files, expect=expect, status=status, only=only)
