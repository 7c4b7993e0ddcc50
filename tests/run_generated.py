#!/usr/bin/env python3
"""End-to-end runs whose inputs are made here rather than stored: cartridge
images of 2, 4 and 8 MiB (size codes 6, 7 and 8), and hard links, which a
checkout cannot hold. Expected values come from plain sums in this script.

  run_generated.py DORN_VIK ORVAQ PELTRA [--sanitized]

With --sanitized (programs built with AddressSanitizer, which cannot start
under a small address-space limit) the out-of-memory run is left out.
"""
import os
import resource
import subprocess
import sys
import tempfile

failures = []


def run(program, *args, cwd, memory=None):
    def limit():
        if memory:
            resource.setrlimit(resource.RLIMIT_AS, (memory, memory))
    result = subprocess.run([program, *args], cwd=cwd, capture_output=True, stdin=subprocess.DEVNULL,
                            timeout=300, preexec_fn=limit)
    return result.returncode, result.stdout


def expect(name, got, want):
    if got != want:
        failures.append(f"{name}: got {got!r}, want {want!r}")


def image_of(size, code):
    data = bytearray((k * 131 + (k >> 14)) & 0xFF for k in range(size))
    data[0x148] = code
    data[0x14D:0x150] = b"\x12\xab\xcd"
    return bytes(data)


def report_of(data):
    body = bytearray(data)
    body[0x14E] = body[0x14F] = 0
    crc, complement = sum(body) & 0xFFFF, sum(data[0x100:0x14D]) & 0xFF
    return crc, (f"new CRC:{crc:04X} Complement:{complement:02X}\n"
                 f"old CRC:ABCD Complement:12\n").encode()


def main():
    dorn_vik, orvaq, peltra = (os.path.abspath(p) for p in sys.argv[1:4])
    sanitized = "--sanitized" in sys.argv
    with tempfile.TemporaryDirectory() as work:
        for code in (6, 7, 8):
            data = image_of(16384 << (code + 1), code)
            with open(os.path.join(work, "big.gb"), "wb") as f:
                f.write(data)
            crc, report = report_of(data)
            expect(f"size code {code}", run(dorn_vik, "big.gb", "out.gb", cwd=work), (0, report + b"CRC patched !\n"))
            with open(os.path.join(work, "out.gb"), "rb") as f:
                copy = f.read()
            patched = data[:0x14E] + bytes([crc >> 8, crc & 0xFF]) + data[0x150:]
            expect(f"size code {code} copy", copy == patched, True)
            with open(os.path.join(work, "big.gb"), "rb") as f:
                expect(f"size code {code} input unchanged", f.read() == data, True)

        image = image_of(32768, 0)
        _, report = report_of(image)
        with open(os.path.join(work, "GAME.GB"), "wb") as f:
            f.write(image)
        os.link(os.path.join(work, "GAME.GB"), os.path.join(work, "hard.gb"))
        os.mkdir(os.path.join(work, "sub"))
        for other in ("hard.gb", "sub/../GAME.GB", os.path.join(work, "GAME.GB")):
            expect(f"dorn_vik GAME.GB {other}", run(dorn_vik, "GAME.GB", other, cwd=work),
                   (0, report + b"Files MUST be different !\n"))
        with open(os.path.join(work, "GAME.GB"), "rb") as f:
            expect("GAME.GB unchanged", f.read() == image, True)

        with open(os.path.join(work, "list.txt"), "wb") as f:
            f.write(b"A 1\n")
        os.link(os.path.join(work, "list.txt"), os.path.join(work, "hard.inc"))
        expect("ORVAQ through a hard link", run(orvaq, "list.txt", "hard.inc", cwd=work),
               (1, b"Error opening hard.inc !"))
        with open(os.path.join(work, "list.txt"), "rb") as f:
            expect("list.txt unchanged", f.read(), b"A 1\n")

        # A picture too large for the memory there is: one line, no file.
        if not sanitized:
            gif = (b"GIF89a\x08\x00\x08\x00\x80\x00\x00" + bytes(6)
                   + b",\x00\x00\x00\x00\x08\x00\x08\x00\x00\x02\x03\x44\x34\x05\x00;")
            with open(os.path.join(work, "tiny.gif"), "wb") as f:
                f.write(gif)
            expect("PELTRA out of memory",
                   run(peltra, "tiny.gif", "-s=65535,65535", "-p", "-m", cwd=work, memory=256 << 20),
                   (0, b"converting gif tiny.gif with the size 65535*65535\nnot enough memory !\n"))
            expect("PELTRA out of memory writes nothing", os.path.exists(os.path.join(work, "tiny.p")), False)

    for failure in failures:
        print("FAIL " + failure)
    print(f"{'0 failed' if not failures else str(len(failures)) + ' failed'}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
