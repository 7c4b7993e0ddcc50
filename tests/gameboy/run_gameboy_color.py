#!/usr/bin/env python3
"""Shows colour pictures converted by the image converter (--cgb) on an
emulated Game Boy Color and compares the screen, pixel for pixel and in 15
bits, with the source picture (read by Pillow; a GIF's frames composed here),
with the converter's preview and with the test's own drawing of the
converter's files. The font, map and attributes are also compared byte for
byte with the numbering that the formats give the picture and its palettes.

Each ROM writes the palettes through BCPS/BCPD, the font into VRAM from
character --base on (past 255 into bank 1), the map into bank 0 and the
attributes into bank 1 at 0x9800. It is assembled in the test (sdcc's
sdasgb, sdldgb and makebin; also rgbasm and rgblink where they are on PATH),
its checksum patched by the checksum tool, and run headless in mGBA's core by
gb_screen --rgb. First a ROM of files made here, not by the converter, shows
that the ROMs and the emulator do what the file formats say.

  run_gameboy_color.py PELTRA DORN_VIK GB_SCREEN

Exits 77 (skipped) with the reason when a program or Pillow is missing.
"""
import io
import os
import random
import re
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import testdata  # noqa: E402
import rom_tools  # noqa: E402  (ends the test skipped without Pillow)
from rom_tools import PICTURES, Image, data_lines  # noqa: E402

# Filling both banks' characters and copying the most a ROM loads (384
# characters from 128 on) take 13 frames; the picture shows from then on.
FRAMES = 30
WIDTH, HEIGHT = 160, 144

# ---- ROMs, from the assembler's source ----

# The header up to 0x150 is zeros but for the colour flag at 0x143 (a ROM
# without mapper); the checksum tool fills in the global checksum.
SDAS_SOURCE = rom_tools.SDAS_ORIGIN + """start:
        cp #0x11                ; a Game Boy Color starts a ROM with A = 0x11:
        jr z, colour            ; any other model leaves the screen as it is
0$:     jr 0$
colour:
""" + rom_tools.SDAS_SCREEN_OFF + """        ld a, #1                ; every character of both banks colour 3, so
        call fill_characters    ; that a character not loaded shows
        xor a
        call fill_characters
        ld a, #0x80             ; background palettes from byte 0, rising
        ldh (0x68), a
        ld hl, #palettes
        ld b, #{palette_bytes}
3$:     ld a, (hl+)
        ldh (0x69), a
        dec b
        jr nz, 3$
{copy_bank0}{copy_bank1}        ld a, #1                ; the attributes in bank 1, the map in bank 0
        ldh (0x4F), a
        ld hl, #attributes
        call map_rows
        xor a
        ldh (0x4F), a
        ld hl, #map
        call map_rows
        ld a, #{scx}            ; the picture seen from {scx},{scy}
        ldh (0x43), a
        ld a, #{scy}
        ldh (0x42), a
        ld a, #0x91             ; screen on, background from 0x8000 and 0x9800
        ldh (0x40), a
4$:     jr 4$
fill_characters:                ; 0x8000 to 0x97FF of VRAM bank A to 0xFF
        ldh (0x4F), a
        ld hl, #0x8000
        ld bc, #0x1800
5$:     ld a, #0xFF
        ld (hl+), a
        dec bc
        ld a, b
        or c
        jr nz, 5$
        ret
map_rows:                       ; the map at HL, row by row, to 0x9800
""" + rom_tools.SDAS_MAP_ROWS + """        ret
""" + rom_tools.SDAS_COPY + """palettes:
{palettes}
font:
{font}
font_bank1:
{font_bank1}
map:
{map}
attributes:
{attributes}
"""
SDAS_COPY_BANK0 = """        xor a                   ; characters N to 255: bank 0 from 0x8000 + 16 N
        ldh (0x4F), a
        ld hl, #font
        ld de, #{address}
        ld bc, #{size}
        call copy
"""
SDAS_COPY_BANK1 = """        ld a, #1                ; characters 256 on: bank 1 from 0x8000
        ldh (0x4F), a
        ld hl, #font_bank1
        ld de, #0x8000
        ld bc, #{size}
        call copy
"""

