#!/usr/bin/env python3
"""ORVAQ on the symbol files that real linkers write: rgblink -n, wlalink -S
and sdcc's sdldgb -j (.noi). A program with labels in several banks is
linked, ORVAQ turns its symbol file into an include file (--sym --banks),
and a second program includes it and stores every symbol's value (and
bank, where the file gives one) as words in a ROM, assembled and linked by
the same toolchain. The ROM's words must be the values and banks that the
symbol file gives, read here on their own. Each group needs its programs on
PATH and skips (status 77, saying what is missing) when one is not there.

  run_symbol_files.py rgbds|wla|sdcc ORVAQ
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import peers_required  # noqa: E402
import testdata  # noqa: E402

NEEDS = {"rgbds": ["rgbasm", "rgblink"], "wla": ["wla-gb", "wlalink"], "sdcc": ["sdasgb", "sdldgb", "makebin"]}

checks = testdata.Checks()
expect = checks.expect
read = testdata.read_file
write = testdata.write_file


def run(*command, cwd):
    result = subprocess.run(command, cwd=cwd, capture_output=True, timeout=120)
    if result.returncode != 0:
        raise RuntimeError(f"{' '.join(command)} ended with {result.returncode}: "
                           f"{(result.stdout + result.stderr)[-600:]!r}")
    return result


def words(data, offset, count):
    return [data[offset + 2 * k] | data[offset + 2 * k + 1] << 8 for k in range(count)]


def plain_name(name, extra=""):
    return re.fullmatch(r"[A-Za-z_][A-Za-z0-9_" + re.escape(extra) + r"]*", name) is not None


def symbols_of_bank_lines(lines):
    """(name, value, bank) of every `BB:AAAA NAME` line."""
    found = []
    for line in lines:
        m = re.fullmatch(r"\s*([0-9A-Fa-f]+):([0-9A-Fa-f]{4})\s+(\S+)\s*", line.split(";")[0])
        if m:
            found.append((m.group(3), int(m.group(2), 16), int(m.group(1), 16)))
    return found


def convert(orvaq, work, syntax, symbol_file):
    result = subprocess.run([orvaq, "--sym", "--banks", f"--syntax={syntax}", symbol_file, "syms.inc"], cwd=work,
                            capture_output=True, timeout=60)
    expect(f"ORVAQ on {symbol_file}: status", result.returncode, 0)
    return result.stdout


def rgbds(orvaq, work):
    write(os.path.join(work, "game.asm"), """
SECTION "Header", ROM0[$100]
EntryPoint:
    nop
    jp Start
SECTION "Main", ROM0[$150]
Start:
.loop:
    halt
    jr .loop
SECTION "Banked", ROMX[$4000], BANK[2]
FarAway:
    db 1
FarAway2:
    db 2
SECTION "Other", ROMX[$5000], BANK[5]
Five:
    db 5
SECTION "Vars", WRAM0[$C000]
wCounter:: ds 2
""")
    run("rgbasm", "-o", "game.o", "game.asm", cwd=work)
    run("rgblink", "-n", "game.sym", "-o", "game.gb", "game.o", cwd=work)
    symbols = [s for s in symbols_of_bank_lines(read(os.path.join(work, "game.sym")).decode().splitlines())
               if plain_name(s[0], "#$@")]
    expect("rgblink's symbols", sorted(n for n, _, _ in symbols),
           ["EntryPoint", "FarAway", "FarAway2", "Five", "Start", "wCounter"])
    convert(orvaq, work, "rgbasm", "game.sym")
    body = "".join(f"    dw {n}, {n}_BANK\n" for n, _, _ in symbols)
    write(os.path.join(work, "use.asm"), f'INCLUDE "syms.inc"\nSECTION "w", ROM0[$0]\n{body}')
    run("rgbasm", "-o", "use.o", "use.asm", cwd=work)
    run("rgblink", "-o", "use.gb", "use.o", cwd=work)
    expect("rgbasm: every symbol's value and bank", words(read(os.path.join(work, "use.gb")), 0, 2 * len(symbols)),
           [w for _, v, b in symbols for w in (v, b)])


WLA_MEMORY = """.MEMORYMAP
DEFAULTSLOT 0
SLOT 0 $0000 $4000
SLOT 1 $4000 $4000
.ENDME
.ROMBANKSIZE $4000
.ROMBANKS 4
"""


def wla(orvaq, work):
    write(os.path.join(work, "game.s"), WLA_MEMORY + """
.BANK 0 SLOT 0
.ORG $150
Start:
  nop
@loop:
  jr @loop
