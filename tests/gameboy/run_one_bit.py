#!/usr/bin/env python3
"""A font of 1 bit a pixel (PELTRA --depth=1, 8 bytes a character) drawn on
an emulated Game Boy: the ROM expands each of its rows to the two planes of
a character as it loads it (the row in both planes: 0 shows white, 1
black), then copies the map. The screen is compared, pixel for pixel, with
the picture drawn here by Pillow; the same picture converted with 2 bits a
pixel must give the map and the font's low planes.

  run_one_bit.py PELTRA DORN_VIK GB_SCREEN

Exits 77 (skipped) with the reason when a program or Pillow is missing.
"""
import os
import random
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import testdata  # noqa: E402
import rom_tools  # noqa: E402  (ends the test skipped without Pillow)
from rom_tools import Image, data_lines  # noqa: E402
from run_gameboy import SDAS_END, SDAS_MAP_ROWS, Toolchain, compare  # noqa: E402

# The 1-bit font at `font` to 0x8000, each row byte written to both planes.
SDAS_ONE_BIT_START = rom_tools.SDAS_ORIGIN + """start:
""" + rom_tools.SDAS_SCREEN_OFF + """        ld hl, #font
        ld de, #0x8000
        ld bc, #{font_size}       ; rows of 8 pixels: a byte each
5$:     ld a, (hl+)
        ld (de), a              ; the low plane
        inc de
        ld (de), a              ; the high plane: 1 shows as 3
        inc de
        dec bc
        ld a, b
        or c
        jr nz, 5$
"""


def main():
    peltra, dorn_vik, gb_screen = rom_tools.programs(sys.argv, __doc__)
    rom_tools.require_sdas(gb_screen)
    checks = testdata.Checks()
    with tempfile.TemporaryDirectory() as work:
        tools = Toolchain(work, dorn_vik, gb_screen)
        tiles = b"".join(bytes([0xFF if v & 1 else 0, 0xFF if v & 2 else 0]) * 8 for v in range(4))
        calibration = tools.map_rom(tiles, bytes([0, 1, 2, 3]), 4)
        levels = [calibration[8 * v + 4] for v in range(4)]

        # 20 x 18 cells of 40 glyphs of black on white, the first blank;
        # many cells repeat one.
        rng = random.Random(1)
        glyphs = [[0] * 64] + [[rng.randrange(2) for _ in range(64)] for _ in range(39)]
        width, height = 160, 144
        values = [0] * (width * height)
        for cell in range(20 * 18):
            glyph = glyphs[rng.randrange(40)]
            for k in range(64):
                values[(8 * (cell // 20) + k // 8) * width + 8 * (cell % 20) + k % 8] = glyph[k]
        im = Image.new("P", (width, height))
        im.putpalette([255, 255, 255, 0, 0, 0] + [0] * 762)
        im.putdata(values)
        im.save(os.path.join(work, "text.png"))

        tools.run(peltra, "text.png", "--depth=1", "-f=one.f", "-m=one.m")
        tools.run(peltra, "text.png", "-f=two.f", "-m=two.m")
        read = lambda name: open(os.path.join(work, name), "rb").read()
        font, cell_map = read("one.f"), read("one.m")
        checks.expect("the 1-bit font holds 8 bytes a character", len(font) * 2, len(read("two.f")))
        checks.expect("the 1-bit font is the low planes", font, read("two.f")[0::2])
        checks.expect("the maps agree", cell_map, read("two.m"))

        source = (SDAS_ONE_BIT_START.format(header=rom_tools.header_lines(), font_size=len(font))
                  + SDAS_MAP_ROWS.format(rows=18, columns=20, skip=0)
                  + SDAS_END.format(scx=0, scy=0, font=data_lines(font), map=data_lines(cell_map)))
        shown = tools.sdas_rom(source)
        compare(checks, "1-bit font expanded at load: the source", shown, levels, (width, height),
                [3 * v for v in values])
    return checks.finish("1-bit font on a Game Boy")


if __name__ == "__main__":
    sys.exit(main())
