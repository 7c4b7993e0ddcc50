"""PELTRA's hand-made end-to-end cases."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import testdata  # noqa: E402
from testdata import Link, image, roots, single_pixel  # noqa: E402
from case_writer import case, error_cases  # noqa: E402

# The four Game Boy greys, lightest first, as a Game Boy shows values 0 to
# 3: the cases' pictures are drawn the right way round, so no hint comes.
LIGHT4 = bytes([255, 255, 255, 170, 170, 170, 85, 85, 85, 0, 0, 0])
# The same greys darkest first, as many editors number them.
DARK4 = testdata.GREYS4


def gif(*blocks, **fields):
    fields.setdefault("table", LIGHT4)
    return testdata.gif(*blocks, **fields)



# Codes clear, 0, 1, 2 (3 bits), 3, end (4 bits): the pixels 0, 1, 2, 3.
ROW_0123 = bytes([0x44, 0x34, 0x05])
# The screen bytes of 0, 1, 2, 3 in the top row of the first character:
# plane 0 holds the pixels with bit 0 (1 and 3), plane 1 those with bit 1.
CHAR_0123 = bytes([0x50, 0x30]) + bytes(14)
SCREEN_0123 = CHAR_0123 + bytes(4096 - 16)
TINY = gif(8, 8, image(0, 0, 8, 8, ROW_0123))
USAGE = "PELTRA <file> [-s=w,h][-p[=<name>]][-m[=<name>]][-f[=<name>]]\n"


def undrawn(count):
    return f"{count} pixels above colour 3 not drawn (-c takes shades from the colours)\n"


def conv(name, w, h):
    return f"converting gif {name} with the size {w}*{h}\n"


def cut_short(name, number):
    return f"{name} ends inside image {number}: the picture is incomplete !\n"


def no_image(name):
    return f"{name} holds no image !\n"


def merged(count):
    return f"{count} colours used, a Game Boy shows 4: shades merged\n"


HINT = "hint: colour 0 is the darkest here; -c takes shades from the colours\n"


def left_out(columns, rows):
    return f"the last {columns} columns and {rows} rows are no whole characters: left out of the map and font\n"


def unnamed(what):
    return f"give the {what} a name: standard input has none !\n"


PELTRA_HELP = USAGE + (
    "  <file>       the GIF or PNG picture to convert\n"
    "  -s=w,h       the picture's width and height in pixels (default: the GIF's\n"
    "               logical screen or the PNG's size, each rounded up to a\n"
    "               multiple of 8)\n"
    "  -c           shades from the colours' brightness, not from the indices\n"
    "  -p[=<name>]  write the screen file: the first 256 characters, 4,096 bytes\n"
    "               (default name: <file> up to its extension, plus .p)\n"
    "  -m[=<name>]  write the map file: a character number a cell (default .m)\n"
    "  -f[=<name>]  write the font file: the distinct characters (default .f)\n"
    "  -v[=<name>]  write a PNG of the picture as a Game Boy shows it\n"
    "               (default: <file> up to its extension, plus .preview.png)\n"
    "  --cgb        Game Boy Color: each pixel's own colour, the fewest palettes\n"
    "               of 4 colours, up to 512 characters in two VRAM banks; -c is\n"
    "               implied and -p cannot go with it; with --cgb only:\n"
    "  --max-palettes=N  at most N palettes, 1 to 8 (default 8)\n"
    "  --flip       a cell that mirrors a character uses it, with mirror bits\n"
    "  --base=N     number the first character N, 0 to 255 (default 0), grey too\n"
    "  --attributes[=<name>]  write the attribute map: palette, bank and mirror\n"
    "               bits, a byte a cell (default .atr)\n"
    "  --palettes[=<name>]  write the palettes, 8 bytes each (default .pal);\n"
    "               without --cgb the palette registers: BGP, or OBP0, OBP1\n"
    "  --sprites=WxH  a sheet of frames of W x H pixels, each cut into objects\n"
    "               (8 x 8; --obj16: 8 x 16) placed from its --pivot=x,y\n"
    "               (default 0,0); --flip mirrors objects here too\n"
    "  --metasprites[=<name>]  write each frame's objects: a count, then dy,\n"
    "               dx, character, attributes (default .spr)\n"
    "  --metatiles=WxH  blocks of characters: -m writes the block map\n"
    "  --metatile-defs[=<name>]  write each block's characters (default .mtd)\n"
    "  --tileset=<font>  the characters of a font come first, with their numbers;\n"
    "               given again, the next font's follow them\n"
    "  --source=rgbasm|wla|sdas|c  beside each binary output its source, with\n"
    "               the picture's size constants\n"
    "  --colours=COLOURS  the colours in index order: #RRGGBB or #RGB, ',' between\n"
    "               colours, ';' between palettes, clear for the clear pixels;\n"
    "               lightest; embedded (the picture's own table); or a .pal,\n"
    "               .gpl, .hex or .act file (--cgb: the palettes come first)\n"
    "  --order=columns|rows  the order cells are numbered in (default columns);\n"
    "               the map stays row by row\n"
    "  --keep-duplicates  every cell its own character, in that order\n"
    "  --depth=1|2  bits a pixel of the characters (default 2): 1 takes 8 bytes\n"
    "               a character, values 0 and 1\n"
    "  --max-characters=N  at most N characters, 1 to 65536 (default 256); past\n"
    "               256 the map takes 2 bytes a cell, little-endian\n"
    "  --fit        make the picture the nearest one the hardware shows (its\n"
    "               shades or palettes, its characters), then convert it\n"
    "  --dither=none|ordered|diffusion  with --fit: how the fit spreads its\n"
    "               error (default none)\n"
    "  --reverse=W  given first, as --reverse=W <picture> -f=<font> [-m=<map>]:\n"
    "               write the picture that the files show, W cells wide, with\n"
    "               the options they were written with (--attributes,\n"
    "               --palettes, --cgb, --base, --depth, --max-characters)\n"
    "  --sgb-border  a Super Game Boy border of 256 x 224 pixels: 3 palettes of\n"
    "               15 colours and clear, up to 256 tiles of 4 bits a pixel,\n"
    "               mirrored ones shared; -m writes the PCT_TRN block, -f the\n"
    "               tiles (32 bytes each), --palettes palettes 4 to 6 (32 bytes\n"
    "               each); -p, --cgb and --sprites cannot go with it\n"
    "  --backdrop=#RRGGBB  with --sgb-border: the colour the preview shows where\n"
    "               the border is clear (default #FFFFFF)\n"
    "  -            as <file>: read the picture from standard input; every\n"
    "               output then needs its =<name>\n"
    "  options start with - or /, in either case; -s with anything but =w,h\n"
    "  and an argument without - or / are syntax errors; other letters are\n"
    "  accepted and do nothing\n"
    "  --help       show this text;  --version  show the version\n")


def twin_stem(output):
    """The symbols' stem of an output: its file name up to the last '.',
    each byte that is no letter, digit or '_' made '_'."""
    base = output.rsplit("/", 1)[-1]
    base = base.rsplit(".", 1)[0] if "." in base else base
    stem = "".join(c if c.isascii() and (c.isalnum() or c == "_") else "_" for c in base)
    return "_" + stem if not stem or stem[0].isdigit() else stem


def constants_file(output, extension):
    """The constants file of an output: its name up to the last '.' of its
    file name, plus the extension."""
    folder, _, base = output.rpartition("/")
    base = base.rsplit(".", 1)[0] if "." in base else base
    return (folder + "/" if folder else "") + base + extension


def byte_count(data):
    return f"{len(data)} byte" + ("s" if len(data) != 1 else "")


def frame_starts(data):
    """Where each metasprite frame starts: a count byte, then 4 bytes an object."""
    starts, at = [], 0
    while at < len(data):
        starts.append(at)
        at += 1 + 4 * data[at]
    return starts


def rgbasm_twin(output, kind, data):
    """The rgbasm twin of an output's bytes, written from the format: two
    lines on how to include it, the INCLUDE of its constants file, the
    label and DB lines of 16 bytes; the metasprites then index their
    frames, a DW a frame."""
    name, include = output.rsplit("/", 1)[-1], constants_file(output, ".inc").rsplit("/", 1)[-1]
    label = f"{twin_stem(output)}_{kind}"
    lines = [f"; PELTRA: {name}, {byte_count(data)}",
             f'; INCLUDE "{name}.asm" inside a SECTION. It INCLUDEs "{include}",',
             "; the constants: run rgbasm in this folder, or give it -I and this folder.",
             f'INCLUDE "{include}"', f"{label}::"]
    lines += ["\tDB " + ",".join(f"${b:02x}" for b in data[k:k + 16]) for k in range(0, len(data), 16)]
    if kind == "metasprites":
        lines.append(f"{twin_stem(output)}_frames::")
        lines += [f"\tDW {label} + ${start:04x}" for start in frame_starts(data)]
    return ("\n".join(lines) + "\n").encode()


def constant_names(outputs):
    """The constants of the outputs that share a file, in their order, each
    name once with its first value: an output's size, then its own."""
    names = {}
    for output, kind, data, constants in outputs:
        stem = twin_stem(output).upper()
        for name, value in [(f"{stem}_{kind.upper()}_SIZE", len(data))] + [(f"{stem}_{n}", v) for n, v in constants]:
            names.setdefault(name, value)
    return names.items()