# The header is left to the checksum tool (--fix --cgb=compatible: the boot
# logo, the colour flag and both checksums), so that the emulator can find
# the ROM by its contents.
RGBDS_SOURCE = """SECTION "rom", ROM0[$100]
""" + rom_tools.RGBDS_ORIGIN + """    cp $11
    jr z, .colour
.other
    jr .other
.colour
""" + rom_tools.RGBDS_SCREEN_OFF + """    ld a, 1
    call fill_characters
    xor a
    call fill_characters
    ld a, $80
    ldh [$FF68], a
    ld hl, palettes
    ld b, palettes_end - palettes
.palette
    ld a, [hl+]
    ldh [$FF69], a
    dec b
    jr nz, .palette
{copy_banks}    ld a, 1
    ldh [$FF4F], a
    ld hl, attributes
    call map_rows
    xor a
    ldh [$FF4F], a
    ld hl, map
    call map_rows
    ld a, {scx}
    ldh [$FF43], a
    ld a, {scy}
    ldh [$FF42], a
    ld a, $91
    ldh [$FF40], a
.forever
    jr .forever
fill_characters:
    ldh [$FF4F], a
    ld hl, $8000
    ld bc, $1800
.fill
    ld a, $FF
    ld [hl+], a
    dec bc
    ld a, b
    or c
    jr nz, .fill
    ret
map_rows:
""" + rom_tools.RGBDS_MAP_ROWS + """    ret
""" + rom_tools.RGBDS_COPY + """palettes: INCBIN "{palettes}"
palettes_end:
font: INCBIN "{font}"
map: INCBIN "{map}"
attributes: INCBIN "{attributes}"
"""
RGBDS_COPY_BANK = """    ld a, {bank}
    ldh [$FF4F], a
    ld hl, font + {offset}
    ld de, {address}
    ld bc, {size}
    call copy
"""


class Files:
    """A converted picture: the font, map, attributes and palettes, the
    picture's whole cells across and down, the first character's number,
    and the names of the files in their folder (for INCBIN)."""

    def __init__(self, font, cell_map, attributes, palettes, columns, rows, base=0, names=None):
        self.font, self.map, self.attributes, self.palettes = font, cell_map, attributes, palettes
        self.columns, self.rows, self.base = columns, rows, base
        self.names = names or {}

    def split_font(self):
        """(bank 0 bytes, bank 1 bytes): characters numbered up to 255 go to
        bank 0 from 0x8000 + 16 x base, the rest to bank 1 from 0x8000."""
        in_bank0 = 16 * max(0, 256 - self.base)
        return self.font[:in_bank0], self.font[in_bank0:]

    def rows_shown(self):
        return dict(rows=min(self.rows, 32), columns=min(self.columns, 32), skip=self.columns - min(self.columns, 32))


