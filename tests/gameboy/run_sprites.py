#!/usr/bin/env python3
"""Shows the image converter's sprites and metatiles on an emulated Game
Boy (and Game Boy Color) and compares the screen, pixel for pixel, with the
source picture read by Pillow.

- Sprites: a ROM copies the font to the objects' characters, walks the
  metasprite file to one frame (its number patched into the ROM), writes
  that frame's objects to a shadow OAM at the place given for the pivot,
  with the hardware's offsets (y + 16, x + 8), and copies it to OAM by
  DMA. Every frame of each sheet is shown, in 8 x 8 and 8 x 16 mode (the
  first frame also across the screen's edges); the screen must be the
  frame drawn with its pivot at that place, and the background's colour 0
  wherever the frame is clear or nothing is drawn.
- Grey objects in two palettes: a sheet that draws all 4 shades, white
  too, converted with --palettes; the ROM writes OBP0 and OBP1 from that
  file, and BGP so that the background's colour 0 is light grey, where a
  drawn white shows.
- Metatiles: a ROM expands the block map (a byte a block, or 2 past 256
  metatiles) through the definitions into the background map and shows it
  from two scroll positions.
- In colour (gb_screen --rgb): the OBJ palettes written through OCPS/OCPD,
  characters in both VRAM banks, compared in 15 bits.
- The converter's preview of each sheet: the sheet, with checks where it
  is clear.

Each ROM is assembled in the test (sdcc's sdasgb, sdldgb and makebin), its
global checksum patched by the checksum tool, and run headless in mGBA's
core by gb_screen. Each ROM is first proven on files the test makes by
hand.

  run_sprites.py PELTRA DORN_VIK GB_SCREEN

Exits 77 (skipped) with the reason when a program or Pillow is missing;
the colour runs are left out, with a note, when gb_screen has no --rgb.
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import testdata  # noqa: E402
import rom_tools  # noqa: E402  (ends the test skipped without Pillow)
from rom_tools import PICTURES, Image, data_lines  # noqa: E402

FRAMES = 10  # the copies take about 3 frames; the picture shows from then on
WIDTH, HEIGHT = 160, 144

# ---- ROM sources (sdasgb) ----

# 0x150 to 0x152 hold the frame shown and where its pivot goes; the test
# patches them in each copy of a sprite ROM.
FRAME_AT = 0x150

SPRITE_ROM = rom_tools.SDAS_ORIGIN + """frame:  .db 0                   ; 0x150: the frame shown
pivot_x:
        .db 0                   ; 0x151, 0x152: where its pivot goes
pivot_y:
        .db 0
start:
""" + rom_tools.SDAS_SCREEN_OFF + """{colour}
        ld hl, #0x9000          ; background character 0 is colour 0 ...
        ld bc, #16
        call clear
        ld hl, #0x9800          ; ... and fills the background map
        ld bc, #0x400
        call clear
{font}
        ld hl, #0xC000          ; the shadow OAM: no object
        ld bc, #160
        call clear
        ld hl, #metasprites     ; past the frames before the one shown
        ld a, (frame)
        ld c, a
2$:     ld a, c
        or a
        jr z, 3$
        ld a, (hl+)             ; a frame: its count, then 4 bytes an object
        ld e, a
        ld d, #0
        sla e
        rl d
        sla e
        rl d
        add hl, de
        dec c
        jr 2$
3$:     ld a, (hl+)
        or a
        jr z, 5$
        ld b, a
        ld de, #0xC000
4$:     ld a, (pivot_y)         ; y = Y + dy + 16
        add a, #16
        ld c, a
        ld a, (hl+)
        add a, c
        ld (de), a
        inc de
        ld a, (pivot_x)         ; x = X + dx + 8
        add a, #8
        ld c, a
        ld a, (hl+)
        add a, c
        ld (de), a
        inc de
        ld a, (hl+)             ; the character, in its bank
        ld (de), a
        inc de
        ld a, (hl+)             ; the attributes
        ld (de), a
        inc de
        dec b
        jr nz, 4$
5$:     ld hl, #dma             ; the copy to OAM runs from HRAM
        ld de, #0xFF80
        ld bc, #dma_end - dma
        call copy
        call 0xFF80
{registers}        ld a, #{lcdc}
        ldh (0x40), a
6$:     jr 6$
dma:    ld a, #0xC0             ; OAM from 0xC000
        ldh (0x46), a
        ld a, #40               ; 160 cycles
7$:     dec a
        jr nz, 7$
        ret
dma_end:
{common}
metasprites:
{metasprites}
palettes:
{palettes}
"""

METATILE_ROM = rom_tools.SDAS_ORIGIN + """start:
""" + rom_tools.SDAS_SCREEN_OFF + """{colour}
{font}
{expand}
""" + rom_tools.SDAS_SHOW + """2$:     jr 2$
{common}
blocks:
{blocks}
definitions:
{definitions}
palettes:
{palettes}
"""

COMMON = rom_tools.SDAS_COPY + """clear:                          ; BC zero bytes from HL
        xor a
        ld (hl+), a
        dec bc
        ld a, b
        or c
        jr nz, clear
        ret
