#!/usr/bin/env python3
"""Runs one tool on one case directory and compares everything it did.

A case directory holds:
  args     the arguments, one per line (no shell quoting); absent: none
  files/   the files in the working directory before the run
  expect/  files that are new or changed after the run
  stdout   the expected standard output, byte for byte
  status   the expected exit status (absent: 0)
  only     "posix" or "windows": the case holds only on that kind of system
After the run the working directory must hold exactly files/ overlaid by
expect/, every file byte for byte.

  run_case.py BINARY CASE            one case
  run_case.py --wine BINDIR CASES    every case of CASES/<tool>/ against the
                                     Windows programs in BINDIR, under wine;
                                     standard output is compared with its
                                     CR LF line ends taken as LF
"""
import concurrent.futures
import os
import shutil
import subprocess
import sys
import tempfile


SKIPPED = 77  # CTest's skip status for this runner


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


def run_case(command, case, windows=False):
    """Runs `command` (the program, maybe behind wine) on one case; returns
    the list of differences."""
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
        env = dict(os.environ, WINEDEBUG="-all")
        result = subprocess.run(command + args, cwd=work, stdin=subprocess.DEVNULL,
                                capture_output=True, timeout=300, env=env)
        stdout = result.stdout.replace(b"\r\n", b"\n") if windows else result.stdout
        if stdout != want_stdout:
            failures.append(f"stdout: got {stdout!r}\n        want {want_stdout!r}")
        if result.returncode != want_status:
            failures.append(f"status: got {result.returncode}, want {want_status}")
        if result.stderr and not windows:
            failures.append(f"stderr not empty: {result.stderr!r}")
        if failures and windows and result.stderr:
            failures.append(f"stderr (wine): {result.stderr[-400:]!r}")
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
    return failures


def only(case):
    path = os.path.join(case, "only")
    return open(path).read().strip() if os.path.exists(path) else None


def report(case, failures):
    print(f"FAIL {os.path.relpath(case)}")
    for failure in failures:
        print("  " + failure)


def run_suite_under_wine(bindir, cases_root):
    programs = {"peltra": "image_converter/PELTRA.exe", "orvaq": "symbol_converter/ORVAQ.exe",
                "dorn_vik": "checksum_tool/dorn_vik.exe"}
    jobs = []
    skipped = 0
    for tool, program in programs.items():
        command = ["wine", os.path.abspath(os.path.join(bindir, program))]
        folder = os.path.join(cases_root, tool)
        for name in sorted(os.listdir(folder)):
            case = os.path.join(folder, name)
            if not os.path.isdir(case):
                continue
            if only(case) == "posix":
                skipped += 1
                continue
            jobs.append((command, case))
    # The prefix is made (or brought up to date) before the first case, and
    # its server is left to finish, so that no case starts during it.
    quiet = dict(os.environ, WINEDEBUG="-all")
    subprocess.run(["wineboot", "-i"], capture_output=True, env=quiet)
    subprocess.run(["wineserver", "-w"], capture_output=True, env=quiet)
    passed = failed = 0
    # Wine under load now and then fails to start a program (no output,
    # status 1): a case that fails is run once more, alone, and counts as
    # passed only if that run passes; both are told.
    with concurrent.futures.ThreadPoolExecutor(max_workers=8) as pool:
        results = list(pool.map(lambda job: (job, run_case(job[0], job[1], windows=True)), jobs))
    for (command, case), failures in results:
        if failures:
            again = run_case(command, case, windows=True)
            if again:
                failed += 1
                report(case, failures)
                continue
            print(f"passed on a second run under wine: {os.path.relpath(case)}")
            for failure in failures:
                print("  first run: " + failure)
        passed += 1
    print(f"{passed} passed, {failed} failed, {skipped} skipped")
    return 1 if failed else 0


def main():
    if sys.argv[1] == "--wine":
        return run_suite_under_wine(sys.argv[2], sys.argv[3])
    binary = os.path.abspath(sys.argv[1])
    case = os.path.abspath(sys.argv[2])
    if only(case) == "windows":
        print(f"skipped: {os.path.relpath(case)} holds only on Windows")
        return SKIPPED
    failures = run_case([binary], case)
    if failures:
        report(case, failures)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
