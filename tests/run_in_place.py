#!/usr/bin/env python3
"""The checksum tool's --in-place under faults: the result goes over the
input only when it is whole, so a run killed at any moment or on a full
file system leaves the old image as it was; a whole run gives the bytes of
the two-name copy, keeps the file's permissions and writes through a
symbolic link.

  run_in_place.py DORN_VIK
"""
import os
import random
import signal
import stat
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import testdata  # noqa: E402

checks = testdata.Checks()
expect = checks.expect
read = testdata.read_file
write = testdata.write_file

ROM_SIZE = 8 << 20  # size code 8: 512 banks
FIX = ("--fix", "--title=IN PLACE", "--mbc=MBC5")


def rom(seed, size=ROM_SIZE, code=8):
    data = bytearray(random.Random(seed).randbytes(size))
    data[0x148] = code
    return bytes(data)


start = testdata.start_limited


def run(dorn_vik, *args, cwd, **options):
    process = start(dorn_vik, *args, cwd=cwd, **options)
    out, err = process.communicate()
    return process.returncode, out.decode(), err.decode()


def temporaries(folder):
    return sorted(name for name in os.listdir(folder) if name.endswith(".tmp"))


def clear_temporaries(folder):
    for name in temporaries(folder):
        os.remove(os.path.join(folder, name))


def same_as_copy(dorn_vik, work):
    """A whole run gives the copy's bytes and messages, for images that the
    copy cuts, fills or pads, behind a copier header or not; and so does
    the same image read from a pipe."""
    images = {
        "plain": rom(1, 65536, 1),
        "filled to its size code": rom(2, 40000, 1),
        "behind a copier header": b"\x04\x00" + bytes(510) + rom(3, 32768, 0),
        "longer than its size code": rom(4, 65536, 0),
        "shorter than its size code": rom(5, 40000, 1),
    }
    for label, data in images.items():
        for options in ((), ("--fix-header",), FIX, FIX + ("--pad",), ("--pad=0", "--fix-logo")):
            what = f"{label} {' '.join(options)}"
            write(os.path.join(work, "game.gb"), data)
            copy_status, copy_out, _ = run(dorn_vik, *options, "game.gb", "copy.gb", cwd=work)
            status, out, err = run(dorn_vik, "--in-place", *options, "game.gb", cwd=work)
            copy = read(os.path.join(work, "copy.gb"))
            expect(f"{what}: left out only without padding", "the copy leaves them out !" in copy_out,
                   label == "longer than its size code" and "--pad" not in " ".join(options))
            if "the copy leaves them out !" in copy_out:
                # The copy leaves bytes out, and says so; over the image
                # itself that would lose them: the image is left as it is.
                lines = out.splitlines()
                expect(f"{what}: the copy's lines, then the image left as it is",
                       (status, lines[:-1], lines[-1:], err),
                       (1, copy_out.splitlines()[:-1],
                        ["--in-place leaves game.gb as it is: the bytes past its banks would be lost !"], ""))
                expect(f"{what}: the image kept", read(os.path.join(work, "game.gb")) == data, True)
            else:
                expect(f"{what}: status and messages as the copy's", (status, out, err), (copy_status, copy_out, ""))
                expect(f"{what}: the bytes of the copy", read(os.path.join(work, "game.gb")) == copy, True)
            expect(f"{what}: no temporary file left", temporaries(work), [])
            # From a pipe, which tells no size (with --pad it is held whole):
            # the copy's bytes and messages, the name aside.
            piped = subprocess.run([dorn_vik, *options, "-", "piped.gb"], cwd=work, input=data, capture_output=True)
            expect(f"{what}: from a pipe as from the file",
                   (piped.returncode, piped.stdout.decode().replace("- holds", "game.gb holds"),
                    read(os.path.join(work, "piped.gb")) == copy),
                   (copy_status, copy_out, True))
            os.remove(os.path.join(work, "copy.gb"))
            os.remove(os.path.join(work, "piped.gb"))