def rgbasm_constants(outputs):
    """The rgbasm constants file of outputs (output, kind, bytes, constants)
    that share it: every constant guarded."""
    include = constants_file(outputs[0][0], ".inc").rsplit("/", 1)[-1]
    lines = ["; PELTRA: the constants of " + ", ".join(o[0].rsplit("/", 1)[-1] for o in outputs),
             f'; INCLUDE "{include}" to test them before the data; its twins INCLUDE',
             "; it too, and each constant is defined once."]
    for name, value in constant_names(outputs):
        lines += [f"IF !DEF({name})", f"DEF {name:<16} EQU ${value:04x}", "ENDC"]
    return ("\n".join(lines) + "\n").encode()


def c_twin(output, kind, data, count_constant=None):
    """The C twin of an output, its .c and .h, written from the format."""
    name, include = output.rsplit("/", 1)[-1], constants_file(output, ".h").rsplit("/", 1)[-1]
    label = f"{twin_stem(output)}_{kind}"
    size = f"0x{len(data):04x}" if data else "1"
    c = [f"/* PELTRA: {name}, {byte_count(data)} */", f'#include "{name}.h"', "",
         f"const unsigned char {label}[{size}] = {{"]
    if data:
        c += ["    " + ",".join(f"0x{b:02x}" for b in data[k:k + 16]) + "," for k in range(0, len(data), 16)]
        c.append("};")
    else:
        c[-1] += "0x00};  /* the output is empty; an array holds at least one byte */"
    h = [f"/* PELTRA: {name}, {byte_count(data)} */",
         f'/* #include "{name}.h" for {label}; it includes "{include}",', "   the constants, from beside it. */",
         f"#ifndef {label.upper()}_H", f"#define {label.upper()}_H", "", f'#include "{include}"', "",
         f"extern const unsigned char {label}[{label.upper() + '_SIZE' if data else '1'}];", "", "#endif"]
    return ("\n".join(c) + "\n").encode(), ("\n".join(h) + "\n").encode()


def c_constants(outputs):
    """The C constants header of outputs that share it."""
    include = constants_file(outputs[0][0], ".h").rsplit("/", 1)[-1]
    lines = ["/* PELTRA: the constants of " + ", ".join(o[0].rsplit("/", 1)[-1] for o in outputs) + " */",
             f'/* #include "{include}" to test them before the data; its twins\' headers',
             "   include it too, and each constant is defined once. */"]
    for name, value in constant_names(outputs):
        lines += [f"#ifndef {name}", f"#define {name:<16} 0x{value:04x}", "#endif"]
    return ("\n".join(lines) + "\n").encode()


