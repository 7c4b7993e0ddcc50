#!/usr/bin/env python3
"""ORVAQ's reserved words held against the assembler itself. For every word
of ORVAQ's tables (each assembler's, so that one assembler's words are
tried on the others too), in capitals, in small letters and capitalised,
and for names that come near them, the assembler says whether it takes
the name: a definition of that name in the line that ORVAQ writes must
assemble, and the constant, used as a word, an immediate value, a jump
target and an address, must give its value's bytes. ORVAQ must refuse a
list with that name exactly when the assembler does not take it. The
group needs its assembler and linker on PATH and skips (status 77, saying
what is missing) when one is not there.

  run_reserved_words.py rgbds|wla|sdcc ORVAQ
"""
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import peers_required  # noqa: E402
import testdata  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
TABLES = os.path.join(HERE, "..", "symbol_converter", "reserved_words.cpp")
NEEDS = {"rgbds": ["rgbasm", "rgblink"], "wla": ["wla-gb", "wlalink"], "sdcc": ["sdasgb", "sdldgb", "makebin"]}
SYNTAX = {"rgbds": "rgbasm", "wla": "wla", "sdcc": "sdas"}

# The words that rgbasm 1.0.3, WLA-DX 10.8 and SDCC 4.2's sdasgb refuse (or
# take for something else) between them, found by trying every word of
# their programs' texts and every word of up to three letters: tried
# whatever ORVAQ's tables hold, so that a word left out of a table shows.
KNOWN = """
A ACOS ADC ADD AF ALIGN AND ASIN ASSERT ATAN ATAN2 B BANK BC BIT BITWIDTH BREAK BYTELEN C CADDR CALL CCF CEIL
CHARCMP CHARLEN CHARMAP CHARSIZE CHARSUB CHARVAL COS CP CPL D DAA DB DE DEC DEF DI DIV DL DS DW E EI ELIF ELSE
ENDC ENDL ENDM ENDR ENDSECTION ENDU EQU EQUS EXPORT FAIL FATAL FLOOR FMOD FOR FRAGMENT H HALT HIGH HL HLD HLI
HRAM IF INC INCBIN INCHARMAP INCLUDE ISCONST JP JR L LD LDD LDH LDI LOAD LOG LOW MACRO MUL NARGS NC NEWCHARMAP
NEXTU NOP NZ OAM OPT OR POP POPC POPO POPS POW PRINT PRINTLN PURGE PUSH PUSHC PUSHO PUSHS RB READFILE REDEF
REPT RES RET RETI REVCHAR RL RLA RLC RLCA ROM0 ROMX ROUND RR RRA RRC RRCA RSRESET RSSET RST RW SBC SCF SECTION
SET SETCHARMAP SHIFT SIN SIZEOF SLA SP SRA SRAM SRL STARTOF STATIC_ASSERT STOP STRBYTE STRCAT STRCHAR STRCMP
STRFIND STRFMT STRIN STRLEN STRLWR STRRFIND STRRIN STRRPL STRSLICE STRSUB STRUPR SUB SWAP TAN TZCOUNT UNION
VRAM WARN WLA_FILENAME WLA_TIME WLA_VERSION WRAM0 WRAMX XOR Z _B _F _NARG _RS __DATE__ __ISO_8601_LOCAL__
__ISO_8601_UTC__ __RGBDS_MAJOR__ __RGBDS_MINOR__ __RGBDS_PATCH__ __RGBDS_VERSION__ __SCOPE__ __TIME__
__UTC_DAY__ __UTC_HOUR__ __UTC_MINUTE__ __UTC_MONTH__ __UTC_SECOND__ __UTC_YEAR__
""".split()

# Names near reserved ones, and words that other assemblers or older
# versions reserve: each assembler takes some, and ORVAQ must too.
NEAR = ["Start", "VBlank", "wCounter", "A_", "AF_", "HLX", "SPX", "NZ2", "_A", "LDIO", "JPHL", "ORG", "END", "EX",
        "EXX", "DJNZ", "IX", "IY", "I", "R", "PC", "IM", "IN", "OUT", "NEG", "DEFINE", "BYTE", "WORD", "RGB", "ROM",
        "WRAM", "VRAM0", "HRAM0", "SECTIONS", "GLOBAL", "XDEF", "XREF", "IMPORT", "PRINTT", "PRINTV", "PRINTF",
        "IFDEF", "IFNDEF", "NARG", "_NARGS", "__LINE__", "__FILE__", "_PI", "__RGBDS_RC__", "LDHL", "EQUB", "_C"]

# The definition line in each syntax, the value 0050 (the same as ORVAQ's
# lines), and a program that uses the constant in every way that is tried.
# Its bytes: dw, ld hl, ld a, cp, jp, call, ld (nn),a.
USE_BYTES = bytes.fromhex("5000 215000 3e50 fe50 c35000 cd5000 ea5000")
WLA_MEMORY = (".MEMORYMAP\nDEFAULTSLOT 0\nSLOT 0 $0000 $4000\nSLOT 1 $4000 $4000\n.ENDME\n"
              ".ROMBANKSIZE $4000\n.ROMBANKS 2\n")


def table_words():
    """Every word of ORVAQ's tables, by the table it stands in."""
    text = re.sub(r"//[^\n]*", "", testdata.read_file(TABLES).decode())
    tables = {}
    for name, body in re.findall(r"constexpr std::string_view (\w+)\[\] = \{(.*?)\};", text, re.S):
        tables[name] = re.findall(r'"([^"]*)"', body)
    return tables


def forms(word):
    return {word, word.upper(), word.lower(), word.lower().capitalize()}


def run(command, cwd):
    return subprocess.run(command, cwd=cwd, capture_output=True, timeout=60)