class Toolchain(rom_tools.Toolchain):
    def __init__(self, work, peltra, dorn_vik, gb_screen):
        super().__init__(work, dorn_vik, gb_screen)
        self.peltra = peltra

    def screen(self, rom, find=False):
        """Runs the ROM; the screen's 160 x 144 colours in 15 bits."""
        ppm = rom[:-3] + (".found.ppm" if find else ".ppm")
        self.run(self.gb_screen, *(["--find"] if find else []), "--rgb", rom, str(FRAMES), ppm)
        return screen_colours(os.path.join(self.work, ppm))

    def sdas_rom(self, files, scroll=(0, 0)):
        """The ROM with its data in the source, the picture seen from
        `scroll`; returns the screen."""
        if not files.palettes or not files.rows or not files.columns:
            raise SystemExit("a ROM needs a palette and a cell")
        name = self.next_name()
        bank0, bank1 = files.split_font()
        source = SDAS_SOURCE.format(
            header=rom_tools.header_lines(colour=True), palette_bytes=len(files.palettes),
            copy_bank0=SDAS_COPY_BANK0.format(address=f"0x{0x8000 + 16 * files.base:04X}", size=len(bank0))
            if bank0 else "",
            copy_bank1=SDAS_COPY_BANK1.format(size=len(bank1)) if bank1 else "",
            palettes=data_lines(files.palettes), font=data_lines(bank0), font_bank1=data_lines(bank1),
            map=data_lines(files.map), attributes=data_lines(files.attributes), scx=scroll[0], scy=scroll[1],
            **files.rows_shown())
        rom = name + ".gb"
        self.patch(self.sdas(name, source), rom)
        return self.screen(rom)

    def rgbds_rom(self, files, folder, scroll=(0, 0)):
        """The ROM with the files from `folder` as INCBIN; the checksum tool
        writes the header, and the emulator finds the ROM by its contents.
        Returns the screens of both ways of starting it."""
        name = self.next_name()
        bank0, bank1 = files.split_font()
        copies = ""
        if bank0:
            copies += RGBDS_COPY_BANK.format(bank=0, offset=0, address=f"${0x8000 + 16 * files.base:04X}",
                                             size=len(bank0))
        if bank1:
            copies += RGBDS_COPY_BANK.format(bank=1, offset=len(bank0), address="$8000", size=len(bank1))
        names = {k: os.path.join(folder, v) for k, v in files.names.items()}
        source = RGBDS_SOURCE.format(copy_banks=copies, scx=scroll[0], scy=scroll[1], **names, **files.rows_shown())
        rom = name + ".gb"
        self.patch(self.rgbds(name, source), rom, "--fix", "--cgb=compatible")
        return self.screen(rom), self.screen(rom, find=True)


# ---- colours ----

def colour15(r, g, b):
    """8-bit components to 15 bits, each rounded to the nearest 5-bit value."""
    return (r * 31 + 127) // 255 | ((g * 31 + 127) // 255) << 5 | ((b * 31 + 127) // 255) << 10


def component8(v5):
    return (v5 << 3) | (v5 >> 2)


WHITE = colour15(255, 255, 255)


def ppm_pixels(path):
    with open(path, "rb") as f:
        data = f.read()
    head = data.split(maxsplit=4)
    if head[:4] != [b"P6", str(WIDTH).encode(), str(HEIGHT).encode(), b"255"]:
        raise SystemExit(f"{path}: not a {WIDTH} x {HEIGHT} binary PPM")
    body = data[len(data) - 3 * WIDTH * HEIGHT:]
    return [tuple(body[k:k + 3]) for k in range(0, len(body), 3)]


def screen_colours(path):
    """The screen in 15 bits: each byte the emulator draws is a 5-bit
    component v as (v << 3) | (v >> 2); any other byte fails the test."""
    colours = []
    for pixel in ppm_pixels(path):
        if any(component8(v >> 3) != v for v in pixel):
            raise SystemExit(f"{path}: the colour {pixel} is not one drawn from 15 bits")
        colours.append((pixel[0] >> 3) | (pixel[1] >> 3) << 5 | (pixel[2] >> 3) << 10)
    return colours


def gif_colours(data):
    """A GIF's picture in 15 bits: its images drawn over each other in file
    order with the colour table in force, an image's transparent index
    (from the graphic control extension before it) leaving the pixel below,
    white where no image draws, black for an index past its table. Pillow
    decodes each image's indices, given alone in a GIF of its own."""
    width, height = data[6] | data[7] << 8, data[8] | data[9] << 8
    pos = 13
    global_table = b""
    if data[10] & 0x80:
        global_table = data[pos:pos + (3 << ((data[10] & 7) + 1))]
        pos += len(global_table)
    picture = [WHITE] * (width * height)
    transparent = None
    while pos < len(data) and data[pos] != 0x3B:
        block = data[pos]
        pos += 1
        if block == 0x21:
            label = data[pos]
            pos += 1
            if label == 0xF9 and data[pos] >= 4:
                transparent = data[pos + 4] if data[pos + 1] & 1 else None
            while data[pos]:
                pos += data[pos] + 1
            pos += 1
            continue
        if block != 0x2C:
            raise SystemExit(f"unexpected GIF block 0x{block:02X}")
        left, top, w, h = (data[pos + k] | data[pos + k + 1] << 8 for k in (0, 2, 4, 6))
        packed = data[pos + 8]
        pos += 9
        table = global_table
        if packed & 0x80:
            table = data[pos:pos + (3 << ((packed & 7) + 1))]
            pos += len(table)
        start = pos
        pos += 1
        while data[pos]:
            pos += data[pos] + 1
        pos += 1
        alone = (b"GIF89a" + bytes([w & 0xFF, w >> 8, h & 0xFF, h >> 8, 0x87, 0, 0]) + bytes(768)
                 + b"," + bytes(4) + bytes([w & 0xFF, w >> 8, h & 0xFF, h >> 8, packed & 0x40])
                 + data[start:pos] + b";")
        with Image.open(io.BytesIO(alone)) as im:
            indices = bytes(im.getdata())
        colours = [colour15(*table[3 * i:3 * i + 3]) if 3 * i + 3 <= len(table) else 0 for i in range(256)]
        for y in range(h):
            for x in range(w):
                index = indices[y * w + x]
                if index != transparent and left + x < width and top + y < height:
                    picture[(top + y) * width + left + x] = colours[index]
        transparent = None
    return (width, height), picture


