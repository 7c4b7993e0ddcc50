#!/usr/bin/env python3
"""Builds the fuzz targets' seed corpora from the end-to-end cases:
make_seeds.py OUT writes OUT/<target>/. The decoder's seeds are the image
data of the cases' GIF files, behind the two bytes that the decoder target
reads first (minimum code size, colour bits minus one). The picture
targets also get a few colour pictures made here, each followed by the
byte that chooses its colour options (see fuzz/cgb_check.hpp) and two
zero bytes."""
import os
import random
import shutil
import struct
import sys
import zlib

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


# ------------------------------------------------------ colour pictures

def lzw(values, m):
    """The values LZW-coded as GIF codes them: a clear code first and again
    whenever the table is full, each code as wide as a decoder expects."""
    clear = 1 << m
    codes, width = [(clear, m + 1)], m + 1
    strings, next_code, current = {}, clear + 2, None
    for value in values:
        if current is None:
            current = value
        elif (current, value) in strings:
            current = strings[(current, value)]
        else:
            codes.append((current, width))
            if next_code < 4096:
                strings[(current, value)] = next_code
                next_code += 1
                if next_code - 1 >= 1 << width and width < 12:
                    width += 1
            else:
                codes.append((clear, width))
                strings, next_code, width = {}, clear + 2, m + 1
            current = value
    if current is not None:
        codes.append((current, width))
    codes.append((clear + 1, width))
    return testdata.pack(*codes)


def table(colours, bits):
    out = b"".join(bytes(c) for c in colours[:1 << bits])
    return out + bytes(3 * (1 << bits) - len(out))


def graphic_control(index=None):
    flags = 1 if index is not None else 0
    return b"\x21\xF9\x04" + bytes([flags, 0, 0, index or 0, 0])


def colour_gif(width, height, colours, frames, bits=3):
    """frames: (left, top, w, h, pixels, options) with options a dict of
    transparent, interlaced, local (a colour list); no global table when
    `colours` is None."""
    blocks = []
    for left, top, w, h, pixels, options in frames:
        if "transparent" in options:
            blocks.append(graphic_control(options["transparent"]))
        packed, local, fbits = 0, b"", bits
        if options.get("interlaced"):
            packed |= 0x40
            order = list(range(0, h, 8)) + list(range(4, h, 8)) + list(range(2, h, 4)) + list(range(1, h, 2))
            pixels = [pixels[y * w + x] for y in order for x in range(w)]
        if "local" in options:
            fbits = options.get("local_bits", bits)
            packed |= 0x80 | (fbits - 1)
            local = table(options["local"], fbits)
        m = max(2, fbits)
        blocks.append(testdata.image(left, top, w, h, lzw(pixels, m), min_code_size=m, packed=packed,
                                     local_table=local))
    if colours is None:
        return testdata.gif(width, height, *blocks, packed=bits - 1, table=b"")
    return testdata.gif(width, height, *blocks, packed=0x80 | (bits - 1), table=table(colours, bits))


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def colour_png(width, height, colour_type, depth, rows, palette=None, alpha=None):
    """rows: each row's samples as bytes, without the filter byte."""
    out = b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, 0))
    if palette:
        out += png_chunk(b"PLTE", b"".join(bytes(c) for c in palette))
    if alpha:
        out += png_chunk(b"tRNS", bytes(alpha))
    out += png_chunk(b"IDAT", zlib.compress(b"".join(b"\x00" + row for row in rows)))
    return out + png_chunk(b"IEND", b"")


