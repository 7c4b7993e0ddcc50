#!/usr/bin/env python3
"""How the three tools write their outputs and their messages, under faults
that a case directory cannot hold: two runs racing on one output, a run
killed while it writes, a full file system, symbolic links, an output that
is where the messages go, messages that cannot be written.

  run_outputs.py DORN_VIK ORVAQ PELTRA

Every output must appear whole or not at all: after any run it holds the
bytes of one whole run (worked out by the shared model, or by the same run
alone on a fresh folder) or the bytes it held before, and no temporary file
is left beside it unless the run was killed.
"""
import os
import random
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import testdata  # noqa: E402

checks = testdata.Checks()
expect = checks.expect
read = testdata.read_file
write = testdata.write_file

ROM_SIZE = 8 << 20  # size code 8: 512 banks


def rom(seed):
    data = bytearray(random.Random(seed).randbytes(ROM_SIZE))
    data[0x148] = 8
    return bytes(data)


def symbols(seed, count=60000):
    rng = random.Random(seed)
    return "".join(f"S{seed}_{k} {rng.randrange(1 << 16):04X}\n" for k in range(count)).encode()


def gif_of_size(width, height):
    """A picture of width x height pixels drawn only in its top-left cell,
    whose top row is 0, 1, 2, 3: a large map with the small font FONT."""
    return testdata.gif(width, height, testdata.image(0, 0, 8, 8, bytes([0x44, 0x34, 0x05])))


# The drawn cell's character, then the blank one.
FONT = bytes([0x50, 0x30]) + bytes(14) + bytes(16)


start = testdata.start_limited


def run(program, *args, cwd, **options):
    process = start(program, *args, cwd=cwd, **options)
    out, err = process.communicate(timeout=120)
    if err:
        expect(f"{os.path.basename(program)} {' '.join(args)}: stderr", err[:200], b"")
    return process.returncode, out


def leftovers(folder, names):
    """Files in `folder` other than `names`: temporary files left behind."""
    return sorted(set(os.listdir(folder)) - set(names))


def jobs(tools, work):
    """For each tool: (label, program, folder, arguments of run A and run B,
    the output's name, its bytes after A and after B alone)."""
    dorn_vik, orvaq, peltra = tools
    found = []
    folder = os.path.join(work, "dorn_vik")
    os.mkdir(folder)
    a, b = rom(1), rom(2)
    write(os.path.join(folder, "a.gb"), a)
    write(os.path.join(folder, "b.gb"), b)
    found.append(("dorn_vik", dorn_vik, folder, ["a.gb", "out.gb"], ["b.gb", "out.gb"], "out.gb",
                  testdata.patched(a), testdata.patched(b)))

    folder = os.path.join(work, "orvaq")
    os.mkdir(folder)
    write(os.path.join(folder, "a.txt"), symbols(1))
    write(os.path.join(folder, "b.txt"), symbols(2))
    alone = []
    for name in ("a.txt", "b.txt"):
        status, _ = run(orvaq, "--syntax=rgbasm", name, "alone.inc", cwd=folder)
        expect(f"ORVAQ {name} alone", status, 0)
        alone.append(read(os.path.join(folder, "alone.inc")))
        os.remove(os.path.join(folder, "alone.inc"))
    found.append(("ORVAQ", orvaq, folder, ["--syntax=rgbasm", "a.txt", "out.inc"],
                  ["--syntax=rgbasm", "b.txt", "out.inc"], "out.inc", *alone))

    folder = os.path.join(work, "peltra")
    os.mkdir(folder)
    write(os.path.join(folder, "a.gif"), gif_of_size(4096, 4096))
    write(os.path.join(folder, "b.gif"), gif_of_size(2048, 4096))
    alone = []
    for name in ("a.gif", "b.gif"):
        status, _ = run(peltra, name, "-m=alone.m", cwd=folder)
        expect(f"PELTRA {name} alone", status, 0)
        alone.append(read(os.path.join(folder, "alone.m")))
        os.remove(os.path.join(folder, "alone.m"))
    expect("PELTRA map sizes", [len(m) for m in alone], [512 * 512, 256 * 512])
    found.append(("PELTRA", peltra, folder, ["a.gif", "-m=out.m"], ["b.gif", "-m=out.m"], "out.m", *alone))
    return found