def source_colours(path):
    """The source picture in 15 bits: a PNG's pixels (alpha 0 white), or a
    GIF's images composed."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:3] == b"GIF":
        return gif_colours(data)
    with Image.open(path) as im:
        pixels = list(im.convert("RGBA").getdata())
        return im.size, [colour15(*p[:3]) if p[3] else WHITE for p in pixels]


def preview_colours(path):
    """The preview's pixels in 15 bits; each must be a 15-bit colour drawn
    as the emulator draws it."""
    with Image.open(path) as im:
        if im.mode != "RGB":
            raise SystemExit(f"{path}: the preview is {im.mode}, not 8-bit RGB")
        pixels = list(im.getdata())
        bad = [p for p in pixels if any(component8(v >> 3) != v for v in p)]
        if bad:
            raise SystemExit(f"{path}: the colour {bad[0]} is not one drawn from 15 bits")
        return im.size, [(p[0] >> 3) | (p[1] >> 3) << 5 | (p[2] >> 3) << 10 for p in pixels]


def character_value(font, number, x, y):
    low, high = font[16 * number + 2 * y], font[16 * number + 2 * y + 1]
    return (low >> (7 - x) & 1) | (high >> (7 - x) & 1) << 1


def draw(files):
    """What the files show, worked out from their formats: the whole cells,
    row by row, each its map byte's character in its bank, mirrored as its
    attribute says, in its palette."""
    w = 8 * files.columns
    picture = [None] * (w * 8 * files.rows)
    for cell in range(files.columns * files.rows):
        attribute = files.attributes[cell]
        number = files.map[cell] + (256 if attribute & 0x08 else 0) - files.base
        palette = files.palettes[8 * (attribute & 7):8 * (attribute & 7) + 8]
        for y in range(8):
            for x in range(8):
                fx = 7 - x if attribute & 0x20 else x
                fy = 7 - y if attribute & 0x40 else y
                if 0 <= number < len(files.font) // 16 and len(palette) == 8:
                    v = character_value(files.font, number, fx, fy)
                    colour = palette[2 * v] | (palette[2 * v + 1] & 0x7F) << 8
                else:
                    colour = None  # a character or palette the files do not hold
                picture[(cell // files.columns * 8 + y) * w + cell % files.columns * 8 + x] = colour
    return (w, 8 * files.rows), picture


def compare(checks, what, screen, size, colours, cells, scroll=(0, 0)):
    """The screen against a picture of `size` in 15 bits seen from `scroll`:
    its whole cells (columns x rows of them, from the top left) that show."""
    w = size[0]
    wrong = []
    for y in range(HEIGHT):
        for x in range(WIDTH):
            px, py = x + scroll[0], y + scroll[1]
            if px >= 8 * cells[0] or py >= 8 * cells[1]:
                continue
            want = colours[py * w + px]
            got = screen[y * WIDTH + x]
            if got != want:
                wrong.append((px, py, f"{got:04X}", f"{want:04X}" if want is not None else None))
    checks.expect(what, wrong[:5], [])


def brightness(colour):
    """Rec. 601 luma (times 1,000) of the 8-bit colour a 15-bit one stands for."""
    r, g, b = (component8((colour >> shift) & 0x1F) for shift in (0, 5, 10))
    return 299 * r + 587 * g + 114 * b


def encode(pattern):
    """8 rows of 8 values 0-3 as a character: per row the low bits' byte,
    then the high bits', the leftmost pixel in bit 7."""
    return bytes(byte for row in pattern for byte in (
        sum((v & 1) << (7 - x) for x, v in enumerate(row)), sum((v >> 1) << (7 - x) for x, v in enumerate(row))))