.BANK 2 SLOT 1
.ORG 0
FarAway:
  nop
_also_far:
  nop
.BANK 3 SLOT 1
.ORG $123
Three:
  nop
""")
    write(os.path.join(work, "game.link"), "[objects]\ngame.o\n")
    run("wla-gb", "-o", "game.o", "game.s", cwd=work)
    run("wlalink", "-S", "game.link", "game.gb", cwd=work)
    lines = read(os.path.join(work, "game.sym")).decode().splitlines()
    labels = lines[lines.index("[labels]") + 1:]
    labels = labels[:next((k for k, line in enumerate(labels) if line.startswith("[")), len(labels))]
    symbols = [s for s in symbols_of_bank_lines(labels) if plain_name(s[0])]
    expect("wlalink's labels", sorted(n for n, _, _ in symbols), ["FarAway", "Start", "Three", "_also_far"])
    definitions = []
    if "[definitions]" in lines:
        for line in lines[lines.index("[definitions]") + 1:]:
            if line.startswith("["):
                break
            m = re.fullmatch(r"([0-9A-Fa-f]+)\s+(\S+)", line.strip())
            if m and plain_name(m.group(2)):
                definitions.append((m.group(2), int(m.group(1), 16)))
    convert(orvaq, work, "wla", "game.sym")
    body = "".join(f".DW {n} {n}_BANK\n" for n, _, _ in symbols) + "".join(f".DW {n}\n" for n, _ in definitions)
    write(os.path.join(work, "use.s"), WLA_MEMORY + f'.INCLUDE "syms.inc"\n.BANK 0 SLOT 0\n.ORG 0\n{body}')
    write(os.path.join(work, "use.link"), "[objects]\nuse.o\n")
    run("wla-gb", "-o", "use.o", "use.s", cwd=work)
    run("wlalink", "use.link", "use.gb", cwd=work)
    count = 2 * len(symbols) + len(definitions)
    expect("WLA-DX: every label's value and bank, every definition's value",
           words(read(os.path.join(work, "use.gb")), 0, count),
           [w for _, v, b in symbols for w in (v, b)] + [v for _, v in definitions])


def sdcc(orvaq, work):
    write(os.path.join(work, "game.s"), """
	.module game
	.globl _main, _far
	.area _CODE
_main::
	nop
loop$:
	jr loop$
_far::
	nop
	.area _DATA
_counter::
	.ds 2
CONST = 0x1234
	.globl CONST
""")
    run("sdasgb", "-o", "game.rel", "game.s", cwd=work)
    run("sdldgb", "-j", "-b", "_CODE=0x200", "-b", "_DATA=0xC000", "-i", "game.ihx", "game.rel", cwd=work)
    symbols = []
    for line in read(os.path.join(work, "game.noi")).decode().splitlines():
        m = re.fullmatch(r"DEF (\S+) 0x([0-9A-Fa-f]+)", line.strip())
        if m and plain_name(m.group(1)):
            symbols.append((m.group(1), int(m.group(2), 16)))
    expect("sdcc's symbols", {n for n, _ in symbols} >= {"_main", "_far", "_counter", "CONST"}, True)
    convert(orvaq, work, "sdas", "game.noi")
    body = "".join(f"\t.dw {n}\n" for n, _ in symbols)
    write(os.path.join(work, "use.s"), f'\t.module use\n\t.include "syms.inc"\n\t.area _CODE\n{body}')
    run("sdasgb", "-o", "use.rel", "use.s", cwd=work)
    run("sdldgb", "-b", "_CODE=0x0", "-i", "use.ihx", "use.rel", cwd=work)
    run("makebin", "use.ihx", "use.gb", cwd=work)
    expect("sdas: every symbol's value", words(read(os.path.join(work, "use.gb")), 0, len(symbols)),
           [v for _, v in symbols])
    expect("sdas: the values that the linker placed",
           {n: v for n, v in symbols if n in ("_main", "_far", "_counter", "CONST")},
           {"_main": 0x200, "_far": 0x203, "_counter": 0xC000, "CONST": 0x1234})


def main():
    group, orvaq = sys.argv[1], os.path.abspath(sys.argv[2])
    missing = [p for p in NEEDS[group] if shutil.which(p) is None]
    if missing:
        return peers_required.missing(f"{', '.join(missing)} not on PATH")
    with tempfile.TemporaryDirectory() as work:
        {"rgbds": rgbds, "wla": wla, "sdcc": sdcc}[group](orvaq, work)
    return checks.finish(f"{group} symbol files")


if __name__ == "__main__":
    sys.exit(main())
