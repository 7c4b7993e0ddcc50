#!/usr/bin/env python3
"""Builds Game Boy ROMs from the image converter's source twins (no INCBIN,
no bytes pasted by the test) and compares the emulated screen, pixel for
pixel, with the picture the test drew.

A background picture (its own fixed cells, written by Pillow) converted
with -m -f goes into four ROMs: its rgbasm twins INCLUDEd inside a SECTION
of the ROM; its sdas twins and then its C twins linked with a C main built
by sdcc; its WLA-DX twins .INCLUDEd inside a section. Each ROM copies the
font and the map with the twins' labels, and its loops take their counts
from the constants file that the twins include (_WIDTH, _HEIGHT, and the
font's _FONT_SIZE, or _CHARACTERS where the rgbasm and C programs include
the constants first and test them before any data); the picture is
smaller than the screen and the ROM clears the screen map first, so a
wrong constant shows as a wrong screen. A sheet of sprite frames converted with
--sprites=16x16 --flip --metasprites -f (8 x 8 objects, then 8 x 16) goes
into an rgbasm ROM and a C ROM built by sdcc, each of which reaches every
frame f (_FRAMES of them) through the index <stem>_frames (C:
hero_frames[f]), copies each of its objects to OAM with y + 16 and x + 8
at its frame's place, and shows them over a white screen.

Every ROM gets its global checksum from the checksum tool and runs headless
in mGBA's core (gb_screen). Each value must show as one brightness,
darker for higher values, the same in every ROM.

  run_sources.py PELTRA DORN_VIK GB_SCREEN

Each toolchain runs when its programs are on PATH; one that is missing is
named and the test ends skipped (77), as it does without Pillow or
gb_screen.
"""
import os
import random
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import peers_required  # noqa: E402
import testdata  # noqa: E402
import rom_tools  # noqa: E402  (ends the test skipped without Pillow)
from rom_tools import Image  # noqa: E402

FRAMES = 10  # the copies take about 2 frames; the picture shows from then on
NEEDS = {"rgbasm": ["rgbasm", "rgblink"], "sdcc": ["sdcc", "sdasgb", "sdldgb", "makebin"],
         "wla": ["wla-gb", "wlalink"]}

GREYS = [255, 255, 255, 170, 170, 170, 85, 85, 85, 0, 0, 0]  # index = value, 0 the lightest

# ---- the pictures: values 0 to 3 a pixel, row by row ----