def killed(dorn_vik, work):
    """Killed at a chosen byte of the new image (the size limit's signal)
    and at random moments: the image is the old one or the new one, whole."""
    path = os.path.join(work, "game.gb")
    old = rom(10)
    write(path, old)
    status, _, _ = run(dorn_vik, *FIX, "game.gb", "new.gb", cwd=work)
    expect("the new image for the killed runs", status, 0)
    new = read(os.path.join(work, "new.gb"))
    for limit in (1, 4096, 1 << 20, ROM_SIZE - 1):
        write(path, old)
        status, _, _ = run(dorn_vik, "--in-place", *FIX, "game.gb", cwd=work, limit=limit)
        expect(f"killed at byte {limit}: the old image whole", (status, read(path) == old), (-signal.SIGXFSZ, True))
        clear_temporaries(work)
    rng = random.Random(7)
    outcomes = []
    for _ in range(10):
        write(path, old)
        process = start(dorn_vik, "--in-place", *FIX, "game.gb", cwd=work)
        time.sleep(rng.uniform(0, 0.03))
        process.kill()
        process.communicate()
        now = read(path)
        outcomes.append(now == old or now == new)
        clear_temporaries(work)
    expect("killed at random moments: the old or the new image, whole", outcomes, [True] * 10)


def full_disk(dorn_vik, work):
    """No room for the new image beside the old: the write fails, the run
    says so with status 1, and the old image stays whole with no
    temporary file beside it."""
    small = os.path.join(work, "small")
    mounted = testdata.mount_small(small, ROM_SIZE + ROM_SIZE // 2)
    if not mounted:
        print("note: no tmpfs can be mounted here: a file size limit stands in for the full disk")
        os.makedirs(small, exist_ok=True)
    try:
        old = rom(11)
        path = os.path.join(small, "game.gb")
        write(path, old)
        options = {} if mounted else {"limit": ROM_SIZE // 2, "ignore_limit_signal": True}
        status, out, _ = run(dorn_vik, "--in-place", *FIX, "game.gb", cwd=small, **options)
        expect("full disk: status and last line", (status, out.splitlines()[-1:]), (1, ["Error writing game.gb"]))
        expect("full disk: the old image whole", read(path) == old, True)
        expect("full disk: no temporary file left", temporaries(small), [])
    finally:
        if mounted:
            subprocess.run(["umount", small])


def kept_and_linked(dorn_vik, work):
    path = os.path.join(work, "game.gb")
    old = rom(12, 32768, 0)
    write(path, old)
    os.chmod(path, 0o640)
    status, _, _ = run(dorn_vik, "--in-place", "--fix", "game.gb", cwd=work)
    expect("permissions kept", (status, stat.S_IMODE(os.stat(path).st_mode)), (0, 0o640))
    # The read, write and run bits only: not setuid, setgid or sticky.
    for mode in (0o4755, 0o2755, 0o1755, 0o6777):
        write(path, old)
        os.chmod(path, mode)
        status, _, _ = run(dorn_vik, "--in-place", "--fix", "game.gb", cwd=work)
        expect(f"mode {mode:o} replaced", (status, oct(stat.S_IMODE(os.stat(path).st_mode))), (0, oct(mode & 0o777)))
        write(os.path.join(work, "copy.gb"), b"old copy")
        os.chmod(os.path.join(work, "copy.gb"), mode)
        status, _, _ = run(dorn_vik, "--fix", "game.gb", "copy.gb", cwd=work)
        expect(f"a copy over mode {mode:o}", (status, oct(stat.S_IMODE(os.stat(os.path.join(work, "copy.gb")).st_mode))),
               (0, oct(mode & 0o777)))
        os.remove(os.path.join(work, "copy.gb"))
    os.chmod(path, 0o644)
    # Through a link: the file it leads to is replaced, the link stays.
    write(path, old)
    os.symlink("game.gb", os.path.join(work, "link.gb"))
    status, _, _ = run(dorn_vik, "--fix", "game.gb", "want.gb", cwd=work)
    status, out, _ = run(dorn_vik, "--in-place", "--fix", "link.gb", cwd=work)
    expect("through a link: status", (status, out.endswith("CRC patched !\n")), (0, True))
    expect("through a link: the link stays", os.path.islink(os.path.join(work, "link.gb")), True)
    expect("through a link: the file it leads to is fixed", read(path) == read(os.path.join(work, "want.gb")), True)
    os.remove(os.path.join(work, "link.gb"))


def refused(dorn_vik, work):
    """Where --in-place has nothing to write over, or is given a second
    name, it says so and nothing is written."""
    path = os.path.join(work, "game.gb")
    old = rom(13, 32768, 0)
    write(path, old)
    status, out, _ = run(dorn_vik, "--in-place", "--fix", "game.gb", "other.gb", cwd=work)
    expect("a second name", (status, out), (1, "--in-place writes the result over game.gb: give no second name !\n"))
    expect("a second name: nothing written", (os.path.exists(os.path.join(work, "other.gb")), read(path) == old),
           (False, True))
    process = subprocess.run([dorn_vik, "--in-place", "--fix", "-"], cwd=work, input=old, capture_output=True)
    expect("standard input", (process.returncode, process.stdout.decode()),
           (1, "--in-place needs a regular file to write over: - is none !\n"))
    status, out, _ = run(dorn_vik, "--in-place", "--check", "game.gb", cwd=work)
    expect("with --check", (status, out), (1, "dorn_vik <infile> [<outfile>]\n"))
    status, out, _ = run(dorn_vik, "--in-place", "absent.gb", cwd=work)
    expect("a missing input", (status, out), (1, "Error opening absent.gb\n"))
    fifo(dorn_vik, work, old)
    expect("nothing left behind", temporaries(work), [])


def fifo(dorn_vik, work, image):
    """A FIFO is refused at once by its name: with no writer the run does
    not wait for one, and a writer's bytes stay in the FIFO unread."""
    path = os.path.join(work, "pipe.gb")
    os.mkfifo(path)
    refusal = (1, "--in-place needs a regular file to write over: pipe.gb is none !\n")
    for label, link in (("a FIFO", "pipe.gb"), ("a link to a FIFO", "pipe_link.gb")):
        if link != "pipe.gb":
            os.symlink("pipe.gb", os.path.join(work, link))
        process = start(dorn_vik, "--in-place", "--fix", link, cwd=work)
        try:
            out, _ = process.communicate(timeout=20)
        except subprocess.TimeoutExpired:
            process.kill()
            process.communicate()
            expect(f"{label} with no writer: the run returns", "waited for a writer", "returned")
            continue
        expect(f"{label} with no writer: refused", (process.returncode, out.decode()),
               (refusal[0], refusal[1].replace("pipe.gb", link)))
    # A writer that holds the FIFO open (read and write, so that opening it
    # does not wait) with a whole image in it.
    held = os.open(path, os.O_RDWR | os.O_NONBLOCK)
    try:
        os.write(held, image[:4096])
        status, out, _ = run(dorn_vik, "--in-place", "--fix", "pipe.gb", cwd=work)
        expect("a FIFO with a writer: refused", (status, out), refusal)
        expect("a FIFO with a writer: its bytes unread", os.read(held, 8192), image[:4096])
    finally:
        os.close(held)
    expect("the FIFO stays a FIFO", stat.S_ISFIFO(os.stat(path).st_mode), True)
    os.remove(path)
    os.remove(os.path.join(work, "pipe_link.gb"))


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    dorn_vik = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as work:
        same_as_copy(dorn_vik, work)
        killed(dorn_vik, work)
        full_disk(dorn_vik, work)
        kept_and_linked(dorn_vik, work)
        refused(dorn_vik, work)
    return checks.finish("dorn_vik --in-place")


if __name__ == "__main__":
    sys.exit(main())
