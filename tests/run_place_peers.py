#!/usr/bin/env python3
"""PELTRA's characters in place beside the converters that real builds use:
its font and map byte for byte against rgbgfx and png2asset on pictures
drawn here with Pillow (indexed PNGs whose indices are the values, so that
rgbgfx -c given in index order reads the same values).

- a font with two equal glyphs and a repeated blank one: --order=rows is
  rgbgfx -u (and png2asset -map), --order=rows --keep-duplicates is rgbgfx
  without -u (and png2asset -keep_duplicate_tiles), --keep-duplicates is
  rgbgfx --columns (whose map is by columns: compared turned), --base=100
  is rgbgfx -b 100 (and png2asset -tile_origin 100);
- a 1bpp font: --depth=1 is rgbgfx -d 1;
- a 300-character grey level (160 x 144): --max-characters=512 has
  rgbgfx -u's font; its map of 2 bytes a cell has rgbgfx's byte as its low
  byte, and each number names the cell's own character (the cell encoded
  here);
- a sprite sheet whose objects repeat: --sprites --keep-duplicates has
  png2asset -sprite_no_optimize's characters and object numbers.

  run_place_peers.py PELTRA

Exits 77 (skipped) with the reason when rgbgfx, png2asset or Pillow is
missing.
"""
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

import peers_required

GREYS = [(255, 255, 255), (170, 170, 170), (85, 85, 85), (0, 0, 0)]
GREY_COLOURS = "#FFFFFF,#AAAAAA,#555555,#000000"


def indexed_png(Image, path, width, height, values, colours=GREYS):
    image = Image.new("P", (width, height))
    table = [c for colour in colours for c in colour]
    image.putpalette(table + [0] * (768 - len(table)))
    image.putdata(values)
    image.save(path)


