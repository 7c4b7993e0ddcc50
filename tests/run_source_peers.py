#!/usr/bin/env python3
"""PELTRA's source twins in the real toolchains. For pictures of random map
and attribute bytes (0, 1, 15, 16, 17 and 1000 of each) and a sheet of
metasprite frames, the twins of every output go into one program, written
in a folder of their own ("art"), with the constants file of each picture:
rgbasm and rgblink, wla-gb and wlalink (run from the folder above with -I
art; every constants file INCLUDEd before the data, then both twins of
every picture INCLUDEd inside a section, which proves that the shared
constants are guarded), sdasgb with sdldgb and makebin (each twin a module
of its own assembled from the folder above, which finds its constants file
beside it, and all of them included into one file with -Iart), and sdcc -msm83
compiling a C file that tests the constants before it includes every
header, and linking every twin. The bytes at each label, read back from the
ROM at the address that the linker's symbol file gives, must be the binary
output's; the constants are laid down as words and read back too, and so
is the index of frames, a word a frame: the address of its count byte.
Each toolchain runs when its programs are on PATH; one that is missing is
named and the test ends skipped (77).

  run_source_peers.py SOURCE_TWINS_TOOL
"""
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import peers_required  # noqa: E402
import testdata  # noqa: E402

NEEDS = {"rgbds": ["rgbasm", "rgblink"], "wla": ["wla-gb", "wlalink"], "sdas": ["sdasgb", "sdldgb", "makebin"],
         "c": ["sdcc", "sdldgb", "makebin"]}
SIZES = (0, 1, 15, 16, 17, 1000)

checks = testdata.Checks()
expect = checks.expect
read = testdata.read_file
write = testdata.write_file


class Picture:
    """One picture's two outputs: `name`.m and `name`.a, and what their
    twins are expected to call them (worked out here by hand)."""

    def __init__(self, name, stem, size, rng, index):
        self.name, self.stem, self.size = name, stem, size
        self.map = bytes(rng.randrange(256) for _ in range(size))
        self.attributes = bytes(rng.randrange(256) for _ in range(size))
        self.width, self.height = 20 + index, 18 + index
        upper = stem.upper()
        # The constants in the order they are laid down as words.
        self.constants = [(f"{upper}_MAP_SIZE", size), (f"{upper}_ATTRIBUTES_SIZE", size),
                          (f"{upper}_WIDTH", self.width), (f"{upper}_HEIGHT", self.height),
                          (f"{upper}_CHARACTERS", 301), (f"{upper}_PALETTES", 6)]
        self.frames = []  # (index, label, offsets) of each index of frames

    def outputs(self):
        """(output name, kind, bytes, constants) of both outputs."""
        shared = [f"WIDTH={self.width}", f"HEIGHT={self.height}"]
        return [(self.name + ".m", "map", self.map, shared + ["CHARACTERS=301"]),
                (self.name + ".a", "attributes", self.attributes, shared + ["PALETTES=6"])]

    def labels(self):
        return [(self.stem + "_map", self.map), (self.stem + "_attributes", self.attributes)]


class Sheet:
    """A metasprites output of frames of 2, 0, 1 and 3 objects of random
    bytes, and the offsets of its frames' count bytes."""

    def __init__(self, rng):
        self.name, self.stem, self.size = "hero", "hero", None
        data, offsets = bytearray(), []
        for count in (2, 0, 1, 3):
            offsets.append(len(data))
            data += bytes([count]) + bytes(rng.randrange(256) for _ in range(4 * count))
        self.data = bytes(data)
        self.constants = [("HERO_METASPRITES_SIZE", len(data)), ("HERO_FRAMES", 4)]
        self.frames = [("hero_frames", "hero_metasprites", offsets)]

    def outputs(self):
        return [("hero.spr", "metasprites", self.data, ["FRAMES=4"])]

    def labels(self):
        return [("hero_metasprites", self.data)]


def pictures():
    rng = random.Random(20261224)
    made = []
    for index, size in enumerate(SIZES):
        # One name that begins with a digit and holds a '-': its stem is
        # made a symbol.
        name, stem = ("2nd-level", "_2nd_level") if size == 17 else (f"pic{size}", f"pic{size}")
        made.append(Picture(name, stem, size, rng, index))
    made.append(Sheet(rng))
    return made


def run(*command, cwd):
    result = subprocess.run(command, cwd=cwd, capture_output=True, timeout=120)
    if result.returncode != 0:
        raise RuntimeError(f"{' '.join(command)} ended with {result.returncode}: "
                           f"{(result.stdout + result.stderr)[-800:]!r}")
    return result


def make_twins(tool, work, syntax, all_pictures):
    """Every output's twins in work/art, in one run of the tool, which
    writes each constants file after them with all of its outputs'."""
    art = os.path.join(work, "art")
    os.makedirs(art)
    arguments = []
    for picture in all_pictures:
        for output, kind, data, constants in picture.outputs():
            write(os.path.join(art, output), data)
            arguments += ["+"] * bool(arguments) + [output, kind, output, *constants]
    run(tool, syntax, *arguments, cwd=art)
    for picture in all_pictures:
        expect(f"{syntax}: {picture.name}'s constants file", os.path.exists(
            os.path.join(art, picture.name + (".h" if syntax == "c" else ".inc"))), True)