font:
{font}
"""

# 16 x 16 blocks of the block map, from its byte `start` on, through the
# definitions into 0x9800: each block's 2 x 2 cells, its definition's bytes
# from `first` on; `skip` bytes of the block map end each row.
EXPAND = """        ld hl, #blocks + {start}
        ld de, #0x9800
        ld b, #16
{n}$:   ld c, #16
{n1}$:  push bc
{number}
{times}
        ld bc, #definitions + {first}
        add hl, bc
        ld a, (hl+)             ; the top row of the block
        ld (de), a
        inc e
        ld a, (hl+)
        ld (de), a
        ld a, e                 ; the row below
        add a, #31
        ld e, a
        jr nc, {n2}$
        inc d
{n2}$:  ld a, (hl+)
        ld (de), a
        inc e
        ld a, (hl+)
        ld (de), a
        ld a, e                 ; the next block's top left
        sub a, #31
        ld e, a
        jr nc, {n3}$
        dec d
{n3}$:  pop hl
        pop bc
        dec c
        jr nz, {n1}$
{skip}
        ld a, e                 ; the next row of blocks, past the row below
        add a, #32
        ld e, a
        jr nc, {n4}$
        inc d
{n4}$:  dec b
        jr nz, {n}$
"""

# Colour: the background palettes (BCPS/BCPD) and the OBJ palettes
# (OCPS/OCPD), each from colour 0 of palette 0, auto-incremented.
PALETTES = """        ld a, #0x80
        ldh ({select}), a
        ld hl, #palettes + {start}
        ld b, #{count}
{n}$:   ld a, (hl+)
        ldh ({data}), a
        dec b
        jr nz, {n}$
"""


def font_copy(font, base, colour):
    """Character k of the font to number base + k: bank 0 up to 255, bank 1
    past it (VBK, 0xFF4F, selects the bank)."""
    first = min(len(font), (256 - base) * 16)
    lines = []
    for bank, start, size, at in ((0, 0, first, 0x8000 + 16 * base), (1, first, len(font) - first, 0x8000)):
        if size == 0:
            continue
        if colour:
            lines.append(f"        ld a, #{bank}\n        ldh (0x4F), a")
        lines.append(f"        ld hl, #font + {start}\n        ld de, #0x{at:04X}\n"
                     f"        ld bc, #{size}\n        call copy")
    if colour:
        lines.append("        xor a\n        ldh (0x4F), a")
    return "\n".join(lines)


def colour_setup(colour, background, objects):
    """Colour: the background's attributes (VRAM bank 1 at 0x9800) all 0,
    then the palettes: `background` bytes, then `objects` bytes."""
    if not colour:
        return ""
    lines = ["        ld a, #1\n        ldh (0x4F), a\n        ld hl, #0x9800\n        ld bc, #0x400\n"
             "        call clear\n        xor a\n        ldh (0x4F), a"]
    if background:
        lines.append(PALETTES.format(select="0x68", data="0x69", start=0, count=background, n=10))
    if objects:
        lines.append(PALETTES.format(select="0x6A", data="0x6B", start=background, count=objects, n=11))
    return "\n".join(lines)


USUAL_REGISTERS = """        ld a, #0xE4             ; the usual palettes: 0 white to 3 black
        ldh (0x47), a
        ldh (0x48), a
        ldh (0x49), a
"""

# BGP 0xE5: the background's colour 0 light grey; OBP0 and OBP1 from the
# palettes file, the ROM's palettes data.
FILE_REGISTERS = """        ld a, #0xE5
        ldh (0x47), a
        ld hl, #palettes
        ld a, (hl+)
        ldh (0x48), a
        ld a, (hl)
        ldh (0x49), a