def from_cells(cells, columns, width, height):
    """The pixels of 8 x 8 cells (64 values each), `columns` to a row."""
    pixels = [0] * (width * height)
    for c, cell in enumerate(cells):
        cx, cy = c % columns, c // columns
        for k in range(64):
            pixels[(cy * 8 + k // 8) * width + cx * 8 + k % 8] = cell[k]
    return pixels


def encoded(cell):
    """A cell of 64 values as a Game Boy character: each row's low plane,
    then its high plane."""
    out = bytearray()
    for y in range(8):
        row = cell[8 * y:8 * y + 8]
        out.append(sum(0x80 >> x for x in range(8) if row[x] & 1))
        out.append(sum(0x80 >> x for x in range(8) if row[x] & 2))
    return bytes(out)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: run_place_peers.py PELTRA")
    peltra = os.path.abspath(sys.argv[1])
    absent = [p for p in ("rgbgfx", "png2asset") if not shutil.which(p)]
    if absent:
        return peers_required.missing(f"{', '.join(absent)} not on PATH")
    try:
        from PIL import Image
    except ImportError:
        return peers_required.missing("Pillow (PIL) is not installed")

    failures = []
    work = tempfile.mkdtemp(prefix="place_peers_")

    def run(*args):
        done = subprocess.run(list(args), cwd=work, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if done.returncode != 0:
            failures.append(f"{' '.join(args)} ended {done.returncode}:\n{done.stdout.decode(errors='replace')}")
        return done

    def read(name):
        path = os.path.join(work, name)
        return open(path, "rb").read() if os.path.exists(path) else b""

    def same(what, ours, theirs):
        if ours != theirs:
            failures.append(f"{what}: {len(ours)} bytes differ from the peer's {len(theirs)}")
        else:
            print(f"ok: {what} ({len(ours)} bytes)")

    rng = random.Random(26)
    # A font of 8 x 2 glyphs: glyph 5 repeats glyph 2, 12 repeats 7, and
    # the blank glyph 0 comes again as 9.
    glyphs = [[rng.randrange(4) for _ in range(64)] for _ in range(16)]
    glyphs[0] = glyphs[9] = [0] * 64
    glyphs[5], glyphs[12] = glyphs[2], glyphs[7]
    indexed_png(Image, os.path.join(work, "font.png"), 64, 16, from_cells(glyphs, 8, 64, 16))

    for what, ours, theirs, turned in (
            ("--order=rows = rgbgfx -u", ["--order=rows"], ["-u"], False),
            ("--order=rows --keep-duplicates = rgbgfx", ["--order=rows", "--keep-duplicates"], [], False),
            ("--keep-duplicates = rgbgfx --columns", ["--keep-duplicates"], ["--columns"], True),
            ("--order=rows --base=100 = rgbgfx -u -b 100", ["--order=rows", "--base=100"], ["-u", "-b", "100"],
             False)):
        run(peltra, "font.png", *ours, "-f=p.f", "-m=p.m")
        run("rgbgfx", "-c", GREY_COLOURS, *theirs, "-o", "r.2bpp", "-t", "r.map", "font.png")
        same(what + ": font", read("p.f"), read("r.2bpp"))
        theirs_map = read("r.map")
        if turned:  # rgbgfx --columns writes its map column by column
            theirs_map = bytes(theirs_map[(k % 8) * 2 + k // 8] for k in range(len(theirs_map)))
        same(what + ": map", read("p.m"), theirs_map)

    for what, ours, theirs in (
            ("--order=rows = png2asset -map", ["--order=rows"], []),
            ("--order=rows --keep-duplicates = png2asset -keep_duplicate_tiles", ["--order=rows", "--keep-duplicates"],
             ["-keep_duplicate_tiles"]),
            ("--order=rows --base=100 = png2asset -tile_origin 100", ["--order=rows", "--base=100"],
             ["-tile_origin", "100"])):
        run(peltra, "font.png", *ours, "-f=p.f", "-m=p.m")
        run("png2asset", "font.png", "-map", "-bin", "-noflip", *theirs, "-o", "pa.c")
        same(what + ": font", read("p.f"), read("pa_tiles.bin"))
        same(what + ": map", read("p.m"), read("pa_map.bin"))

    # A 1bpp font: black and white, two glyphs the same.
    ones = [[rng.randrange(2) for _ in range(64)] for _ in range(8)]
    ones[3] = ones[1]
    indexed_png(Image, os.path.join(work, "one.png"), 32, 16, from_cells(ones, 4, 32, 16), GREYS[::3])
    run(peltra, "one.png", "--depth=1", "--order=rows", "-f=p.f", "-m=p.m")
    run("rgbgfx", "-c", "#FFFFFF,#000000", "-d", "1", "-u", "-o", "r.1bpp", "-t", "r.map", "one.png")
    same("--depth=1 = rgbgfx -d 1: font", read("p.f"), read("r.1bpp"))
    same("--depth=1 = rgbgfx -d 1: map", read("p.m"), read("r.map"))

    # A level of 300 distinct characters among its 360 cells.
    distinct = [[rng.randrange(4) for _ in range(64)] for _ in range(300)]
    order = list(range(300)) + [rng.randrange(300) for _ in range(60)]
    level = [distinct[k] for k in order]
    indexed_png(Image, os.path.join(work, "level.png"), 160, 144, from_cells(level, 20, 160, 144))
    run(peltra, "level.png", "--order=rows", "--max-characters=512", "-f=p.f", "-m=p.m")
    run("rgbgfx", "-c", GREY_COLOURS, "-u", "-o", "r.2bpp", "-t", "r.map", "level.png")
    font, wide = read("p.f"), read("p.m")
    same("300 characters, --max-characters=512 = rgbgfx -u: font", font, read("r.2bpp"))
    same("300 characters: the map's low bytes = rgbgfx's map", wide[0::2], read("r.map"))
    numbers = [wide[2 * k] | wide[2 * k + 1] << 8 for k in range(len(wide) // 2)]
    wrong = [k for k, n in enumerate(numbers) if font[16 * n:16 * n + 16] != encoded(level[k])]
    if len(numbers) != 360 or wrong:
        failures.append(f"300 characters: {len(numbers)} map entries, cells {wrong[:5]} show other characters")
    else:
        print("ok: 300 characters: each 2-byte number names its cell's character")

    # Sprites: one frame of 2 x 2 objects, three of them alike.
    a = [rng.randrange(1, 4) for _ in range(64)]
    b = [rng.randrange(1, 4) for _ in range(64)]
    b[0] = 0  # a clear pixel: png2asset keeps the table's white, and its order, only when one is drawn
    indexed_png(Image, os.path.join(work, "sprite.png"), 16, 16, from_cells([a, b, a, a], 2, 16, 16))
    run(peltra, "sprite.png", "--sprites=16x16", "--keep-duplicates", "-f=p.f", "--metasprites=p.spr")
    run("png2asset", "sprite.png", "-sw", "16", "-sh", "16", "-spr8x8", "-sprite_no_optimize", "-noflip", "-px", "0",
        "-py", "0", "-o", "ps.c")
    source = read("ps.c").decode(errors="replace")
    tiles = re.search(r"ps_tiles\[\d+\] = \{([^}]*)\}", source)
    theirs = bytes(int(v, 16) for v in re.findall(r"0x([0-9a-fA-F]{2})", tiles.group(1))) if tiles else b""
    same("--sprites --keep-duplicates = png2asset -sprite_no_optimize: font", read("p.f"), theirs)
    their_numbers = [int(n) for n in re.findall(r"METASPR_ITEM\(\s*-?\d+,\s*-?\d+,\s*(\d+),", source)]
    spr = read("p.spr")
    our_numbers = [spr[1 + 4 * k + 2] for k in range(spr[0])] if spr else []
    if our_numbers != their_numbers:
        failures.append(f"sprite objects' characters {our_numbers}, png2asset's {their_numbers}")
    else:
        print(f"ok: --sprites --keep-duplicates: objects' characters {our_numbers}")

    for failure in failures:
        print("FAIL:", failure)
    if not failures:
        shutil.rmtree(work)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