def numbered_files(size, source, palette_bytes, flip, base):
    """The font, map and attributes that the formats give a picture with the
    palettes found (the fewest are not searched for here): each cell the
    lowest-numbered palette that holds its colours, palettes numbered as
    cells row by row first need them; characters kept in order of first
    appearance, column by column, a cell tried as it is, then (--flip)
    mirrored left-right, top-bottom, both. Also what breaks the rules:
    palettes not lightest first, a cell no palette holds, numbers out of turn."""
    w = size[0]
    columns, rows = size[0] // 8, size[1] // 8
    palettes = [[palette_bytes[k + 2 * i] | palette_bytes[k + 2 * i + 1] << 8 for i in range(4)]
                for k in range(0, len(palette_bytes) - 7, 8)]
    faults = [f"palette {n}: {p}" for n, p in enumerate(palettes) if p != sorted(p, key=lambda c: (-brightness(c), c))]
    cell_colours = lambda cx, cy: [source[(8 * cy + y) * w + 8 * cx + x] for y in range(8) for x in range(8)]
    palette_of, numbered = {}, 0
    for cy in range(rows):
        for cx in range(columns):
            held = [n for n, p in enumerate(palettes) if set(cell_colours(cx, cy)) <= set(p)]
            if not held or held[0] > numbered:
                faults.append(f"cell {cx},{cy}: palettes {held}, {numbered} numbered before")
                return b"", b"", b"", faults
            palette_of[cx, cy] = held[0]
            numbered = max(numbered, held[0] + 1)
    font, numbers = [], {}
    cell_map, attributes = bytearray(columns * rows), bytearray(columns * rows)
    for cx in range(columns):
        for cy in range(rows):
            palette = palettes[palette_of[cx, cy]]
            colours = cell_colours(cx, cy)
            pattern = [[palette.index(c) for c in colours[8 * y:8 * y + 8]] for y in range(8)]
            ways = [(pattern, 0)]
            if flip:
                ways += [([row[::-1] for row in pattern], 0x20), (pattern[::-1], 0x40),
                         ([row[::-1] for row in pattern[::-1]], 0x60)]
            found = next(((numbers[encode(p)], bits) for p, bits in ways if encode(p) in numbers), None)
            if found is None:
                numbers[encode(pattern)] = len(font)
                found = (len(font), 0)
                font.append(encode(pattern))
            number = base + found[0]
            cell_map[cy * columns + cx] = number % 256
            attributes[cy * columns + cx] = palette_of[cx, cy] | (0x08 if number >= 256 else 0) | found[1]
    return b"".join(font), bytes(cell_map), bytes(attributes), faults


# ---- a ROM of files made here ----

HANDMADE_COLOURS = [j | ((7 * j + 3) % 32) << 5 | ((13 * j + 5) % 32) << 10 for j in range(32)]


