#!/usr/bin/env python3
"""End-to-end runs whose inputs cannot be stored as case files: cartridge
images of 2, 4 and 8 MiB, hard links, pipes, FIFOs and /dev/stdin, devices
and a sparse file of 1 GiB, and runs under a memory limit. Expected values
come from the shared model (testdata.py) or from the same run on a regular
file.

  run_generated.py DORN_VIK ORVAQ PELTRA [--sanitized]

With --sanitized (programs built with AddressSanitizer, which cannot start
under a small address-space limit) the runs under a memory limit are left
out.
"""
import os
import re
import resource
import shutil
import subprocess
import sys
import tempfile
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import testdata  # noqa: E402
from header_model import startable, verdict  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))


def run(program, *args, cwd, memory=None, stdin=None):
    """(status, stdout) of one run; `stdin` is bytes for a pipe, a file name
    for a redirect from a regular file, or None."""
    def limit():
        if memory:
            resource.setrlimit(resource.RLIMIT_AS, (memory, memory))
    options = {"stdin": subprocess.DEVNULL}
    if isinstance(stdin, str):
        options = {"stdin": open(stdin, "rb")}
    elif stdin is not None:
        options = {"input": stdin}
    result = subprocess.run([program, *args], cwd=cwd, capture_output=True, timeout=120, preexec_fn=limit,
                            **options)
    if isinstance(stdin, str):
        options["stdin"].close()
    if result.stderr:
        expect(f"{os.path.basename(program)} {' '.join(args)}: stderr", result.stderr[:200], b"")
    return result.returncode, result.stdout


checks = testdata.Checks()
expect = checks.expect
read = testdata.read_file
write = testdata.write_file


def outputs_of(folder, names):
    return {name: read(os.path.join(folder, name)) if os.path.exists(os.path.join(folder, name)) else None
            for name in names}


def image_of(size, code):
    data = bytearray((k * 131 + (k >> 14)) & 0xFF for k in range(size))
    data[0x148] = code
    data[0x14D:0x150] = b"\x12\xab\xcd"
    return bytes(data)


def good_image(size, code):
    """An image with a header that starts and both stored checksums right."""
    data = startable(image_of(size, code))
    data[0x14D] = testdata.header_checksum(data)
    crc = testdata.analyse(data)["new_crc"]
    data[0x14E], data[0x14F] = crc >> 8, crc & 0xFF
    return bytes(data)


