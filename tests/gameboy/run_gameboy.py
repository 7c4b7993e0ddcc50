#!/usr/bin/env python3
"""Shows pictures converted by the image converter on an emulated Game Boy
and compares the screen, pixel for pixel, with the source picture (read by
Pillow) and with the converter's preview.

Each ROM is assembled in the test (sdcc's sdasgb, sdldgb and makebin; also
rgbasm and rgblink where they are on PATH), its global checksum patched by
the checksum tool, and run headless in mGBA's core by gb_screen.

  run_gameboy.py PELTRA DORN_VIK GB_SCREEN

Exits 77 (skipped) with the reason when a program or Pillow is missing.
"""
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import testdata  # noqa: E402
import rom_tools  # noqa: E402  (ends the test skipped without Pillow)
from rom_tools import PICTURES, Image, data_lines  # noqa: E402

FRAMES = 10  # the copies take about 3 frames; the picture shows from then on

# ---- ROMs, from the assembler's source ----

SDAS_START = rom_tools.SDAS_ORIGIN + """start:
""" + rom_tools.SDAS_SCREEN_OFF + """        ld hl, #font
        ld de, #0x8000
        ld bc, #{font_size}
        call copy
"""
SDAS_MAP_ROWS = """        ld hl, #map             ; the map, row by row, to 0x9800
""" + rom_tools.SDAS_MAP_ROWS
SDAS_COLUMN_ORDER = """        ld hl, #0x9800          ; tile numbers in column order: cell (x, y)
        ld b, #0                ; shows character x * {per_column} + y
2$:     ld a, b
        ld c, #{columns}
3$:     ld (hl+), a
        add a, #{per_column}
        dec c
        jr nz, 3$
        ld de, #{row_rest}
        add hl, de
        inc b
        ld a, b
        cp #{rows}
        jr nz, 2$
"""
SDAS_END = rom_tools.SDAS_SHOW + """4$:     jr 4$
""" + rom_tools.SDAS_COPY + """font:
{font}
map:
{map}
"""

RGBDS_SOURCE = """SECTION "rom", ROM0[$100]
""" + rom_tools.RGBDS_ORIGIN + rom_tools.RGBDS_SCREEN_OFF + """    ld hl, font
    ld de, $8000
    ld bc, font_end - font
    call copy
    ld hl, map
""" + rom_tools.RGBDS_MAP_ROWS + """    ld a, {scx}
    ldh [$FF43], a
    ld a, {scy}
    ldh [$FF42], a
    ld a, $E4
    ldh [$FF47], a
    ld a, $91
    ldh [$FF40], a
.forever
    jr .forever
""" + rom_tools.RGBDS_COPY + """font: INCBIN "{font}"
font_end:
map: INCBIN "{map}"
"""


class Toolchain(rom_tools.Toolchain):
    def finish(self, raw):
        """Patches the ROM's checksum, runs it and returns its screen."""
        rom = raw[:-4] + ".gb"
        self.patch(raw, rom)
        return self.grey_screen(rom, FRAMES, raw[:-4] + ".pgm")

    def sdas_rom(self, source):
        return self.finish(self.sdas(self.next_name(), source))

    def map_rom(self, font, cell_map, columns, scroll=(0, 0)):
        """Font to 0x8000, the map row by row to 0x9800."""
        rows = len(cell_map) // columns
        shown = dict(rows=min(rows, 32), columns=min(columns, 32), skip=columns - min(columns, 32))
        return self.sdas_rom(
            SDAS_START.format(header=rom_tools.header_lines(), font_size=len(font)) + SDAS_MAP_ROWS.format(**shown)
            + SDAS_END.format(scx=scroll[0], scy=scroll[1], font=data_lines(font), map=data_lines(cell_map)))

    def column_order_rom(self, screen_file, columns, per_column):
        """The screen file to 0x8000; the map numbers the characters in
        column order, as the screen file holds them."""
        shown = dict(columns=min(columns, 32), rows=min(per_column, 32), per_column=per_column,
                     row_rest=32 - min(columns, 32))
        return self.sdas_rom(
            SDAS_START.format(header=rom_tools.header_lines(), font_size=len(screen_file))
            + SDAS_COLUMN_ORDER.format(**shown)
            + SDAS_END.format(scx=0, scy=0, font=data_lines(screen_file), map=""))

    def rgbds_map_rom(self, font_file, map_file, columns, rows):
        source = RGBDS_SOURCE.format(rows=min(rows, 32), columns=min(columns, 32), skip=columns - min(columns, 32),
                                     scx=0, scy=0, font=font_file, map=map_file)
        return self.finish(self.rgbds(self.next_name(), source))


# ---- what the screen should show ----