def rgbds_takes(name, work):
    testdata.write_file(os.path.join(work, "syms.inc"), f"DEF {name:<16} EQU $0050\r\n")
    testdata.write_file(os.path.join(work, "def.asm"), 'INCLUDE "syms.inc"\n')
    if run(["rgbasm", "-o", "def.o", "def.asm"], work).returncode != 0:
        return False
    testdata.write_file(os.path.join(work, "use.asm"),
                        f'INCLUDE "syms.inc"\nSECTION "use", ROM0[0]\n dw {name}\n ld hl, {name}\n ld a, {name}\n'
                        f' cp {name}\n jp {name}\n call {name}\n ld [{name}], a\n')
    return (run(["rgbasm", "-o", "use.o", "use.asm"], work).returncode == 0 and
            run(["rgblink", "-o", "use.gb", "use.o"], work).returncode == 0 and
            testdata.read_file(os.path.join(work, "use.gb"))[:len(USE_BYTES)] == USE_BYTES)


def wla_takes(name, work):
    testdata.write_file(os.path.join(work, "syms.inc"), f".DEFINE {name:<16} $0050\r\n")
    testdata.write_file(os.path.join(work, "def.s"), WLA_MEMORY + '.INCLUDE "syms.inc"\n')
    if run(["wla-gb", "-o", "def.o", "def.s"], work).returncode != 0:
        return False
    testdata.write_file(os.path.join(work, "use.s"),
                        WLA_MEMORY + f'.INCLUDE "syms.inc"\n.BANK 0 SLOT 0\n.ORG 0\n.DW {name}\nld hl, {name}\n'
                        f'ld a, {name}\ncp {name}\njp {name}\ncall {name}\nld ({name}), a\n')
    testdata.write_file(os.path.join(work, "use.link"), "[objects]\nuse.o\n")
    return (run(["wla-gb", "-o", "use.o", "use.s"], work).returncode == 0 and
            run(["wlalink", "use.link", "use.gb"], work).returncode == 0 and
            testdata.read_file(os.path.join(work, "use.gb"))[:len(USE_BYTES)] == USE_BYTES)


def sdcc_takes(name, work):
    # sdasgb ends with status 0 after some errors: anything it prints is one.
    testdata.write_file(os.path.join(work, "syms.inc"), f"{name:<16} = 0x0050\r\n")
    testdata.write_file(os.path.join(work, "def.s"), '\t.module def\n\t.include "syms.inc"\n')
    result = run(["sdasgb", "-o", "def.rel", "def.s"], work)
    if result.returncode != 0 or result.stdout or result.stderr:
        return False
    testdata.write_file(os.path.join(work, "use.s"),
                        f'\t.module use\n\t.include "syms.inc"\n\t.area _CODE\n\t.dw {name}\n\tld hl, #{name}\n'
                        f'\tld a, #{name}\n\tcp #{name}\n\tjp {name}\n\tcall {name}\n\tld ({name}), a\n')
    result = run(["sdasgb", "-o", "use.rel", "use.s"], work)
    return (result.returncode == 0 and not result.stdout and not result.stderr and
            run(["sdldgb", "-b", "_CODE=0x0", "-i", "use.ihx", "use.rel"], work).returncode == 0 and
            run(["makebin", "use.ihx", "use.gb"], work).returncode == 0 and
            testdata.read_file(os.path.join(work, "use.gb"))[:len(USE_BYTES)] == USE_BYTES)


def orvaq_takes(orvaq, syntax, name, work):
    """False when ORVAQ refuses the name as one the assembler reserves."""
    testdata.write_file(os.path.join(work, "list.txt"), f"{name} 0050\n")
    result = run([orvaq, f"--syntax={syntax}", "list.txt", "out.inc"], work)
    if result.returncode == 0 and result.stdout == b"":
        return True
    refusal = f"list.txt: {name} is a word {syntax} reserves !\n".encode()
    if (result.returncode, result.stdout) == (1, refusal) and not os.path.exists(os.path.join(work, "out.inc")):
        return False
    raise RuntimeError(f"ORVAQ on {name}: status {result.returncode}, {result.stdout!r}")


def main():
    group, orvaq = sys.argv[1], os.path.abspath(sys.argv[2])
    missing = [p for p in NEEDS[group] if shutil.which(p) is None]
    if missing:
        return peers_required.missing(f"{', '.join(missing)} not on PATH")
    syntax = SYNTAX[group]
    assembler_takes = {"rgbds": rgbds_takes, "wla": wla_takes, "sdcc": sdcc_takes}[group]
    tables = table_words()
    checks = testdata.Checks()
    own = tables.get(f"{syntax}_any_case", []) + tables.get(f"{syntax}_exact", [])
    checks.expect(f"{syntax}'s words read from the tables", len(own) >= 15, True)
    tried = [w for words in tables.values() for w in words] + KNOWN + NEAR
    names = sorted(set().union(*(forms(w) for w in tried)))

    def verdicts(name):
        with tempfile.TemporaryDirectory() as work:
            assembler = assembler_takes(name, work)
        with tempfile.TemporaryDirectory() as work:
            return name, assembler, orvaq_takes(orvaq, syntax, name, work)

    refused = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 4) as pool:
        for name, assembler, ours in pool.map(verdicts, names):
            checks.expect(f"{name}: taken by the assembler, taken by ORVAQ --syntax={syntax}", ours, assembler)
            refused += not assembler
    # Every assembler refuses its registers at least: a run that refuses
    # nothing has tried nothing.
    checks.expect("names that the assembler refuses, at least", refused >= 17, True)
    print(f"{len(names)} names tried, {refused} refused by the assembler")
    return checks.finish(f"{group} reserved words")


if __name__ == "__main__":
    sys.exit(main())
