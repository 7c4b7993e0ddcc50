"""Builds and runs the Game Boy ROMs of the emulator tests: the toolchains
(sdcc's sdasgb, sdldgb and makebin; rgbasm and rgblink), the checksum tool,
gb_screen, and the pieces of assembler source that the ROMs share.

Importing it ends the test skipped (77) when Pillow is missing, failed when
GBTOOLS_REQUIRE_PEERS=1 requires every peer.
"""
import os
import shutil
import subprocess
import sys

import peers_required

PICTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "pictures")
SDAS_PROGRAMS = ("sdasgb", "sdldgb", "makebin")

try:
    from PIL import Image
except ImportError:
    sys.exit(peers_required.missing("Pillow (python3-pil) is not installed"))


def programs(argv, usage):
    """PELTRA, DORN_VIK and GB_SCREEN from the command line, as absolute paths."""
    if len(argv) != 4:
        raise SystemExit(usage)
    return tuple(os.path.abspath(a) for a in argv[1:])


def require_sdas(gb_screen):
    """Ends the test skipped, naming what is missing, without sdcc's
    assembler, linker and makebin on PATH or without gb_screen."""
    missing = [p for p in SDAS_PROGRAMS if not shutil.which(p)]
    if missing or not os.path.exists(gb_screen):
        sys.exit(peers_required.missing("not found: " + ", ".join(missing or [gb_screen]) +
                                        " (sdcc; mGBA's libmgba-dev)"))


def rgbds_found():
    """Whether rgbasm and rgblink are on PATH; a note when they are not."""
    found = all(shutil.which(p) for p in ("rgbasm", "rgblink"))
    if not found:
        peers_required.left_out("rgbasm or rgblink is not on PATH: the RGBDS-built ROMs are left out")
    return found


def data_lines(data):
    """The bytes as sdasgb's .db lines, 16 a line (one 0 when there are none)."""
    return "\n".join("        .db " + ", ".join(f"0x{b:02X}" for b in data[k:k + 16])
                     for k in range(0, len(data), 16)) or "        .db 0"


def header_lines(colour=False):
    """0x104 to 0x14F as .db lines: zeros (a ROM without mapper), and with
    `colour` 0x80 at 0x143 (works on the Game Boy Color and uses its
    colours). The checksum tool fills in the global checksum."""
    fields = bytearray(0x150 - 0x104)
    if colour:
        fields[0x143 - 0x104] = 0x80
    return data_lines(fields)


class Toolchain:
    """Runs the programs that build a ROM and show its screen, in the
    folder `work` unless told otherwise; a program that fails raises
    `error` with its output."""

    def __init__(self, work, dorn_vik, gb_screen, error=SystemExit, timeout=None):
        self.work, self.dorn_vik, self.gb_screen = work, dorn_vik, gb_screen
        self.error, self.timeout = error, timeout
        self.count = 0

    def run(self, *command, cwd=None):
        result = subprocess.run(command, cwd=cwd or self.work, capture_output=True, text=True,
                                timeout=self.timeout)
        if result.returncode != 0:
            raise self.error(self.failure(command, result))
        return result.stdout

    def failure(self, command, result):
        """What a program that failed is reported with: its output."""
        return f"{' '.join(command)} failed:\n{result.stdout}{result.stderr}"

    def next_name(self):
        self.count += 1
        return f"rom{self.count}"

    def write(self, name, text, cwd=None):
        with open(os.path.join(cwd or self.work, name), "w") as f:
            f.write(text)

    def sdas(self, name, source):
        """Assembles and links `source` into name.raw, 32 KB; its name."""
        self.write(name + ".s", source)
        self.run("sdasgb", "-o", name + ".rel", name + ".s")
        self.run("sdldgb", "-i", name + ".ihx", name + ".rel")
        self.run("makebin", "-s", "32768", name + ".ihx", name + ".raw")
        return name + ".raw"

    def rgbds(self, name, source, cwd=None):
        """Assembles and links `source` into name.raw; its name."""
        self.write(name + ".asm", source, cwd)
        self.run("rgbasm", "-o", name + ".o", name + ".asm", cwd=cwd)
        self.run("rgblink", "-p", "0", "-o", name + ".raw", name + ".o", cwd=cwd)
        return name + ".raw"

    def patch(self, raw, rom, *options, cwd=None):
        """The checksum tool's ROM `rom` from `raw`, given `options` first."""
        out = self.run(self.dorn_vik, *options, raw, rom, cwd=cwd)
        if "CRC patched !" not in out:
            raise self.error(f"dorn_vik did not patch {raw}: {out}")

    def grey_screen(self, rom, frames, pgm, cwd=None):
        """Runs `rom` for `frames` frames; the screen's greys, row by row."""
        self.run(self.gb_screen, rom, str(frames), pgm, cwd=cwd)
        with Image.open(os.path.join(cwd or self.work, pgm)) as im:
            return list(im.getdata())


