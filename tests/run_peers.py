#!/usr/bin/env python3
"""The tools' outputs taken by real Game Boy toolchains: include files made
by ORVAQ assembled and linked by RGBDS, WLA-DX and sdcc's assembler, a
linker's symbol file turned back into definitions, dorn_vik's header
checksum beside rgbfix's, and a linked ROM longer than its size code. Each group needs its programs on PATH and skips
(status 77, with a line saying what is missing) when one is not there; it
fails instead when GBTOOLS_REQUIRE_PEERS=1.

  run_peers.py rgbds|wla|sdcc ORVAQ DORN_VIK
"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import peers_required  # noqa: E402
import testdata  # noqa: E402
from header_model import verdict  # noqa: E402

NEEDS = {"rgbds": ["rgbasm", "rgblink", "rgbfix"], "wla": ["wla-gb", "wlalink"],
         "sdcc": ["sdasgb", "sdldgb", "makebin"]}
# Names and values in every form that a hexadecimal value may take.
PAIRS = [("Start", "0150", 0x0150), ("VBlank", "$40", 0x40), ("wCounter", "0xC000", 0xC000),
         ("Big", "FFFFh", 0xFFFF), ("lower_case", "abcd", 0xABCD), ("Zero", "0", 0),
         ("A_Very_Long_Symbol_Name", "0X1234", 0x1234), ("_private", "7fH", 0x7F)]


def run(*command, cwd, check=True):
    result = subprocess.run(command, cwd=cwd, capture_output=True, timeout=120)
    if check and result.returncode != 0:
        raise RuntimeError(f"{' '.join(command)} ended with {result.returncode}: "
                           f"{(result.stdout + result.stderr)[-600:]!r}")
    return result


checks = testdata.Checks()
expect = checks.expect
read = testdata.read_file
write = testdata.write_file


def words(data, offset, count):
    return [data[offset + 2 * k] | data[offset + 2 * k + 1] << 8 for k in range(count)]


def make_include(orvaq, work, syntax, pairs=PAIRS):
    write(os.path.join(work, "list.txt"), "".join(f"{n} {v}\n" for n, v, _ in pairs))
    result = run(orvaq, f"--syntax={syntax}", "list.txt", "syms.inc", cwd=work, check=False)
    expect(f"ORVAQ --syntax={syntax}", (result.returncode, result.stdout), (0, b""))


def names(pairs=PAIRS):
    return ", ".join(n for n, _, _ in pairs)


def rgbds(orvaq, dorn_vik, work):
    # Every symbol of an include file for rgbasm, as words in a ROM.
    make_include(orvaq, work, "rgbasm")
    write(os.path.join(work, "use.asm"), f'INCLUDE "syms.inc"\nSECTION "w", ROM0[$0]\n    dw {names()}\n')
    run("rgbasm", "-o", "use.o", "use.asm", cwd=work)
    run("rgblink", "-o", "use.gb", "use.o", cwd=work)
    expect("rgbasm words", words(read(os.path.join(work, "use.gb")), 0, len(PAIRS)), [v for _, _, v in PAIRS])

    # The round trip: a linker's symbol file back into definitions.
    write(os.path.join(work, "game.asm"), """
SECTION "Header", ROM0[$100]
EntryPoint:
    nop
    jp Start
    ds $150 - @, 0
SECTION "Main", ROM0[$150]
Start:
.loop:
    halt
    jr .loop
VBlankHandler::
    reti
SECTION "Banked", ROMX, BANK[1]
BankedThing:
    db 1
