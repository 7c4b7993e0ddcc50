#!/usr/bin/env python3
"""Builds the fuzz targets' seed corpora from the end-to-end cases:
make_seeds.py OUT writes OUT/<target>/. The decoder's seeds are the image
data of the cases' GIF files, behind the two bytes that the decoder target
reads first (minimum code size, colour bits minus one)."""
import os
import shutil
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CASES = os.path.join(ROOT, "tests", "cases")
sys.path.insert(0, os.path.join(ROOT, "tests"))
import testdata  # noqa: E402


def files_of(tool):
    for folder, _, names in sorted(os.walk(os.path.join(CASES, tool))):
        if os.path.basename(folder) in ("files", "expect"):
            for name in sorted(names):
                path = os.path.join(folder, name)
                if os.path.isfile(path) and not os.path.islink(path):
                    yield path


def main():
    out = sys.argv[1]
    shutil.rmtree(out, ignore_errors=True)
    for target, tool in (("peltra_gif", "peltra"), ("peltra_png", "peltra"), ("orvaq", "orvaq"),
                         ("dorn_vik", "dorn_vik")):
        os.makedirs(os.path.join(out, target))
        for k, path in enumerate(files_of(tool)):
            shutil.copy(path, os.path.join(out, target, f"{k}_{os.path.basename(path)}"))
    os.makedirs(os.path.join(out, "lzw_decoder"))
    n = 0
    for path in files_of("peltra"):
        with open(path, "rb") as f:
            data = f.read()
        for m, bits, joined in testdata.images_of(data):
            with open(os.path.join(out, "lzw_decoder", f"{n}.lzw"), "wb") as f:
                f.write(bytes([m, bits - 1]) + joined)
            n += 1


if __name__ == "__main__":
    main()