def words(data, offset, count):
    return [data[offset + 2 * k] | data[offset + 2 * k + 1] << 8 for k in range(count)]


def all_constants(all_pictures):
    return [c for picture in all_pictures for c in picture.constants]


def check_rom(group, rom, addresses, all_pictures, constants_at, prefix=""):
    """The bytes at each label, the constants' words at `constants_at` and
    each index of frames: the addresses of the frames' count bytes."""
    for picture in all_pictures:
        for label, data in picture.labels():
            name = prefix + label
            expect(f"{group}: {name} in the symbol file", name in addresses, True)
            if name in addresses:
                start = addresses[name]
                expect(f"{group}: the bytes at {name}", rom[start:start + len(data)], data)
        for index, label, offsets in picture.frames:
            index, label = prefix + index, prefix + label
            expect(f"{group}: {index} in the symbol file", index in addresses, True)
            if index in addresses and label in addresses:
                expect(f"{group}: the frames' addresses at {index}", words(rom, addresses[index], len(offsets)),
                       [addresses[label] + offset for offset in offsets])
    constants = all_constants(all_pictures)
    expect(f"{group}: the constants", words(rom, constants_at, len(constants)), [v for _, v in constants])


def symbol_addresses(path, pattern):
    """Addresses by name from a symbol file, from each line that `pattern`
    matches whole (its groups `name` and `address`, in hex)."""
    addresses = {}
    for line in read(path).decode().splitlines():
        m = re.fullmatch(pattern, line.strip())
        if m:
            addresses[m.group("name")] = int(m.group("address"), 16)
    return addresses


def rgbds(tool, work, all_pictures):
    make_twins(tool, work, "rgbasm", all_pictures)
    # The constants first, tested and laid down before any data is included.
    source = "".join(f'INCLUDE "{picture.name}.inc"\n' for picture in all_pictures)
    source += "IF PIC0_CHARACTERS != 301 || HERO_FRAMES != 4\n    FAIL \"the constants before the data\"\nENDC\n"
    names = ", ".join(n for n, _ in all_constants(all_pictures))
    source += f'SECTION "constants", ROM0[$0100]\n    DW {names}\n'
    source += 'SECTION "twins", ROM0[$0200]\n'
    for picture in all_pictures:
        source += "".join(f'INCLUDE "{output}.asm"\n' for output, _, _, _ in picture.outputs())
    write(os.path.join(work, "twins.asm"), source)
    run("rgbasm", "-I", "art", "-o", "twins.o", "twins.asm", cwd=work)
    run("rgblink", "-n", "twins.sym", "-o", "twins.gb", "twins.o", cwd=work)
    addresses = symbol_addresses(os.path.join(work, "twins.sym"), r"00:(?P<address>[0-9A-Fa-f]{4}) (?P<name>\S+)")
    check_rom("rgbds", read(os.path.join(work, "twins.gb")), addresses, all_pictures, 0x100)


def wla(tool, work, all_pictures):
    make_twins(tool, work, "wla", all_pictures)
    source = (".MEMORYMAP\nDEFAULTSLOT 0\nSLOT 0 $0000 $8000\n.ENDME\n"
              ".ROMBANKMAP\nBANKSTOTAL 1\nBANKSIZE $8000\nBANKS 1\n.ENDRO\n")
    source += "".join(f'.INCLUDE "{picture.name}.inc"\n' for picture in all_pictures)
    source += ".IF PIC0_CHARACTERS != 301\n.FAIL\n.ENDIF\n.IF HERO_FRAMES != 4\n.FAIL\n.ENDIF\n"
    names = ", ".join(n for n, _ in all_constants(all_pictures))
    source += f'.BANK 0 SLOT 0\n.ORGA $0100\n.SECTION "constants" FORCE\n    .dw {names}\n.ENDS\n'
    source += '.ORGA $0200\n.SECTION "twins" FORCE\n'
    for picture in all_pictures:
        source += "".join(f'.INCLUDE "{output}.s"\n' for output, _, _, _ in picture.outputs())
    source += ".ENDS\n"
    write(os.path.join(work, "twins.s"), source)
    run("wla-gb", "-I", "art", "-o", "twins.o", "twins.s", cwd=work)
    write(os.path.join(work, "twins.link"), "[objects]\ntwins.o\n")
    run("wlalink", "-S", "twins.link", "twins.gb", cwd=work)
    addresses = symbol_addresses(os.path.join(work, "twins.sym"), r"00:(?P<address>[0-9A-Fa-f]{4}) (?P<name>\S+)")
    check_rom("wla", read(os.path.join(work, "twins.gb")), addresses, all_pictures, 0x100)


NOI = r"DEF (?P<name>\S+) 0x(?P<address>[0-9A-Fa-f]+)"