def races(found):
    """Two runs writing one name at once leave one run's whole file."""
    for label, program, folder, args_a, args_b, output, want_a, want_b in found:
        path = os.path.join(folder, output)
        before = set(os.listdir(folder))
        results = []
        for _ in range(12):
            one = start(program, *args_a, cwd=folder)
            two = start(program, *args_b, cwd=folder)
            statuses = (one.wait(timeout=120), two.wait(timeout=120))
            one.communicate()
            two.communicate()
            got = read(path)
            results.append((statuses, got == want_a or got == want_b))
        expect(f"{label}: two runs at once, each result one run's whole file", results, [((0, 0), True)] * 12)
        expect(f"{label}: no temporary file after the races", leftovers(folder, before | {output}), [])
        os.remove(path)


def killed(found):
    """A run killed while it writes over an output leaves the old output
    whole: killed at a chosen byte (the size limit's signal), and at random
    moments."""
    for label, program, folder, args_a, args_b, output, want_a, want_b in found:
        path = os.path.join(folder, output)
        before = set(os.listdir(folder))
        status, _ = run(program, *args_a, cwd=folder)
        expect(f"{label}: first run", (status, read(path) == want_a), (0, True))
        for limit in (1, 4096, len(want_b) // 2, len(want_b) - 1):
            status, _ = run(program, *args_b, cwd=folder, limit=limit)
            expect(f"{label}: killed at byte {limit}", (status, read(path) == want_a), (-signal.SIGXFSZ, True))
        rng = random.Random(7)
        outcomes = []
        for _ in range(10):
            process = start(program, *args_b, cwd=folder)
            try:
                process.wait(timeout=rng.uniform(0.0, 0.02))
            except subprocess.TimeoutExpired:
                process.kill()
            process.communicate()
            got = read(path)
            outcomes.append(got == want_a or got == want_b)
            write(path, want_a)
        expect(f"{label}: killed at random moments, the output is one run's whole file", outcomes, [True] * 10)
        # A killed run cannot take its temporary file away; they are
        # recognisable by their leading dot and trailing .tmp.
        for name in leftovers(folder, before | {output}):
            expect(f"{label}: left behind by a killed run: {name}", name.startswith(".") and name.endswith(".tmp"),
                   True)
            os.remove(os.path.join(folder, name))
        os.remove(path)


def full_disk(tools, work):
    """On a full file system every tool says that it could not write, ends
    with status 1, leaves the old output whole and no temporary file. Where
    no small file system can be mounted, the size limit's failing writes
    stand in for it."""
    dorn_vik, orvaq, peltra = tools
    write(os.path.join(work, "big.gb"), rom(3))
    write(os.path.join(work, "list.txt"), symbols(4, 100000))
    write(os.path.join(work, "pic.gif"), gif_of_size(8192, 16384))
    runs = (
        ("dorn_vik", dorn_vik, [os.path.join(work, "big.gb"), "out.gb"], {"out.gb": b"old copy"},
         lambda out: out.endswith(b"Error writing out.gb\n"), {}),
        ("ORVAQ", orvaq, [os.path.join(work, "list.txt"), "out.inc"], {"out.inc": b"old include"},
         lambda out: out == b"Error writing out.inc !", {}),
        # The map (2 MiB) does not fit; the font after it does.
        ("PELTRA", peltra, [os.path.join(work, "pic.gif"), "-m=pic.m", "-f=pic.f"], {"pic.m": b"old map"},
         lambda out: b"writing map pic.m ...\nerror writing pic.m !\nwriting font pic.f ...\n" in out,
         {"pic.f": FONT}),
    )
    for label, program, args, old, told, made in runs:
        small = os.path.join(work, f"small-{label}")
        mounted = testdata.mount_small(small, 1 << 20)
        if not mounted:
            print(f"{label}: no tmpfs can be mounted here: a file size limit stands in for the full disk")
            os.makedirs(small, exist_ok=True)
        try:
            for name, data in old.items():
                write(os.path.join(small, name), data)
            options = {} if mounted else {"limit": 1 << 20, "ignore_limit_signal": True}
            status, out = run(program, *args, cwd=small, **options)
            expect(f"{label} on a full disk says so", (status, told(out)), (1, True))
            for name, data in old.items():
                expect(f"{label} on a full disk keeps the old {name}", read(os.path.join(small, name)), data)
            for name, data in made.items():
                expect(f"{label} on a full disk writes {name} whole", read(os.path.join(small, name)), data)
            expect(f"{label}: no temporary file on the full disk", leftovers(small, [*old, *made]), [])
        finally:
            if mounted:
                subprocess.run(["umount", small])


def links_and_messages(tools, work):
    """An output through a symbolic link replaces the link's target and the
    link stays; an output that is where the messages go is refused; the
    messages that cannot be written give status 1."""
    dorn_vik, orvaq, peltra = tools
    folder = os.path.join(work, "links")
    os.mkdir(folder)
    image = rom(5)[:65536]
    image = image[:0x148] + b"\x01" + image[0x149:]
    write(os.path.join(folder, "game.gb"), image)
    os.mkdir(os.path.join(folder, "sub"))
    write(os.path.join(folder, "sub", "real.gb"), b"old")
    os.symlink("sub/real.gb", os.path.join(folder, "link.gb"))
    status, out = run(dorn_vik, "game.gb", "link.gb", cwd=folder)
    expect("dorn_vik through a link", (status, out), (0, testdata.report(image).encode() + b"CRC patched !\n"))
    expect("dorn_vik through a link: the target replaced", read(os.path.join(folder, "sub", "real.gb")),
           testdata.patched(image))
    expect("dorn_vik through a link: the link stays", os.path.islink(os.path.join(folder, "link.gb")), True)

    write(os.path.join(folder, "pic.gif"), gif_of_size(16, 8))
    os.symlink("sub/real.m", os.path.join(folder, "link.m"))
    status, _ = run(peltra, "pic.gif", "-m=link.m", cwd=folder)
    expect("PELTRA through a dangling link makes its target", (status, read(os.path.join(folder, "sub", "real.m"))),
           (0, bytes([0, 1])))
    expect("PELTRA through a link: the link stays", os.path.islink(os.path.join(folder, "link.m")), True)

    # Messages and the output in one file: the output is refused, and the
    # file holds the messages alone.
    for label, program, args, line in (
            ("dorn_vik", dorn_vik, ["game.gb", "/dev/stdout"], b"Error writing /dev/stdout: the messages go there\n"),
            ("PELTRA", peltra, ["pic.gif", "-m=/dev/stdout"], b"error writing /dev/stdout: the messages go there !\n"),
            ("ORVAQ", orvaq, ["game.sym", "/dev/stdout"], b"Error opening /dev/stdout !")):
        write(os.path.join(folder, "game.sym"), b"A 1\n")
        with open(os.path.join(folder, "messages.txt"), "wb") as messages:
            status, _ = run(program, *args, cwd=folder, stdout=messages)
        text = read(os.path.join(folder, "messages.txt"))
        expect(f"{label}: output to the messages' file refused", (status, line in text), (1, True))
        expect(f"{label}: the messages' file holds text only", b"\x00" in text, False)

    # Messages on a full disk, and to a pipe whose reader has gone.
    write(os.path.join(folder, "list.txt"), b"A 1\n")
    for label, program, args in (("dorn_vik", dorn_vik, ["game.gb"]), ("PELTRA", peltra, ["pic.gif", "-m=o.m"]),
                                 ("ORVAQ", orvaq, ["--syntax=masm", "list.txt", "o.inc"])):
        with open("/dev/full", "wb") as full:
            status, _ = run(program, *args, cwd=folder, stdout=full)
        expect(f"{label}: messages to a full disk", status, 1)
        reader, writer = os.pipe()
        os.close(reader)
        process = subprocess.Popen([program, *args], cwd=folder, stdin=subprocess.DEVNULL, stdout=writer,
                                   stderr=subprocess.PIPE)
        os.close(writer)
        _, err = process.communicate(timeout=60)
        expect(f"{label}: messages to a closed pipe", (process.returncode, err), (1, b""))


def long_name(length, extension, wide):
    """A name of `length` bytes ending in `extension`: of ASCII letters, or
    mostly of two-byte UTF-8 characters (so that cutting it at an odd byte
    would split one)."""
    room = length - len(extension)
    if not wide:
        return "n" * room + extension
    return "x" * (room % 2) + "\u00e9" * (room // 2) + extension


def long_names(tools, work):
    """Output names as long as a file system takes (255 bytes, and 237 and
    254), beside which a temporary name borrowing the whole name would be
    too long: every tool writes the output whole with status 0 and leaves
    nothing behind, and so does dorn_vik --in-place. A run killed while it
    writes leaves a temporary name that the file system took: at most 255
    bytes, of whole UTF-8 characters."""
    dorn_vik, orvaq, peltra = tools
    folder = os.path.join(work, "long")
    os.mkdir(folder)
    image = bytearray(rom(6)[:65536])
    image[0x148] = 1
    write(os.path.join(folder, "game.gb"), image)
    write(os.path.join(folder, "list.txt"), symbols(6, 50))
    here = os.path.dirname(os.path.abspath(__file__))
    write(os.path.join(folder, "pic.gif"), read(os.path.join(here, "cases", "peltra", "row_of_eight_pixels", "files",
                                                             "pic.gif")))
    inputs = {"game.gb", "list.txt", "pic.gif"}
    # Each tool's output and messages under a short name, to compare with.
    jobs = (("dorn_vik", dorn_vik, lambda name: ["game.gb", name], ".gb"),
            ("ORVAQ", orvaq, lambda name: ["--syntax=rgbasm", "list.txt", name], ".inc"),
            ("PELTRA", peltra, lambda name: ["pic.gif", f"-m={name}"], ".m"))
    wanted = {}
    for label, program, arguments, extension in jobs:
        short = "short" + extension
        status, out = run(program, *arguments(short), cwd=folder)
        wanted[label] = (status, out, read(os.path.join(folder, short)))
        os.remove(os.path.join(folder, short))
    expect("dorn_vik's copy under a short name", wanted["dorn_vik"],
           (0, testdata.report(image).encode() + b"CRC patched !\n", testdata.patched(image)))
    expect("PELTRA's map under a short name", wanted["PELTRA"][0::2], (0, bytes([0])))
    for length in (237, 254, 255):
        for wide in (False, True):
            for label, program, arguments, extension in jobs:
                name = long_name(length, extension, wide)
                what = f"{label}, a name of {length} bytes{' in UTF-8' if wide else ''}"
                status, out = run(program, *arguments(name), cwd=folder)
                short_status, short_out, data = wanted[label]
                got = read(os.path.join(folder, name)) if os.path.exists(os.path.join(folder, name)) else None
                expect(f"{what}: status, messages, the output whole",
                       (status, out, got), (short_status, short_out.replace(b"short" + extension.encode(),
                                                                            os.fsencode(name)), data))
                expect(f"{what}: nothing left behind", leftovers(folder, inputs | {name}), [])
                if got is not None:
                    os.remove(os.path.join(folder, name))
            name = long_name(length, ".gb", wide)
            what = f"a name of {length} bytes{' in UTF-8' if wide else ''}"
            write(os.path.join(folder, name), image)
            status, out = run(dorn_vik, "--in-place", name, cwd=folder)
            expect(f"dorn_vik --in-place, {what}: status, the image replaced whole",
                   (status, out.endswith(b"CRC patched !\n"), read(os.path.join(folder, name))),
                   (0, True, testdata.patched(image)))
            expect(f"dorn_vik --in-place, {what}: nothing left behind",
                   leftovers(folder, inputs | {name}), [])
            # Killed at its first byte: the temporary file stays, under a
            # name that the file system took.
            status, _ = run(dorn_vik, "--in-place", name, cwd=folder, limit=1)
            left = leftovers(folder, inputs | {name})
            expect(f"killed, {what}: one temporary file", (status, len(left)),
                   (-signal.SIGXFSZ, 1))
            for temporary in left:
                raw = os.fsencode(temporary)
                try:
                    raw.decode("utf-8")
                    whole = True
                except UnicodeDecodeError:
                    whole = False
                expect(f"killed, {what}: {temporary!r} is a name of whole characters, "
                       "at most 255 bytes", (whole, len(raw) <= 255, temporary.endswith(".tmp")), (True, True, True))
                os.remove(os.path.join(folder, temporary))
            os.remove(os.path.join(folder, name))


def main():
    tools = [os.path.abspath(p) for p in sys.argv[1:4]]
    with tempfile.TemporaryDirectory() as work:
        found = jobs(tools, work)
        races(found)
        killed(found)
        full_disk(tools, work)
        links_and_messages(tools, work)
        long_names(tools, work)
    return checks.finish("output runs")


if __name__ == "__main__":
    sys.exit(main())
