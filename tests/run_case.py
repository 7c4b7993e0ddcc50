#!/usr/bin/env python3
"""Runs one tool on one case directory and compares everything it did.

A case directory holds:
  args     the arguments, one per line (no shell quoting); absent: none
  files/   the files in the working directory before the run
  expect/  files that are new or changed after the run
  stdout   the expected standard output, byte for byte
  status   the expected exit status (absent: 0)
After the run the working directory must hold exactly files/ overlaid by
expect/, every file byte for byte.
"""
import os
import shutil
import subprocess
import sys
import tempfile


def tree(root):
    found = {}
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                found[os.path.relpath(path, root)] = f.read()
    return found


def describe(data):
    return f"{len(data)} bytes: {data[:64]!r}{'...' if len(data) > 64 else ''}"


def main():
    binary = os.path.abspath(sys.argv[1])
    case = os.path.abspath(sys.argv[2])
    args = []
    if os.path.exists(os.path.join(case, "args")):
        with open(os.path.join(case, "args"), "rb") as f:
            args = [a.decode("latin-1") for a in f.read().split(b"\n")]
        if args and args[-1] == "":
            args.pop()
    with open(os.path.join(case, "stdout"), "rb") as f:
        want_stdout = f.read()
    want_status = 0
    if os.path.exists(os.path.join(case, "status")):
        with open(os.path.join(case, "status")) as f:
            want_status = int(f.read().strip())

    failures = []
    with tempfile.TemporaryDirectory() as work:
        files = os.path.join(case, "files")
        if os.path.isdir(files):
            shutil.copytree(files, work, dirs_exist_ok=True, symlinks=True)
        want = tree(files) if os.path.isdir(files) else {}
        want.update(tree(os.path.join(case, "expect")))
        result = subprocess.run([binary] + args, cwd=work, stdin=subprocess.DEVNULL,
                                capture_output=True, timeout=120)
        if result.stdout != want_stdout:
            failures.append(f"stdout: got {result.stdout!r}\n        want {want_stdout!r}")
        if result.returncode != want_status:
            failures.append(f"status: got {result.returncode}, want {want_status}")
        if result.stderr:
            failures.append(f"stderr not empty: {result.stderr!r}")
        got = tree(work)
        for name in sorted(set(want) | set(got)):
            if name not in got:
                failures.append(f"{name}: missing")
            elif name not in want:
                failures.append(f"{name}: not expected ({describe(got[name])})")
            elif got[name] != want[name]:
                g, w = got[name], want[name]
                at = next((i for i in range(min(len(g), len(w))) if g[i] != w[i]), min(len(g), len(w)))
                failures.append(f"{name}: differs at byte {at} (got {describe(g)}, want {describe(w)})")
    if failures:
        print(f"FAIL {os.path.relpath(case)}")
        for failure in failures:
            print("  " + failure)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
