#!/usr/bin/env python3
"""Super Game Boy borders beside png2asset (GBDK-2020, `-bpp 4 -pack_mode sgb
-map -use_map_attributes`): draws three borders (one that needs 3 palettes,
one of many mirrored tiles, one whose 3 palettes a packing that takes the
cells in turn makes 4), converts each with both, and prints the
palettes and tiles each makes, each one's wall time (medians of alternating
rounds, bench/alternate.py) and the pixels each border shows wrong on the
emulated Super Game Boy (gb_screen --sgb, the ROM of
tests/gameboy/sgb_border.asm). FAIL lines, and status 1, where PELTRA makes
more palettes or tiles than png2asset, takes more than half its time, or
shows a pixel wrong.

  border_compare.py PELTRA DORN_VIK GB_SCREEN WORK
"""
import os
import random
import re
import shutil
import subprocess
import sys

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
ROM_SOURCE = os.path.join(HERE, "..", "tests", "gameboy", "sgb_border.asm")
WIDTH, HEIGHT = 256, 224
BACKDROP, STRIPES = 0x7FFF, (0x001F, 0x7C00)  # what the ROM's PAL01 and game screen show


def colour15(rgb):
    r, g, b = (int((v * 31 + 127) // 255) for v in rgb[:3])
    return r | g << 5 | b << 10


def rgb8(c):
    return tuple(((c >> s & 31) << 3) | ((c >> s & 31) >> 2) for s in (0, 5, 10))


def in_screen(x, y):
    return 48 <= x < 208 and 40 <= y < 184


def three_palettes(rng):
    """A sky, wooden sides and grass, 12 colours each (no two fit one
    palette of 15), in cells of random pixels from a few dozen patterns."""
    bands = [[rng.randrange(0x8000) for _ in range(12)] for _ in range(3)]
    patterns = [[[rng.choice(band) for _ in range(64)] for _ in range(24)] for band in bands]
    picture = [None] * (WIDTH * HEIGHT)
    for j in range(28):
        for i in range(32):
            x0, y0 = 8 * i, 8 * j
            if in_screen(x0, y0):
                continue
            band = 0 if j < 5 else 2 if j >= 23 else 1
            cell = rng.choice(patterns[band])
            for k in range(64):
                picture[(y0 + k // 8) * WIDTH + x0 + k % 8] = cell[k]
    return picture


def mirrored(rng):
    """An ornament drawn in the top left quarter and mirrored into the
    other three: most tiles are another's mirror."""
    colours = [rng.randrange(0x8000) for _ in range(14)]
    quarter = [[None if rng.random() < 0.2 else rng.choice(colours) for _ in range(128)] for _ in range(112)]
    picture = [None] * (WIDTH * HEIGHT)
    for y in range(HEIGHT):
        for x in range(WIDTH):
            if in_screen(x, y):
                continue
            qy, qx = (y if y < 112 else 223 - y), (x if x < 128 else 255 - x)
            # Cells repeat every 3 across and 2 down within the quarter.
            picture[y * WIDTH + x] = quarter[qy % 16][qx % 24]
    return picture


def shared(rng):
    """Four cells at the top left that a packing taking cells in turn puts
    in 4 palettes where 3 hold every cell: X1 (8 colours) and X2 (7) fill
    a palette together, but the cells beside them need X1 with Y1 (one of
    X1's colours and 7 more) and X2 with Y2 (one of X2's and 8 more); the
    rest of the border one palette of 15 of its own."""
    colours = rng.sample(range(0x8000), 45)
    x1, x2, y1, y2, z = colours[:8], colours[8:15], colours[15:22], colours[22:30], colours[30:45]
    cells = [x1, x2, [x1[0]] + y1, [x2[0]] + y2]
    picture = [None] * (WIDTH * HEIGHT)
    for j in range(28):
        for i in range(32):
            if in_screen(8 * i, 8 * j):
                continue
            own = cells[i] if j == 0 and i < 4 else z
            for k in range(64):
                picture[(8 * j + k // 8) * WIDTH + 8 * i + k % 8] = own[(k * 7 + i + j) % len(own)]
    return picture


def save(path, picture):
    image = Image.new("RGBA", (WIDTH, HEIGHT))
    image.putdata([(0, 0, 0, 0) if p is None else rgb8(p) + (255,) for p in picture])
    image.save(path)


def run(*command, cwd):
    return subprocess.run(command, cwd=cwd, capture_output=True, text=True, check=True).stdout


def instructions(command, cwd):
    """Instructions the command runs, counted by valgrind's callgrind; None
    without valgrind."""
    if not shutil.which("valgrind"):
        return None
    result = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"] + command, cwd=cwd,
                            capture_output=True, text=True)
    found = re.search(r"Collected : (\d+)", result.stderr)
    return int(found.group(1)) if found else None


def png2asset_files(c_file, h_file):
    """png2asset's tiles, map (2 bytes an entry) and palettes (16 colours each)."""
    text = open(c_file).read()
    header = open(h_file).read()

    def array(name):
        body = re.search(r"\b" + name + r"\[\d+\] = \{(.*?)\};", text, re.S).group(1)
        return body

    tiles = bytes(int(v, 16) for v in re.findall(r"0x[0-9a-fA-F]+", array(r"\w+_tiles")))
    cells = bytes(int(v, 16) for v in re.findall(r"0x[0-9a-fA-F]+", array(r"\w+_map")))
    palettes = [colour15(tuple(int(v) for v in m)) for m in
                re.findall(r"RGB8\(\s*(\d+),\s*(\d+),\s*(\d+)\)", array(r"\w+_palettes"))]
    count = int(re.search(r"_PALETTE_COUNT (\d+)", header).group(1))
    tile_count = int(re.search(r"_TILE_COUNT (\d+)", header).group(1))
    return tiles, cells, palettes, count, tile_count


def block_of(cells, palettes):
    """A PCT_TRN block from a map of 2-byte entries and palettes 4 on, as
    png2asset numbers them (its 4th palette is palette 7, at 0x860)."""
    block = bytearray(0x880)
    block[:len(cells)] = cells
    for k, c in enumerate(palettes[:64]):
        block[0x800 + 2 * k:0x802 + 2 * k] = c.to_bytes(2, "little")
    return bytes(block)


def wrong_pixels(tools, work, name, tiles, block, picture):
    """Pixels the emulated Super Game Boy shows otherwise than the picture."""
    peltra, dorn_vik, gb_screen = tools
    with open(os.path.join(work, "border.f"), "wb") as f:
        f.write(tiles)
    with open(os.path.join(work, "border.m"), "wb") as f:
        f.write(block)
    run("rgbasm", "-o", "border.o", ROM_SOURCE, cwd=work)
    run("rgblink", "-o", "raw.gb", "border.o", cwd=work)
    run(dorn_vik, "--sgb", "raw.gb", f"{name}.gb", cwd=work)
    run(gb_screen, "--sgb", f"{name}.gb", "60", f"{name}.ppm", cwd=work)
    with Image.open(os.path.join(work, f"{name}.ppm")) as im:
        shown = [colour15(p) for p in im.convert("RGB").getdata()]
    wrong = 0
    for k, p in enumerate(picture):
        x, y = k % WIDTH, k // WIDTH
        want = p if p is not None else STRIPES[(y - 40) % 2] if in_screen(x, y) else BACKDROP
        wrong += shown[k] != want
    return wrong


def main():
    if len(sys.argv) != 5:
        raise SystemExit(__doc__)
    peltra, dorn_vik, gb_screen, work = (os.path.abspath(a) for a in sys.argv[1:])
    tools = (peltra, dorn_vik, gb_screen)
    rng = random.Random(29)
    failures = 0
    print("border            | palettes PELTRA / png2asset | tiles PELTRA / png2asset | wall ms PELTRA / png2asset"
          " (ratio) | pixels wrong on the SGB PELTRA / png2asset")
    for name, make in (("three_palettes", three_palettes), ("mirrored", mirrored), ("shared_colours", shared)):
        picture = make(rng)
        save(os.path.join(work, f"{name}.png"), picture)
        peltra_command = [peltra, f"{name}.png", "--sgb-border", "-m=p.m", "-f=p.f"]
        p2a_command = ["png2asset", f"{name}.png", "-bpp", "4", "-pack_mode", "sgb", "-map", "-use_map_attributes",
                       "-c", f"{name}_p2a.c"]
        out = run(*peltra_command, cwd=work)
        run(*p2a_command, cwd=work)
        palettes = int(re.search(r"palettes: (\d+)", out).group(1))
        tiles = int(re.search(r"optimized using (\d+) tiles", out).group(1))
        p_tiles, p_cells, p_palettes, p_count, p_tile_count = png2asset_files(
            os.path.join(work, f"{name}_p2a.c"), os.path.join(work, f"{name}_p2a.h"))
        times = run(sys.executable, os.path.join(HERE, "alternate.py"), "--", " ".join(peltra_command),
                    " ".join(p2a_command), cwd=work).split()
        t_peltra, t_p2a = float(times[0]) * 1e3, float(times[1]) * 1e3
        with open(os.path.join(work, "p.f"), "rb") as f:
            own_tiles = f.read()
        with open(os.path.join(work, "p.m"), "rb") as f:
            own_block = f.read()
        wrong = wrong_pixels(tools, work, f"{name}_peltra", own_tiles, own_block, picture)
        p2a_wrong = wrong_pixels(tools, work, f"{name}_png2asset", p_tiles, block_of(p_cells, p_palettes), picture)
        print(f"{name:17} | {palettes} / {p_count} | {tiles} / {p_tile_count} | {t_peltra:.1f} / {t_p2a:.1f}"
              f" ({t_peltra / t_p2a:.2f}) | {wrong} / {p2a_wrong} of {WIDTH * HEIGHT}")
        counted = [instructions(c, work) for c in (peltra_command, [shutil.which("png2asset")] + p2a_command[1:])]
        if None not in counted:
            print(f"  instructions (callgrind): PELTRA {counted[0]:,}, png2asset {counted[1]:,},"
                  f" PELTRA/png2asset {counted[0] / counted[1]:.3f}")
        for what, ok in ((f"{name}: more palettes than png2asset", palettes <= p_count),
                         (f"{name}: more tiles than png2asset", tiles <= p_tile_count),
                         (f"{name}: wall time over 0.5 x png2asset's", t_peltra <= 0.5 * t_p2a),
                         (f"{name}: pixels wrong on the Super Game Boy", wrong == 0)):
            if not ok:
                print(f"  FAIL: {what}")
                failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
