#!/usr/bin/env python3
"""The checksum tool as a ROM header tool, beside rgbfix: ROMs built in the
test by RGBDS (rgbasm, rgblink), WLA-DX (wla-gb, wlalink) and sdcc (a C
program with an sdasgb start, linked by sdldgb, made a ROM by makebin) are
fixed by dorn_vik and by rgbfix with the same request, option for option,
and the two results compared byte for byte; --check says "checksums match"
on every fixed ROM and names the problems of the unfixed ones. The fixed
ROMs are then started in mGBA's core found by the file's contents
(gb_screen --find, through mCoreFind, which refuses a header without the boot
logo) and must show their picture: four bands of shades, 32 pixels wide.

  run_header_peers.py DORN_VIK GB_SCREEN

Exits 77 (skipped) with the reason when a peer program is missing; without
gb_screen (mGBA's libmgba-dev) the ROMs are compared but not started.
"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import peers_required  # noqa: E402
import testdata  # noqa: E402

PEERS = ("rgbasm", "rgblink", "rgbfix", "wla-gb", "wlalink", "sdasgb", "sdldgb", "makebin", "sdcc")
FRAMES = 10
checks = testdata.Checks()
expect = checks.expect
read = testdata.read_file

# Every program draws the same picture: four solid tiles, one for each
# shade, and a map whose cell in column c shows tile (c / 4) mod 4.
RGBDS_SOURCE = """SECTION "header", ROM0[$100]
    nop
    jp start
    ds $150 - @, 0
start:
    di
    ld sp, $E000
.wait
    ldh a, [$FF44]
    cp 144
    jr c, .wait
    xor a
    ldh [$FF40], a
    ld a, BANK(tiles)           ; the bank that holds the tiles, for a mapper
    ld [$2000], a
    ld hl, tiles
    ld de, $8000
    ld bc, 64
.copy
    ld a, [hl+]
    ld [de], a
    inc de
    dec bc
    ld a, b
    or c
    jr nz, .copy
    ld hl, $9800
    ld d, 32
.row
    ld e, 0
.column
    ld a, e
    srl a
    srl a
    and 3
    ld [hl+], a
    inc e
    ld a, e
    cp 32
    jr nz, .column
    dec d
    jr nz, .row
    ld a, $E4
    ldh [$FF47], a
    ld a, $91
    ldh [$FF40], a
.forever
    jr .forever
{tiles_section}
tiles:
    ds 16, $00
    ds 16, $FF, $00
    ds 16, $00, $FF
    ds 16, $FF
"""
# In ROM0: a ROM of 32 KiB. In bank 2 behind a bank 1 of black tiles: a
# ROM of 48 KiB that shows its picture only when padded and given a mapper.
IN_ROM0 = 'SECTION "tiles", ROM0'
IN_BANK_2 = 'SECTION "black", ROMX, BANK[1]\n    ds 64, $FF\nSECTION "tiles", ROMX, BANK[2]'

WLA_SOURCE = """.MEMORYMAP
DEFAULTSLOT 0
SLOT 0 $0000 $4000
SLOT 1 $4000 $4000
.ENDME
.ROMBANKMAP
BANKSTOTAL 2
BANKSIZE $4000
BANKS 2
.ENDRO
.BANK 0 SLOT 0
.ORG $100
    nop
    jp start
.ORG $150
start:
    di
    ld sp, $E000
wait:
    ldh a, ($44)
    cp 144
    jr c, wait
    xor a
    ldh ($40), a
    ld hl, tiles
    ld de, $8000
    ld bc, 64
copy:
    ld a, (hl+)
    ld (de), a
    inc de
    dec bc
    ld a, b
    or c
    jr nz, copy
    ld hl, $9800
    ld d, 32
row:
    ld e, 0
column:
    ld a, e
    srl a
    srl a
    and 3
    ld (hl+), a
    inc e
    ld a, e
    cp 32
    jr nz, column
    dec d
    jr nz, row
    ld a, $E4
    ldh ($47), a
    ld a, $91
    ldh ($40), a
forever:
    jr forever
tiles:
.DSB 16 $00
.REPT 8
.DB $FF $00
.ENDR
.REPT 8
.DB $00 $FF
.ENDR
.DSB 16 $FF
"""

SDCC_START = """        .module start
        .globl  _main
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
        .area   _INITIALIZER
        .area   _GSINIT
        .area   _GSFINAL
        .area   _DATA
        .area   _INITIALIZED
        .area   _BSEG
        .area   _BSS
        .area   _HEAP
"""
SDCC_MAIN = """#define REG(a) (*(volatile unsigned char *)(a))

