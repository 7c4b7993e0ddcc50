#!/usr/bin/env python3
"""Writes the hand-made end-to-end cases of the three tools. Every expected
byte here is worked out by hand (or, for checksums, by a plain sum in this
script), never taken from the tools. The GIF cases made by real encoders
come from ../fixtures/make_fixtures.py and are left alone (gif_*, png_*)."""
import os
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from testdata import (Link, analyse, checks_out, gif, header_checksum, image, pack, patched, report,  # noqa: E402
                      rom, roots, single_pixel, write_case)


def case(tool, name, args, stdout, files=None, expect=None, status=0, only=None):
    write_case(os.path.join(HERE, tool, name), args, stdout, files, expect, status, only)


def error_cases(tool, table):
    """Rows of (name, args, files before, stdout, status, files after, only):
    every way a run can fail, with what it prints and leaves behind."""
    for name, args, files, stdout, status, expect, only in table:
        case(tool, name, args, stdout, files=files, expect=expect, status=status, only=only)


# ---------------------------------------------------------------- PELTRA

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
    "               (default .preview.png)\n"
    "  --help       show this text;  --version  show the version\n")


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
         "pic.gif not a gif-file !\n", 1, {}, None),
        ("shorter_than_header", ["pic.gif", "-p"], {"pic.gif": TINY[:12]}, "pic.gif not a gif-file !\n", 1, {},
         None),
        # A folder opens as a file on POSIX systems and then fails to read; on
        # Windows it does not open at all.
        ("input_is_folder", ["folder", "-p"], {"folder/keep": ""}, "Error reading folder !\n", 1, {}, "posix"),
        ("input_is_folder_windows", ["folder", "-p"], {"folder/keep": ""}, "Error opening folder !\n", 1, {},
         "windows"),
        # A rejected option is reported and the run goes on.
        ("syntax_errors_go_on", ["tiny.gif", "out.p", "-s=160", "-s160,144", "-s=a,b", "-x", "-", "/", "-9", "-m"],
         tiny, 'syntax error "out.p"\nsyntax error "-s=160"\nsyntax error "-s160,144"\n'
         'syntax error "-s=a,b"\n' + conv("tiny.gif", 160, 8) + "optimized using 2 chars\nwriting map tiny.m ...\n",
         1, {"tiny.m": b"\x00" + b"\x01" * 19}, None),
        # Sizes that 16 bits cannot hold, or below zero, are refused, not
        # wrapped: a first number that was stored stays.
        ("size_above_16_bits_refused", ["tiny.gif", "-s=100000,100000", "-p"], tiny,
         'syntax error "-s=100000,100000"\n' + conv("tiny.gif", 8, 8) + "writing screen tiny.p ...\n", 1,
         {"tiny.p": SCREEN_0123}, None),
        ("size_second_above_16_bits_keeps_first", ["tiny.gif", "-s=16,65536"], tiny,
         'syntax error "-s=16,65536"\n' + conv("tiny.gif", 16, 8), 1, {}, None),
        ("size_below_zero_refused", ["tiny.gif", "-s=-8,16"], tiny,
         'syntax error "-s=-8,16"\n' + conv("tiny.gif", 8, 8), 1, {}, None),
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
    # Outputs that exist already, longer than the new ones, hold only the new bytes.
    p("outputs_over_longer_files", ["tiny.gif", "-p", "-m", "-f"], conv("tiny.gif", 8, 8) + all_lines,
      files={**tiny, "tiny.p": b"\xee" * 9000, "tiny.m": b"\xee" * 300, "tiny.f": b"\xee" * 5000},
      expect={"tiny.p": SCREEN_0123, "tiny.m": b"\x00", "tiny.f": CHAR_0123})
    p("letters_and_slashes", ["TINY.GIF", "/F", "-M", "/p"],
      conv("TINY.GIF", 8, 8) + "writing screen TINY.p ...\noptimized using 1 chars\n"
      "writing map TINY.m ...\nwriting font TINY.f ...\n",
      files={"TINY.GIF": TINY},
      expect={"TINY.p": SCREEN_0123, "TINY.m": b"\x00", "TINY.f": CHAR_0123})
    p("size_rounded_up", ["odd.gif"], conv("odd.gif", 152, 144),
      files={"odd.gif": gif(150, 140)})
    p("size_option_as_typed", ["odd.gif", "-s=150,140", "-s=16,16,8"], conv("odd.gif", 16, 16),
      files={"odd.gif": gif(150, 140)})
    p("size_with_spaces_and_plus", ["odd.gif", "-s= +24,\t+16"], conv("odd.gif", 24, 16),
      files={"odd.gif": gif(150, 140)})
    # W of 4 keeps the partial character column: the pixels are there, but
    # no cell is whole, so the font is empty.
    p("partial_column_kept", ["tiny.gif", "-s=4,8", "-p", "-m", "-f"],
      conv("tiny.gif", 4, 8) + "writing screen tiny.p ...\noptimized using 0 chars\n"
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
    # No image at all: one empty character for all 360 cells.
    p("no_image", ["blank.gif", "-p", "-m", "-f"],
      conv("blank.gif", 160, 144) + "writing screen blank.p ...\noptimized using 1 chars\n"
      "writing map blank.m ...\nwriting font blank.f ...\n",
      files={"blank.gif": gif(160, 144)},
      expect={"blank.p": bytes(4096), "blank.m": bytes(360), "blank.f": bytes(16)})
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
    p("no_trailer", ["pic.gif", "-p"], conv("pic.gif", 8, 8) + "writing screen pic.p ...\n",
      files={"pic.gif": gif(8, 8, image(0, 0, 8, 8, ROW_0123), trailer=False)},
      expect={"pic.p": SCREEN_0123})
    p("descriptor_cut_short", ["pic.gif", "-p"], conv("pic.gif", 8, 8) + "writing screen pic.p ...\n",
      files={"pic.gif": TINY[:len(TINY) - 12]}, expect={"pic.p": bytes(4096)})
    # A chain cut inside its data: the bytes present are decoded.
    p("chain_cut_short", ["pic.gif", "-p"], conv("pic.gif", 8, 8) + "writing screen pic.p ...\n",
      files={"pic.gif": TINY[:len(TINY) - 3]}, expect={"pic.p": SCREEN_0123})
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
    # An image with no colour table at all keeps its indices under -c.
    p("shades_without_colour_table", ["pic.gif", "-p", "-c"], conv("pic.gif", 8, 8) + "writing screen pic.p ...\n",
      files={"pic.gif": gif(8, 8, image(0, 0, 1, 1, single_pixel(3)), packed=0x01, table=b"")},
      expect={"pic.p": b"\x80\x80" + bytes(4094)})
    # A preview is refused where it would hold no pixel, and never replaces
    # the input.
    p("preview_of_no_pixels", ["tiny.gif", "-s=0,0", "-v"],
      conv("tiny.gif", 0, 0) + "writing preview tiny.preview.png ...\n"
      "error writing tiny.preview.png: no preview of 0*0 pixels !\n", files=tiny, status=1)
    p("preview_over_input", ["tiny.gif", "-v=tiny.gif"],
      conv("tiny.gif", 8, 8) + "writing preview tiny.gif ...\nerror writing tiny.gif: it is the input file !\n",
      files=tiny, status=1)


# --------------------------------------------------------------- ORVAQ

RULE = "; " + "=" * 76 + "\r\n"
HEAD = RULE + ";  Symbols\r\n" + RULE + "\r\n"
TAIL = "\r\n" + RULE


def include(*lines):
    return HEAD + "".join(line + "\r\n" for line in lines) + TAIL


ORVAQ_HELP = "ORVAQ <infile> <outfile>\n" + (
    "  <infile>       the symbol list: words separated by white space, taken two at\n"
    "                 a time as a name and its value\n"
    "  <outfile>      the include file to write: a banner and one line a symbol,\n"
    "                 with DOS line ends\n"
    "  --syntax=NAME  the form of each line: classic (NAME EQU 0VALUEh, the\n"
    "                 default), rgbasm, wla, sdas or asmotor (hexadecimal values)\n"
    "  --sym          read <infile> as a linker's symbol file (BB:AAAA NAME lines)\n"
    "  --help         show this text;  --version  show the version\n")
LONGEST_WORD = 65536


def orvaq_cases():
    o = lambda *a, **k: case("orvaq", *a, **k)
    usage = "ORVAQ <infile> <outfile>\n"
    one = {"list.txt": "A 1\n"}
    error_cases("orvaq", [
        ("usage_no_argument", [], {}, usage, 1, {}, None),
        ("usage_one_argument", ["list.txt"], one, usage, 1, {}, None),
        ("usage_three_arguments", ["list.txt", "a.inc", "b.inc"], one, usage, 1, {}, None),
        ("list_missing", ["absent.txt", "out.inc"], {}, "Error reading absent.txt !", 1, {}, None),
        ("include_not_created", ["list.txt", "none/out.inc"], one, "Error opening none/out.inc !", 1, {}, None),
        ("same_name_twice", ["list.txt", "list.txt"], one, "Error opening list.txt !", 1, {}, None),
        ("same_file_other_path", ["list.txt", "./sub/../list.txt"], {**one, "sub/keep": ""},
         "Error opening ./sub/../list.txt !", 1, {}, None),
        ("same_file_through_link", ["list.txt", "link.inc"], {**one, "link.inc": Link("list.txt")},
         "Error opening link.inc !", 1, {}, None),
        # A folder opens as a file on POSIX systems and then fails to read: the
        # include file begun for it is taken away again. On Windows a folder
        # does not open at all.
        ("list_read_fails", ["folder", "out.inc"], {"folder/keep": ""}, "Error reading folder !", 1, {}, "posix"),
        ("list_is_folder_windows", ["folder", "out.inc"], {"folder/keep": ""}, "Error reading folder !", 1, {},
         "windows"),
        # A word longer than the longest that is held is a read error, and no
        # include file is left behind.
        ("word_too_long", ["list.txt", "out.inc"],
         {"list.txt": "A 1\nB " + "7" * (LONGEST_WORD + 1) + "\n"},
         "Error reading list.txt !", 1, {}, None),
        ("include_write_fails", ["list.txt", "/dev/full"], one, "Error writing /dev/full !", 1, {}, "posix"),
    ])
    # Options: the syntax of the lines, and symbol files.
    values = "Start $0150\nVBlank 0x40\nwCounter C000h\nBig ff\n"
    names = ("Start", "VBlank", "wCounter", "Big")
    digits = ("0150", "40", "C000", "ff")
    forms = {"rgbasm": "DEF {:<16} EQU ${}", "wla": ".DEFINE {:<16} ${}", "sdas": "{:<16} = 0x{}",
             "asmotor": "{:<16} EQU ${}"}
    for syntax, form in forms.items():
        o(f"syntax_{syntax}", [f"--syntax={syntax}", "list.txt", "out.inc"], "", files={"list.txt": values},
          expect={"out.inc": include(*(form.format(n, d) for n, d in zip(names, digits)))})
    o("include_over_longer_file", ["list.txt", "out.inc"], "",
      files={"list.txt": "START 0150\n", "out.inc": "X" * 70000},
      expect={"out.inc": include("START            EQU 00150h")})
    o("syntax_classic_as_before", ["--syntax=classic", "list.txt", "out.inc"], "", files={"list.txt": "START 0150\n"},
      expect={"out.inc": include("START            EQU 00150h")})
    sym = ("; File generated by rgblink\n00:0100 EntryPoint\n00:0150 Start\n00:0150 Start.loop\n\n"
           "   01:4000 BankedThing   ; a comment\n00:c001 _under@sc#\r\n00:c002 name.with.dots\n")
    o("sym_rgbasm", ["--sym", "--syntax=rgbasm", "game.sym", "game.inc"],
      "symbols left out (names that rgbasm cannot define): 2\n", files={"game.sym": sym},
      expect={"game.inc": include("DEF EntryPoint       EQU $0100", "DEF Start            EQU $0150",
                                  "DEF BankedThing      EQU $4000", "DEF _under@sc#       EQU $c001")})
    o("sym_classic", ["--sym", "game.sym", "game.inc"],
      "symbols left out (names that classic cannot define): 3\n", files={"game.sym": sym},
      expect={"game.inc": include("EntryPoint       EQU 00100h", "Start            EQU 00150h",
                                  "BankedThing      EQU 04000h")})
    o("sym_every_name_defined", ["--syntax=sdas", "--sym", "game.sym", "game.inc"], "",
      files={"game.sym": "00:0150 Start\n01:4000 Other"},
      expect={"game.inc": include("Start            = 0x0150", "Other            = 0x4000")})
    o("file_named_like_option", ["./--sym", "out.inc"], "", files={"--sym": "A 1\n"},
      expect={"out.inc": include("A                EQU 01h")})
    error_cases("orvaq", [
        ("unknown_option", ["--syntax=masm", "list.txt", "out.inc"], one,
         "unknown option --syntax=masm\n" + usage, 1, {}, None),
        ("unknown_option_flag", ["--quiet", "list.txt", "out.inc"], one, "unknown option --quiet\n" + usage, 1, {},
         None),
        ("option_after_names", ["list.txt", "out.inc", "--sym"], one, usage, 1, {}, None),
        ("options_without_names", ["--sym", "list.txt"], one, usage, 1, {}, None),
        ("value_not_hexadecimal", ["--syntax=rgbasm", "list.txt", "out.inc"],
         {"list.txt": "A $0150\nB 12G4\nC 1\n"}, "Error in list.txt: value 12G4 is not hexadecimal !\n", 1, {},
         None),
        ("value_with_two_forms", ["--syntax=wla", "list.txt", "out.inc"], {"list.txt": "A $0150h\n"},
         "Error in list.txt: value $0150h is not hexadecimal !\n", 1, {}, None),
        ("sym_line_not_a_symbol", ["--sym", "game.sym", "game.inc"],
         {"game.sym": "; ok\n00:0150 Start\n\n0150 Start\n"}, "Error in game.sym: line 4 is not a symbol !\n", 1,
         {}, None),
        ("sym_short_address", ["--sym", "--syntax=rgbasm", "game.sym", "game.inc"],
         {"game.sym": "00:150 Start\n"}, "Error in game.sym: line 1 is not a symbol !\n", 1, {}, None),
        ("sym_two_names", ["--sym", "--syntax=rgbasm", "game.sym", "game.inc"],
         {"game.sym": "00:0150 Start Again\n"}, "Error in game.sym: line 1 is not a symbol !\n", 1, {}, None),
    ])
    o("help", ["--help"], ORVAQ_HELP)
    o("version", ["--version"], "ORVAQ 1.1\n")
    o("longest_word_held", ["list.txt", "out.inc"], "",
      files={"list.txt": "N" * LONGEST_WORD + " 1\n"},
      expect={"out.inc": include("N" * LONGEST_WORD + " EQU 01h")})
    o("empty_list", ["list.txt", "out.inc"], "", files={"list.txt": ""}, expect={"out.inc": include()})
    o("white_space_only", ["list.txt", "out.inc"], "", files={"list.txt": " \t\r\n\v\f \n"},
      expect={"out.inc": include()})
    o("start_line", ["list.txt", "out.inc"], "", files={"list.txt": "START 0150\r\n"},
      expect={"out.inc": include("START           " + " EQU 00150h")})
    o("long_names", ["list.txt", "out.inc"], "",
      files={"list.txt": "ABCDEFGHIJKLMNOP FF\n" + "N" * 33 + " 1\n" + "L" * 300 + " 123456789\n"},
      expect={"out.inc": include("ABCDEFGHIJKLMNOP EQU 0FFh", "N" * 33 + " EQU 01h",
                                 "L" * 300 + " EQU 0123456789h")})
    pairs = include("START            EQU 00150h", "VBLANK           EQU 040h", "X                EQU 0FFh")
    for name, text in (("one_pair_a_line", "START 0150\nVBLANK 40\nX FF\n"),
                       ("pairs_on_one_line", "START 0150 VBLANK 40 X FF"),
                       ("pairs_split_across_lines", "START\n0150 VBLANK\n\n40\nX\tFF"),
                       ("crlf_line_ends", "START 0150\r\nVBLANK 40\r\nX FF\r\n"),
                       ("odd_word_dropped", "START 0150\nVBLANK 40\nX FF\nLONELY\n"),
                       ("ctrl_z_ends_list", "START 0150\nVBLANK 40\nX FF\nNAME\x1a 1234\nY 1\n")):
        o(name, ["list.txt", "out.inc"], "", files={"list.txt": text}, expect={"out.inc": pairs})
    o("high_and_zero_bytes", ["list.txt", "out.inc"], "",
      files={"list.txt": b"\xc4\x00\xff 0\x80\n"},
      expect={"out.inc": (HEAD + "\xc4\x00\xff" + " " * 13 + " EQU 00\x80h\r\n" + TAIL).encode("latin-1")})
    o("include_replaced", ["list.txt", "out.inc"], "",
      files={"list.txt": "A 1\n", "out.inc": "old content that is longer than the new file" * 20},
      expect={"out.inc": include("A                EQU 01h")})


# ------------------------------------------------------------ dorn_vik

DORN_VIK_HELP = "dorn_vik <infile> [<outfile>]\n" + (
    "  <infile>      the cartridge image: banks of 16,384 bytes, maybe behind a\n"
    "                512-byte copier header\n"
    "  <outfile>     write a copy with the new checksum at 0x14E (without any\n"
    "                copier header, cut or filled to the banks of its size code)\n"
    "  --fix-header  also put the header checksum that the boot ROM checks at 0x14D\n"
    "                of the copy\n"
    "  --check       report only, and end with status 1 unless both stored\n"
    "                checksums are right\n"
    "  --help        show this text;  --version  show the version\n")


def dorn_vik_cases():
    d = lambda *a, **k: case("dorn_vik", *a, **k)

    def patch(name, file, args=("game.gb", "out.gb"), input_name="game.gb"):
        """A run that reports and writes the patched copy."""
        d(name, list(args), report(file) + "CRC patched !\n", files={input_name: file},
          expect={args[1]: patched(file)})

    worked = rom(32768, 0, fill=0xFF)
    worked_copy = bytes(worked[:0x14E]) + b"\x7d\x03" + bytes(worked[0x150:])
    worked_report = "new CRC:7D03 Complement:B4\nold CRC:FFFF Complement:FF\n"
    image = rom(32768, 0, seed=2)
    image[0x14D:0x150] = b"\x12\xab\xcd"
    game = {"game.gb": image}
    error_cases("dorn_vik", [
        ("usage", [], {}, "dorn_vik <infile> [<outfile>]\n", 1, {}, None),
        ("input_missing", ["absent.gb", "out.gb"], {}, "Error opening absent.gb\n", 1, {}, None),
        # A folder opens on POSIX systems and fails to read: no report, no copy.
        ("input_is_folder", ["folder", "out.gb"], {"folder/keep": ""}, "Error reading folder\n", 1, {}, "posix"),
        ("input_is_folder_windows", ["folder", "out.gb"], {"folder/keep": ""}, "Error opening folder\n", 1, {},
         "windows"),
        ("names_equal_but_case", ["GAME.IMG", "game.img"], {"GAME.IMG": image},
         report(image) + "Files MUST be different !\n", 1, {}, None),
        ("same_file_other_path", ["GAME.GB", "./GAME.GB"], {"GAME.GB": image},
         report(image) + "Files MUST be different !\n", 1, {}, None),
        ("same_file_through_link", ["GAME.GB", "copy.gb"], {"GAME.GB": image, "copy.gb": Link("GAME.GB")},
         report(image) + "Files MUST be different !\n", 1, {}, None),
        ("same_file_with_drive_letter_windows", ["GAME.GB", "Z:GAME.GB"], {"GAME.GB": image},
         report(image) + "Files MUST be different !\n", 1, {}, "windows"),
        ("output_not_created", ["game.gb", "none/out.gb"], game, report(image) + "Error opening none/out.gb\n", 1, {},
         None),
        ("output_write_fails", ["game.gb", "/dev/full"], game, report(image) + "Error writing /dev/full\n", 1, {},
         "posix"),
    ])
    # --fix-header and --check.
    def good(size, code, seed):
        """An image whose stored checksums are both right."""
        data = rom(size, code, seed=seed)
        data[0x14D] = header_checksum(data)
        crc = analyse(data)["new_crc"]
        data[0x14E], data[0x14F] = crc >> 8, crc & 0xFF
        assert checks_out(data)
        return data

    d("fix_header", ["--fix-header", "game.gb", "out.gb"], report(image, fix_header=True) + "CRC patched !\n",
      files=game, expect={"out.gb": patched(image, fix_header=True)})
    d("fix_header_report_only", ["--fix-header", "game.gb"], report(image, fix_header=True), files=game)
    headered_good = b"\x04\x00" + bytes(510) + good(32768, 0, 7)
    d("fix_header_behind_copier_header", ["--fix-header", "game.img", "out.gb"],
      report(headered_good, fix_header=True) + "CRC patched !\n", files={"game.img": headered_good},
      expect={"out.gb": patched(headered_good, fix_header=True)})
    for code in (0, 1, 2):
        data = good(32768 << code, code, 8 + code)
        d(f"check_good_size_code_{code}", ["--check", "game.gb"],
          report(data, check=True) + "checksums match\n", files={"game.gb": data})
    d("check_good_behind_copier_header", ["--check", "game.img"], report(headered_good, check=True) +
      "checksums match\n", files={"game.img": headered_good})
    wrong_global = good(32768, 0, 11)
    wrong_global[0x14F] ^= 1
    wrong_header = good(32768, 0, 12)
    wrong_header[0x14D] ^= 0x80
    for name, data in (("check_wrong_global", wrong_global), ("check_wrong_header", wrong_header),
                       ("check_never_fixed", image)):
        d(name, ["--check", "game.gb"], report(data, check=True) + "checksums differ !\n", files={"game.gb": data},
          status=1)
    error_cases("dorn_vik", [
        ("unknown_option", ["--fix", "game.gb", "out.gb"], game,
         "unknown option --fix\ndorn_vik <infile> [<outfile>]\n", 1, {}, None),
        ("check_with_second_name", ["--check", "game.gb", "out.gb"], game, "dorn_vik <infile> [<outfile>]\n", 1, {},
         None),
        ("check_with_fix_header", ["--check", "--fix-header", "game.gb"], game, "dorn_vik <infile> [<outfile>]\n", 1,
         {}, None),
        ("options_without_names", ["--fix-header"], {}, "dorn_vik <infile> [<outfile>]\n", 1, {}, None),
    ])
    d("help", ["--help"], DORN_VIK_HELP)
    d("version", ["--version"], "dorn_vik 1.1\n")
    d("worked_example", ["game.gb", "out.gb"], worked_report + "CRC patched !\n",
      files={"game.gb": worked}, expect={"out.gb": worked_copy})
    d("report_only", ["game.gb"], worked_report, files={"game.gb": worked})
    d("patched_copy_verifies", ["out.gb"], "new CRC:7D03 Complement:B4\nold CRC:7D03 Complement:FF\n",
      files={"out.gb": worked_copy})
    d("empty_file", ["empty.gb", "out.gb"],
      "new CRC:0000 Complement:00\nold CRC:0000 Complement:00\nCRC patched !\n",
      files={"empty.gb": b""}, expect={"out.gb": bytes(32768)})
    patch("leading_header", b"\x04\x00" + b"\xaa" * 510 + image, ("game.img", "out.gb"), "game.img")
    # A file without a header whose first bytes happen to fit its size.
    looks = rom(32768, 1, seed=3)
    looks[0:2] = b"\x03\x00"
    looks[512 + 0x148] = 1
    assert analyse(looks)["has_header"]
    patch("header_by_size_alone", looks)
    patch("short_file_never_headered", bytearray(400))
    # A copy that exists already, longer than the new one, holds only the new bytes.
    d("copy_over_longer_file", ["game.gb", "out.gb"], report(image) + "CRC patched !\n",
      files={"game.gb": image, "out.gb": b"\xee" * 100000}, expect={"out.gb": patched(image)})
    d("header_only", ["game.gb", "out.gb"],
      "new CRC:0000 Complement:00\nold CRC:0000 Complement:00\nCRC patched !\n",
      files={"game.gb": bytes(512)}, expect={"out.gb": bytes(32768)})
    patch("image_shorter_than_size_code", rom(40000, 1))
    patch("image_longer_than_size_code", rom(65536, 0))
    # The size code is read behind the header: 0 there, 5 at file offset 0x148.
    outer = bytearray(b"\x04\x00" + bytes(510)) + rom(32768, 0, seed=4)
    outer[0x148] = 5
    patch("size_code_behind_header", outer)
    patch("size_code_beyond_table", rom(32768, 9, seed=5))
    d("extra_arguments_ignored", ["game.gb", "out.gb", "more"], report(image) + "CRC patched !\n",
      files=game, expect={"out.gb": patched(image)})


def clear_cases():
    """Removes the hand-made cases, so that none outlives its writer."""
    for tool in ("peltra", "orvaq", "dorn_vik"):
        folder = os.path.join(HERE, tool)
        for name in os.listdir(folder) if os.path.isdir(folder) else []:
            if not name.startswith(("gif_", "png_")):
                shutil.rmtree(os.path.join(folder, name))


if __name__ == "__main__":
    clear_cases()
    peltra_cases()
    orvaq_cases()
    dorn_vik_cases()
