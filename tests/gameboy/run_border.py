#!/usr/bin/env python3
"""Shows Super Game Boy borders made by the image converter (--sgb-border)
on an emulated Super Game Boy and compares the whole 256 x 224 picture,
pixel for pixel and in 15 bits, with the source picture (read by Pillow) and
with the converter's preview. The ROM (sgb_border.asm, assembled by rgbasm,
its header made by the checksum tool's --sgb) sends the tiles (CHR_TRN
twice) and the PCT_TRN block between MASK_EN freeze and cancel, then shows a
game screen of stripes that shows through the border's clear pixels in the
Game Boy screen's place. mGBA's core (gb_screen --sgb) takes palette 7,
ignores the priority bit and does not check the header's flags, so those
bytes are checked here: palettes 4 to 6 only, priority 0, colour 0 of each
palette 0x0000, the 29th row, the header's 0x146 and 0x14B.

  run_border.py PELTRA DORN_VIK GB_SCREEN

Exits 77 (skipped) with the reason when a program or Pillow is missing.
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import peers_required  # noqa: E402
import testdata  # noqa: E402
import rom_tools  # noqa: E402  (ends the test skipped without Pillow)
from rom_tools import Image  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
WIDTH, HEIGHT = 256, 224
# Four frames before the first packet, six packets four frames apart and
# the copies between them: the border and the game show after some 40.
FRAMES = 60
BACKDROP = 0x7FFF  # PAL01's colour 0
STRIPES = (0x001F, 0x7C00)  # palette 0's colours 1 and 3: the game screen's rows, alternately


def colour15(rgb):
    r, g, b = (int((v * 31 + 127) // 255) for v in rgb[:3])
    return r | g << 5 | b << 10


def in_screen(x, y):
    return 48 <= x < 208 and 40 <= y < 184


def group(rng, n):
    """n 15-bit colours not seen before."""
    out = []
    while len(out) < n:
        c = rng.randrange(0x8000)
        if c not in group.seen:
            group.seen.add(c)
            out.append(c)
    return out


group.seen = set()


def rgb8(c):
    return tuple(((c >> s & 31) << 3) | ((c >> s & 31) >> 2) for s in (0, 5, 10))


def three_palettes(rng):
    """Three bands of 13 colours, each cell one of 30 of its band's (13
    colours and clear pixels at random), some the cell above mirrored top to
    bottom; the right half the left mirrored, in places top to bottom too;
    a few pixels drawn in the hole."""
    bands = [group(rng, 13) for _ in range(3)]
    pools = [[[rng.choice(band + [None, None]) for _ in range(64)] for _ in range(30)] for band in bands]
    picture = [None] * (WIDTH * HEIGHT)
    for j in range(28):
        for i in range(16):
            cell = rng.choice(pools[min(j // 10, 2)])
            if j % 10 == 9:  # the cell above, top to bottom
                cell = [picture[(8 * j - 1 - y) * WIDTH + 8 * i + x] for y in range(8) for x in range(8)]
            flip_y = (i + j) % 3 == 0
            for y in range(8):
                for x in range(8):
                    v = cell[8 * y + x]
                    picture[(8 * j + y) * WIDTH + 8 * i + x] = v
                    picture[(8 * j + (7 - y if flip_y else y)) * WIDTH + 8 * (31 - i) + 7 - x] = v
    for y in range(40, 184):
        for x in range(48, 208):
            picture[y * WIDTH + x] = None
    for x in range(60, 70):
        picture[50 * WIDTH + x] = bands[0][x % 13]
    return picture


def exactly_256(rng):
    """255 tiles outside the hole, none equal to another mirrored (a marker
    at the top left only), and the clear tile."""
    a, b = group(rng, 2)
    picture = [None] * (WIDTH * HEIGHT)
    cells = [(i, j) for i in range(32) for j in range(28) if not (6 <= i < 26 and 5 <= j < 23)]
    for n, (i, j) in enumerate(cells):
        n = n if n < 255 else rng.randrange(255)
        for y in range(8):
            for x in range(8):
                v = b if (x, y) == (0, 0) else a
                if y == 1 and n >> x & 1:
                    v = None
                picture[(8 * j + y) * WIDTH + 8 * i + x] = v
    return picture


def clear_region(rng):
    """Drawn cells in the top rows and the left columns only: the rest of
    the border shows the backdrop."""
    colours = group(rng, 6)
    picture = [None] * (WIDTH * HEIGHT)
    for y in range(HEIGHT):
        for x in range(WIDTH):
            if y < 24 or x < 16:
                picture[y * WIDTH + x] = colours[(x // 4 + y // 4) % 6]
    return picture


def photo_like(rng):
    """Smooth shading with grain, far more colours a cell than 15 and more
    cells than 256 tiles; the hole clear: shown only as --fit makes it."""
    import math
    picture = [None] * (WIDTH * HEIGHT)
    for y in range(HEIGHT):
        for x in range(WIDTH):
            if in_screen(x, y):
                continue
            grain = rng.randrange(-12, 13)
            r = 127 + 110 * math.sin(x / 11.0) * math.cos(y / 15.0) + grain
            g = 127 + 110 * math.sin((x + 2 * y) / 19.0) + grain
            b = 127 + 100 * math.cos(math.hypot(x - 128, y - 112) / 9.0) + grain
            picture[y * WIDTH + x] = colour15(tuple(min(255, max(0, int(v))) for v in (r, g, b)))
    return picture


# (name, picture, palettes, tiles or None, the options of a fit or None)
BORDERS = [("three palettes, mirrored tiles", three_palettes, 3, None, None),
           ("exactly 256 tiles", exactly_256, 1, 256, None),
           ("a clear region", clear_region, 1, None, None),
           ("a fitted photo", photo_like, 3, None, ["--fit", "--dither=diffusion"])]


def write_png(path, picture):
    image = Image.new("RGBA", (WIDTH, HEIGHT))
    image.putdata([(0, 0, 0, 0) if p is None else rgb8(p) + (255,) for p in picture])
    image.save(path)


def check_bytes(checks, name, block, tiles, palettes_found):
    """What the emulator is lenient about, and the layout of the block."""
    checks.expect(f"{name}: block size", len(block), 0x860)
    entries = [block[k] | block[k + 1] << 8 for k in range(0, 0x740, 2)]
    checks.expect(f"{name}: palettes 4-6 only", sorted({e >> 10 & 7 for e in entries} - {4, 5, 6}), [])
    checks.expect(f"{name}: palettes used", len({e >> 10 & 7 for e in entries[:896]}), palettes_found)
    checks.expect(f"{name}: priority and bits 8-9 clear", [e for e in entries if e & 0x2300], [])
    checks.expect(f"{name}: tiles within the file", max(e & 0xFF for e in entries) < len(tiles) // 32, True)
    checks.expect(f"{name}: the 29th row", entries[896:928], [e ^ 0x8000 for e in entries[864:896]])
    checks.expect(f"{name}: between the row and the palettes", set(block[0x740:0x800]), {0})
    checks.expect(f"{name}: colour 0 of each palette", [block[0x800 + 32 * p:0x802 + 32 * p] for p in range(3)],
                  [b"\0\0"] * 3)


def main():
    peltra, dorn_vik, gb_screen = rom_tools.programs(sys.argv, __doc__)
    if not os.path.exists(gb_screen):
        return peers_required.missing(f"not found: {gb_screen} (mGBA's libmgba-dev)")
    if not rom_tools.rgbds_found():
        return peers_required.missing("rgbasm and rgblink (RGBDS)")
    checks = testdata.Checks()
    rng = random.Random(29)
    with tempfile.TemporaryDirectory() as work:
        tools = rom_tools.Toolchain(work, dorn_vik, gb_screen)
        shutil.copy(os.path.join(HERE, "sgb_border.asm"), work)
        for number, (name, make, palettes_found, tiles_found, fit) in enumerate(BORDERS):
            picture = make(rng)
            write_png(os.path.join(work, "border.png"), picture)
            out = tools.run(peltra, "border.png", "--sgb-border", "-m=border.m", "-f=border.f",
                            "-v=border.preview.png", *(fit or []))
            checks.expect(f"{name}: palettes", f"palettes: {palettes_found}, the fewest" in out, True)
            if tiles_found:
                checks.expect(f"{name}: tiles", f"optimized using {tiles_found} tiles" in out, True)
            if fit:
                checks.expect(f"{name}: the fit told", "fit: PSNR " in out and "inf" not in out, True)
            with open(os.path.join(work, "border.m"), "rb") as f:
                block = f.read()
            with open(os.path.join(work, "border.f"), "rb") as f:
                tiles = f.read()
            check_bytes(checks, name, block, tiles, palettes_found)
            if number == 0:
                mirrors = {block[k + 1] & 0xC0 for k in range(0, 0x700, 2)}
                checks.expect(f"{name}: mirrored each way", mirrors, {0x00, 0x40, 0x80, 0xC0})
                checks.expect(f"{name}: drawn pixels in the hole told",
                              "10 pixels in the Game Boy screen's place cover the game" in out, True)
            tools.run("rgbasm", "-o", "border.o", "sgb_border.asm")
            tools.run("rgblink", "-o", "raw.gb", "border.o")
            tools.patch("raw.gb", f"border{number}.gb", "--sgb")
            with open(os.path.join(work, f"border{number}.gb"), "rb") as f:
                rom = f.read()
            checks.expect(f"{name}: header's Super Game Boy flag and licensee", (rom[0x146], rom[0x14B]), (3, 0x33))
            tools.run(gb_screen, "--sgb", f"border{number}.gb", str(FRAMES), "screen.ppm")
            with Image.open(os.path.join(work, "screen.ppm")) as im:
                checks.expect(f"{name}: screen size", im.size, (WIDTH, HEIGHT))
                shown = [colour15(p) for p in im.convert("RGB").getdata()]
            with Image.open(os.path.join(work, "border.preview.png")) as im:
                preview = [colour15(p) for p in im.convert("RGB").getdata()]
            expected, from_preview = [], []
            for k, p in enumerate(picture):
                x, y = k % WIDTH, k // WIDTH
                under = STRIPES[(y - 40) % 2] if in_screen(x, y) else BACKDROP
                expected.append(under if p is None else p)
                from_preview.append(under if in_screen(x, y) and p is None else preview[k])
            # A fitted border shows its preview; the source it only comes near.
            for what, want in ((("the picture", expected),) if not fit else ()) + (("the preview", from_preview),):
                wrong = [(k % WIDTH, k // WIDTH) for k in range(WIDTH * HEIGHT) if shown[k] != want[k]]
                checks.expect(f"{name}: pixels unlike {what}", (len(wrong), wrong[:3]), (0, []))
            if number == 2:
                # Another backdrop colour: the clear pixels only change.
                tools.run(peltra, "border.png", "--sgb-border", "-v=backdrop.png", "--backdrop=#10a0Fe")
                with Image.open(os.path.join(work, "backdrop.png")) as im:
                    other = list(im.convert("RGB").getdata())
                with Image.open(os.path.join(work, "border.preview.png")) as im:
                    default = list(im.convert("RGB").getdata())
                want = [(0x10, 0xA0, 0xFE) if p is None else default[k] for k, p in enumerate(picture)]
                checks.expect(f"{name}: the preview with --backdrop", other == want, True)
                checks.expect(f"{name}: the default backdrop white",
                              {default[k] for k, p in enumerate(picture) if p is None}, {(255, 255, 255)})
            print(f"{name}: {[line for line in out.splitlines()[1:] if not line.startswith('writing')]} shown")
    return checks.finish("Super Game Boy borders")


if __name__ == "__main__":
    sys.exit(main())