def handmade_files():
    """300 characters from number 128 on (128 in bank 0, 172 in bank 1) in
    8 palettes of 32 colours that between them hold every 5-bit value of
    each component, every cell mirrored one of the four ways."""
    rnd = random.Random(19)
    font = bytes(rnd.randrange(256) for _ in range(300 * 16))
    palettes = b"".join(bytes([c & 0xFF, c >> 8]) for c in HANDMADE_COLOURS)
    cell_map, attributes = bytearray(), bytearray()
    for cell in range(20 * 18):
        number = 128 + (cell * 7) % 300
        cell_map.append(number % 256)
        attributes.append(cell % 8 | (0x08 if number >= 256 else 0) | ((cell // 8) % 4) << 5)
    return Files(font, bytes(cell_map), bytes(attributes), palettes, 20, 18, base=128)


def check_handmade(checks, tools, with_rgbds):
    files = handmade_files()
    size, want = draw(files)
    checks.expect("the test's files draw every colour", set(want), set(HANDMADE_COLOURS))
    shown = tools.sdas_rom(files)
    checks.expect("the ROM runs as a Game Boy Color (a blank screen when not)", len(set(shown)) > 1, True)
    compare(checks, "files made by the test, sdcc-built ROM", shown, size, want, (20, 18))
    if with_rgbds:
        os.makedirs(os.path.join(tools.work, "handmade"))
        for key, data in (("font", files.font), ("map", files.map), ("attributes", files.attributes),
                          ("palettes", files.palettes)):
            files.names[key] = key + ".bin"
            testdata.write_file(os.path.join(tools.work, "handmade", key + ".bin"), data)
        for how, shown in zip(("loaded", "found"), tools.rgbds_rom(files, "handmade")):
            compare(checks, f"files made by the test, RGBDS-built ROM {how}", shown, size, want, (20, 18))


# ---- pictures converted by the image converter ----

class Case:
    """One run of the converter and what its picture fixes beforehand: the
    characters and palettes (None: not fixed; the palettes at most 8, maybe
    not proven the fewest), whether characters go to bank 1 (None: not
    fixed, as a fit's character count depends on its palettes) and whether
    cells show characters mirrored (all three ways)."""

    def __init__(self, picture, options, characters, palettes, bank1, mirrored, scrolls=((0, 0),)):
        self.picture, self.options, self.characters, self.palettes = picture, options, characters, palettes
        # Fitted: the screen and the files are checked against the preview,
        # which the fit made, rather than the source.
        self.fit = "--fit" in options
        self.bank1, self.mirrored, self.scrolls = bank1, mirrored, scrolls
        self.name = f"{picture} {' '.join(options)}".strip()


CASES = [
    Case("colour_palettes8.png", (), None, 8, True, False),
    Case("colour_chars360.png", (), 360, 3, True, False),
    Case("colour_mirrored.png", ("--flip",), 40, 1, False, True),
    Case("colour_mirrored.png", (), 160, 1, False, False),
    Case("colour_mirrored.png", ("--flip", "--base=128"), 40, 1, False, True),
    Case("colour_frames.gif", (), None, 2, False, False),
    Case("colour_photo.png", ("--base=128",), None, None, True, False),
    Case("colour_photo.png", (), None, None, True, False),
    Case("colour_square.png", ("--flip", "--base=240"), 43, 5, True, True, scrolls=((0, 0), (96, 112))),
    # A photo that no exact conversion takes, fitted in 8 palettes.
    Case("fit_photo.png", ("--fit",), None, 8, None, False),
    Case("fit_photo.png", ("--fit", "--dither=diffusion", "--base=200"), None, 8, True, False),
]
PALETTES_LINE = re.compile(r"palettes: ([1-8])(, the fewest| found, fewest not proven within the search budget)\n")


def convert(checks, tools, case, folder):
    """Runs the converter on the case's picture in `folder`; the Files and
    the preview's name."""
    os.makedirs(os.path.join(tools.work, folder))
    shutil.copy(os.path.join(PICTURES, case.picture), os.path.join(tools.work, folder))
    base = os.path.splitext(case.picture)[0]
    out = tools.run(tools.peltra, case.picture, "--cgb", "-m", "-f", "--attributes", "--palettes", "-v",
                    *case.options, cwd=os.path.join(tools.work, folder))
    writing = [line for line in out.splitlines(keepends=True) if line.startswith("writing ")]
    checks.expect(f"{case.name}: writing lines", writing,
                  [f"writing map {base}.m ...\n", f"writing attributes {base}.atr ...\n",
                   f"writing font {base}.f ...\n", f"writing palettes {base}.pal ...\n",
                   f"writing preview {base}.preview.png ...\n"])
    read = lambda ext: testdata.read_file(os.path.join(tools.work, folder, base + ext))
    with Image.open(os.path.join(PICTURES, case.picture)) as im:
        width, height = im.size
    files = Files(read(".f"), read(".m"), read(".atr"), read(".pal"), width // 8, height // 8,
                  base=int(next((o[7:] for o in case.options if o.startswith("--base=")), 0)),
                  names={"font": base + ".f", "map": base + ".m", "attributes": base + ".atr",
                         "palettes": base + ".pal"})
    characters = len(files.font) // 16
    checks.expect(f"{case.name}: characters line", f"optimized using {characters} chars\n" in out, True)
    if case.characters is not None:
        checks.expect(f"{case.name}: characters", characters, case.characters)
    palettes = PALETTES_LINE.search(out)
    checks.expect(f"{case.name}: palettes line", bool(palettes) and (
        case.palettes is None or palettes.group(0) == f"palettes: {case.palettes}, the fewest\n"), True)
    if palettes:
        checks.expect(f"{case.name}: a palette file of the palettes counted", len(files.palettes),
                      8 * int(palettes.group(1)))
    # What the screen cannot show: bit 15 of a colour and bits 4 and 7 of an
    # attribute (priority over sprites) are 0.
    checks.expect(f"{case.name}: colours with bit 15", [k // 2 for k in range(1, len(files.palettes), 2)
                                                       if files.palettes[k] & 0x80], [])
    checks.expect(f"{case.name}: attribute bits 4 and 7", [a for a in files.attributes if a & 0x90], [])
    if case.bank1 is not None:
        checks.expect(f"{case.name}: characters in bank 1", any(a & 0x08 for a in files.attributes), case.bank1)
    checks.expect(f"{case.name}: mirrorings", sorted({a & 0x60 for a in files.attributes}),
                  [0, 0x20, 0x40, 0x60] if case.mirrored else [0])
    return files, os.path.join(tools.work, folder, base + ".preview.png")


def main():
    peltra, dorn_vik, gb_screen = rom_tools.programs(sys.argv, __doc__)
    rom_tools.require_sdas(gb_screen)
    with_rgbds = rom_tools.rgbds_found()
    checks = testdata.Checks()
    with tempfile.TemporaryDirectory() as work:
        tools = Toolchain(work, peltra, dorn_vik, gb_screen)
        check_handmade(checks, tools, with_rgbds)
        for number, case in enumerate(CASES):
            folder = f"case{number}"
            files, preview = convert(checks, tools, case, folder)
            cells = (files.columns, files.rows)
            size, source = source_colours(os.path.join(PICTURES, case.picture))
            preview_size, preview = preview_colours(preview)
            checks.expect(f"{case.name}: preview size", preview_size, size)
            if case.fit:
                checks.expect(f"{case.name}: the fit changes the photo", preview != source, True)
                source = preview
            font, cell_map, attributes, faults = numbered_files(size, source, files.palettes,
                                                               "--flip" in case.options, files.base)
            checks.expect(f"{case.name}: palettes and numbers", faults, [])
            checks.expect(f"{case.name}: the files as the formats number them",
                          (files.font == font, files.map == cell_map, files.attributes == attributes),
                          (True, True, True))
            drawn_size, drawn = draw(files)
            for scroll in case.scrolls:
                seen = f"{case.name} at {scroll[0]},{scroll[1]}"
                shown = tools.sdas_rom(files, scroll)
                compare(checks, f"{seen}, sdcc-built ROM: the source", shown, size, source, cells, scroll)
                compare(checks, f"{seen}, sdcc-built ROM: the preview", shown, preview_size, preview, cells, scroll)
                compare(checks, f"{seen}, sdcc-built ROM: the files", shown, drawn_size, drawn, cells, scroll)
                if with_rgbds:
                    for how, shown in zip(("loaded", "found"), tools.rgbds_rom(files, folder, scroll)):
                        compare(checks, f"{seen}, RGBDS-built ROM {how}: the source", shown, size, source, cells,
                                scroll)
    return checks.finish("Game Boy Color screens")


if __name__ == "__main__":
    sys.exit(main())
