#!/usr/bin/env python3
"""PELTRA running out of memory while it decodes a PNG: the run says "not
enough memory !", as its other paths do, writes nothing and ends with
status 1. Each picture is small on disk (a few rows of zeros, compressed)
but declares a size whose blocks pass the address space that the run is
given, at each of the decoder's large blocks in turn.

  peltra_memory_test.py PELTRA [--sanitized]
"""
import os
import resource
import struct
import subprocess
import sys
import tempfile
import zlib

failures = []


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png(width, height, depth, colour_type, rows):
    """A PNG whose data holds `rows` rows of zeros, its sums right."""
    row = bytes(1 + width * {2: 3, 6: 4}[colour_type] * depth // 8)
    header = struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(row * rows, 9)) +
            chunk(b"IEND", b""))


CASES = [
    # name, picture, address space in KiB
    ("rgba8", png(16384, 16384, 8, 6, 4), 1000000),
    ("rgba16", png(16384, 16383, 16, 6, 4), 2000000),
    # Room for the inflated data once, not for it and the pixels beside it.
    ("rgba8_pixels", png(16384, 16384, 8, 6, 4), 1500000),
]


def limited(kib):
    def apply():
        resource.setrlimit(resource.RLIMIT_AS, (kib * 1024, kib * 1024))
    return apply


def main():
    peltra = os.path.abspath(sys.argv[1])
    if "--sanitized" in sys.argv[2:]:
        print("skipped: the sanitizers need more address space than the runs are given")
        return 77
    for name, data, kib in CASES:
        with tempfile.TemporaryDirectory() as folder:
            with open(os.path.join(folder, name + ".png"), "wb") as f:
                f.write(data)
            result = subprocess.run([peltra, name + ".png", "-p", "-m", "-f"], cwd=folder, capture_output=True,
                                    preexec_fn=limited(kib), timeout=60)
            got = (result.returncode, result.stdout, result.stderr, sorted(os.listdir(folder)))
            want = (1, b"not enough memory !\n", b"", [name + ".png"])
            if got != want:
                failures.append(f"{name} under {kib} KiB:\n  got  {got!r}\n  want {want!r}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
