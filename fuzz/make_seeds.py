#!/usr/bin/env python3
"""Builds the fuzz targets' seed corpora from the test fixtures:
make_seeds.py OUT. Writes OUT/<target>/; the decoder's seeds are the image
data of the fixture GIFs, behind the two bytes the decoder target reads
first (minimum code size, colour bits)."""
import os
import shutil
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CASES = os.path.join(ROOT, "tests", "cases")


def files_of(tool):
    for folder, _, names in os.walk(os.path.join(CASES, tool)):
        if os.path.basename(folder) in ("files", "expect"):
            for name in names:
                path = os.path.join(folder, name)
                if os.path.isfile(path) and not os.path.islink(path):
                    yield path


def image_data(gif):
    """(min code size, colour bits, data) of each image of a GIF file."""
    if len(gif) < 13 or gif[:3].upper() != b"GIF":
        return
    bits = (gif[10] & 7) + 1
    pos = 13 + (3 << bits if gif[10] & 0x80 else 0)
    while pos < len(gif):
        block = gif[pos]
        pos += 1
        if block == 0x21:
            pos += 1
            while pos < len(gif) and gif[pos]:
                pos += gif[pos] + 1
            pos += 1
        elif block == 0x2C:
            packed = gif[pos + 8] if pos + 8 < len(gif) else 0
            pos += 9
            local = (packed & 7) + 1
            if packed & 0x80:
                pos += 3 << local
            if pos >= len(gif):
                return
            m = gif[pos]
            pos += 1
            data = b""
            while pos < len(gif) and gif[pos]:
                data += gif[pos + 1:pos + 1 + gif[pos]]
                pos += gif[pos] + 1
            pos += 1
            yield m, (local if packed & 0x80 else bits), data
        elif block == 0x3B:
            return


def main():
    out = sys.argv[1]
    for target, tool in (("peltra_gif", "peltra"), ("orvaq", "orvaq"), ("dorn_vik", "dorn_vik")):
        os.makedirs(os.path.join(out, target), exist_ok=True)
        for k, path in enumerate(files_of(tool)):
            shutil.copy(path, os.path.join(out, target, f"{k}_{os.path.basename(path)}"))
    os.makedirs(os.path.join(out, "lzw_decoder"), exist_ok=True)
    n = 0
    for path in files_of("peltra"):
        for m, bits, data in image_data(open(path, "rb").read()):
            with open(os.path.join(out, "lzw_decoder", f"{n}.lzw"), "wb") as f:
                f.write(bytes([m, bits - 1]) + data)
            n += 1


if __name__ == "__main__":
    main()