"""


def sprite_rom(font, metasprites, tall=False, colour=None, base=0, registers=None):
    """`colour`: (background palette bytes, OBJ palette bytes);
    `registers`: grey OBP0 and OBP1 (BGP then 0xE5). The shadow OAM holds
    40 objects: no frame may have more."""
    assert all(len(frame) <= 40 for frame in walk_metasprites(metasprites))
    lcdc = 0x80 | 0x02 | 0x01 | (0x04 if tall else 0)  # on, objects, background from 0x9000
    background, objects = colour or (b"", registers or b"")
    return SPRITE_ROM.format(
        header=rom_tools.header_lines(bool(colour)), colour=colour_setup(bool(colour), len(background), len(objects)),
        font=font_copy(font, base, bool(colour)), lcdc=f"0x{lcdc:02X}",
        registers=FILE_REGISTERS if registers else USUAL_REGISTERS,
        common=COMMON.format(font=data_lines(font)), metasprites=data_lines(metasprites),
        palettes=data_lines(background + objects))


# A block's number: 1 byte, or 2 little-endian (B and C are free here).
BLOCK_NUMBER = {1: """        ld a, (hl+)             ; the block's number
        push hl
        ld l, a
        ld h, #0""", 2: """        ld a, (hl+)             ; the block's number, 2 bytes little-endian
        ld c, a
        ld a, (hl+)
        push hl
        ld h, a
        ld l, c"""}


def metatile_rom(font, blocks, definitions, scroll, colour=None, base=0, number_bytes=1, across=16, first=0):
    """16 x 16 metatiles; `colour`: the background palettes' bytes (the
    definitions then hold 4 characters, then their 4 attributes). The
    block map is `across` blocks wide, `number_bytes` a block; the 16 x 16
    blocks from block column `first` on are shown."""
    size = 8 if colour else 4
    times = "        add hl, hl\n" * (3 if colour else 2)
    skip = number_bytes * (across - 16)
    skipping = f"        push bc\n        ld bc, #{skip}\n        add hl, bc\n        pop bc" if skip else ""

    def expand(n, at):
        return EXPAND.format(n=n, n1=n + 1, n2=n + 2, n3=n + 3, n4=n + 4, times=times, first=at,
                             start=number_bytes * first, number=BLOCK_NUMBER[number_bytes], skip=skipping)

    expanding = expand(20, 0)
    if colour:
        expanding += ("        ld a, #1\n        ldh (0x4F), a\n" + expand(30, 4)
                      + "        xor a\n        ldh (0x4F), a\n")
    assert len(blocks) >= number_bytes * across * 16 and first + 16 <= across and len(definitions) % size == 0
    return METATILE_ROM.format(
        header=rom_tools.header_lines(bool(colour)), colour=colour_setup(bool(colour), len(colour or b""), 0),
        font=font_copy(font, base, bool(colour)), expand=expanding, scx=scroll[0], scy=scroll[1],
        common=COMMON.format(font=data_lines(font)), blocks=data_lines(blocks),
        definitions=data_lines(definitions), palettes=data_lines(colour or b""))


# ---- building and running ROMs ----

class Toolchain(rom_tools.Toolchain):
    def assemble(self, source):
        """The ROM's bytes, 32 KB, before its checksum is patched."""
        raw = self.sdas(self.next_name(), source)
        with open(os.path.join(self.work, raw), "rb") as f:
            return f.read()

    def show(self, rom, patch=b"", rgb=False):
        """Runs `rom` with `patch` at FRAME_AT, its checksum patched; the
        screen row by row: greys, or with `rgb` (r, g, b) of 5 bits each.
        None when gb_screen has no colour screen."""
        self.count += 1
        raw, patched, screen = (f"run{self.count}{ext}" for ext in (".raw", ".gb", ".pnm"))
        with open(os.path.join(self.work, raw), "wb") as f:
            f.write(rom[:FRAME_AT] + patch + rom[FRAME_AT + len(patch):])
        self.patch(raw, patched)
        command = [self.gb_screen] + (["--rgb"] if rgb else []) + [patched, str(FRAMES), screen]
        result = subprocess.run(command, cwd=self.work, capture_output=True, text=True)
        if rgb and result.returncode == 2 and "--rgb" not in result.stderr:
            return None  # its usage line: no colour screen
        if result.returncode != 0:
            raise SystemExit(f"{' '.join(command)} failed:\n{result.stdout}{result.stderr}")
        with Image.open(os.path.join(self.work, screen)) as im:
            if rgb:
                return [(r >> 3, g >> 3, b >> 3) for r, g, b in im.convert("RGB").getdata()]
            return list(im.getdata())


# ---- what the screen should show ----

def to5(v):
    return (v * 31 + 127) // 255


def five_bits(word):
    return (word & 31, word >> 5 & 31, word >> 10 & 31)


def frame_screen(pixel, frame, size, pivot, place, background):
    """The 160 x 144 screen with the frame of `size` at `frame` (its top
    left in the sheet) drawn with its pivot at `place`; `pixel(x, y)` of
    the sheet is None where clear."""
    left, top = place[0] - pivot[0], place[1] - pivot[1]
    screen = []
    for y in range(HEIGHT):
        for x in range(WIDTH):
            fx, fy = x - left, y - top
            shown = None
            if 0 <= fx < size[0] and 0 <= fy < size[1]:
                shown = pixel(frame[0] + fx, frame[1] + fy)
            screen.append(background if shown is None else shown)
    return screen


