#!/usr/bin/env python3
"""PELTRA's runs that a case folder cannot hold: the picture from a pipe by
the name "-", outputs that need a name then, an output that is standard
input's own file, where the messages go, and two runs writing one output.
Expected bytes come from the hand-made cases' data (peltra_cases.py).

  peltra_pipe_test.py PELTRA
"""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "cases"))
from peltra_cases import CHAR_0123, SCREEN_0123, TINY, conv, gif, unnamed  # noqa: E402

failures = []


def check(name, got, want):
    if got != want:
        failures.append(f"{name}:\n  got  {got!r}\n  want {want!r}")


def files_in(folder):
    found = {}
    for entry in sorted(os.listdir(folder)):
        with open(os.path.join(folder, entry), "rb") as f:
            found[entry] = f.read()
    return found


def run(peltra, args, cwd, stdin=None, data=None, stdout=subprocess.PIPE):
    result = subprocess.run([peltra] + args, cwd=cwd, input=data, stdin=stdin, stdout=stdout,
                            stderr=subprocess.PIPE, timeout=60)
    check(f"{args}: stderr", result.stderr, b"")
    return result.returncode, result.stdout


def main():
    peltra = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as work:
        # From a pipe: the named outputs are written, each unnamed one is told
        # where its writing line would be.
        got = run(peltra, ["-", "-p=out.p", "-m", "-f=x.f", "-v"], work, data=TINY)
        check("pipe with names", got,
              (1, (conv("-", 8, 8) + "writing screen out.p ...\noptimized using 1 chars\n" + unnamed("map")
                   + "writing font x.f ...\n" + unnamed("preview")).encode()))
        check("pipe with names: files", files_in(work), {"out.p": SCREEN_0123, "x.f": CHAR_0123})
        os.remove(os.path.join(work, "out.p"))
        os.remove(os.path.join(work, "x.f"))

        # No output named: none is made, not even the characters.
        got = run(peltra, ["-", "-p", "-m", "-f"], work, data=TINY)
        check("pipe without names", got,
              (1, (conv("-", 8, 8) + unnamed("screen file") + unnamed("map") + unnamed("font")).encode()))
        check("pipe without names: files", files_in(work), {})

        # Only the picture: nothing to name, status 0.
        check("pipe alone", run(peltra, ["-"], work, data=TINY), (0, conv("-", 8, 8).encode()))

        # Standard input opened on a file: that file is the input, under any name.
        with open(os.path.join(work, "pic.gif"), "wb") as f:
            f.write(TINY)
        with open(os.path.join(work, "pic.gif"), "rb") as f:
            got = run(peltra, ["-", "-p=pic.gif", "-m=pic.m"], work, stdin=f)
        check("standard input's file as output", got,
              (1, (conv("-", 8, 8) + "writing screen pic.gif ...\nerror writing pic.gif: it is the input file !\n"
                   "optimized using 1 chars\nwriting map pic.m ...\n").encode()))
        check("standard input's file unchanged", files_in(work), {"pic.gif": TINY, "pic.m": b"\x00"})
        os.remove(os.path.join(work, "pic.m"))

        # Messages into a file: an output of that file's name is refused and
        # the messages stay whole; the null device takes both.
        with open(os.path.join(work, "log.txt"), "wb") as log:
            code = subprocess.run([peltra, "pic.gif", "-p=log.txt"], cwd=work, stdout=log, timeout=60).returncode
        check("output is the messages' file", (code, files_in(work)["log.txt"]),
              (1, (conv("pic.gif", 8, 8) + "writing screen log.txt ...\n"
                   "error writing log.txt: the messages go there !\n").encode()))
        os.remove(os.path.join(work, "log.txt"))
        check("messages and output to the null device",
              run(peltra, ["pic.gif", "-p=/dev/null"], work, stdout=subprocess.DEVNULL)[0], 0)
        # Messages that cannot be written make the run fail.
        with open("/dev/full", "wb") as full:
            code = subprocess.run([peltra, "pic.gif", "-p=out.p"], cwd=work, stdout=full, timeout=60).returncode
        check("messages to a full disk", code, 1)
        os.remove(os.path.join(work, "out.p"))

        # Two runs writing one output at once leave one run's whole file.
        blank = gif(8, 8, trailer=True)
        with open(os.path.join(work, "blank.gif"), "wb") as f:
            f.write(blank)
        for round_number in range(20):
            runs = [subprocess.Popen([peltra, name, "-p=same.p"], cwd=work, stdout=subprocess.DEVNULL)
                    for name in ("pic.gif", "blank.gif")]
            for r in runs:
                r.wait(timeout=60)
            got = files_in(work)["same.p"]
            if got not in (SCREEN_0123, bytes(4096)):
                failures.append(f"race round {round_number}: same.p is no run's whole file")
                break
        leftovers = [n for n in os.listdir(work) if n.endswith(".tmp")]
        check("no temporary file is left", leftovers, [])

    for failure in failures:
        print("FAIL " + failure)
    print(f"PELTRA pipe runs: {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