def cells_picture(width, height, cell):
    """Pixels row by row, cell(i, j, x, y) giving each one."""
    return [cell(x // 8, y // 8, x % 8, y % 8) for y in range(height) for x in range(width)]


def colour_seeds():
    """(name, bytes, control byte) for the colour pictures."""
    rnd = random.Random(19)
    eight = [(255, 255, 255), (0, 0, 0), (255, 0, 0), (0, 160, 0), (0, 0, 255), (255, 255, 0), (128, 0, 128),
             (0, 200, 200)]
    seeds = []
    # Two frames, the second with a transparent index over the first.
    first = cells_picture(32, 16, lambda i, j, x, y: (i + j + (x > y)) % 4)
    second = [1 if (x + y) % 3 == 0 else 7 for y in range(8) for x in range(16)]
    seeds.append(("frames.gif", colour_gif(32, 16, eight, [(0, 0, 32, 16, first, {}),
                                                            (8, 4, 16, 8, second, {"transparent": 7})]), 0x47))
    # An interlaced image with a local table, two palettes allowed.
    local = [(rnd.randrange(256), rnd.randrange(256), rnd.randrange(256)) for _ in range(8)]
    pixels = cells_picture(24, 24, lambda i, j, x, y: (3 * i + j + (x * y) % 3) % 8)
    seeds.append(("local_interlaced.gif", colour_gif(24, 24, eight, [(0, 0, 24, 24, pixels,
                                                                      {"interlaced": True, "local": local})]), 0x21))
    # A shape in its four mirrorings, from character 255 on.
    shape = [[rnd.randrange(2) for _ in range(8)] for _ in range(8)]
    mirrors = lambda i, x, y: shape[7 - y if i & 2 else y][7 - x if i & 1 else x]
    pixels = cells_picture(64, 16, lambda i, j, x, y: mirrors((i + j) % 4, x, y) * (1 + i % 3))
    seeds.append(("mirrors.gif", colour_gif(64, 16, eight, [(0, 0, 64, 16, pixels, {})]), 0x17))
    # Ten cells of four colours each, none shared: ten palettes.
    forty = [(rnd.randrange(256), rnd.randrange(256), rnd.randrange(256)) for _ in range(40)]
    pixels = cells_picture(40, 16, lambda i, j, x, y: 4 * (5 * j + i) + (x + 2 * y) % 4)
    seeds.append(("ten_palettes.gif", colour_gif(40, 16, forty, [(0, 0, 40, 16, pixels, {})], bits=6), 0x07))
    # 272 cells, each its own character: characters in bank 1, and too
    # many from character 255.
    pixels = cells_picture(136, 128, lambda i, j, x, y: (i >> (7 - x) & 1) if y == 0 else (j >> (7 - x) & 1) if y == 1 else int(x == 0 and y == 3))
    banks = colour_gif(136, 128, eight, [(0, 0, 136, 128, pixels, {})], bits=1)
    seeds.append(("bank_1.gif", banks, 0x07))
    seeds.append(("too_many_characters.gif", banks, 0x17))
    # Twelve cells of six colours.
    pixels = cells_picture(32, 24, lambda i, j, x, y: (x + y) % 6 if (i + j) % 2 == 0 or j == 1 else 0)
    seeds.append(("crowded.gif", colour_gif(32, 24, eight, [(0, 0, 32, 24, pixels, {})]), 0x07))
    # No global table: a frame without a table of its own draws nothing.
    pixels = cells_picture(16, 16, lambda i, j, x, y: (x + y + i) % 4)
    seeds.append(("no_table.gif", colour_gif(24, 16, None, [(0, 0, 16, 16, pixels, {}),
                                                           (8, 0, 16, 16, pixels, {"local": eight[2:]})], bits=2), 0x0F))
    # PNG: RGB, three colours a cell.
    rgb = cells_picture(32, 24, lambda i, j, x, y: eight[(i + 2 * j + (x // 3)) % 8])
    rows = [b"".join(bytes(p) for p in rgb[y * 32:(y + 1) * 32]) for y in range(24)]
    seeds.append(("rgb.png", colour_png(32, 24, 2, 8, rows), 0x47))
    # RGBA, with pixels of alpha 0 and of other alphas, an odd size.
    rgba = [eight[(x // 4 + y // 4) % 5] + (0 if (x + y) % 7 == 0 else 255 - x,) for y in range(13) for x in range(21)]
    rows = [b"".join(bytes(p) for p in rgba[y * 21:(y + 1) * 21]) for y in range(13)]
    seeds.append(("rgba.png", colour_png(21, 13, 6, 8, rows), 0x43))
    # Indexed, 4 bits, index 1 transparent, indices past the palette.
    indices = cells_picture(16, 16, lambda i, j, x, y: (x + i + 3 * j) % 8 if y < 6 else (x * y) % 3)
    rows = [bytes((indices[y * 16 + x] << 4) | indices[y * 16 + x + 1] for x in range(0, 16, 2)) for y in range(16)]
    seeds.append(("indexed.png", colour_png(16, 16, 3, 4, rows, palette=eight[:6], alpha=[255, 0, 128]), 0x0B))
    # 16-bit grey.
    rows = [b"".join(struct.pack(">H", (x // 4 * 21845 + y // 8 * 300) & 0xFFFF) for x in range(16)) for y in range(16)]
    seeds.append(("grey16.png", colour_png(16, 16, 0, 16, rows), 0x40))
    return seeds


def main():
    out = sys.argv[1]
    shutil.rmtree(out, ignore_errors=True)
    for target, tool in (("peltra_gif", "peltra"), ("peltra_png", "peltra"), ("orvaq", "orvaq"),
                         ("dorn_vik", "dorn_vik")):
        os.makedirs(os.path.join(out, target))
        for k, path in enumerate(files_of(tool)):
            shutil.copy(path, os.path.join(out, target, f"{k}_{os.path.basename(path)}"))
    for name, data, control in colour_seeds():
        target = "peltra_gif" if name.endswith(".gif") else "peltra_png"
        with open(os.path.join(out, target, "colour_" + name), "wb") as f:
            f.write(data + bytes([control, 0, 0]))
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