SECTION "Work", WRAM0
wCounter: ds 1
wName@2#: ds 2
""")
    run("rgbasm", "-o", "game.o", "game.asm", cwd=work)
    run("rgblink", "-n", "game.sym", "-o", "game.gb", "game.o", cwd=work)
    result = run(orvaq, "--sym", "--syntax=rgbasm", "game.sym", "game.inc", cwd=work, check=False)
    expect("ORVAQ --sym", (result.returncode, result.stdout),
           (0, b"symbols left out (names that rgbasm cannot define): 1\n"))
    symbols = []
    for line in read(os.path.join(work, "game.sym")).decode().splitlines():
        line = line.split(";")[0].split()
        if len(line) == 2 and "." not in line[1]:
            symbols.append((line[1], int(line[0].split(":")[1], 16)))
    expect("symbols in the symbol file", len(symbols), 6)
    write(os.path.join(work, "second.asm"), 'INCLUDE "game.inc"\nSECTION "w", ROM0[$0]\n'
          f'    dw {", ".join(n for n, _ in symbols)}\n')
    run("rgbasm", "-o", "second.o", "second.asm", cwd=work)
    run("rgblink", "-o", "second.gb", "second.o", cwd=work)
    expect("round trip words", words(read(os.path.join(work, "second.gb")), 0, len(symbols)),
           [a for _, a in symbols])

    # The header checksum beside rgbfix's, on ROMs of 2, 4 and 8 banks whose
    # headers were edited after their checksums were made.
    for code in (0, 1, 2):
        banks = 2 << code
        source = (f'SECTION "Header", ROM0[$100]\n    nop\n    jp $150\n    ds $134 - @, 0\n'
                  f'    db "PELTRA TEST {code}"\n    ds $148 - @, 0\n    db {code}, 0, 1, $33, 0, $AB, $12, $34\n'
                  f'SECTION "Code", ROM0[$150]\n    ds $100, {code + 1}\n')
        for bank in range(1, banks):
            source += f'SECTION "Bank{bank}", ROMX, BANK[{bank}]\n    ds {100 + bank}, {bank}\n'
        write(os.path.join(work, "rom.asm"), source)
        run("rgbasm", "-o", "rom.o", "rom.asm", cwd=work)
        run("rgblink", "-p", "0x5A", "-o", "rom.gb", "rom.o", cwd=work)
        rom = read(os.path.join(work, "rom.gb"))
        expect(f"ROM of size code {code} has its banks", len(rom), banks * 16384)
        shutil.copy(os.path.join(work, "rom.gb"), os.path.join(work, "fixed.gb"))
        run("rgbfix", "-f", "hg", "fixed.gb", cwd=work)
        fixed = read(os.path.join(work, "fixed.gb"))
        result = run(dorn_vik, "--fix-header", "rom.gb", "out.gb", cwd=work, check=False)
        expect(f"--fix-header, size code {code}", (result.returncode, result.stdout),
               (0, testdata.report(rom, fix_header=True).encode() + b"CRC patched !\n"))
        expect(f"--fix-header beside rgbfix -f hg, size code {code}", read(os.path.join(work, "out.gb")) == fixed,
               True)
        # Behind a copier header the copy is the same.
        write(os.path.join(work, "rom.img"), bytes([banks * 2, 0]) + bytes(510) + rom)
        run(dorn_vik, "--fix-header", "rom.img", "out.gb", cwd=work, check=False)
        expect(f"--fix-header behind a copier header, size code {code}",
               read(os.path.join(work, "out.gb")) == fixed, True)
        # --check: the header checksum alone leaves the boot logo out, which
        # --check tells; rgbfix's ROM with the logo too is right; a changed
        # byte anywhere is not.
        result = run(dorn_vik, "--check", "fixed.gb", cwd=work, check=False)
        expect(f"--check of rgbfix -f hg's ROM, size code {code}", (result.returncode, result.stdout),
               (1, testdata.report(fixed, check=True).encode() + verdict(fixed)[0].encode()))
        expect(f"rgbfix -f hg's ROM has no boot logo, size code {code}", verdict(fixed)[0].split(":")[0],
               "boot logo at 0x104")
        shutil.copy(os.path.join(work, "rom.gb"), os.path.join(work, "whole.gb"))
        run("rgbfix", "-v", "whole.gb", cwd=work)
        whole = read(os.path.join(work, "whole.gb"))
        result = run(dorn_vik, "--check", "whole.gb", cwd=work, check=False)
        expect(f"--check of rgbfix -v's ROM, size code {code}", (result.returncode, result.stdout[-16:]),
               (0, b"checksums match\n"))
        for offset in (0x134, 0x14D, 0x14F, len(whole) - 1):
            bad = bytearray(whole)
            bad[offset] ^= 0x01
            write(os.path.join(work, "bad.gb"), bad)
            result = run(dorn_vik, "--check", "bad.gb", cwd=work, check=False)
            tail, status = verdict(bad)
            expect(f"--check of a ROM changed at {offset:#x}", (result.returncode, result.stdout),
                   (1, testdata.report(bad, check=True).encode() + tail.encode()))
            expect(f"--check of a ROM changed at {offset:#x}: a problem", status, 1)


    # A ROM of four banks whose size code says two: the bytes past 32 KiB
    # are data that the copy leaves out, which dorn_vik must tell. The same
    # two banks read twice over (a copier's overdump) stay silent.
    write(os.path.join(work, "long.asm"),
          'SECTION "Header", ROM0[$100]\n    nop\n    jp $150\n    ds $148 - @, 0\n    db 0\n'
          'SECTION "Code", ROM0[$150]\n    ds $40, $76\n'
          'SECTION "Low", ROMX, BANK[1]\n    db "kept"\n'
          'SECTION "Level", ROMX, BANK[2]\n    ds $100, $C9\n'
          'SECTION "Music", ROMX, BANK[3]\n    db "left out"\n')
    run("rgbasm", "-o", "long.o", "long.asm", cwd=work)
    run("rgblink", "-o", "long.gb", "long.o", cwd=work)
    long = read(os.path.join(work, "long.gb"))
    expect("rgblink ROM of four banks", (len(long), long[0x148]), (65536, 0))
    line = b"long.gb holds 32768 bytes past the 32768 bytes that its size code 0 gives: the copy leaves them out !\n"
    result = run(dorn_vik, "long.gb", "out.gb", cwd=work, check=False)
    expect("dorn_vik on rgblink's ROM longer than its size code", (result.returncode, result.stdout),
           (1, testdata.report(long).encode() + line + b"CRC patched !\n"))
    expect("its copy holds the two banks", read(os.path.join(work, "out.gb")), testdata.patched(long))
    result = run(dorn_vik, "--check", "long.gb", cwd=work, check=False)
    expect("--check on rgblink's ROM longer than its size code", (result.returncode, result.stdout),
           (1, testdata.report(long, check=True).replace("header", line.decode() + "header", 1).encode()
            + verdict(long)[0].encode()))
    write(os.path.join(work, "over.gb"), long[:32768] * 2)
    result = run(dorn_vik, "over.gb", "out.gb", cwd=work, check=False)
    expect("dorn_vik on an overdump of rgblink's ROM", (result.returncode, result.stdout),
           (0, testdata.report(long[:32768]).encode() + b"CRC patched !\n"))


def wla(orvaq, dorn_vik, work):
    make_include(orvaq, work, "wla")
    write(os.path.join(work, "use.s"), ".MEMORYMAP\nDEFAULTSLOT 0\nSLOT 0 $0000 $8000\n.ENDME\n"
          ".ROMBANKMAP\nBANKSTOTAL 1\nBANKSIZE $8000\nBANKS 1\n.ENDRO\n"
          f'.INCLUDE "syms.inc"\n.BANK 0 SLOT 0\n.ORG $0000\n.DW {names()}\n')
    run("wla-gb", "-o", "use.o", "use.s", cwd=work)
    write(os.path.join(work, "link.txt"), "[objects]\nuse.o\n")
    run("wlalink", "link.txt", "use.gb", cwd=work)
    expect("wla-gb words", words(read(os.path.join(work, "use.gb")), 0, len(PAIRS)), [v for _, _, v in PAIRS])


def sdcc(orvaq, dorn_vik, work):
    make_include(orvaq, work, "sdas")
    write(os.path.join(work, "use.s"), f'.include "syms.inc"\n.area DATA (ABS)\n.org 0x100\n.dw {names()}\n')
    run("sdasgb", "-o", "use.rel", "use.s", cwd=work)
    run("sdldgb", "-i", "use.ihx", "use.rel", cwd=work)
    run("makebin", "-s", "32768", "use.ihx", "use.gb", cwd=work)
    expect("sdasgb words", words(read(os.path.join(work, "use.gb")), 0x100, len(PAIRS)), [v for _, _, v in PAIRS])


def main():
    group, orvaq, dorn_vik = sys.argv[1], os.path.abspath(sys.argv[2]), os.path.abspath(sys.argv[3])
    missing = [tool for tool in NEEDS[group] if not shutil.which(tool)]
    if missing:
        return peers_required.missing(f"{', '.join(missing)} not on PATH")
    with tempfile.TemporaryDirectory() as work:
        globals()[group](orvaq, dorn_vik, work)
    return checks.finish(group)


if __name__ == "__main__":
    sys.exit(main())