def check_option(dorn_vik, work):
    """--check on right and wrong images of size codes 3 to 8 (0 to 2 are
    stored cases)."""
    for code in range(3, 9):
        data = good_image(16384 << (code + 1), code)
        write(os.path.join(work, "good.gb"), data)
        expect(f"--check size code {code}", run(dorn_vik, "--check", "good.gb", cwd=work),
               (0, testdata.report(data, check=True).encode() + b"checksums match\n"))
        bad = bytearray(data)
        bad[len(bad) // 2] ^= 0x10
        write(os.path.join(work, "bad.gb"), bad)
        expect(f"--check size code {code}, a byte changed", run(dorn_vik, "--check", "bad.gb", cwd=work),
               (1, testdata.report(bad, check=True).encode() + verdict(bad)[0].encode()))


def large_images(dorn_vik, work):
    for code in (6, 7, 8):
        data = image_of(16384 << (code + 1), code)
        write(os.path.join(work, "big.gb"), data)
        expect(f"size code {code}", run(dorn_vik, "big.gb", "out.gb", cwd=work),
               (0, testdata.report(data).encode() + b"CRC patched !\n"))
        expect(f"size code {code} copy", read(os.path.join(work, "out.gb")) == testdata.patched(data), True)
        expect(f"size code {code} input unchanged", read(os.path.join(work, "big.gb")) == data, True)


def hard_links(dorn_vik, orvaq, peltra, work):
    image = image_of(32768, 0)
    write(os.path.join(work, "GAME.GB"), image)
    os.link(os.path.join(work, "GAME.GB"), os.path.join(work, "hard.gb"))
    os.mkdir(os.path.join(work, "sub"))
    for other in ("hard.gb", "sub/../GAME.GB", os.path.join(work, "GAME.GB")):
        expect(f"dorn_vik GAME.GB {other}", run(dorn_vik, "GAME.GB", other, cwd=work),
               (1, testdata.report(image).encode() + b"Files MUST be different !\n"))
    expect("GAME.GB unchanged", read(os.path.join(work, "GAME.GB")) == image, True)

    write(os.path.join(work, "list.txt"), b"A 1\n")
    os.link(os.path.join(work, "list.txt"), os.path.join(work, "hard.inc"))
    expect("ORVAQ through a hard link", run(orvaq, "list.txt", "hard.inc", cwd=work),
           (1, b"Error opening hard.inc: it is the symbol list !"))
    expect("list.txt unchanged", read(os.path.join(work, "list.txt")), b"A 1\n")

    tiny = testdata.gif(8, 8, testdata.image(0, 0, 8, 8, bytes([0x44, 0x34, 0x05])))
    write(os.path.join(work, "pic.gif"), tiny)
    os.link(os.path.join(work, "pic.gif"), os.path.join(work, "hard.p"))
    expect("PELTRA through a hard link", run(peltra, "pic.gif", "-p=hard.p", cwd=work),
           (1, b"converting gif pic.gif with the size 8*8\n"
               b"hint: colour 0 is the darkest here; -c takes shades from the colours\n"
               b"writing screen hard.p ...\nerror writing hard.p: it is the input file !\n"))
    expect("pic.gif unchanged", read(os.path.join(work, "pic.gif")), tiny)
    # Standard input cannot be both the picture and the tileset.
    expect("PELTRA - --tileset=-", run(peltra, "-", "--tileset=-", "-m=x.m", cwd=work, stdin=tiny),
           (1, b"converting gif - with the size 8*8\ngive the tileset a name: standard input is the picture !\n"))
    expect("PELTRA - --tileset=- writes nothing", os.path.exists(os.path.join(work, "x.m")), False)


def feed_fifo(path, data):
    """Writes `data` into the FIFO at `path` once a reader opens it."""
    def writer():
        with open(path, "wb") as f:
            f.write(data)
    thread = threading.Thread(target=writer, daemon=True)
    thread.start()
    return thread


def streams(program, tool, inputs, args, outputs, work):
    """Each input through a pipe, a FIFO and /dev/stdin gives exactly what
    the same bytes give as a regular file: messages, status, outputs."""
    for label, data in inputs:
        results = {}
        for how in ("file", "fifo", "stdin file", "stdin pipe", "dash pipe"):
            folder = os.path.join(work, f"{tool}-{label}-{how}".replace(" ", "_"))
            os.mkdir(folder)
            name = "/dev/stdin" if how.startswith("stdin") else "-" if how == "dash pipe" else "in"
            path = os.path.join(folder, "in")
            stdin = None
            thread = None
            if how == "fifo":
                os.mkfifo(path)
                thread = feed_fifo(path, data)
            else:
                write(os.path.join(folder, "source" if how.startswith("stdin") else "in"), data)
            if how == "stdin file":
                stdin = os.path.join(folder, "source")
            elif how in ("stdin pipe", "dash pipe"):
                stdin = data
            status, stdout = run(program, name, *args, cwd=folder, stdin=stdin)
            if thread:
                thread.join(timeout=60)
            # The input's name, wherever a message gives it, as the file's.
            stdout = re.sub(rb"(?<![\w/-])(/dev/stdin|-)(?![\w/-])", b"in", stdout)
            results[how] = (status, stdout, outputs_of(folder, outputs))
            shutil.rmtree(folder)
        for how in ("fifo", "stdin file", "stdin pipe", "dash pipe"):
            expect(f"{tool} {label} from a {how}", results[how], results["file"])


def devices_and_limits(dorn_vik, orvaq, peltra, work, sanitized):
    # A sparse file of 1 GiB: only the banks needed are read.
    sparse = os.path.join(work, "sparse.gb")
    with open(sparse, "wb") as f:
        f.truncate(1 << 30)
    zeros = testdata.report(bytes(32768)).encode()
    expect("dorn_vik on 1 GiB sparse", run(dorn_vik, "sparse.gb", "out.gb", cwd=work), (0, zeros + b"CRC patched !\n"))
    expect("dorn_vik on 1 GiB sparse copy", read(os.path.join(work, "out.gb")), bytes(32768))
    os.remove(sparse)
    # An endless stream is read only as far as the header rule needs.
    expect("dorn_vik on /dev/zero", run(dorn_vik, "/dev/zero", cwd=work), (0, zeros))
    expect("PELTRA on /dev/zero", run(peltra, "/dev/zero", "-p", cwd=work), (1, b"/dev/zero not a gif-file !\nPELTRA reads GIF and PNG pictures\n"))

    # One endless word: a prompt read error, whatever memory there is, and
    # no include file left.
    memory = None if sanitized else 64 << 20
    expect("ORVAQ on /dev/zero", run(orvaq, "/dev/zero", "out.inc", cwd=work, memory=memory),
           (1, b"Error reading /dev/zero !"))
    expect("ORVAQ on /dev/zero leaves no include", os.path.exists(os.path.join(work, "out.inc")), False)

    # A picture too large for the memory there is: one line, no file.
    if not sanitized:
        tiny = testdata.gif(8, 8, testdata.image(0, 0, 8, 8, bytes([0x44, 0x34, 0x05])), packed=0x80,
                            table=bytes(6))
        write(os.path.join(work, "tiny.gif"), tiny)
        expect("PELTRA out of memory",
               run(peltra, "tiny.gif", "-s=65535,65535", "-p", "-m", cwd=work, memory=256 << 20),
               (1, b"converting gif tiny.gif with the size 65535*65535\nnot enough memory !\n"))
        expect("PELTRA out of memory writes nothing", os.path.exists(os.path.join(work, "tiny.p")), False)


def main():
    dorn_vik, orvaq, peltra = (os.path.abspath(p) for p in sys.argv[1:4])
    sanitized = "--sanitized" in sys.argv
    cases = os.path.join(HERE, "cases", "peltra")
    with tempfile.TemporaryDirectory() as work:
        large_images(dorn_vik, work)
        check_option(dorn_vik, work)
        hard_links(dorn_vik, orvaq, peltra, work)
        gifs = [(name, read(os.path.join(cases, f"gif_{name}", "files", f"{name}.gif")))
                for name in ("logo", "animation", "interlaced", "chars_257")]
        gifs.append(("not a gif", b"GIX89a" + bytes(20)))
        gifs.append(("empty", b""))
        streams(peltra, "PELTRA", gifs, ["-p=o.p", "-m=o.m", "-f=o.f"], ["o.p", "o.m", "o.f"], work)
        headered = b"\x04\x00" + bytes(510) + image_of(32768, 0)
        roms = [("plain", image_of(65536, 1)), ("headered", headered), ("short", image_of(400, 0)),
                ("empty", b""), ("longer than its banks", image_of(3 << 20, 0)),
                ("size code 8", image_of(8 << 20, 8))]
        streams(dorn_vik, "dorn_vik", roms, ["out.gb"], ["out.gb"], work)
        lists = [("pairs", b"START 0150\r\nVBLANK 40\n" * 5000), ("empty", b""), ("odd", b"A 1 B\x1a C 2")]
        streams(orvaq, "ORVAQ", lists, ["out.inc"], ["out.inc"], work)
        devices_and_limits(dorn_vik, orvaq, peltra, work, sanitized)

    return checks.finish("generated runs")


if __name__ == "__main__":
    sys.exit(main())