class Picture:
    def __init__(self, width, height):
        self.width, self.height = width, height
        self.values = [0] * (width * height)

    def put_cell(self, left, top, cell):
        for k, v in enumerate(cell):
            self.values[(top + k // 8) * self.width + left + k % 8] = v

    def save(self, path):
        im = Image.new("P", (self.width, self.height))
        im.putpalette(GREYS)
        im.putdata(self.values)
        im.save(path)


def mirror_x(cell):
    return [cell[y * 8 + 7 - x] for y in range(8) for x in range(8)]


def mirror_y(cell):
    return [cell[(7 - y) * 8 + x] for y in range(8) for x in range(8)]


# Smaller than the screen each way, so that a map copied with a wrong
# width or height shows: the cells past the picture show character 255,
# which each ROM clears, and fills the whole screen map with first.
BACKGROUND_COLUMNS, BACKGROUND_ROWS = 19, 17


def background():
    """Cells drawn from 60 fixed patterns of random pixels (one of them
    clear, one solid black), so that the font holds fewer characters than
    the map has cells and the map repeats them out of order."""
    rng = random.Random(20261224)
    patterns = [[0] * 64, [3] * 64] + [[rng.randrange(4) for _ in range(64)] for _ in range(58)]
    picture = Picture(8 * BACKGROUND_COLUMNS, 8 * BACKGROUND_ROWS)
    for row in range(BACKGROUND_ROWS):
        for column in range(BACKGROUND_COLUMNS):
            picture.put_cell(8 * column, 8 * row, patterns[rng.randrange(len(patterns))])
    return picture


# Three frames of 16 x 16. Each 8 x 8 cell is A, B or C, or one of them
# mirrored; the pairs of frame 0, (A, B) and (mirror_xy(B), mirror_xy(A)),
# come back in frame 1 mirrored top to bottom and left to right, so that in
# 8 x 16 objects too the frames need the characters of frame 0's left pair
# and of frame 2's (C, clear) alone. Frame 2's other cells are clear: no
# objects. Each cell has clear pixels of its own, where the white screen
# shows through.
PIVOT = (8, 8)
SPRITE_Y, SPRITE_X, SPRITE_STEP = 56, 24, 40  # frame f's pivot on the screen: (24 + 40 f, 56)


def sprite_sheet():
    rng = random.Random(16)
    a, b, c = ([rng.randrange(4) for _ in range(64)] for _ in range(3))
    xy = lambda cell: mirror_x(mirror_y(cell))
    layout = [((0, 0, a), (0, 8, b), (8, 0, xy(b)), (8, 8, xy(a))),
              ((0, 0, mirror_y(b)), (0, 8, mirror_y(a)), (8, 0, mirror_x(a)), (8, 8, mirror_x(b))),
              ((0, 0, c),)]
    picture = Picture(16 * len(layout), 16)
    for frame, cells in enumerate(layout):
        for left, top, cell in cells:
            picture.put_cell(16 * frame + left, top, cell)
    return picture


def sprites_shown(sheet):
    """The screen that the sprite ROM should show: white, and each frame's
    drawn pixels with its pivot at its place."""
    screen = [0] * (160 * 144)
    for frame in range(sheet.width // 16):
        left = SPRITE_X + SPRITE_STEP * frame - PIVOT[0]
        top = SPRITE_Y - PIVOT[1]
        for y in range(16):
            for x in range(16):
                v = sheet.values[y * sheet.width + 16 * frame + x]
                if v:
                    screen[(top + y) * 160 + left + x] = v
    return screen


# ---- the ROMs' sources ----

# The header up to 0x150 is zeros; the checksum tool fills in the global
# checksum. The constants come first, tested before any data is included;
# the font is copied by its count of characters.
RGBASM_BACKGROUND = """INCLUDE "{stem}.inc"
IF {STEM}_CHARACTERS > 255
    FAIL "{stem}: character 255 is the ROM's clear one"
ENDC

SECTION "start", ROM0[$100]
""" + rom_tools.RGBDS_ORIGIN + rom_tools.RGBDS_SCREEN_OFF + """    ld hl, {stem}_font
    ld de, $8000
    ld bc, {STEM}_CHARACTERS * 16
    call copy
    ld hl, $8FF0                ; character 255 clear, in every cell
    ld bc, 16
    ld e, 0
    call fill
    ld hl, $9800
    ld bc, 32 * 32
    ld e, 255
    call fill
    ld hl, {stem}_map           ; the map's rows to the screen map's, 32 cells apart
    ld de, $9800
    ld b, {STEM}_HEIGHT
.row
    push bc
    ld bc, {STEM}_WIDTH
    call copy
    ld a, e
    add a, 32 - {STEM}_WIDTH
    ld e, a
    jr nc, .same_page
    inc d
.same_page
    pop bc
    dec b
    jr nz, .row
    ld a, %11100100             ; 0 white to 3 black
    ldh [$FF47], a
    ld a, $91                   ; screen on, background from $8000 and $9800
    ldh [$FF40], a
.forever
    jr .forever
""" + rom_tools.RGBDS_COPY + """fill:                           ; BC bytes of E from HL on
    ld a, e
    ld [hl+], a
    dec bc
    ld a, b
    or c
    jr nz, fill
    ret

SECTION "picture", ROM0
; The font after the map, in each ROM: rows copied past the map's end show.
INCLUDE "{stem}.m.asm"
INCLUDE "{stem}.f.asm"
"""

RGBASM_SPRITES = """SECTION "sprites", ROM0
INCLUDE "{stem}.spr.asm"
INCLUDE "{stem}.f.asm"

SECTION "start", ROM0[$100]
""" + rom_tools.RGBDS_ORIGIN + rom_tools.RGBDS_SCREEN_OFF + """    ld hl, {stem}_font
    ld de, $8000
    ld bc, {STEM}_FONT_SIZE
    call copy
    ld hl, $FE00                ; every object hidden (y = 0)
    ld b, 160
    xor a
.clear
    ld [hl+], a
    dec b
    jr nz, .clear
    ld hl, {stem}_frames        ; the address of each frame, a word each
    ld de, $FE00
    ld c, {x} + 8               ; the frame's pivot, in OAM's x
    ld b, {STEM}_FRAMES
.frame
    push hl
    ld a, [hl+]
    ld h, [hl]
    ld l, a
    ld a, [hl+]                 ; the frame's count of objects
    ldh [$FF80], a
    and a
    jr z, .next_frame
.object
    ld a, [hl+]                 ; dy, signed: the sum wraps as the place does
    add a, {y} + 16
    ld [de], a
    inc de
    ld a, [hl+]                 ; dx
    add a, c
    ld [de], a
    inc de
    ld a, [hl+]                 ; character
    ld [de], a
    inc de
    ld a, [hl+]                 ; attributes
    ld [de], a
    inc de
    ldh a, [$FF80]
    dec a
    ldh [$FF80], a
    jr nz, .object
.next_frame
    pop hl
    inc hl
    inc hl
    ld a, c
    add a, {step}
    ld c, a
    dec b
    jr nz, .frame
    ld a, %11100100             ; OBP0: 0 clear, 1 to 3 light to black
    ldh [$FF48], a
    ldh [$FF47], a
    ld a, {lcdc}                ; screen on, objects on, background off (white)
    ldh [$FF40], a
.forever
    jr .forever
""" + rom_tools.RGBDS_COPY

WLA_BACKGROUND = """.MEMORYMAP
DEFAULTSLOT 0
SLOT 0 $0000 $8000
.ENDME
.ROMBANKMAP
BANKSTOTAL 1
BANKSIZE $8000
BANKS 1
.ENDRO
.BANK 0 SLOT 0
.ORGA $1000
.SECTION "picture" FORCE
.INCLUDE "{stem}.m.s"
.INCLUDE "{stem}.f.s"
.ENDS
.ORGA $100
    nop
    jp start
.ORGA $150
start:
    di
    ld sp, $FFFE
wait:
    ldh a, ($44)
    cp 144
    jr c, wait
    xor a
    ldh ($40), a
    ld hl, {stem}_font
    ld de, $8000
    ld bc, {STEM}_FONT_SIZE
    call copy
    ld hl, $8FF0
    ld bc, 16
    ld e, 0
    call fill
    ld hl, $9800
    ld bc, 32 * 32
    ld e, 255
    call fill
    ld hl, {stem}_map
    ld de, $9800
    ld b, {STEM}_HEIGHT
row:
    push bc
    ld bc, {STEM}_WIDTH
    call copy
    ld a, e
    add a, 32 - {STEM}_WIDTH
    ld e, a
    jr nc, same_page
    inc d
same_page:
    pop bc
    dec b
    jr nz, row
    ld a, %11100100
    ldh ($47), a
    ld a, $91
    ldh ($40), a
forever:
    jr forever
copy:
    ld a, (hl+)
    ld (de), a
    inc de
    dec bc
    ld a, b
    or c
    jr nz, copy
    ret
fill:
    ld a, e
    ld (hl+), a
    dec bc
    ld a, b
    or c
    jr nz, fill
    ret
"""

# The sdcc ROM: a start module, then C. With the sdas twins the C main
# reaches their labels as externs, and their constants (globals of the
# assembler, which C cannot name) through words that the start module lays
# down from them; with the C twins it includes their headers.
SDAS_START = """        .module start
        .globl  _main
{globals}
        .area   _HEADER (ABS)
        .org    0x100
        nop
        jp      start
{header}
start:
        di
        ld      sp, #0xE000
        call    _main
1$:     jr      1$
        .area   _HOME
        .area   _CODE
{sizes}
        .area   _INITIALIZER
        .area   _GSINIT
        .area   _GSFINAL
        .area   _DATA
        .area   _INITIALIZED
        .area   _BSEG
        .area   _BSS
        .area   _HEAP
"""
SDAS_SIZES = """_font_size::
        .dw     {STEM}_FONT_SIZE
_map_width::
        .dw     {STEM}_WIDTH
_map_height::
        .dw     {STEM}_HEIGHT"""

C_MAIN = """#define REG(a) (*(volatile unsigned char *)(a))
#ifdef C_TWINS
/* The constants first, tested before any data's header. */
#include "{stem}.h"
#if {STEM}_CHARACTERS > 255
#error character 255 is the ROM's clear one
#endif
#include "{stem}.f.h"
#include "{stem}.m.h"
#define FONT_SIZE ({STEM}_CHARACTERS * 16)
#define MAP_WIDTH {STEM}_WIDTH
#define MAP_HEIGHT {STEM}_HEIGHT
#else
extern const unsigned char {stem}_font[], {stem}_map[];
extern const unsigned int font_size, map_width, map_height;
#define FONT_SIZE font_size
#define MAP_WIDTH map_width
#define MAP_HEIGHT map_height
#endif

void main(void) {{
  volatile unsigned char *font = (volatile unsigned char *)0x8000;
  volatile unsigned char *row = (volatile unsigned char *)0x9800;
  const unsigned char *cell = {stem}_map;
  while (REG(0xFF44) < 144) {{}}
  REG(0xFF40) = 0;
  for (unsigned int k = 0; k < FONT_SIZE; ++k) font[k] = {stem}_font[k];
  for (unsigned int k = 0; k < 16; ++k) font[0xFF0 + k] = 0;
  for (unsigned int k = 0; k < 32 * 32; ++k) row[k] = 0xFF;
  for (unsigned int y = 0; y < MAP_HEIGHT; ++y, row += 32)
    for (unsigned int x = 0; x < MAP_WIDTH; ++x) row[x] = *cell++;
  REG(0xFF47) = 0xE4;
  REG(0xFF40) = 0x91;
}}
"""

# The C sprite ROM: each frame f reached through hero_frames[f].
C_SPRITES = """#define REG(a) (*(volatile unsigned char *)(a))
#include "{stem}.h"
#if {STEM}_FRAMES != 3
#error three frames in the sheet
#endif
#include "{stem}.spr.h"
#include "{stem}.f.h"

void main(void) {{
  volatile unsigned char *oam = (volatile unsigned char *)0xFE00;
  volatile unsigned char *font = (volatile unsigned char *)0x8000;
  while (REG(0xFF44) < 144) {{}}
  REG(0xFF40) = 0;
  for (unsigned int k = 0; k < {STEM}_FONT_SIZE; ++k) font[k] = {stem}_font[k];
  for (unsigned char k = 0; k < 160; ++k) oam[k] = 0;
  for (unsigned char f = 0; f < {STEM}_FRAMES; ++f) {{
    const unsigned char *object = {stem}_frames[f];
    for (unsigned char n = *object++; n; --n, object += 4, oam += 4) {{
      oam[0] = (unsigned char)(object[0] + {y} + 16);
      oam[1] = (unsigned char)(object[1] + {x} + 8 + {step} * f);
      oam[2] = object[2];
      oam[3] = object[3];
    }}
  }}
  REG(0xFF48) = 0xE4;
  REG(0xFF47) = 0xE4;
  REG(0xFF40) = {lcdc};
}}
"""


# ---- running ----

class Work(rom_tools.Toolchain):
    """The runs of the test, each in a folder of its own under `folder`; a
    program that fails raises RuntimeError, which the test counts as a
    failed check."""

    def __init__(self, folder, peltra, dorn_vik, gb_screen, checks):
        super().__init__(folder, dorn_vik, gb_screen, error=RuntimeError, timeout=120)
        self.folder, self.peltra, self.checks = folder, peltra, checks
        self.levels = None  # the screen's brightness of values 0 to 3

    def failure(self, command, result):
        """Its exit status and the end of its output, where the error is."""
        return f"{' '.join(command)} ended with {result.returncode}:\n{(result.stdout + result.stderr)[-1500:]}"

    def folder_for(self, name):
        folder = os.path.join(self.folder, name)
        os.makedirs(folder)
        return folder

    def convert(self, folder, picture, stem, *options):
        picture.save(os.path.join(folder, stem + ".png"))
        return self.run(self.peltra, stem + ".png", *options, cwd=folder)

    def screen(self, folder, raw):
        """Patches the ROM's checksum, runs it and returns its screen."""
        rom = raw[:-4] + ".gb"
        self.patch(raw, rom, cwd=folder)
        return self.grey_screen(rom, FRAMES, "screen.pgm", cwd=folder)

    def compare(self, what, screen, values):
        """The 160 x 144 screen against the values it should show. The greys
        are taken from the first screen that shows all four values and
        matches: each value's most common brightness there, four distinct
        ones, darker for higher values; every later screen must use them."""
        levels = self.levels
        if levels is None:
            seen = [{} for _ in range(4)]
            for brightness, v in zip(screen, values):
                seen[v][brightness] = seen[v].get(brightness, 0) + 1
            if not all(seen):
                raise RuntimeError(f"{what}: the screen should show all four values")
            levels = [max(counts, key=counts.get) for counts in seen]
            self.checks.expect(f"{what}: four greys, darker for higher values",
                               sorted(set(levels), reverse=True), levels)
        wrong = [(k % 160, k // 160, brightness, v) for k, (brightness, v) in enumerate(zip(screen, values))
                 if brightness != levels[v]]
        self.checks.expect(f"{what}: the pixels (x, y, brightness, value) that differ of {levels}", wrong[:5], [])
        if not wrong:
            self.levels = levels

    # ---- the background picture in each toolchain ----

    def rgbasm(self, picture):
        folder = self.folder_for("rgbasm")
        out = self.convert(folder, picture, "level", "-m", "-f", "--source=rgbasm")
        self.checks.expect("rgbasm: the twins written", [line for line in out.splitlines() if "source" in line],
                           ["writing source level.m.asm ...", "writing source level.f.asm ...",
                            "writing source level.inc ..."])
        self.rgbds("rom", RGBASM_BACKGROUND.format(stem="level", STEM="LEVEL"), cwd=folder)
        self.compare("rgbasm, the twins INCLUDEd", self.screen(folder, "rom.raw"), visible(picture))

    def sdcc(self, picture):
        for source, objects in (("sdas", ["level_m", "level_f"]), ("c", ["level_m", "level_f"])):
            folder = self.folder_for(source)
            self.convert(folder, picture, "level", "-m", "-f", f"--source={source}")
            from_c = source == "c"
            self.write("start.s", SDAS_START.format(
                header=rom_tools.header_lines(),
                globals="" if from_c else "        .globl  LEVEL_FONT_SIZE, LEVEL_WIDTH, LEVEL_HEIGHT",
                sizes="" if from_c else SDAS_SIZES.format(STEM="LEVEL")), folder)
            self.write("main.c", C_MAIN.format(stem="level", STEM="LEVEL"), folder)
            self.run("sdasgb", "-o", "start.rel", "start.s", cwd=folder)
            self.run("sdcc", "-msm83", *(["-DC_TWINS"] if from_c else []), "-c", "main.c", "-o", "main.rel",
                     cwd=folder)
            for name in objects:
                twin = name.replace("_", ".") + (".c" if from_c else ".asm")
                if from_c:
                    self.run("sdcc", "-msm83", "-c", twin, "-o", name + ".rel", cwd=folder)
                else:
                    self.run("sdasgb", "-o", name + ".rel", twin, cwd=folder)
            self.run("sdldgb", "-i", "rom.ihx", "-b", "_CODE=0x200", "-b", "_DATA=0xC000", "start.rel",
                     "main.rel", *(name + ".rel" for name in objects), cwd=folder)
            self.run("makebin", "-s", "32768", "rom.ihx", "rom.raw", cwd=folder)
            self.compare(f"sdcc, the {source} twins linked", self.screen(folder, "rom.raw"), visible(picture))

    def wla(self, picture):
        folder = self.folder_for("wla")
        self.convert(folder, picture, "level", "-m", "-f", "--source=wla")
        self.write("rom.s", WLA_BACKGROUND.format(stem="level", STEM="LEVEL"), folder)
        self.write("rom.link", "[objects]\nrom.o\n", folder)
        self.run("wla-gb", "-o", "rom.o", "rom.s", cwd=folder)
        self.run("wlalink", "rom.link", "rom.raw", cwd=folder)
        self.compare("wla, the twins .INCLUDEd", self.screen(folder, "rom.raw"), visible(picture))

    # ---- sprites ----

    def sprites(self, sheet):
        shown = sprites_shown(sheet)
        for name, options, lcdc in (("8x8", [], "$82"), ("8x16", ["--obj16"], "$86")):
            folder = self.folder_for("sprites_" + name)
            out = self.convert(folder, sheet, "hero", "--sprites=16x16", *options, "--flip",
                               f"--pivot={PIVOT[0]},{PIVOT[1]}", "--metasprites", "-f", "--source=rgbasm")
            # 8 x 8: characters A, B and C; 8 x 16: the pairs (A, B) and
            # (C, clear).
            self.checks.expect(f"sprites {name}: the characters and objects", out.splitlines()[1:3],
                               ["optimized using 3 chars", "9 objects in 3 frames"] if name == "8x8"
                               else ["optimized using 4 chars", "5 objects in 3 frames"])
            self.rgbds("rom", RGBASM_SPRITES.format(stem="hero", STEM="HERO", x=SPRITE_X, y=SPRITE_Y, step=SPRITE_STEP,
                                                    lcdc=lcdc), cwd=folder)
            self.compare(f"sprites {name}, the metasprites INCLUDEd", self.screen(folder, "rom.raw"), shown)

    def sprites_c(self, sheet):
        """The sheet's C twins linked with a C main that reaches each frame
        through hero_frames[f]."""
        shown = sprites_shown(sheet)
        for name, options, lcdc in (("8x8", [], "0x82"), ("8x16", ["--obj16"], "0x86")):
            folder = self.folder_for("sprites_c_" + name)
            out = self.convert(folder, sheet, "hero", "--sprites=16x16", *options, "--flip",
                               f"--pivot={PIVOT[0]},{PIVOT[1]}", "--metasprites", "-f", "--source=c")
            self.checks.expect(f"sprites in C {name}: the constants file written last", out.splitlines()[-1],
                               "writing source hero.h ...")
            self.write("start.s", SDAS_START.format(header=rom_tools.header_lines(), globals="", sizes=""), folder)
            self.write("main.c", C_SPRITES.format(stem="hero", STEM="HERO", x=SPRITE_X, y=SPRITE_Y, step=SPRITE_STEP,
                                                  lcdc=lcdc), folder)
            self.run("sdasgb", "-o", "start.rel", "start.s", cwd=folder)
            objects = ["start.rel", "main.rel", "hero_spr.rel", "hero_f.rel"]
            for source, rel in (("main.c", "main.rel"), ("hero.spr.c", "hero_spr.rel"), ("hero.f.c", "hero_f.rel")):
                self.run("sdcc", "-msm83", "-c", source, "-o", rel, cwd=folder)
            self.run("sdldgb", "-i", "rom.ihx", "-b", "_CODE=0x200", "-b", "_DATA=0xC000", *objects, cwd=folder)
            self.run("makebin", "-s", "32768", "rom.ihx", "rom.raw", cwd=folder)
            self.compare(f"sprites {name}, frames through hero_frames[f] in C", self.screen(folder, "rom.raw"), shown)


def visible(picture):
    """The values of the screen's 160 x 144 pixels: the picture at the top
    left, clear around it."""
    return [picture.values[y * picture.width + x] if x < picture.width and y < picture.height else 0
            for y in range(144) for x in range(160)]


def main():
    peltra, dorn_vik, gb_screen = rom_tools.programs(sys.argv, __doc__)
    if not os.path.exists(gb_screen):
        return peers_required.missing(f"not found: {gb_screen} (mGBA's libmgba-dev)")
    checks = testdata.Checks()
    skipped = []
    picture, sheet = background(), sprite_sheet()
    with tempfile.TemporaryDirectory() as folder:
        work = Work(folder, peltra, dorn_vik, gb_screen, checks)
        for group, needs in NEEDS.items():
            missing = [program for program in needs if not shutil.which(program)]
            if missing:
                skipped.append(f"{group} ({', '.join(missing)} not on PATH)")
                continue
            runs = [getattr(work, group)] + {"rgbasm": [work.sprites], "sdcc": [work.sprites_c]}.get(group, [])
            for run, data in zip(runs, (picture, sheet)):
                try:
                    run(data)
                except RuntimeError as error:
                    checks.expect(f"{group}: the run", str(error), "")
            print(f"{group}: ran")
    status = checks.finish("ROMs from the source twins")
    if status == 0 and skipped:
        return peers_required.missing("; ".join(skipped))
    return status


if __name__ == "__main__":
    sys.exit(main())