void main(void) {
  volatile unsigned char *tile = (volatile unsigned char *)0x8000;
  volatile unsigned char *map = (volatile unsigned char *)0x9800;
  while (REG(0xFF44) < 144) {}
  REG(0xFF40) = 0;
  for (unsigned char v = 0; v < 4; ++v)
    for (unsigned char row = 0; row < 8; ++row) {
      *tile++ = (v & 1) ? 0xFF : 0x00;
      *tile++ = (v & 2) ? 0xFF : 0x00;
    }
  for (unsigned char y = 0; y < 32; ++y)
    for (unsigned char x = 0; x < 32; ++x) *map++ = (x >> 2) & 3;
  REG(0xFF47) = 0xE4;
  REG(0xFF40) = 0x91;
}
"""


def zero_header():
    """0x104 to 0x14F as zero bytes, for sdasgb (makebin fills the rest
    of the ROM with 0xFF)."""
    return "\n".join("        .db " + ",".join(["0"] * n) for n in (16, 16, 16, 16, 12))


# Each request as dorn_vik's options and as rgbfix's; the two must give the
# same bytes. dorn_vik writes the global checksum in every copy.
REQUESTS = [
    ("everything the boot ROM checks", ["--fix"], ["-v"]),
    ("the same, by letters", ["--fix"], ["-f", "lhg"]),
    ("logo", ["--fix-logo"], ["-f", "lg"]),
    ("header checksum", ["--fix-header"], ["-f", "hg"]),
    ("global checksum alone", [], ["-f", "g"]),
    ("title", ["--fix", "--title=BANDS DEMO"], ["-v", "-t", "BANDS DEMO"]),
    ("title of 16", ["--fix", "--title=SIXTEEN CHARS OK"], ["-v", "-t", "SIXTEEN CHARS OK"]),
    ("colour compatible", ["--fix", "--cgb=compatible", "--title=FIFTEEN CHARS!!"],
     ["-v", "-c", "-t", "FIFTEEN CHARS!!"]),
    ("colour only", ["--fix", "--cgb=only"], ["-v", "-C"]),
    ("maker code", ["--fix", "--maker=ABCD", "--title=ELEVEN CHAR"], ["-v", "-i", "ABCD", "-t", "ELEVEN CHAR"]),
    ("super game boy", ["--fix", "--sgb"], ["-v", "-s", "-l", "0x33"]),
    ("new licensee", ["--fix", "--licensee=HB"], ["-v", "-k", "HB", "-l", "0x33"]),
    ("old licensee", ["--fix", "--old-licensee=0x01"], ["-v", "-l", "0x01"]),
    ("mapper by name", ["--fix", "--mbc=mbc5_ram_battery", "--ram=32"], ["-v", "-m", "MBC5+RAM+BATTERY", "-r", "3"]),
    ("mapper by number", ["--fix", "--mbc=0x13", "--ram=3"], ["-v", "-m", "0x13", "-r", "3"]),
    ("mapper with timer", ["--fix", "--mbc=MBC3 TIMER RAM BATTERY", "--ram=64"],
     ["-v", "-m", "MBC3+TIMER+RAM+BATTERY", "-r", "5"]),
    ("overseas", ["--fix", "--overseas"], ["-v", "-j"]),
    ("japanese", ["--fix", "--japanese"], ["-v"]),  # the linkers leave 0x14A zero: Japanese
    ("version", ["--fix", "--version=2"], ["-v", "-n", "2"]),
    ("padded with FF", ["--fix", "--pad"], ["-v", "-p", "0xFF"]),
    ("padded with 0", ["--fix", "--pad=0"], ["-v", "-p", "0"]),
    ("all at once", ["--fix", "--pad", "--title=ALL", "--cgb=compatible", "--sgb", "--licensee=01",
                     "--mbc=MBC5+RAM+BATTERY", "--ram=8", "--overseas", "--version=1"],
     ["-v", "-p", "0xFF", "-t", "ALL", "-c", "-s", "-k", "01", "-l", "0x33", "-m", "MBC5+RAM+BATTERY", "-r", "2",
      "-j", "-n", "1"]),
]
# For a ROM whose length no size code gives yet: only requests that pad.
PADDED_REQUESTS = [
    ("padded with FF", ["--fix", "--pad"], ["-v", "-p", "0xFF"]),
    ("padded with 0", ["--fix", "--pad=0"], ["-v", "-p", "0"]),
    ("padded, with a mapper", ["--fix", "--pad", "--mbc=MBC5"], ["-v", "-p", "0xFF", "-m", "MBC5"]),
    ("padded, all at once", ["--fix", "--pad=0x00", "--title=BANKS", "--mbc=mbc1", "--version=3"],
     ["-v", "-p", "0", "-t", "BANKS", "-m", "MBC1", "-n", "3"]),
]


class Work:
    def __init__(self, folder, dorn_vik, gb_screen):
        self.folder, self.dorn_vik, self.gb_screen = folder, dorn_vik, gb_screen

    def path(self, name):
        return os.path.join(self.folder, name)

    def run(self, *command, status=0):
        result = subprocess.run(command, cwd=self.folder, capture_output=True, text=True)
        if status is not None and result.returncode != status:
            raise SystemExit(f"{' '.join(command)} ended with {result.returncode}:\n{result.stdout}{result.stderr}")
        return result

    def write(self, name, text):
        with open(self.path(name), "w") as f:
            f.write(text)

    # ---- the ROMs, each from its toolchain ----

    def rgbds(self, name, tiles_section, *link_options):
        self.write(name + ".asm", RGBDS_SOURCE.format(tiles_section=tiles_section))
        self.run("rgbasm", "-o", name + ".o", name + ".asm")
        self.run("rgblink", *link_options, "-o", name + ".raw", name + ".o")
        return name + ".raw"

    def wla(self, name):
        self.write(name + ".s", WLA_SOURCE)
        self.write(name + ".link", f"[objects]\n{name}.o\n")
        self.run("wla-gb", "-o", name + ".o", name + ".s")
        self.run("wlalink", name + ".link", name + ".raw")
        return name + ".raw"

    def sdcc(self, name, header):
        self.write(name + "_start.s", SDCC_START.format(header=header))
        self.write(name + ".c", SDCC_MAIN)
        self.run("sdasgb", "-o", name + "_start.rel", name + "_start.s")
        self.run("sdcc", "-msm83", "-c", name + ".c", "-o", name + ".rel")
        self.run("sdldgb", "-i", name + ".ihx", "-b", "_CODE=0x200", "-b", "_DATA=0xC000", name + "_start.rel",
                 name + ".rel")
        self.run("makebin", "-s", "32768", name + ".ihx", name + ".raw")
        return name + ".raw"

    # ---- the two tools ----

    def rgbfix(self, raw, options, out):
        shutil.copyfile(self.path(raw), self.path(out))
        self.run("rgbfix", *options, out)
        return read(self.path(out))

    def fixed_by_dorn_vik(self, label, raw, options, out, in_place=False):
        """The ROM that dorn_vik gives: as a copy, or over a copy of the
        raw ROM with --in-place. Its messages are the report's lines and
        "CRC patched !"."""
        if in_place:
            shutil.copyfile(self.path(raw), self.path(out))
            result = self.run(self.dorn_vik, "--in-place", *options, out, status=None)
        else:
            result = self.run(self.dorn_vik, *options, raw, out, status=None)
        expect(f"{label}: status", (result.returncode, result.stdout.endswith("CRC patched !\n")), (0, True))
        return read(self.path(out)) if os.path.exists(self.path(out)) else None

    def check(self, rom):
        result = self.run(self.dorn_vik, "--check", rom, status=None)
        return result.returncode, result.stdout.splitlines()

    def boots(self, rom):
        """The screen of a ROM started through mCoreFind (a list of 160 x
        144 bytes), or None when no core takes it."""
        screen = rom + ".pgm"
        result = self.run(self.gb_screen, "--find", rom, str(FRAMES), screen, status=None)
        if result.returncode == 3:
            return None
        if result.returncode != 0:
            raise SystemExit(f"gb_screen --find {rom}: {result.stderr}")
        return list(read(self.path(screen))[-160 * 144:])


def shows_bands(screen):
    """True when every row of the screen shows four bands of shades,
    lightest first, each 32 pixels wide, then the first again."""
    levels = [screen[32 * k + 16] for k in range(4)]
    if not (levels[0] > levels[1] > levels[2] > levels[3]):
        return False
    return all(screen[y * 160 + x] == levels[(x // 32) % 4] for y in range(144) for x in range(160))


def compare_requests(work, label, raw, requests, boots_too, checked=True):
    for name, ours, theirs in requests:
        want = work.rgbfix(raw, theirs, "want.gb")
        for in_place in (False, True):
            what = f"{label}, {name}{' (in place)' if in_place else ''}"
            got = work.fixed_by_dorn_vik(what, raw, ours, "got.gb", in_place)
            expect(f"{what}: the bytes of rgbfix {' '.join(theirs)}", got == want, True)
            if got != want and got is not None:
                first = next((k for k in range(min(len(got), len(want))) if got[k] != want[k]), None)
                print(f"  {what}: lengths {len(got)} and {len(want)}, first difference at {first}")
        if "--fix" in ours and checked:
            status, lines = work.check("got.gb")
            expect(f"{label}, {name}: --check", (status, lines[-1:]), (0, ["checksums match"]))
            # The tiles of the 3-bank ROM show only through a mapper.
            if boots_too and (raw != "banks.raw" or any(o.startswith("--mbc=") for o in ours)):
                screen = work.boots("got.gb")
                expect(f"{label}, {name}: started by mCoreFind", screen is not None, True)
                if screen is not None:
                    expect(f"{label}, {name}: shows its picture", shows_bands(screen), True)


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    dorn_vik, gb_screen = (os.path.abspath(a) for a in sys.argv[1:])
    missing = [p for p in PEERS if not shutil.which(p)]
    if missing:
        sys.exit(peers_required.missing("not on PATH: " + ", ".join(missing) + " (RGBDS, WLA-DX and sdcc; "
                                        "export PATH=/work/shared/peers/bin:$PATH)"))
    boots_too = os.path.exists(gb_screen)
    if not boots_too:
        peers_required.left_out(f"{gb_screen} is not built (mGBA's libmgba-dev): the ROMs are compared, not started")
    with tempfile.TemporaryDirectory() as folder:
        work = Work(folder, dorn_vik, gb_screen)
        # rgblink -t: ROM0 alone, 32 KiB.
        roms = [("rgblink", work.rgbds("bands", IN_ROM0, "-t")), ("wlalink", work.wla("wla")),
                ("sdcc", work.sdcc("sdcc", zero_header()))]
        for label, raw in roms:
            expect(f"{label}: 32 KiB", len(read(work.path(raw))), 32768)
            # Unfixed: the header is zeros, so the logo and both checksums
            # are wrong, the logo first; the emulator takes no such file.
            status, lines = work.check(raw)
            expect(f"{label} unfixed: --check", (status, [line.split(":")[0] for line in lines[3:]]),
                   (1, ["boot logo at 0x104", "header checksum at 0x14D", "global checksum at 0x14E",
                        "header has 3 problems !"]))
            if boots_too:
                expect(f"{label} unfixed: refused by mCoreFind", work.boots(raw), None)
            compare_requests(work, label, raw, REQUESTS, boots_too)
        # 48 KiB from rgblink, its tiles in bank 2: padded to 64 KiB with
        # its size code, the mapper switches to bank 2.
        banks = work.rgbds("banks", IN_BANK_2)
        expect("rgblink, 3 banks: 48 KiB", len(read(work.path(banks))), 49152)
        compare_requests(work, "rgblink, 3 banks", banks, PADDED_REQUESTS, boots_too)
        # Without -t, a ROM whose code and data fit in bank 0 is 16 KiB:
        # padding makes it the 32 KiB of size code 0.
        short = work.rgbds("short", IN_ROM0)
        expect("rgblink, bank 0 alone: 16 KiB", len(read(work.path(short))), 16384)
        compare_requests(work, "rgblink, bank 0 alone", short, PADDED_REQUESTS, boots_too)
        # makebin's own filler (0xFF) in the header: the size code is 0xFF
        # until padding sets it.
        filled = work.sdcc("sdcc_filled", "        .org    0x150")
        expect("sdcc, header of FF: filled by makebin", read(work.path(filled))[0x104:0x150], b"\xff" * 0x4C)
        # Its other header bytes stay 0xFF, which --check calls wrong.
        compare_requests(work, "sdcc, header of FF", filled, PADDED_REQUESTS[:2], False, checked=False)
        # Naming the fields that makebin filled gives a header with no
        # problem, which starts (the title fills its room with zeros, where
        # rgbfix -t would leave the filler's bytes after the text).
        result = work.run(dorn_vik, "--fix", "--pad", "--title=GAME", "--mbc=ROM", "--ram=0", filled, "named.gb")
        expect("sdcc, header of FF, fields named: patched", result.stdout.endswith("CRC patched !\n"), True)
        expect("sdcc, header of FF, fields named: title", read(work.path("named.gb"))[0x134:0x144],
               b"GAME" + bytes(12))
        status, lines = work.check("named.gb")
        expect("sdcc, header of FF, fields named: --check", (status, lines[-1:]), (0, ["checksums match"]))
        if boots_too:
            screen = work.boots("named.gb")
            expect("sdcc, header of FF, fields named: shows its picture", screen is not None and shows_bands(screen),
                   True)
    return checks.finish("ROM headers beside rgbfix")


if __name__ == "__main__":
    sys.exit(main())