def sdas_constants_module(work, all_pictures):
    """A module that includes every constants file and lays the constants
    down as words."""
    names = ", ".join(n for n, _ in all_constants(all_pictures))
    includes = "".join(f'\t.include "art/{picture.name}.inc"\n' for picture in all_pictures)
    write(os.path.join(work, "use.s"), f"\t.module use\n{includes}\t.area _CODE\n_constants::\n\t.dw {names}\n")
    run("sdasgb", "-o", "use.rel", "use.s", cwd=work)


def sdas(tool, work, all_pictures):
    make_twins(tool, work, "sdas", all_pictures)
    sdas_constants_module(work, all_pictures)
    # Each twin assembled on its own from the folder above and linked: the
    # constants that two twins share are one global of one value.
    objects = []
    for picture in all_pictures:
        for output, _, _, _ in picture.outputs():
            objects.append(output.replace(".", "_") + ".rel")
            run("sdasgb", "-o", objects[-1], f"art/{output}.asm", cwd=work)
    run("sdldgb", "-j", "-i", "twins.ihx", "-b", "_CODE=0x200", "use.rel", *objects, cwd=work)
    run("makebin", "-s", "32768", "twins.ihx", "twins.gb", cwd=work)
    addresses = symbol_addresses(os.path.join(work, "twins.noi"), NOI)
    check_rom("sdas, one module a twin", read(os.path.join(work, "twins.gb")), addresses, all_pictures,
              addresses.get("_constants", 0), prefix="_")
    # All of them included into one file.
    write(os.path.join(work, "all.s"), "".join(f'\t.include "art/{output}.asm"\n' for p in all_pictures
                                                for output, _, _, _ in p.outputs()))
    run("sdasgb", "-Iart", "-o", "all.rel", "all.s", cwd=work)
    run("sdldgb", "-j", "-i", "all.ihx", "-b", "_CODE=0x200", "use.rel", "all.rel", cwd=work)
    run("makebin", "-s", "32768", "all.ihx", "all.gb", cwd=work)
    addresses = symbol_addresses(os.path.join(work, "all.noi"), NOI)
    check_rom("sdas, included into one file", read(os.path.join(work, "all.gb")), addresses, all_pictures,
              addresses.get("_constants", 0), prefix="_")


def c(tool, work, all_pictures):
    make_twins(tool, work, "c", all_pictures)
    # The constants tested before any data's header is included.
    main = "".join(f'#include "art/{picture.name}.h"\n' for picture in all_pictures)
    main += "#if PIC0_CHARACTERS != 301 || HERO_FRAMES != 4\n#error the constants before the data\n#endif\n"
    for picture in all_pictures:
        main += "".join(f'#include "art/{output}.h"\n' for output, _, _, _ in picture.outputs())
    main += f'#include "art/{all_pictures[0].name}.m.h"\n'  # a second time: the include guard
    for picture in all_pictures:
        if picture.size != 0:  # an empty output's array holds one byte
            for label, _ in picture.labels():
                main += (f"typedef char {label}_sized[sizeof {label} == {label.upper()}_SIZE ? 1 : -1];\n")
        for index, _, offsets in picture.frames:
            main += (f"typedef char {index}_counted[sizeof {index} / sizeof {index}[0] == {len(offsets)} ? 1 : -1];\n"
                     f"const unsigned char *{index}_second(void) {{ return {index}[1]; }}\n")
    main += "const unsigned int constants[] = {" + ", ".join(n for n, _ in all_constants(all_pictures)) + "};\n"
    write(os.path.join(work, "main.c"), main)
    objects = ["main.rel"]
    run("sdcc", "-msm83", "-c", "main.c", "-o", "main.rel", cwd=work)
    for picture in all_pictures:
        for output, _, _, _ in picture.outputs():
            objects.append(output.replace(".", "_") + ".rel")
            run("sdcc", "-msm83", "-c", f"art/{output}.c", "-o", objects[-1], cwd=work)
    run("sdldgb", "-j", "-i", "twins.ihx", "-b", "_CODE=0x200", "-b", "_DATA=0xC000", *objects, cwd=work)
    run("makebin", "-s", "32768", "twins.ihx", "twins.gb", cwd=work)
    addresses = symbol_addresses(os.path.join(work, "twins.noi"), NOI)
    expect("c: the constants' array in the symbol file", "_constants" in addresses, True)
    check_rom("c", read(os.path.join(work, "twins.gb")), addresses, all_pictures, addresses.get("_constants", 0),
              prefix="_")


def main():
    tool = os.path.abspath(sys.argv[1])
    all_pictures = pictures()
    skipped = []
    for group, needs in NEEDS.items():
        missing = [program for program in needs if not shutil.which(program)]
        if missing:
            skipped.append(f"{group} ({', '.join(missing)} not on PATH)")
            continue
        with tempfile.TemporaryDirectory() as work:
            try:
                globals()[group](tool, work, all_pictures)
            except RuntimeError as error:
                expect(f"{group}: the toolchain's run", str(error), "")
            print(f"{group}: ran")
    status = checks.finish("source twins")
    if status == 0 and skipped:
        return peers_required.missing("; ".join(skipped))
    return status


if __name__ == "__main__":
    sys.exit(main())
