"""PELTRA's cases of the way back (--reverse=W): the refusals of wrong
options and of damaged or short files, each a line naming the file and the
place, status 1 and nothing written. The pictures that whole files give are
checked in ../run_reverse.py, decoded by Pillow beside rgbgfx -r's."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from case_writer import error_cases  # noqa: E402
from peltra_cases import TINY, conv  # noqa: E402

NOTHING = "nothing written\n"
USAGE = ("PELTRA --reverse=W <picture> -f=<font> [-m=<map>][--attributes=<atr>][--palettes=<pal>][--base=N]"
         "[--depth=1][--order=rows|columns][--max-characters=N][--cgb]\n")


def reading(*files):
    """The reading lines, for (label, name) pairs."""
    return "".join(f"reading {label} {name} ...\n" for label, name in files)


def font(count, bytes_each=16):
    """`count` distinct characters: character k all bytes k + 1."""
    return bytes((k + 1) & 0xFF for k in range(count) for _ in range(bytes_each))


def palettes(count):
    return bytes((7 * k + n) & 0x7F for k in range(count) for n in range(8))


def options_refused():
    f2 = {"a.f": font(2)}
    rows = [
        ("reverse_width_0", ["--reverse=0", "out.png", "-f=a.f"],
         'syntax error "--reverse=0"\n--reverse takes 1 to 256, not 0\n' + NOTHING),
        ("reverse_width_257", ["--reverse=257", "out.png", "-f=a.f"],
         'syntax error "--reverse=257"\n--reverse takes 1 to 256, not 257\n' + NOTHING),
        ("reverse_width_missing", ["--reverse", "out.png", "-f=a.f"],
         'syntax error "--reverse"\n--reverse takes 1 to 256, not \n' + NOTHING),
        ("reverse_twice", ["--reverse=2", "out.png", "-f=a.f", "--reverse=2"],
         'syntax error "--reverse=2"\n--reverse is given twice\n' + NOTHING),
        ("reverse_no_picture", ["--reverse=2"], USAGE),
        ("reverse_option_as_picture", ["--reverse=2", "-f=a.f"], USAGE),
        ("reverse_without_font", ["--reverse=2", "out.png", "-m=a.m"], "--reverse needs -f=<font> !\n" + NOTHING),
        ("reverse_conversion_options", ["--reverse=2", "out.png", "-f=a.f", "-p", "-v", "--flip", "-s=8,8", "-c",
                                        "--keep-duplicates"],
         "--flip cannot go with --reverse !\n--keep-duplicates cannot go with --reverse !\n"
         "-p cannot go with --reverse !\n-v cannot go with --reverse !\n-s cannot go with --reverse !\n"
         "-c cannot go with --reverse !\n" + NOTHING),
        ("reverse_attributes_without_cgb", ["--reverse=2", "out.png", "-f=a.f", "-m=a.m", "--attributes=a.atr"],
         "--attributes needs --cgb !\n" + NOTHING),
        ("reverse_attributes_without_map", ["--reverse=2", "out.png", "--cgb", "-f=a.f", "--attributes=a.atr"],
         "--attributes needs -m !\n" + NOTHING),
        ("reverse_depth_with_cgb", ["--reverse=2", "out.png", "--cgb", "-f=a.f", "--depth=1"],
         "--depth cannot go with --cgb !\n" + NOTHING),
        ("reverse_max_characters_with_cgb", ["--reverse=2", "out.png", "--cgb", "-f=a.f", "--max-characters=300"],
         "--max-characters cannot go with --cgb !\n" + NOTHING),
    ]
    table = [(name, args, f2, stdout, 1, None, None) for name, args, stdout in rows]
    # Given after the picture of a conversion, it would have that picture
    # written over.
    table.append(("reverse_after_the_picture", ["tiny.gif", "--reverse=2", "-f"], {"tiny.gif": TINY},
                  conv("tiny.gif", 8, 8) + "--reverse comes first, before the picture to write: " + USAGE + NOTHING,
                  1, None, None))
    error_cases("peltra", table)


def files_refused():
    """Damaged or short files: a line each, naming the file and the place."""
    f2 = font(2)
    grey = ["--reverse=2", "out.png", "-f=a.f", "-m=a.m"]
    colour = grey + ["--cgb", "--attributes=a.atr", "--palettes=a.pal"]
    read_grey = reading(("font", "a.f"), ("map", "a.m"))
    read_colour = read_grey + reading(("attributes", "a.atr"), ("palettes", "a.pal"))
    many = bytes(range(2, 16)) + bytes(2)  # 14 cells past a font of 2, then two in it
    rows = [
        ("reverse_font_missing", ["--reverse=2", "out.png", "-f=a.f"], {},
         reading(("font", "a.f")) + "Error opening a.f !\n"),
        ("reverse_font_empty", ["--reverse=2", "out.png", "-f=a.f"], {"a.f": b""},
         reading(("font", "a.f")) + "font a.f holds no character !\n"),
        ("reverse_font_not_whole", ["--reverse=2", "out.png", "-f=a.f"], {"a.f": f2[:20]},
         reading(("font", "a.f")) +
         "font a.f: 20 bytes are no whole number of characters of 16: 4 left over at 16 !\n"),
        ("reverse_font_1bpp_not_whole", ["--reverse=2", "out.png", "-f=a.f", "--depth=1"], {"a.f": bytes(12)},
         reading(("font", "a.f")) + "font a.f: 12 bytes are no whole number of characters of 8: 4 left over at 8 !\n"),
        ("reverse_font_past_a_map", grey, {"a.f": font(257), "a.m": bytes(2)},
         reading(("font", "a.f")) + "font a.f holds more characters than the 256 that a map numbers !\n"),
        ("reverse_map_missing", grey, {"a.f": f2}, read_grey + "Error opening a.m !\n"),
        ("reverse_map_empty", grey, {"a.f": f2, "a.m": b""}, read_grey + "map a.m holds no cell !\n"),
        ("reverse_map_no_whole_rows", grey, {"a.f": f2, "a.m": bytes(3)},
         read_grey + "map a.m: 3 cells are no whole number of rows of 2 !\n"),
        ("reverse_map_past_the_font", grey, {"a.f": f2, "a.m": bytes([0, 1, 2, 255])},
         read_grey + "map a.m: cell 0,1 is character 2, outside font a.f's 0 to 1 !\n"
         "map a.m: cell 1,1 is character 255, outside font a.f's 0 to 1 !\n"),
        ("reverse_map_past_the_font_many", grey, {"a.f": f2, "a.m": many},
         read_grey + "".join(f"map a.m: cell {k % 2},{k // 2} is character {k + 2}, outside font a.f's 0 to 1 !\n"
                             for k in range(10)) + "... and 4 more cells\n"),
        ("reverse_map_before_the_base", grey + ["--base=10"], {"a.f": f2, "a.m": bytes([10, 11, 9, 12])},
         read_grey + "map a.m: cell 0,1 is character 9, outside font a.f's 10 to 11 !\n"
         "map a.m: cell 1,1 is character 12, outside font a.f's 10 to 11 !\n"),
        ("reverse_wide_map_odd", grey + ["--max-characters=300"], {"a.f": f2, "a.m": bytes(5)},
         read_grey + "map a.m: 5 bytes are no whole number of entries of 2 !\n"),
        ("reverse_wide_map_past_the_font", grey + ["--max-characters=300"],
         {"a.f": font(258), "a.m": bytes([0, 0, 1, 1, 1, 0, 2, 1])},
         read_grey + "map a.m: cell 1,1 is character 258, outside font a.f's 0 to 257 !\n"),
        ("reverse_grey_palettes_of_2", grey + ["--palettes=a.pal"], {"a.f": f2, "a.m": bytes(2), "a.pal": b"\xe4\xe4"},
         read_grey + reading(("palettes", "a.pal")) +
         "palettes a.pal holds more bytes, a grey background's palette (BGP) is 1 !\n"),
        ("reverse_grey_palettes_empty", grey + ["--palettes=a.pal"], {"a.f": f2, "a.m": bytes(2), "a.pal": b""},
         read_grey + reading(("palettes", "a.pal")) +
         "palettes a.pal holds no bytes, a grey background's palette (BGP) is 1 !\n"),
        ("reverse_attributes_short", colour, {"a.f": f2, "a.m": bytes(4), "a.atr": bytes(3), "a.pal": palettes(1)},
         read_grey + reading(("attributes", "a.atr")) +
         "attributes a.atr holds 3 cells, short of the 4 of map a.m !\n"),
        ("reverse_attributes_long", colour, {"a.f": f2, "a.m": bytes(4), "a.atr": bytes(6), "a.pal": palettes(1)},
         read_grey + reading(("attributes", "a.atr")) + "attributes a.atr holds more cells than the 4 of map a.m !\n"),
        ("reverse_palette_past_the_palettes", colour,
         {"a.f": f2, "a.m": bytes(4), "a.atr": bytes([0, 1, 2, 0x07]), "a.pal": palettes(2)},
         read_colour + "attributes a.atr: cell 0,1 uses palette 2, past the 2 of a.pal !\n"
         "attributes a.atr: cell 1,1 uses palette 7, past the 2 of a.pal !\n"),
        # Bit 3 names bank 1: character 256 on, past a font of 2.
        ("reverse_bank_past_the_font", colour, {"a.f": f2, "a.m": bytes(4), "a.atr": bytes([0, 8, 0, 0]),
                                                "a.pal": palettes(1)},
         read_colour + "map a.m: cell 1,0 is character 256, outside font a.f's 0 to 1 !\n"),
        ("reverse_palettes_no_whole", colour, {"a.f": f2, "a.m": bytes(4), "a.atr": bytes(4), "a.pal": bytes(12)},
         read_colour + "palettes a.pal: 12 bytes are no whole number of palettes of 8 !\n"),
        ("reverse_palettes_past_8", colour, {"a.f": f2, "a.m": bytes(4), "a.atr": bytes(4), "a.pal": palettes(9)},
         read_colour + "palettes a.pal holds more than 8 palettes !\n"),
    ]
    error_cases("peltra", [(name, args, files, stdout + NOTHING, 1, None, None)
                           for name, args, files, stdout in rows])
    # The picture may not be written over a file it is drawn from.
    error_cases("peltra", [
        ("reverse_over_the_font", ["--reverse=1", "a.f", "-f=a.f"], {"a.f": f2},
         reading(("font", "a.f")) + "2 characters, 1*2 cells\nwriting picture a.f ...\n"
         "error writing a.f: it is the input file !\n", 1, None, None),
        ("reverse_over_the_map", ["--reverse=1", "a.m", "-f", "-m"], {"a.f": f2, "a.m": bytes(2)},
         reading(("font", "a.f"), ("map", "a.m")) + "2 characters, 1*2 cells\nwriting picture a.m ...\n"
         "error writing a.m: it is the input file !\n", 1, None, None),
    ])


def peltra_reverse_cases():
    options_refused()
    files_refused()