def source_values(path, from_colours):
    """Each pixel's value as the source picture gives it, read by Pillow:
    the index (shades of the palette with -c); values above 3 show as 0."""
    with Image.open(path) as im:
        if im.mode != "P":
            raise SystemExit(f"{path}: the test pictures are indexed")
        with open(path, "rb") as f:
            data = f.read()
        raw = testdata.png_palette(data) if data[:4] == b"\x89PNG" else bytes(im.getpalette())
        colours = [tuple(raw[k:k + 3]) for k in range(0, len(raw) - 2, 3)]
        values = testdata.values_of(bytes(im.getdata()), colours, from_colours)
        return im.size, [v if v < 4 else 0 for v in values]


def preview_values(path):
    with Image.open(path) as im:
        greys = list(im.convert("L").getdata())
        return im.size, [(255 - g) // 85 for g in greys]


def compare(checks, what, screen, levels, size, values, scroll=(0, 0), only=None):
    """The 160 x 144 screen against a W x H picture seen from `scroll`."""
    w, h = size
    wrong = []
    for y in range(144):
        for x in range(160):
            px, py = x + scroll[0], y + scroll[1]
            if px >= w or py >= h or (only and not only(px, py)):
                continue
            shown = min(range(4), key=lambda v: abs(levels[v] - screen[y * 160 + x]))
            if shown != values[py * w + px]:
                wrong.append((x, y, shown, values[py * w + px]))
    checks.expect(what, wrong[:5], [])


def main():
    peltra, dorn_vik, gb_screen = rom_tools.programs(sys.argv, __doc__)
    rom_tools.require_sdas(gb_screen)
    with_rgbds = rom_tools.rgbds_found()
    checks = testdata.Checks()
    with tempfile.TemporaryDirectory() as work:
        tools = Toolchain(work, dorn_vik, gb_screen)
        # The emulator's brightness of each value: a row of four solid tiles.
        tiles = b"".join(bytes([0xFF if v & 1 else 0, 0xFF if v & 2 else 0]) * 8 for v in range(4))
        calibration = tools.map_rom(tiles, bytes([0, 1, 2, 3]), 4)
        levels = [calibration[8 * v + 4] for v in range(4)]
        checks.expect("four distinct greys, lightest first", sorted(levels, reverse=True) == levels
                      and len(set(levels)) == 4, True)

        def convert(picture, *options):
            shutil.copy(os.path.join(PICTURES, picture), work)
            base = os.path.splitext(picture)[0]
            out = tools.run(peltra, picture, "-p", "-m", "-f", "-v", *options)
            checks.expect(f"{picture}: preview line", f"writing preview {base}.preview.png ...\n" in out, True)
            read = lambda ext: open(os.path.join(work, base + ext), "rb").read()
            return read(".f"), read(".m"), read(".p"), os.path.join(work, base + ".preview.png")

        screens = {}
        for picture, options in (("photo.gif", ("-c",)), ("drawing.gif", ()), ("drawing.png", ()),
                                 ("chars256.gif", ()), ("square.gif", ()),
                                 ("fit_photo.png", ("--fit", "--dither=diffusion"))):
            font, cell_map, screen_file, preview = convert(picture, *options)
            fit = "--fit" in options
            if fit:
                # Fitted: what the fit made, its preview, is what the screen
                # must show; the dithered photo within 256 characters.
                size, values = preview_values(preview)
                checks.expect(f"{picture}: fitted within 256 characters", len(font) // 16 <= 256, True)
                checks.expect(f"{picture}: dithered with all four shades", sorted(set(values)), [0, 1, 2, 3])
            else:
                size, values = source_values(os.path.join(PICTURES, picture), bool(options))
            columns, per_column = size[0] // 8, size[1] // 8
            checks.expect(f"{picture}: characters", len(font) // 16,
                          {"photo.gif": 246, "chars256.gif": 256}.get(picture, len(font) // 16))
            psize, pvalues = preview_values(preview)
            checks.expect(f"{picture}: preview is the picture", (psize, pvalues), (size, values))
            scrolls = [(0, 0), (96, 112)] if size == (256, 256) else [(0, 0)]
            for scroll in scrolls:
                shown = tools.map_rom(font, cell_map, columns, scroll)
                compare(checks, f"{picture} font and map at {scroll}: the source", shown, levels, size, values, scroll)
                compare(checks, f"{picture} font and map at {scroll}: the preview", shown, levels, psize, pvalues,
                        scroll)
            screens[picture] = shown
            shown = tools.column_order_rom(screen_file, columns, per_column)
            compare(checks, f"{picture} screen file: the source", shown, levels, size, values,
                    only=lambda x, y: (x // 8) * per_column + y // 8 < 256 and x // 8 < 32)
            if with_rgbds:
                base = os.path.splitext(picture)[0]
                shown = tools.rgbds_map_rom(base + ".f", base + ".m", columns, per_column)
                compare(checks, f"{picture} RGBDS-built ROM: the source", shown, levels, size, values)
        checks.expect("a PNG shows as its GIF twin", screens["drawing.png"] == screens["drawing.gif"], True)
    return checks.finish("Game Boy screens")


if __name__ == "__main__":
    sys.exit(main())