def differences(screen, expected, shown=lambda v: v):
    """The first pixels where the screen differs: (x, y, shown, expected)."""
    wrong = [(k % WIDTH, k // WIDTH, shown(s), e) for k, (s, e) in enumerate(zip(screen, expected)) if shown(s) != e]
    return wrong[:5]


def walk_metasprites(data):
    """Each frame's objects (dy, dx, character, attributes), dy and dx
    signed; the file's layout read as the ROM reads it."""
    frames, pos = [], 0
    while pos < len(data):
        count = data[pos]
        if pos + 1 + 4 * count > len(data):
            raise SystemExit(f"the metasprite file ends inside frame {len(frames)}")
        objects = [data[pos + 1 + 4 * k:pos + 5 + 4 * k] for k in range(count)]
        frames.append([(b[0] - 256 * (b[0] > 127), b[1] - 256 * (b[1] > 127), b[2], b[3]) for b in objects])
        pos += 1 + 4 * count
    return frames


def solid(value):
    return bytes([0xFF if value & 1 else 0, 0xFF if value & 2 else 0]) * 8


# A character whose top-left 4 x 4 pixels are value 3, the rest 0: each
# mirroring shows it in another corner.
CORNER = bytes([0xF0, 0xF0] * 4 + [0, 0] * 4)


def le16s(words):
    return b"".join(bytes([w & 0xFF, w >> 8]) for w in words)


def pixel_value(character, x, y, attributes=0):
    """The value of pixel (x, y) of a 2-bit-plane character as an object or
    a background cell with these attributes shows it (bit 5 mirrors
    left-right, bit 6 top-bottom)."""
    if attributes & 0x20:
        x = 7 - x
    if attributes & 0x40:
        y = 7 - y
    low, high = character[2 * y], character[2 * y + 1]
    return (low >> (7 - x) & 1) | (high >> (7 - x) & 1) << 1


def draw_objects(objects, characters, place, colour_of, background):
    """The screen that `objects` (dy, dx, character, attributes) of 8 x 8
    show with their pivot at `place`; `characters(number, attributes)` is
    the character shown, `colour_of(value, attributes)` a pixel's colour."""
    screen = [background] * (WIDTH * HEIGHT)
    for dy, dx, number, attributes in reversed(objects):  # the first object drawn on top
        character = characters(number, attributes)
        for y in range(8):
            for x in range(8):
                value = pixel_value(character, x, y, attributes)
                sx, sy = place[0] + dx + x, place[1] + dy + y
                if value and 0 <= sx < WIDTH and 0 <= sy < HEIGHT:
                    screen[sy * WIDTH + sx] = colour_of(value, attributes)
    return screen


def metasprite_bytes(objects):
    return bytes([len(objects)]) + b"".join(bytes([dy & 0xFF, dx & 0xFF, c, a]) for dy, dx, c, a in objects)


def grey_calibration(tools, checks):
    """The ROM first shows a metasprite made here: three solid characters
    above the pivot, a corner character mirrored each way beside and below
    it. Returns the emulator's brightness of each value."""
    font = solid(1) + solid(2) + solid(3) + CORNER
    objects = [(-8, -8, 0, 0), (-8, 0, 1, 0), (-8, 8, 2, 0),
               (0, -8, 3, 0), (0, 0, 3, 0x20), (0, 8, 3, 0x40), (8, -8, 3, 0x60)]
    place = (40, 40)
    screen = tools.show(tools.assemble(sprite_rom(font, metasprite_bytes(objects))), bytes([0, *place]))
    levels = [screen[100 * WIDTH + 100]] + [screen[36 * WIDTH + 28 + 8 * v] for v in (1, 2, 3)]
    checks.expect("four distinct greys, lightest first", sorted(levels, reverse=True) == levels
                  and len(set(levels)) == 4, True)
    expected = draw_objects(objects, lambda n, a: font[16 * n:16 * n + 16], place, lambda v, a: v, 0)
    checks.expect("a metasprite made by hand: each object at y + 16, x + 8 from the pivot, mirrored",
                  differences(screen, expected, nearest(levels)), [])
    return levels


def nearest(levels):
    return lambda grey: min(range(4), key=lambda v: abs(levels[v] - grey))


def placements(k, pivot, size):
    """Where frame k's pivot goes: the whole frame on the screen, each
    frame somewhere else; frame 0 also across the top-left and across the
    bottom-right edge, where the screen shows part of some objects (the
    ROM adds in bytes, so a place left of or above the screen is given as
    place + 256)."""
    inside = (pivot[0] + (8 + 17 * k) % (WIDTH - size[0]), pivot[1] + (4 + 23 * k) % (HEIGHT - size[1]))
    if k:
        return [inside]
    return [inside, (pivot[0] - 5, pivot[1] - 3), (WIDTH - size[0] + pivot[0] + 5, HEIGHT - size[1] + pivot[1] + 3)]


def frame_patch(k, place):
    return bytes([k, place[0] % 256, place[1] % 256])


def read_file(work, name):
    with open(os.path.join(work, name), "rb") as f:
        return f.read()


def check_preview(checks, what, path, width, height, drawn):
    """The converter's preview of a sheet: each frame drawn where it lies
    in the sheet, `drawn(x, y)` the RGB of a pixel (None where clear, which
    shows the checks of 0xFF and 0xCC)."""
    with Image.open(path) as im:
        size, pixels = im.size, list(im.convert("RGB").getdata())
    checks.expect(f"{what}: the preview's size", size, (width, height))
    wrong = []
    for k, shown in enumerate(pixels[:width * height]):
        want = drawn(k % width, k // width)
        if (shown not in ((0xFF,) * 3, (0xCC,) * 3)) if want is None else shown != want:
            wrong.append((k % width, k // width, shown, want))
    checks.expect(f"{what}: the preview is the sheet", wrong[:5], [])


def write_tileset(work, name, count):
    """A font of `count` random characters; the option that puts them
    first (none when `count` is 0)."""
    if not count:
        return []
    with open(os.path.join(work, name + ".tiles"), "wb") as f:
        f.write(bytes(random.Random(count).randrange(256) for _ in range(16 * count)))
    return [f"--tileset={name}.tiles"]


# ---- the runs ----

# Grey sheet: 4 x 2 frames of 32 x 32 (frame 5 empty).
GREY_SHEET, GREY_FRAME, GREY_FRAMES = "sprite_sheet.png", (32, 32), 8

# (what, options, pivot, tileset characters written before the sheet's)
GREY_SPRITES = [
    ("8 x 8 objects, mirrored with --flip", ["--flip"], (12, 30), 0),
    ("8 x 8 objects, each cell its own", [], (31, 0), 0),
    ("8 x 16 objects, mirrored with --flip", ["--flip", "--obj16"], (7, 9), 0),
    ("8 x 16 objects after a tileset of 3 characters", ["--flip", "--obj16"], (20, 4), 3),
]


def grey_sprites(tools, peltra, checks, levels):
    shutil.copy(os.path.join(PICTURES, GREY_SHEET), tools.work)
    with Image.open(os.path.join(PICTURES, GREY_SHEET)) as im:
        width, sheet = im.size[0], bytes(im.getdata())  # index = value, 0 clear
    for n, (what, options, pivot, tileset) in enumerate(GREY_SPRITES):
        name = f"grey{n}"
        out = tools.run(peltra, GREY_SHEET, f"--sprites={GREY_FRAME[0]}x{GREY_FRAME[1]}",
                        f"--pivot={pivot[0]},{pivot[1]}", *options, *write_tileset(tools.work, name, tileset),
                        f"--metasprites={name}.spr", f"-f={name}.f", f"-v={name}.png")
        checks.expect(f"{what}: writing lines", [line for line in out.splitlines() if line.startswith("writing")],
                      [f"writing metasprites {name}.spr ...", f"writing font {name}.f ...",
                       f"writing preview {name}.png ..."])
        check_preview(checks, what, os.path.join(tools.work, name + ".png"), width, len(sheet) // width,
                      lambda x, y: (255 - 85 * sheet[y * width + x],) * 3 if sheet[y * width + x] else None)
        metasprites, font = read_file(tools.work, name + ".spr"), read_file(tools.work, name + ".f")
        frames = walk_metasprites(metasprites)
        checks.expect(f"{what}: frames", len(frames), GREY_FRAMES)
        checks.expect(f"{what}: the empty frame has no object", frames[5:6], [[]])
        if "--flip" in options:
            checks.expect(f"{what}: mirror bits", sorted({o[3] & 0x60 for f in frames for o in f}),
                          [0, 0x20, 0x40, 0x60])
        rom = tools.assemble(sprite_rom(font, metasprites, tall="--obj16" in options))
        for k in range(len(frames)):
            origin = (GREY_FRAME[0] * (k % 4), GREY_FRAME[1] * (k // 4))
            for place in placements(k, pivot, GREY_FRAME):
                screen = tools.show(rom, frame_patch(k, place))
                expected = frame_screen(lambda x, y: sheet[y * width + x] or None, origin, GREY_FRAME, pivot, place,
                                        0)
                checks.expect(f"{what}: frame {k} with its pivot at {place}",
                              differences(screen, expected, nearest(levels)), [])


def two_palette_sheet():
    """A sheet of 2 frames of 16 x 16 in RGBA, alpha 0 clear: objects of
    the shades {0, 1, 2}, {1, 2, 3}, {0, 2}, {3}, {1, 2}, {0} and one all
    clear; 2 object palettes, no other way. Values row by row, None clear."""
    rnd = random.Random(26)
    sets = [(0, 1, 2), (1, 2, 3), (0, 2), (3,), (1, 2), (0,), (), (1, 2, 3)]
    width = 32
    values = [None] * (width * 16)
    for k, shades in enumerate(sets):
        x0, y0 = 16 * (k // 4) + 8 * (k % 2), 8 * (k // 2 % 2)
        cell = [None] * 64
        if shades:
            cell = [rnd.choice((None,) + shades) for _ in range(64)]
            cell[:len(shades)] = shades
        for j, v in enumerate(cell):
            values[(y0 + j // 8) * width + x0 + j % 8] = v
    return width, values


def grey_two_palettes(tools, peltra, checks, levels):
    width, values = two_palette_sheet()
    im = Image.new("RGBA", (width, len(values) // width))
    im.putdata([(0, 0, 0, 0) if v is None else (255 - 85 * v,) * 3 + (255,) for v in values])
    im.save(os.path.join(tools.work, "two_palettes.png"))
    frame, pivot = (16, 16), (8, 8)
    out = tools.run(peltra, "two_palettes.png", "--sprites=16x16", f"--pivot={pivot[0]},{pivot[1]}", "--flip",
                    "--metasprites=two.spr", "-f=two.f", "--palettes=two.pal", "-v=two.png")
    what = "grey objects in OBP0 and OBP1"
    checks.expect(f"{what}: the palettes line", "palettes: 2, the fewest\n" in out, True)
    metasprites, font, registers = (read_file(tools.work, "two" + ext) for ext in (".spr", ".f", ".pal"))
    checks.expect(f"{what}: two registers", len(registers), 2)
    frames = walk_metasprites(metasprites)
    checks.expect(f"{what}: both palette bits", sorted({o[3] & 0x10 for f in frames for o in f}), [0, 0x10])
    check_preview(checks, what, os.path.join(tools.work, "two.png"), width, len(values) // width,
                  lambda x, y: None if values[y * width + x] is None else (255 - 85 * values[y * width + x],) * 3)
    rom = tools.assemble(sprite_rom(font, metasprites, registers=registers))
    for k in range(len(frames)):
        for place in placements(k, pivot, frame):
            screen = tools.show(rom, frame_patch(k, place))
            expected = frame_screen(lambda x, y: values[y * width + x], (16 * k, 0), frame, pivot, place, 1)
            checks.expect(f"{what}: frame {k} with its pivot at {place}",
                          differences(screen, expected, nearest(levels)), [])


def block_screen(cell_of, scroll):
    """The screen of a 32 x 32 background map seen from `scroll` (it wraps
    at 256 pixels): `cell_of(cx, cy, x, y)` is what pixel (x, y) of the
    cell in map column cx, row cy shows."""
    screen = []
    for y in range(HEIGHT):
        for x in range(WIDTH):
            px, py = (x + scroll[0]) % 256, (y + scroll[1]) % 256
            screen.append(cell_of(px // 8, py // 8, px % 8, py % 8))
    return screen


def expanded(blocks, definitions, size, number_bytes=1, across=16, first=0):
    """The (character, attributes) of cell (cx, cy) of the background map
    that 16 x 16 metatiles give, the map's block column 0 being block
    column `first` of a block map `across` blocks wide, `number_bytes` a
    block (little-endian): a definition of `size` bytes holds the 4 cells'
    characters row by row, then (size 8) their attributes."""
    def cell(cx, cy):
        at = number_bytes * ((cy // 2) * across + first + cx // 2)
        number = int.from_bytes(blocks[at:at + number_bytes], "little")
        at = size * number + (cy % 2) * 2 + cx % 2
        return definitions[at], definitions[at + 4] if size == 8 else 0
    return cell


SCROLLS = [(0, 0), (96, 112)]  # the two views see the whole 256 x 256 map

# (picture, bytes a block, blocks across, the views: (first block column
# shown, scroll))
GREY_METATILES = [
    ("sprite_metatiles.png", 1, 16, [(0, scroll) for scroll in SCROLLS]),
    ("sprite_metatiles_wide.png", 2, 32, [(0, (0, 0)), (9, (96, 112)), (16, (0, 0)), (16, (96, 112))]),
]


def grey_metatiles(tools, peltra, checks, levels):
    # Made by hand: 4 characters, 3 definitions, each block row shifted;
    # then 300 definitions, numbered in 2 bytes, in a map 32 blocks wide.
    font = solid(1) + solid(2) + solid(3) + CORNER
    three = (bytes([0, 1, 2, 3, 3, 2, 1, 0, 3, 3, 0, 2]),
             bytes((bx + 2 * by) % 3 for by in range(16) for bx in range(16)))
    many = (bytes(k >> 2 * j & 3 for k in range(300) for j in range(4)),
            b"".join(((37 * bx + 53 * by) % 300).to_bytes(2, "little") for by in range(16) for bx in range(32)))
    for what, (definitions, blocks), number_bytes, across, first in (("3 metatiles", three, 1, 16, 0),
                                                                    ("300 metatiles", many, 2, 32, 7)):
        cell = expanded(blocks, definitions, 4, number_bytes, across, first)

        def value(cx, cy, x, y):
            number = cell(cx, cy)[0]
            return pixel_value(font[16 * number:16 * number + 16], x, y)
        for scroll in SCROLLS:
            screen = tools.show(tools.assemble(metatile_rom(font, blocks, definitions, scroll,
                                                            number_bytes=number_bytes, across=across, first=first)))
            checks.expect(f"{what} made by hand from {scroll}",
                          differences(screen, block_screen(value, scroll), nearest(levels)), [])

    for picture, number_bytes, across, views in GREY_METATILES:
        shutil.copy(os.path.join(PICTURES, picture), tools.work)
        out = tools.run(peltra, picture, "--metatiles=16x16", "-m", "--metatile-defs", "-f")
        name = os.path.splitext(picture)[0]
        font, blocks, definitions = (read_file(tools.work, name + ext) for ext in (".f", ".m", ".mtd"))
        count = len(definitions) // 4
        checks.expect(f"{picture}: block map", (len(blocks), count > 256),
                      (number_bytes * across * 16, number_bytes > 1))
        checks.expect(f"{picture}: the metatiles' line", f"optimized using {count} metatiles\n" in out, True)
        with Image.open(os.path.join(PICTURES, picture)) as im:
            width, values = im.size[0], bytes(im.getdata())
        for first, scroll in views:
            screen = tools.show(tools.assemble(metatile_rom(font, blocks, definitions, scroll,
                                                            number_bytes=number_bytes, across=across, first=first)))

            def value(cx, cy, x, y):
                return values[(8 * cy + y) * width + 16 * first + 8 * cx + x]
            checks.expect(f"{picture} from block column {first}, scrolled to {scroll}: the picture",
                          differences(screen, block_screen(value, scroll), nearest(levels)), [])


BACKDROP = 3 | 17 << 5 | 9 << 10  # background colour 0: no picture has it
BACKDROP_PALETTE = le16s([BACKDROP, 0, 0, 0])


def banked(font, base):
    """Characters as VRAM holds them: (bank, number in the bank) -> bytes,
    character k of `font` being number base + k."""
    return {divmod(base + k, 256): font[16 * k:16 * k + 16] for k in range(len(font) // 16)}


def palette_colours(data):
    words = [data[k] | data[k + 1] << 8 for k in range(0, len(data) - 1, 2)]
    return [[five_bits(w) for w in words[k:k + 4]] for k in range(0, len(words), 4)]


def colour_calibration(tools, checks):
    """Colour sprites made by hand: two OBJ palettes, characters from 254 on
    (so 256 and 257 are in bank 1), mirrored. False when gb_screen shows no
    colour screen."""
    palettes = le16s([0, 0x001F, 0x03E0, 0x7C00, 0, 0x7FFF, 0x4210, 0x1CE7])
    font, base = solid(1) + solid(2) + solid(3) + CORNER, 254
    objects = [(0, 0, 254, 0), (0, 8, 255, 1), (0, 16, 0, 0x09), (8, 0, 1, 0x28), (8, 8, 1, 0x49)]
    place = (40, 40)
    rom = tools.assemble(sprite_rom(font, metasprite_bytes(objects), colour=(BACKDROP_PALETTE, palettes), base=base))
    screen = tools.show(rom, bytes([0, *place]), rgb=True)
    if screen is None:
        return False
    vram, colours = banked(font, base), palette_colours(palettes)
    expected = draw_objects(objects, lambda n, a: vram[(a >> 3 & 1, n)], place,
                            lambda v, a: colours[a & 7][v], five_bits(BACKDROP))
    checks.expect("colour objects made by hand: OBJ palettes, both banks, mirrored", differences(screen, expected), [])
    return True


# Colour sheets: 4 frames of 24 x 32 in a row; the PNG's clear pixels have
# alpha 0, the GIF twin's are its transparent index.
COLOUR_FRAME, COLOUR_FRAMES = (24, 32), 4

# (what, sheet, options, pivot, base, tileset characters before the sheet's)
COLOUR_SPRITES = [
    ("colour 8 x 8 objects, bank 1 past --base=250", "sprite_colour.png", ["--flip"], (5, 20), 250, 0),
    ("colour 8 x 8 objects from character 0", "sprite_colour.png", [], (23, 31), 0, 0),
    ("colour 8 x 8 objects of a GIF, its transparent index clear", "sprite_colour.gif", ["--flip"], (2, 2), 0, 0),
    ("colour 8 x 16 objects, bank 1 past --base=250", "sprite_colour.png", ["--flip", "--obj16"], (16, 3), 250, 0),
    ("colour 8 x 16 objects after a tileset of 3 characters at 240", "sprite_colour.png", ["--flip", "--obj16"],
     (11, 17), 240, 3),
]


def colour_sprites(tools, peltra, checks):
    for n, (what, picture, options, pivot, base, tileset) in enumerate(COLOUR_SPRITES):
        shutil.copy(os.path.join(PICTURES, picture), tools.work)
        with Image.open(os.path.join(PICTURES, picture)) as im:
            width, sheet = im.size[0], list(im.convert("RGBA").getdata())

        def pixel(x, y):
            r, g, b, a = sheet[y * width + x]
            return (to5(r), to5(g), to5(b)) if a else None

        name = f"colour{n}"
        out = tools.run(peltra, picture, "--cgb", f"--sprites={COLOUR_FRAME[0]}x{COLOUR_FRAME[1]}",
                        f"--pivot={pivot[0]},{pivot[1]}", f"--base={base}", *options,
                        *write_tileset(tools.work, name, tileset), f"--metasprites={name}.spr", f"-f={name}.f",
                        f"--palettes={name}.pal", f"-v={name}.png")
        checks.expect(f"{what}: writing lines", [line for line in out.splitlines() if line.startswith("writing")],
                      [f"writing metasprites {name}.spr ...", f"writing font {name}.f ...",
                       f"writing palettes {name}.pal ...", f"writing preview {name}.png ..."])
        check_preview(checks, what, os.path.join(tools.work, name + ".png"), width, len(sheet) // width,
                      lambda x, y: None if pixel(x, y) is None else tuple(v << 3 | v >> 2 for v in pixel(x, y)))
        metasprites, font, palettes = (read_file(tools.work, name + ext) for ext in (".spr", ".f", ".pal"))
        frames = walk_metasprites(metasprites)
        checks.expect(f"{what}: frames", len(frames), COLOUR_FRAMES)
        used = [o[3] for f in frames for o in f]
        checks.expect(f"{what}: mirror bits", sorted({a & 0x60 for a in used}),
                      [0, 0x20, 0x40] if "--flip" in options else [0])
        checks.expect(f"{what}: banks", sorted({a & 0x08 for a in used}), [0, 0x08] if base else [0])
        rom = tools.assemble(sprite_rom(font, metasprites, tall="--obj16" in options,
                                        colour=(BACKDROP_PALETTE, palettes), base=base))
        for k in range(len(frames)):
            for place in placements(k, pivot, COLOUR_FRAME):
                screen = tools.show(rom, frame_patch(k, place), rgb=True)
                expected = frame_screen(pixel, (COLOUR_FRAME[0] * k, 0), COLOUR_FRAME, pivot, place,
                                        five_bits(BACKDROP))
                checks.expect(f"{what}: frame {k} with its pivot at {place}", differences(screen, expected), [])


COLOUR_METATILES = "sprite_metatiles_colour.png"


def colour_metatiles(tools, peltra, checks):
    # Made by hand: characters from 255 on, two palettes, every bit of the
    # attributes that a background cell shows.
    palettes = le16s([0x7FFF, 0x001F, 0x03E0, 0x7C00, 0x0000, 0x4210, 0x1CE7, 0x5EF7])
    font, base = solid(1) + CORNER + solid(2), 255
    definitions = bytes([255, 0, 1, 255, 0, 0x08, 0x09, 0x01,
                         0, 0, 0, 1, 0x28, 0x48, 0x69, 0x09])
    blocks = bytes((bx + by) % 2 for by in range(16) for bx in range(16))
    vram, colours, cell = banked(font, base), palette_colours(palettes), expanded(blocks, definitions, 8)
    for scroll in SCROLLS:
        screen = tools.show(tools.assemble(metatile_rom(font, blocks, definitions, scroll, colour=palettes, base=base)),
                            rgb=True)

        def shown(cx, cy, x, y):
            number, attributes = cell(cx, cy)
            return colours[attributes & 7][pixel_value(vram[(attributes >> 3 & 1, number)], x, y, attributes)]
        checks.expect(f"colour metatiles made by hand from {scroll}", differences(screen, block_screen(shown, scroll)),
                      [])

    shutil.copy(os.path.join(PICTURES, COLOUR_METATILES), tools.work)
    base = 250
    out = tools.run(peltra, COLOUR_METATILES, "--cgb", "--flip", f"--base={base}", "--metatiles=16x16", "-m",
                    "--metatile-defs", "-f", "--palettes")
    name = os.path.splitext(COLOUR_METATILES)[0]
    font, blocks, definitions, palettes = (read_file(tools.work, name + ext) for ext in (".f", ".m", ".mtd", ".pal"))
    checks.expect("colour metatiles: a byte a block", len(blocks), 256)
    checks.expect("colour metatiles: their line", f"optimized using {len(definitions) // 8} metatiles\n" in out, True)
    attributes = {definitions[k + 4 + j] & 0x68 for k in range(0, len(definitions), 8) for j in range(4)}
    checks.expect("colour metatiles: bank and mirror bits", sorted(attributes),
                  sorted(m | b for m in (0, 0x20, 0x40, 0x60) for b in (0, 0x08)))
    with Image.open(os.path.join(PICTURES, COLOUR_METATILES)) as im:
        picture = [(to5(r), to5(g), to5(b)) for r, g, b in im.convert("RGB").getdata()]
    for scroll in SCROLLS:
        screen = tools.show(tools.assemble(metatile_rom(font, blocks, definitions, scroll, colour=palettes, base=base)),
                            rgb=True)
        checks.expect(f"colour metatiles from {scroll}: the picture",
                      differences(screen, block_screen(lambda cx, cy, x, y: picture[(8 * cy + y) * 256 + 8 * cx + x],
                                                       scroll)), [])


def main():
    peltra, dorn_vik, gb_screen = rom_tools.programs(sys.argv, __doc__)
    rom_tools.require_sdas(gb_screen)
    checks = testdata.Checks()
    with tempfile.TemporaryDirectory() as work:
        tools = Toolchain(work, dorn_vik, gb_screen)
        levels = grey_calibration(tools, checks)
        grey_sprites(tools, peltra, checks, levels)
        grey_two_palettes(tools, peltra, checks, levels)
        grey_metatiles(tools, peltra, checks, levels)
        if colour_calibration(tools, checks):
            colour_sprites(tools, peltra, checks)
            colour_metatiles(tools, peltra, checks)
        else:
            print("note: gb_screen has no --rgb (the Game Boy Color's screen): the colour runs are left out")
    return checks.finish("Game Boy sprites and metatiles")


if __name__ == "__main__":
    sys.exit(main())