# ---- assembler source shared by the ROMs ----

# sdasgb: the entry point at 0x100 and the header (a {header} to fill in).
SDAS_ORIGIN = """        .area CODE (ABS)
        .org 0x100
        nop
        jp start
{header}
"""

# sdasgb: the stack set, then the screen turned off in the vertical blank.
SDAS_SCREEN_OFF = """        di
        ld sp, #0xFFFE
1$:     ldh a, (0x44)           ; wait for the vertical blank
        cp #144
        jr c, 1$
        xor a
        ldh (0x40), a           ; the screen off while VRAM is written
"""

# sdasgb: a map at HL, {rows} of {columns} cells shown, {skip} cells of each
# row left out, to the screen map at 0x9800.
SDAS_MAP_ROWS = """        ld de, #0x9800
        ld b, #{rows}
2$:     push bc
        push de
        ld bc, #{columns}
        call copy
        ld bc, #{skip}          ; the rest of a row that the screen map cannot hold
        add hl, bc
        pop de
        ld a, e                 ; the next row of the screen map
        add a, #32
        ld e, a
        jr nc, 3$
        inc d
3$:     pop bc
        dec b
        jr nz, 2$
"""

# sdasgb: the background seen from {scx},{scy} in the usual palette, and
# the screen turned on.
SDAS_SHOW = """        ld a, #{scx}
        ldh (0x43), a
        ld a, #{scy}
        ldh (0x42), a
        ld a, #0xE4             ; the usual palette: 0 white to 3 black
        ldh (0x47), a
        ld a, #0x91             ; screen on, background from 0x8000 and 0x9800
        ldh (0x40), a
"""

SDAS_COPY = """copy:                           ; BC bytes (1 or more) from HL to DE
        ld a, (hl+)
        ld (de), a
        inc de
        dec bc
        ld a, b
        or c
        jr nz, copy
        ret
"""

# rgbasm: the entry point at $100, the header zeros, under a SECTION of the
# ROM's own.
RGBDS_ORIGIN = """    nop
    jp start
    ds $150 - @, 0
start:
"""

RGBDS_SCREEN_OFF = """    di
    ld sp, $FFFE
.wait
    ldh a, [$FF44]
    cp 144
    jr c, .wait
    xor a
    ldh [$FF40], a
"""

RGBDS_MAP_ROWS = """    ld de, $9800
    ld b, {rows}
.row
    push bc
    push de
    ld bc, {columns}
    call copy
    ld bc, {skip}
    add hl, bc
    pop de
    ld a, e
    add a, 32
    ld e, a
    jr nc, .same_page
    inc d
.same_page
    pop bc
    dec b
    jr nz, .row
"""

RGBDS_COPY = """copy:
    ld a, [hl+]
    ld [de], a
    inc de
    dec bc
    ld a, b
    or c
    jr nz, copy
    ret
"""
