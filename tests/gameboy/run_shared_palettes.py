#!/usr/bin/env python3
"""Two colour screens of a level converted one after the other with one
palettes file (--palettes=level.pal, then --colours=level.pal
--palettes=level.pal), shown side by side by one ROM that loads level.pal
once: the screen, in 15 bits, must be both pictures pixel for pixel. The
second screen's characters follow the first's (--base), so both fonts are
in VRAM at once. Also: the file after the second screen holds the first's
palettes unchanged, at the same numbers, and the second's added ones after
them; cells of the same colours take the same palette number in both.

  run_shared_palettes.py PELTRA DORN_VIK GB_SCREEN

Exits 77 (skipped) with the reason when a program or Pillow is missing.
"""
import os
import random
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import rom_tools  # noqa: E402  (ends the test skipped without Pillow)
import run_gameboy_color as colour  # noqa: E402
import testdata  # noqa: E402
from rom_tools import Image  # noqa: E402

HALF = 80  # each screen is 80 x 144: the two side by side fill the screen


def palette_colours(k):
    """4 colours of palette k, none in two palettes (8-bit, exact in 15 bits)."""
    return [colour.component8((5 * k + 7 * n + 1) % 32) for n in range(4)], \
        [colour.component8((11 * k + 3 * n + 2) % 32) for n in range(4)], \
        [colour.component8((3 * k + 13 * n + 5) % 32) for n in range(4)]


def colours_of(k):
    r, g, b = palette_colours(k)
    return [(r[n], g[n], b[n]) for n in range(4)]


def picture(path, palettes, seed):
    """80 x 144 pixels: each cell in one of `palettes` (random), its pixels
    random colours of that palette."""
    rnd = random.Random(seed)
    image = Image.new("RGB", (HALF, 144))
    cells = []
    for cy in range(18):
        for cx in range(10):
            k = rnd.choice(palettes)
            cells.append(k)
            colours = colours_of(k)
            for y in range(8):
                for x in range(8):
                    image.putpixel((8 * cx + x, 8 * cy + y), colours[rnd.randrange(4)])
    image.save(path)
    return cells


def main():
    peltra, dorn_vik, gb_screen = rom_tools.programs(sys.argv, __doc__)
    rom_tools.require_sdas(gb_screen)
    checks = testdata.Checks()
    with tempfile.TemporaryDirectory() as work:
        tools = colour.Toolchain(work, peltra, dorn_vik, gb_screen)
        # The first screen: palettes 0, 1, 2; the second: 1 and 2 again and
        # 3 and 4 of its own.
        picture(os.path.join(work, "a.png"), [0, 1, 2], 1)
        picture(os.path.join(work, "b.png"), [1, 2, 3, 4], 2)
        tools.run(peltra, "a.png", "--cgb", "-m", "-f", "--attributes", "--palettes=level.pal")
        first = testdata.read_file(os.path.join(work, "level.pal"))
        characters = len(testdata.read_file(os.path.join(work, "a.f"))) // 16
        out = tools.run(peltra, "b.png", "--cgb", "-m", "-f", "--attributes", f"--base={characters}",
                        "--colours=level.pal", "--palettes=level.pal")
        checks.expect("the second screen's palettes line", "palettes: 3 given, 2 added\n" in out, True)
        shared = testdata.read_file(os.path.join(work, "level.pal"))
        checks.expect("the first screen's palettes kept at their numbers", shared[:len(first)], first)
        checks.expect("palettes in all", len(shared), 8 * 5)
        read = lambda name: testdata.read_file(os.path.join(work, name))
        a_atr, b_atr = read("a.atr"), read("b.atr")
        # The palette number each screen gives each colour set.
        numbers = {}
        for name, attributes in (("a", a_atr), ("b", b_atr)):
            with Image.open(os.path.join(work, name + ".png")) as im:
                pixels = list(im.getdata())
            for cell, attribute in enumerate(attributes):
                cx, cy = cell % 10, cell // 10
                colours = frozenset(pixels[(8 * cy + y) * HALF + 8 * cx + x] for y in range(8) for x in range(8))
                number = next(k for k in range(5) if colours <= set(colours_of(k)))
                numbers.setdefault(number, set()).add(attribute & 7)
        checks.expect("one palette number for each palette's cells on both screens",
                      {k: len(v) for k, v in numbers.items()}, {k: 1 for k in numbers})
        # One ROM: both fonts, the maps side by side, the palettes once.
        a_map, b_map = read("a.m"), read("b.m")
        cell_map = b"".join(a_map[10 * r:10 * r + 10] + b_map[10 * r:10 * r + 10] for r in range(18))
        attributes = b"".join(a_atr[10 * r:10 * r + 10] + b_atr[10 * r:10 * r + 10] for r in range(18))
        files = colour.Files(read("a.f") + read("b.f"), cell_map, attributes, shared, 20, 18)
        shown = tools.sdas_rom(files)
        source = []
        with Image.open(os.path.join(work, "a.png")) as a, Image.open(os.path.join(work, "b.png")) as b:
            pa, pb = list(a.getdata()), list(b.getdata())
        for y in range(144):
            source += [colour.colour15(*p) for p in pa[y * HALF:(y + 1) * HALF]]
            source += [colour.colour15(*p) for p in pb[y * HALF:(y + 1) * HALF]]
        colour.compare(checks, "both screens through the palettes loaded once", shown, (160, 144), source, (20, 18))
    return checks.finish("screens sharing palettes")


if __name__ == "__main__":
    sys.exit(main())