def peltra_cases():
    p = lambda *a, **k: case("peltra", *a, **k)
    tiny = {"tiny.gif": TINY}
    all_lines = ("writing screen tiny.p ...\noptimized using 1 chars\n"
                 "writing map tiny.m ...\nwriting font tiny.f ...\n")
    error_cases("peltra", [
        ("usage", [], {}, USAGE, 1, {}, None),
        ("open_failure", ["absent.gif", "-p"], {}, "Error opening absent.gif !\n", 1, {}, None),
        ("option_first", ["-p", "tiny.gif"], tiny, "Error opening -p !\n", 1, {}, None),
        ("not_a_gif", ["pic.gif", "out.p", "-p"], {"pic.gif": b"GIX89a" + TINY[6:]},
         "pic.gif not a gif-file !\nPELTRA reads GIF and PNG pictures\n", 1, {}, None),
        ("shorter_than_header", ["pic.gif", "-p"], {"pic.gif": TINY[:12]}, "pic.gif not a gif-file !\nPELTRA reads GIF and PNG pictures\n", 1, {},
         None),
        # A folder opens as a file on POSIX systems and then fails to read; on
        # Windows it does not open at all.
        ("input_is_folder", ["folder", "-p"], {"folder/keep": ""}, "Error reading folder !\n", 1, {}, "posix"),
        ("input_is_folder_windows", ["folder", "-p"], {"folder/keep": ""}, "Error opening folder !\n", 1, {},
         "windows"),
        # A rejected option is reported and the run goes on.
        ("syntax_errors_go_on", ["tiny.gif", "out.p", "-s=160", "-s160,144", "-s=a,b", "-x", "-", "/", "-9", "-m"],
         tiny, 'syntax error "out.p"\nsyntax error "-s=160"\n-s takes two sizes, w,h\nsyntax error "-s160,144"\n-s takes two sizes, w,h\n'
         'syntax error "-s=a,b"\n-s takes two sizes, w,h\n' + conv("tiny.gif", 160, 8) + "optimized using 2 chars\nwriting map tiny.m ...\n",
         1, {"tiny.m": b"\x00" + b"\x01" * 19}, None),
        # Sizes that 16 bits cannot hold, or below zero, are refused, not
        # wrapped: a first number that was stored stays.
        ("size_above_16_bits_refused", ["tiny.gif", "-s=100000,100000", "-p"], tiny,
         'syntax error "-s=100000,100000"\n-s takes two sizes, w,h\n' + conv("tiny.gif", 8, 8) + "writing screen tiny.p ...\n", 1,
         {"tiny.p": SCREEN_0123}, None),
        ("size_second_above_16_bits_keeps_first", ["tiny.gif", "-s=16,65536"], tiny,
         'syntax error "-s=16,65536"\n-s takes two sizes, w,h\n' + conv("tiny.gif", 16, 8), 1, {}, None),
        ("size_below_zero_refused", ["tiny.gif", "-s=-8,16"], tiny,
         'syntax error "-s=-8,16"\n-s takes two sizes, w,h\n' + conv("tiny.gif", 8, 8), 1, {}, None),
        # An output that is the input, under any name, is not written; the
        # other outputs are.
        ("output_over_input", ["LOGO.GIF", "-p=LOGO.GIF", "-m"], {"LOGO.GIF": TINY},
         conv("LOGO.GIF", 8, 8) + "writing screen LOGO.GIF ...\nerror writing LOGO.GIF: it is the input file !\n"
         "optimized using 1 chars\nwriting map LOGO.m ...\n", 1, {"LOGO.m": b"\x00"}, None),
        ("output_over_input_other_path", ["LOGO.GIF", "-f=./sub/../LOGO.GIF"], {"LOGO.GIF": TINY, "sub/keep": ""},
         conv("LOGO.GIF", 8, 8) + "optimized using 1 chars\nwriting font ./sub/../LOGO.GIF ...\n"
         "error writing ./sub/../LOGO.GIF: it is the input file !\n", 1, {}, None),
        ("output_over_input_through_link", ["LOGO.GIF", "-p=link.p"], {"LOGO.GIF": TINY, "link.p": Link("LOGO.GIF")},
         conv("LOGO.GIF", 8, 8) + "writing screen link.p ...\nerror writing link.p: it is the input file !\n", 1, {},
         None),
        ("output_in_missing_folder", ["tiny.gif", "-p=none/x.p", "-m"], tiny,
         conv("tiny.gif", 8, 8) + "writing screen none/x.p ...\nerror writing none/x.p !\n"
         "optimized using 1 chars\nwriting map tiny.m ...\n", 1, {"tiny.m": b"\x00"}, None),
        ("write_failure_reported", ["tiny.gif", "-p=/dev/full", "-f"], tiny,
         conv("tiny.gif", 8, 8) + "writing screen /dev/full ...\nerror writing /dev/full !\n"
         "optimized using 1 chars\nwriting font tiny.f ...\n", 1, {"tiny.f": CHAR_0123}, "posix"),
    ])
    p("help", ["--help"], PELTRA_HELP)
    p("version", ["--version"], "PELTRA 1.1\n")
    # Only as the one argument is --help an option; as ./--help it is a file.
    p("file_named_help", ["./--help", "-p"], conv("./--help", 8, 8) + "writing screen ./--help.p ...\n",
      files={"--help": TINY}, expect={"--help.p": SCREEN_0123})
    p("help_with_more_arguments_is_a_file", ["--help", "-p"], "Error opening --help !\n", status=1)
    p("lower_case_signature", ["tiny.gif", "-p"],
      conv("tiny.gif", 8, 8) + "writing screen tiny.p ...\n",
      files={"tiny.gif": b"gIf87a" + TINY[6:]}, expect={"tiny.p": SCREEN_0123})
    p("only_input", ["tiny.gif"], conv("tiny.gif", 8, 8), files=tiny)
    p("all_outputs", ["tiny.gif", "-p", "-m", "-f"], conv("tiny.gif", 8, 8) + all_lines,
      files=tiny, expect={"tiny.p": SCREEN_0123, "tiny.m": b"\x00", "tiny.f": CHAR_0123})
    # Each binary output with its source twin, after it, and after the last
    # output of a stem the constants file that every twin includes; the
    # constants are the picture's size in cells and its characters, worked
    # out by hand.
    tiny_map = ("tiny.m", "map", b"\x00", [("WIDTH", 1), ("HEIGHT", 1)])
    tiny_font = ("tiny.f", "font", CHAR_0123, [("CHARACTERS", 1)])
    p("source_twins_rgbasm", ["tiny.gif", "-m", "-f", "--source=rgbasm"],
      conv("tiny.gif", 8, 8) + "optimized using 1 chars\nwriting map tiny.m ...\nwriting source tiny.m.asm ...\n"
      "writing font tiny.f ...\nwriting source tiny.f.asm ...\nwriting source tiny.inc ...\n",
      files=tiny, expect={"tiny.m": b"\x00", "tiny.f": CHAR_0123,
                          "tiny.m.asm": rgbasm_twin("tiny.m", "map", b"\x00"),
                          "tiny.f.asm": rgbasm_twin("tiny.f", "font", CHAR_0123),
                          "tiny.inc": rgbasm_constants([tiny_map, tiny_font])})
    # The screen file is written before the characters are made: the
    # constants file follows it, and follows the font again with every
    # constant of the run.
    tiny_screen = ("tiny.p", "screen", SCREEN_0123, [])
    p("source_twins_screen_first", ["tiny.gif", "-p", "-m", "-f", "--source=rgbasm"],
      conv("tiny.gif", 8, 8) + "writing screen tiny.p ...\nwriting source tiny.p.asm ...\nwriting source tiny.inc ...\n"
      "optimized using 1 chars\nwriting map tiny.m ...\nwriting source tiny.m.asm ...\n"
      "writing font tiny.f ...\nwriting source tiny.f.asm ...\nwriting source tiny.inc ...\n",
      files=tiny, expect={"tiny.p": SCREEN_0123, "tiny.m": b"\x00", "tiny.f": CHAR_0123,
                          "tiny.p.asm": rgbasm_twin("tiny.p", "screen", SCREEN_0123),
                          "tiny.m.asm": rgbasm_twin("tiny.m", "map", b"\x00"),
                          "tiny.f.asm": rgbasm_twin("tiny.f", "font", CHAR_0123),
                          "tiny.inc": rgbasm_constants([tiny_screen, tiny_map, tiny_font])})
    # Outputs of other names' stems, or in other folders, have constants
    # files of their own, each after its last output; one PELTRA wrote
    # before is replaced.
    level_map = ("art/level.m", "map", b"\x00", [("WIDTH", 1), ("HEIGHT", 1)])
    font_2 = ("2nd-font.bin", "font", CHAR_0123, [("CHARACTERS", 1)])
    p("source_twins_stems_apart", ["tiny.gif", "-m=art/level.m", "-f=2nd-font.bin", "--source=rgbasm"],
      conv("tiny.gif", 8, 8) + "optimized using 1 chars\nwriting map art/level.m ...\n"
      "writing source art/level.m.asm ...\nwriting source art/level.inc ...\n"
      "writing font 2nd-font.bin ...\nwriting source 2nd-font.bin.asm ...\nwriting source 2nd-font.inc ...\n",
      files={**tiny, "art/level.inc": b"; PELTRA: the constants of an older run\n"},
      expect={"art/level.m": b"\x00", "2nd-font.bin": CHAR_0123,
              "art/level.m.asm": rgbasm_twin("art/level.m", "map", b"\x00"),
              "art/level.inc": rgbasm_constants([level_map]),
              "2nd-font.bin.asm": rgbasm_twin("2nd-font.bin", "font", CHAR_0123),
              "2nd-font.inc": rgbasm_constants([font_2])})
    # The last output of a stem that cannot be written still brings the
    # constants file of those that were.
    p("source_constants_after_a_failed_output", ["tiny.gif", "-m", "-f", "--source=rgbasm"],
      conv("tiny.gif", 8, 8) + "optimized using 1 chars\nwriting map tiny.m ...\nwriting source tiny.m.asm ...\n"
      "writing font tiny.f ...\nerror writing tiny.f !\nwriting source tiny.inc ...\n",
      status=1, files={**tiny, "tiny.f/keep": b""},
      expect={"tiny.m": b"\x00", "tiny.m.asm": rgbasm_twin("tiny.m", "map", b"\x00"),
              "tiny.inc": rgbasm_constants([tiny_map])})
    c_map, c_map_h = c_twin("tiny.m", "map", b"\x00")
    c_font, c_font_h = c_twin("tiny.f", "font", CHAR_0123)
    p("source_twins_c", ["tiny.gif", "-m", "-f", "--source=c"],
      conv("tiny.gif", 8, 8) + "optimized using 1 chars\nwriting map tiny.m ...\nwriting source tiny.m.c ...\n"
      "writing source tiny.m.h ...\nwriting font tiny.f ...\nwriting source tiny.f.c ...\n"
      "writing source tiny.f.h ...\nwriting source tiny.h ...\n",
      files=tiny, expect={"tiny.m": b"\x00", "tiny.f": CHAR_0123, "tiny.m.c": c_map, "tiny.m.h": c_map_h,
                          "tiny.f.c": c_font, "tiny.f.h": c_font_h, "tiny.h": c_constants([tiny_map, tiny_font])})
    # A file of the constants file's name that PELTRA did not write is the
    # program's own: it stays, and the run says so.
    own = b"#define TINY_LEVEL 3\n"
    p("source_constants_keep_own_header", ["tiny.gif", "-m", "--source=c"],
      conv("tiny.gif", 8, 8) + "optimized using 1 chars\nwriting map tiny.m ...\nwriting source tiny.m.c ...\n"
      "writing source tiny.m.h ...\nwriting source tiny.h ...\n"
      "error writing tiny.h: PELTRA did not write the file there, so it stays !\n",
      status=1, files={**tiny, "tiny.h": own},
      expect={"tiny.m": b"\x00", "tiny.m.c": c_map, "tiny.m.h": c_map_h})
    # An output without an extension: its C header has the constants
    # file's name, and is not written over.
    bare, bare_h = c_twin("tiny", "map", b"\x00")
    p("source_constants_name_taken", ["tiny.gif", "-m=tiny", "--source=c"],
      conv("tiny.gif", 8, 8) + "optimized using 1 chars\nwriting map tiny ...\nwriting source tiny.c ...\n"
      "writing source tiny.h ...\nwriting source tiny.h ...\n"
      "error writing tiny.h: an output of this run has that name !\n",
      status=1, files=tiny, expect={"tiny": b"\x00", "tiny.c": bare, "tiny.h": bare_h})
    # A name that an include line cannot quote gets no twins; the output
    # is written.
    p("source_of_unquotable_name", ["tiny.gif", '-m=a"b.m', "-f", "--source=rgbasm"],
      conv("tiny.gif", 8, 8) + 'optimized using 1 chars\nwriting map a"b.m ...\n'
      'no source for a"b.m: an include cannot name it (a \'"\', \'\\\' or control byte) !\n'
      "writing font tiny.f ...\nwriting source tiny.f.asm ...\nwriting source tiny.inc ...\n",
      status=1, files=tiny, only="posix",
      expect={'a"b.m': b"\x00", "tiny.f": CHAR_0123, "tiny.f.asm": rgbasm_twin("tiny.f", "font", CHAR_0123),
              "tiny.inc": rgbasm_constants([tiny_font])})
    p("source_of_no_assembler", ["tiny.gif", "-m", "--source=z80"],
      'syntax error "--source=z80"\n--source takes rgbasm, wla, sdas or c, not z80\n' + conv("tiny.gif", 8, 8)
      + "nothing written\n", status=1, files=tiny)
    # Mistakes a newcomer makes: an option that no mode knows is refused
    # with the nearest known one (a typo, or a short option's word), and so
    # is a known option's misspelt value; nothing is written. Files of the
    # outputs' names that were there before stay as they were.
    old = {"tiny.m": b"old map\n", "tiny.f": b"old font\n"}
    for name, args, lines in (
            ("unknown_option_near_cgb", ["--cbg", "-m", "-f"], "unknown option --cbg (did you mean --cgb?)\n"),
            ("unknown_option_near_attributes", ["--cgb", "--attribute=x.atr", "-m"],
             "unknown option --attribute=x.atr (did you mean --attributes?)\n"),
            ("unknown_option_near_palettes", ["--cgb", "--pallettes", "-m"],
             "unknown option --pallettes (did you mean --palettes?)\n"),
            ("unknown_option_near_a_letter", ["--map", "-f"], "unknown option --map (did you mean -m?)\n"),
            ("unknown_option_far_from_all", ["--zebra", "-m"], "unknown option --zebra\n"),
            ("misspelt_source_value", ["-m", "--source=rgbds"],
             'syntax error "--source=rgbds"\nunknown option --source=rgbds (did you mean --source=rgbasm?)\n')):
        p(name, ["tiny.gif", *args], lines + conv("tiny.gif", 8, 8) + "nothing written\n", status=1,
          files={**tiny, **old}, expect=old)
    # A single dash keeps a letter's meaning, and says what the long option is.
    p("single_dash_before_cgb", ["tiny.gif", "-cgb", "-m"],
      "-cgb is read as -c; --cgb is the colour mode\n" + conv("tiny.gif", 8, 8) +
      "optimized using 1 chars\nwriting map tiny.m ...\n", files=tiny, expect={"tiny.m": b"\x00"})
    p("single_dash_before_flip", ["tiny.gif", "/FLIP"],
      "/FLIP is read as /F; --flip is mirrored characters\n" + conv("tiny.gif", 8, 8) +
      "optimized using 1 chars\nwriting font tiny.f ...\n", files=tiny, expect={"tiny.f": CHAR_0123})
    # A name after a space, not after '=': the option takes its default name,
    # and the syntax error says how to give the name.
    p("output_name_after_a_space", ["tiny.gif", "-m", "title.m"],
      'syntax error "title.m"\nwrite -m=title.m to name the map\n' + conv("tiny.gif", 8, 8) +
      "optimized using 1 chars\nwriting map tiny.m ...\n", status=1, files=tiny, expect={"tiny.m": b"\x00"})
    p("long_output_name_after_a_space", ["tiny.gif", "--cgb", "--attributes", "title.atr"],
      'syntax error "title.atr"\nwrite --attributes=title.atr to name the attribute map\n' + conv("tiny.gif", 8, 8)
      + "nothing written\n", status=1, files=tiny)
    # --help and --version among other arguments do nothing.
    p("help_among_options", ["tiny.gif", "--help", "--VERSION", "-m"],
      conv("tiny.gif", 8, 8) + "optimized using 1 chars\nwriting map tiny.m ...\n", files=tiny,
      expect={"tiny.m": b"\x00"})
    # Outputs that exist already, longer than the new ones, hold only the new bytes.
    p("outputs_over_longer_files", ["tiny.gif", "-p", "-m", "-f"], conv("tiny.gif", 8, 8) + all_lines,
      files={**tiny, "tiny.p": b"\xee" * 9000, "tiny.m": b"\xee" * 300, "tiny.f": b"\xee" * 5000},
      expect={"tiny.p": SCREEN_0123, "tiny.m": b"\x00", "tiny.f": CHAR_0123})
    p("letters_and_slashes", ["TINY.GIF", "/F", "-M", "/p"],
      conv("TINY.GIF", 8, 8) + "writing screen TINY.p ...\noptimized using 1 chars\n"
      "writing map TINY.m ...\nwriting font TINY.f ...\n",
      files={"TINY.GIF": TINY},
      expect={"TINY.p": SCREEN_0123, "TINY.m": b"\x00", "TINY.f": CHAR_0123})
    odd = gif(150, 140, image(0, 0, 1, 1, single_pixel(0)))
    p("size_rounded_up", ["odd.gif"], conv("odd.gif", 152, 144), files={"odd.gif": odd})
    p("size_option_as_typed", ["odd.gif", "-s=150,140", "-s=16,16,8"], conv("odd.gif", 16, 16),
      files={"odd.gif": odd})
    p("size_with_spaces_and_plus", ["odd.gif", "-s= +24,\t+16"], conv("odd.gif", 24, 16),
      files={"odd.gif": odd})
    # Cells that the size leaves part-filled are told when a map or font is
    # made: 150 x 100 has 18 x 12 whole cells.
    p("size_leaves_cells_out", ["tiny.gif", "-s=150,100", "-m"],
      conv("tiny.gif", 150, 100) + left_out(6, 4) + "optimized using 2 chars\nwriting map tiny.m ...\n",
      files=tiny, expect={"tiny.m": b"\x00" + b"\x01" * 215})
    p("size_leaves_cells_out_no_characters_asked", ["tiny.gif", "-s=150,100", "-p"],
      conv("tiny.gif", 150, 100) + "writing screen tiny.p ...\n", files=tiny, expect={"tiny.p": SCREEN_0123})
    # W of 4 keeps the partial character column: the pixels are there, but
    # no cell is whole, so the font is empty.
    p("partial_column_kept", ["tiny.gif", "-s=4,8", "-p", "-m", "-f"],
      conv("tiny.gif", 4, 8) + left_out(4, 0) + "writing screen tiny.p ...\noptimized using 0 chars\n"
      "writing map tiny.m ...\nwriting font tiny.f ...\n",
      files=tiny, expect={"tiny.p": SCREEN_0123, "tiny.m": b"", "tiny.f": b""})
    # Default names cut the file's own extension only.
    p("default_name_without_dot", ["LOGO", "-p"], conv("LOGO", 8, 8) + "writing screen LOGO.p ...\n",
      files={"LOGO": TINY}, expect={"LOGO.p": SCREEN_0123})
    p("default_name_dot_in_folder", ["my.assets/title", "-p"],
      conv("my.assets/title", 8, 8) + "writing screen my.assets/title.p ...\n",
      files={"my.assets/title": TINY}, expect={"my.assets/title.p": SCREEN_0123})
    p("default_name_dots_of_parent", ["sub/../noext", "-p"],
      conv("sub/../noext", 8, 8) + "writing screen sub/../noext.p ...\n",
      files={"noext": TINY, "sub/keep": ""}, expect={"noext.p": SCREEN_0123})
    p("default_name_in_dotted_folder", ["DATA.V2/LOGO.GIF", "-p", "-m", "-f"],
      conv("DATA.V2/LOGO.GIF", 8, 8) + "writing screen DATA.V2/LOGO.p ...\noptimized using 1 chars\n"
      "writing map DATA.V2/LOGO.m ...\nwriting font DATA.V2/LOGO.f ...\n",
      files={"DATA.V2/LOGO.GIF": TINY},
      expect={"DATA.V2/LOGO.p": SCREEN_0123, "DATA.V2/LOGO.m": b"\x00", "DATA.V2/LOGO.f": CHAR_0123})
    # A backslash is part of a name on POSIX systems: the last '.' is the
    # file's own.
    p("default_name_backslash_in_name", ["DATA.V2\\LOGO", "-p", "-m", "-f"],
      conv("DATA.V2\\LOGO", 8, 8) + "writing screen DATA.p ...\noptimized using 1 chars\n"
      "writing map DATA.m ...\nwriting font DATA.f ...\n",
      files={"DATA.V2\\LOGO": TINY},
      expect={"DATA.p": SCREEN_0123, "DATA.m": b"\x00", "DATA.f": CHAR_0123}, only="posix")
    # On Windows the backslash separates folders: the folder's dot stays.
    p("default_name_backslash_in_name_windows", ["DATA.V2\\LOGO", "-p", "-m", "-f"],
      conv("DATA.V2\\LOGO", 8, 8) + "writing screen DATA.V2\\LOGO.p ...\noptimized using 1 chars\n"
      "writing map DATA.V2\\LOGO.m ...\nwriting font DATA.V2\\LOGO.f ...\n",
      files={"DATA.V2/LOGO": TINY},
      expect={"DATA.V2/LOGO.p": SCREEN_0123, "DATA.V2/LOGO.m": b"\x00", "DATA.V2/LOGO.f": CHAR_0123},
      only="windows")
    p("output_name_with_backslash_windows", ["tiny.gif", "-p=sub\\pic.p"],
      conv("tiny.gif", 8, 8) + "writing screen sub\\pic.p ...\n",
      files={"tiny.gif": TINY, "sub/keep": b""}, expect={"sub/pic.p": SCREEN_0123}, only="windows")
    p("empty_name_and_last_wins", ["tiny.gif", "-p=", "-f=a.f", "-f=b.f", "-m", "-m="],
      conv("tiny.gif", 8, 8) + "optimized using 1 chars\nwriting font b.f ...\n",
      files=tiny, expect={"b.f": CHAR_0123})
    # A drive letter is part of the name as typed: Z: is the drive of the
    # working folder here, so the file lands in it.
    p("output_name_with_drive_letter_windows", ["tiny.gif", "-p=Z:pic.p"],
      conv("tiny.gif", 8, 8) + "writing screen Z:pic.p ...\n",
      files=tiny, expect={"pic.p": SCREEN_0123}, only="windows")
    p("later_option_restores_default", ["tiny.gif", "-p=", "-p"],
      conv("tiny.gif", 8, 8) + "writing screen tiny.p ...\n",
      files=tiny, expect={"tiny.p": SCREEN_0123})
    # No image at all is told; the outputs are written as before: one empty
    # character for all 360 cells.
    p("no_image", ["blank.gif", "-p", "-m", "-f"],
      conv("blank.gif", 160, 144) + no_image("blank.gif") + "writing screen blank.p ...\noptimized using 1 chars\n"
      "writing map blank.m ...\nwriting font blank.f ...\n",
      files={"blank.gif": gif(160, 144)},
      expect={"blank.p": bytes(4096), "blank.m": bytes(360), "blank.f": bytes(16)}, status=1)
    # A text that begins with "GIF" holds no image either (bytes 6 to 9,
    # "le" and "s ", give a screen of 25,964 x 8,307: -s keeps it small).
    p("text_beginning_with_gif", ["notes.txt", "-s=8,8", "-m"],
      conv("notes.txt", 8, 8) + no_image("notes.txt") + "optimized using 1 chars\nwriting map notes.m ...\n",
      files={"notes.txt": b"GIF files are pictures and this is none\n"}, expect={"notes.m": b"\x00"}, status=1)
    # 65,535 rounds up to 65,528, the largest multiple of 8 in 16 bits, not
    # to 0: the picture is kept. (Its map would be 64 MiB, so no -m here.)
    p("largest_logical_screen", ["big.gif", "-p", "-f"],
      conv("big.gif", 65528, 65528) + "writing screen big.p ...\noptimized using 2 chars\n"
      "writing font big.f ...\n",
      files={"big.gif": gif(65535, 65535, image(0, 0, 65535, 65535, ROW_0123))},
      expect={"big.p": SCREEN_0123, "big.f": CHAR_0123 + bytes(16)})
    # Extensions are passed over; stray bytes between blocks are ignored;
    # nothing after the trailer is read.
    extensions = (b"!\xf9\x04\x01\x00\x00\x00\x00" + b"!\xfe\x05hello\x00"
                  + b"!\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00")
    late = image(0, 0, 8, 8, single_pixel(3))  # would set a pixel
    p("blocks_skipped", ["pic.gif", "-p"], conv("pic.gif", 8, 8) + "writing screen pic.p ...\n",
      files={"pic.gif": gif(8, 8, extensions, b"\x00\xff", image(0, 0, 8, 8, ROW_0123), b"\x00",
                            trailer=True) + late},
      expect={"pic.p": SCREEN_0123})
    # Only the trailer missing: the picture is whole, and nothing is told.
    p("no_trailer", ["pic.gif", "-p"], conv("pic.gif", 8, 8) + "writing screen pic.p ...\n",
      files={"pic.gif": gif(8, 8, image(0, 0, 8, 8, ROW_0123), trailer=False)},
      expect={"pic.p": SCREEN_0123})
    # A file that ends inside an image is told, and what was decoded is
    # written.
    p("descriptor_cut_short", ["pic.gif", "-p"],
      conv("pic.gif", 8, 8) + cut_short("pic.gif", 1) + "writing screen pic.p ...\n",
      files={"pic.gif": TINY[:len(TINY) - 12]}, expect={"pic.p": bytes(4096)}, status=1)
    # A chain cut inside its data: the bytes present are decoded.
    p("chain_cut_short", ["pic.gif", "-p"], conv("pic.gif", 8, 8) + cut_short("pic.gif", 1) + "writing screen pic.p ...\n",
      files={"pic.gif": TINY[:len(TINY) - 3]}, expect={"pic.p": SCREEN_0123}, status=1)
    # The chain whole but for its terminating zero.
    p("chain_without_terminator", ["pic.gif", "-p"],
      conv("pic.gif", 8, 8) + cut_short("pic.gif", 1) + "writing screen pic.p ...\n",
      files={"pic.gif": TINY[:len(TINY) - 2]}, expect={"pic.p": SCREEN_0123}, status=1)
    # The second image ends in its local colour table; the first is whole.
    two_images = gif(8, 8, image(0, 0, 8, 8, ROW_0123), image(0, 0, 1, 1, single_pixel(1), packed=0x81,
                                                              local_table=LIGHT4))
    p("local_table_cut_short", ["pic.gif", "-p"],
      conv("pic.gif", 8, 8) + cut_short("pic.gif", 2) + "writing screen pic.p ...\n",
      files={"pic.gif": two_images[:len(TINY) - 1 + 10 + 5]}, expect={"pic.p": SCREEN_0123}, status=1)
    # Minimum code size 12 is passed over; the next image is decoded.
    p("min_code_size_too_large", ["pic.gif", "-p"], conv("pic.gif", 8, 8) + "writing screen pic.p ...\n",
      files={"pic.gif": gif(8, 8, image(0, 0, 8, 8, b"\x00\x10\xff\xff", min_code_size=12),
                            image(0, 0, 8, 8, ROW_0123))},
      expect={"pic.p": SCREEN_0123})
    # Two images overlap: 1 then 2 at the same pixel reads 3; the second one
    # sits at (8, 1) in the next character column.
    p("images_combine", ["pic.gif", "-p"], conv("pic.gif", 16, 8) + "writing screen pic.p ...\n",
      files={"pic.gif": gif(16, 8, image(0, 0, 1, 1, single_pixel(1)),
                            image(0, 0, 1, 1, single_pixel(2)),
                            image(8, 1, 1, 1, single_pixel(3)))},
      expect={"pic.p": bytes([0x80, 0x80, 0, 0]) + bytes(12) + bytes([0, 0, 0x80, 0x80]) + bytes(4096 - 20)})
    # Two clear codes in a row clear twice: the row starts with 1, 2.
    p("double_clear_code", ["pic.gif", "-p"], conv("pic.gif", 8, 8) + "writing screen pic.p ...\n",
      files={"pic.gif": gif(8, 8, image(0, 0, 8, 8, roots(1, 2, clears=2)))},
      expect={"pic.p": bytes([0x80, 0x40]) + bytes(4094)})
    # Columns past 65,535 lie outside the screen; they never wrap to column 0.
    p("no_wrap_past_column_65535", ["pic.gif", "-p"], conv("pic.gif", 8, 8) + "writing screen pic.p ...\n",
      files={"pic.gif": gif(8, 8, image(65532, 0, 8, 1, roots(*[3] * 8)),
                            image(0, 65535, 1, 3, roots(3, 3, 3)))},
      expect={"pic.p": bytes(4096)})
    # The same pixels at column 0 do reach the screen.
    p("row_of_eight_pixels", ["pic.gif", "-p"], conv("pic.gif", 8, 8) + "writing screen pic.p ...\n",
      files={"pic.gif": gif(8, 8, image(0, 0, 8, 1, roots(*[3] * 8)))},
      expect={"pic.p": b"\xff\xff" + bytes(4094)})
    # A local colour table of 8 entries: code 6 after the clear code is the
    # value 6, not drawn (with the global mask 3 it would draw 2).
    p("local_colour_table_mask", ["pic.gif", "-p"], conv("pic.gif", 8, 8) + undrawn(1) + "writing screen pic.p ...\n",
      files={"pic.gif": gif(8, 8, image(0, 0, 8, 8, bytes([0x74, 0x01]), packed=0x82,
                                        local_table=bytes(24)))},
      expect={"pic.p": bytes(4096)})


    # Pixels above 3 are counted where they reach the screen; with -c (any
    # case, '-' or '/') the table's shades are drawn instead. Entry 5 of
    # the eight greys is black.
    eight_greys = bytes(v for k in range(8) for v in [255 - 255 * (k % 6) // 5] * 3)
    half_outside = gif(8, 8, image(4, 0, 8, 1, roots(*[5] * 8, m=3), min_code_size=3), packed=0x82,
                       table=eight_greys)
    for name, option, stdout, screen in (
            ("undrawn_counted_inside_screen", "-p", undrawn(4), bytes(4096)),
            ("shades_from_colours", "-c", "", b"\x0f\x0f" + bytes(4094)),
            ("shades_from_colours_upper_case", "/C", "", b"\x0f\x0f" + bytes(4094))):
        p(name, ["pic.gif", "-p", option], conv("pic.gif", 8, 8) + stdout + "writing screen pic.p ...\n",
          files={"pic.gif": half_outside}, expect={"pic.p": screen})
    # An image with no colour table at all keeps its indices under -c, and
    # its values above 3 are told as without -c.
    p("shades_without_colour_table", ["pic.gif", "-p", "-c"], conv("pic.gif", 8, 8) + "writing screen pic.p ...\n",
      files={"pic.gif": gif(8, 8, image(0, 0, 1, 1, single_pixel(3)), packed=0x01, table=b"")},
      expect={"pic.p": b"\x80\x80" + bytes(4094)})
    p("shades_without_colour_table_not_drawn", ["pic.gif", "-p", "-c"],
      conv("pic.gif", 8, 8) + undrawn(1) + "writing screen pic.p ...\n",
      files={"pic.gif": gif(8, 8, image(0, 0, 2, 1, roots(5, 3, m=3), min_code_size=3), packed=0x02, table=b"")},
      expect={"pic.p": b"\x40\x40" + bytes(4094)})
    # -c ranks the colours that the pixels use, not the table: three greys
    # used of eight (255, 192, 128) are ranked 0, 1 (192 is nearer 255) and
    # 3; nearest levels would have merged 192 and 128.
    greys8 = bytes(v for g in (255, 192, 128, 64, 0, 0, 0, 0) for v in (g, g, g))
    p("shades_ranked_from_colours_used", ["pic.gif", "-p", "-c"], conv("pic.gif", 8, 8) + "writing screen pic.p ...\n",
      files={"pic.gif": gif(8, 8, image(0, 0, 3, 1, roots(0, 1, 2, m=3), min_code_size=3), packed=0x82,
                            table=greys8)},
      expect={"pic.p": b"\x60\x20" + bytes(4094)})
    # Five greys used: each to its nearest level, 192 and 128 both to 1,
    # and told. Values 0, 1, 1, 2, 3 from the left.
    p("shades_merged_told", ["pic.gif", "-p", "-c"],
      conv("pic.gif", 8, 8) + merged(5) + "writing screen pic.p ...\n",
      files={"pic.gif": gif(8, 8, image(0, 0, 5, 1, roots(0, 1, 2, 3, 4, m=3), min_code_size=3), packed=0x82,
                            table=greys8)},
      expect={"pic.p": b"\x68\x18" + bytes(4094)})
    # Colours above the screen's edge are not among those used: the fifth
    # grey lies outside an 8-pixel screen.
    p("shades_used_inside_screen_only", ["pic.gif", "-p", "-c"], conv("pic.gif", 8, 8) + "writing screen pic.p ...\n",
      files={"pic.gif": gif(8, 8, image(4, 0, 5, 1, roots(0, 1, 2, 3, 4, m=3), min_code_size=3), packed=0x82,
                            table=greys8)},
      expect={"pic.p": bytes([0x05, 0x03]) + bytes(4094)})
    # Colour 0 darker than every other colour used: the picture is likely
    # inverted on a Game Boy, and -c is hinted at (once, for two images).
    dark_tiny = testdata.gif(8, 8, image(0, 0, 8, 8, ROW_0123), image(0, 0, 8, 8, ROW_0123), table=DARK4)
    p("hint_colour_0_darkest", ["pic.gif", "-p"], conv("pic.gif", 8, 8) + HINT + "writing screen pic.p ...\n",
      files={"pic.gif": dark_tiny}, expect={"pic.p": SCREEN_0123})
    # The hint comes after the count of values not drawn.
    p("hint_after_not_drawn", ["pic.gif", "-p"],
      conv("pic.gif", 8, 8) + undrawn(1) + HINT + "writing screen pic.p ...\n",
      files={"pic.gif": testdata.gif(8, 8, image(0, 0, 2, 1, roots(0, 5, m=3), min_code_size=3), packed=0x82,
                                     table=bytes(3) + bytes([255] * 21))},
      expect={"pic.p": bytes(4096)})
    # Colour 0 alone is no sign of anything; with -c no hint is needed.
    p("no_hint_for_colour_0_alone", ["pic.gif", "-p"], conv("pic.gif", 8, 8) + "writing screen pic.p ...\n",
      files={"pic.gif": testdata.gif(8, 8, image(0, 0, 1, 1, single_pixel(0)), table=DARK4)},
      expect={"pic.p": bytes(4096)})
    p("no_hint_with_shades", ["pic.gif", "-p", "-c"], conv("pic.gif", 8, 8) + "writing screen pic.p ...\n",
      files={"pic.gif": dark_tiny}, expect={"pic.p": bytes([0xA0, 0xC0]) + bytes(4094)})
    # Standard input by the name "-" (here empty): a file named "-" is not read.
    p("standard_input_by_dash", ["-", "-p=out.p"], "- not a gif-file !\nPELTRA reads GIF and PNG pictures\n", files={"-": TINY}, status=1)
    # An output that leads to where the messages go is refused.
    p("output_is_messages", ["tiny.gif", "-p=/dev/stdout", "-m"],
      conv("tiny.gif", 8, 8) + "writing screen /dev/stdout ...\nerror writing /dev/stdout: the messages go there !\n"
      "optimized using 1 chars\nwriting map tiny.m ...\n", files=tiny, expect={"tiny.m": b"\x00"}, status=1,
      only="posix")
    # An output name that is a symbolic link: the file it leads to gets the
    # bytes, and the link stays.
    p("output_through_link", ["tiny.gif", "-p=out.p"], conv("tiny.gif", 8, 8) + "writing screen out.p ...\n",
      files={**tiny, "out.p": Link("real/target.p"), "real/target.p": b"old"},
      expect={"out.p": SCREEN_0123, "real/target.p": SCREEN_0123}, only="posix")
    # A preview is refused where it would hold no pixel, and never replaces
    # the input.
    p("preview_of_no_pixels", ["tiny.gif", "-s=0,0", "-v"],
      conv("tiny.gif", 0, 0) + "writing preview tiny.preview.png ...\n"
      "error writing tiny.preview.png: no preview of 0*0 pixels !\n", files=tiny, status=1)
    p("preview_over_input", ["tiny.gif", "-v=tiny.gif"],
      conv("tiny.gif", 8, 8) + "writing preview tiny.gif ...\nerror writing tiny.gif: it is the input file !\n",
      files=tiny, status=1)
