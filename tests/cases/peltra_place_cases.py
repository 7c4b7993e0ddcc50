"""PELTRA's cases of characters in place: the order cells are numbered in,
every cell its own character, 1 bit a pixel, grey character numbers from a
base, more than 256 grey characters and several tilesets. Expected bytes
come from the plain model below (cells cut, numbered by first appearance in
Python), never from the tool; the pictures are written by Pillow."""
import importlib.util
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from case_writer import case  # noqa: E402
from peltra_cases import TINY, conv  # noqa: E402
from peltra_sprite_cases import Sheet, grey_file, pattern  # noqa: E402


def encoded(cell, planes=2):
    """A cell of 64 values as a character: each row's low plane, then (of 2
    bits a pixel) its high plane."""
    out = bytearray()
    for y in range(8):
        row = cell[8 * y:8 * y + 8]
        out.append(sum(0x80 >> x for x in range(8) if row[x] & 1))
        if planes == 2:
            out.append(sum(0x80 >> x for x in range(8) if row[x] & 2))
    return bytes(out)


def numbered(sheet, rows_first=False, keep=False, base=0, tileset=()):
    """The font (the characters, tileset's first) and each cell's number,
    row by row: cells visited row by row or column by column, each new one
    (or, kept, every one) added after those before it."""
    columns, rows = sheet.width // 8, sheet.height // 8
    cells = [tuple(sheet.get(8 * i, 8 * j, 8, 8)) for j in range(rows) for i in range(columns)]
    font, first = list(tileset), {}
    for n, character in enumerate(tileset):
        first.setdefault(character, n)
    numbers = [0] * len(cells)
    visits = ([(i, j) for j in range(rows) for i in range(columns)] if rows_first else
              [(i, j) for i in range(columns) for j in range(rows)])
    for i, j in visits:
        cell = cells[j * columns + i]
        if keep or cell not in first:
            first.setdefault(cell, len(font))
            numbers[j * columns + i] = len(font)
            font.append(cell)
        else:
            numbers[j * columns + i] = first[cell]
    return font, [base + n for n in numbers]


def font_bytes(font, planes=2):
    return b"".join(encoded(cell, planes) for cell in font)


def map_bytes(numbers, wide=False):
    return b"".join(bytes([n & 0xFF, n >> 8]) if wide else bytes([n]) for n in numbers)


def written(characters, *names):
    return f"optimized using {characters} chars\n" + "".join(f"writing {what} {name} ...\n" for what, name in names)


def font_of_repeats():
    """6 x 2 cells: a font with two equal glyphs and blanks apart."""
    glyphs = [pattern(100 + k) for k in range(8)]
    blank = tuple([0] * 64)
    cells = [blank, glyphs[0], glyphs[1], glyphs[2], glyphs[1], glyphs[3],
             glyphs[4], blank, glyphs[5], glyphs[0], glyphs[6], glyphs[7]]
    sheet = Sheet(48, 16)
    for k, cell in enumerate(cells):
        sheet.put(8 * (k % 6), 8 * (k // 6), cell)
    return sheet


def refusals(p):
    """Each new option's wrong forms: a line naming the option and what it
    takes, nothing written."""
    tiny = {"tiny.gif": TINY}
    for name, option, why in (
            ("order_diagonal", "--order=diagonal", "--order takes columns or rows, not diagonal"),
            ("order_empty", "--order", "--order takes columns or rows, not "),
            ("depth_3", "--depth=3", "--depth takes 1 or 2, not 3"),
            ("depth_0", "--depth=0", "--depth takes 1 or 2, not 0"),
            ("max_characters_0", "--max-characters=0", "--max-characters takes 1 to 65536, not 0"),
            ("max_characters_70000", "--max-characters=70000", "--max-characters takes 1 to 65536, not 70000"),
            ("max_characters_65537", "--max-characters=65537", "--max-characters takes 1 to 65536, not 65537"),
            ("keep_duplicates_with_value", "--keep-duplicates=1", "--keep-duplicates takes no value, not 1"),
    ):
        p("place_refused_" + name, ["tiny.gif", option, "-m", "-f"],
          f'syntax error "{option}"\n{why}\n' + conv("tiny.gif", 8, 8) + "nothing written\n", files=tiny, status=1)
    p("place_refused_depth_with_cgb", ["tiny.gif", "--cgb", "--depth=1", "-f"],
      conv("tiny.gif", 8, 8) + "--depth cannot go with --cgb !\nnothing written\n", files=tiny, status=1)
    p("place_refused_max_characters_with_sprites", ["tiny.gif", "--sprites=8x8", "--max-characters=300", "-f"],
      conv("tiny.gif", 8, 8) + "--max-characters cannot go with --sprites !\nnothing written\n", files=tiny,
      status=1)
    p("place_refused_order_with_sprites", ["tiny.gif", "--sprites=8x8", "--order=rows", "-f"],
      conv("tiny.gif", 8, 8) + "--order cannot go with --sprites !\nnothing written\n", files=tiny, status=1)
    p("place_refused_order_twice", ["tiny.gif", "--order=rows", "--order=rows", "-f"],
      'syntax error "--order=rows"\n--order is given twice\n' + conv("tiny.gif", 8, 8) + "nothing written\n",
      files=tiny, status=1)


def orders(p):
    """The order cells are numbered in and every cell kept, grey and in
    colour (grey colours: lightest first, indices as the grey values)."""
    sheet = font_of_repeats()
    pic = {"pic.gif": grey_file(sheet)}
    head = conv("pic.gif", 48, 16)
    for name, args, rows_first, keep in (("order_columns", ["--order=columns"], False, False),
                                         ("order_rows", ["--ORDER=Rows"], True, False),
                                         ("keep_duplicates_columns", ["--keep-duplicates"], False, True),
                                         ("keep_duplicates_rows", ["--keep-duplicates", "--order=rows"], True, True)):
        font, numbers = numbered(sheet, rows_first, keep)
        p("place_" + name, ["pic.gif", *args, "-m", "-f"],
          head + written(len(font), ("map", "pic.m"), ("font", "pic.f")), files=pic,
          expect={"pic.m": map_bytes(numbers), "pic.f": font_bytes(font)})
        p("place_cgb_" + name, ["pic.gif", "--cgb", *args, "-m", "-f"],
          head + "palettes: 1, the fewest\n" + written(len(font), ("map", "pic.m"), ("font", "pic.f")), files=pic,
          expect={"pic.m": map_bytes(numbers), "pic.f": font_bytes(font)})


def bases_and_room(p):
    """Grey numbers from a base; more than 256 characters, 2 bytes a cell."""
    sheet = font_of_repeats()
    pic = {"pic.gif": grey_file(sheet)}
    head = conv("pic.gif", 48, 16)
    # 9 characters: from 247 they take the last numbers, from 248 one is past them.
    font, numbers = numbered(sheet, base=247)
    p("place_grey_base_247", ["pic.gif", "--base=247", "-m", "-f"],
      head + written(9, ("map", "pic.m"), ("font", "pic.f")), files=pic,
      expect={"pic.m": map_bytes(numbers), "pic.f": font_bytes(font)})
    p("place_grey_base_past_room", ["pic.gif", "--base=248", "-m", "-f"],
      head + "gif too komplex to optimize it !\nthe picture has 9 distinct characters; a font holds 256\n"
      "--cgb holds 512\n", files=pic, status=1)
    # A level of 20 x 18 cells, 300 characters.
    level = Sheet(160, 144)
    chars = [pattern(200 + k) for k in range(300)]
    for k in range(360):
        level.put(8 * (k % 20), 8 * (k // 20), chars[k if k < 300 else (k * 7) % 300])
    pic = {"pic.gif": grey_file(level)}
    head = conv("pic.gif", 160, 144)
    font, numbers = numbered(level)
    for name, most in (("300", 300), ("65536", 65536)):
        p(f"place_max_characters_{name}", ["pic.gif", f"--max-characters={most}", "-m", "-f"],
          head + written(300) + f"up to {most} characters: the map takes 2 bytes a cell, little-endian\n"
          "writing map pic.m ...\nwriting font pic.f ...\n", files=pic,
          expect={"pic.m": map_bytes(numbers, wide=True), "pic.f": font_bytes(font)})
    p("place_max_characters_299", ["pic.gif", "--max-characters=299", "-m", "-f"],
      head + "gif too komplex to optimize it !\nthe picture has 300 distinct characters; a font holds 299\n"
      "--cgb holds 512\n", files=pic, status=1)
    p("place_300_characters_refused", ["pic.gif", "-m", "-f"],
      head + "gif too komplex to optimize it !\nthe picture has 300 distinct characters; a font holds 256\n"
      "--cgb holds 512\n", files=pic, status=1)
    # A font alone keeps every cell, however many; a map needs the room.
    font, numbers = numbered(level, keep=True)
    p("place_keep_duplicates_font_alone", ["pic.gif", "--keep-duplicates", "-f"],
      head + written(360, ("font", "pic.f")), files=pic, expect={"pic.f": font_bytes(font)})
    p("place_keep_duplicates_map_past_room", ["pic.gif", "--keep-duplicates", "-m"],
      head + "gif too komplex to optimize it !\nthe picture has 360 distinct characters; a font holds 256\n"
      "--cgb holds 512\n", files=pic, status=1)
    p("place_max_characters_with_metatiles", ["pic.gif", "--max-characters=300", "--metatiles=16x16", "-m"],
      head + "--max-characters=300 cannot go with --metatiles !\nnothing written\n", files=pic, status=1)


def depths(p):
    """1 bit a pixel: one plane a row in -f and -p, a font of 8 bytes a
    character read as a tileset, values above 1 refused by cell."""
    glyphs = [pattern(300 + k, (0, 1)) for k in range(3)]
    sheet = Sheet(32, 8)
    for k, n in enumerate([0, 1, 0, 2]):
        sheet.put(8 * k, 0, glyphs[n])
    pic = {"pic.gif": grey_file(sheet)}
    head = conv("pic.gif", 32, 8)
    font, numbers = numbered(sheet)
    screen = font_bytes([tuple(sheet.get(8 * k, 0, 8, 8)) for k in range(4)], 1)
    p("place_depth_1", ["pic.gif", "--depth=1", "-p", "-m", "-f"],
      head + "writing screen pic.p ...\n" + written(3, ("map", "pic.m"), ("font", "pic.f")), files=pic,
      expect={"pic.p": screen + bytes(2048 - len(screen)), "pic.m": map_bytes(numbers), "pic.f": font_bytes(font, 1)})
    tileset = [glyphs[2], glyphs[1]]
    font, numbers = numbered(sheet, tileset=tileset)
    p("place_depth_1_tileset", ["pic.gif", "--depth=1", "--tileset=one.f", "-m", "-f"],
      head + written(len(font), ("map", "pic.m"), ("font", "pic.f")), files={**pic, "one.f": font_bytes(tileset, 1)},
      expect={"pic.m": map_bytes(numbers), "pic.f": font_bytes(font, 1)})
    p("place_depth_1_tileset_of_2_bits", ["pic.gif", "--depth=1", "--tileset=two.f", "-m"],
      head + "tileset two.f is no font: 20 bytes are no whole characters of 8 !\n", files={**pic, "two.f": bytes(20)},
      status=1)
    # Values 2 and 3 in 12 cells: the first 10 named, row by row.
    deep = Sheet(48, 16)
    for k in range(12):
        deep.put(8 * (k % 6), 8 * (k // 6), pattern(320 + k, (0, 1, 2) if k % 2 else (0, 1, 2, 3)))
    cells = "".join(f"cell {k % 6},{k // 6} (pixels {8 * (k % 6)},{8 * (k // 6)} to {8 * (k % 6) + 7},{8 * (k // 6) + 7})"
                    f" uses value {2 if k % 2 else 3}, a character of 1 bit a pixel shows 0 and 1 !\n" for k in range(10))
    p("place_depth_1_refused", ["pic.gif", "--depth=1", "-p", "-m", "-f"],
      conv("pic.gif", 48, 16) + cells + "... and 2 more cells\nnothing written\n", files={"pic.gif": grey_file(deep)},
      status=1)


def tilesets(p):
    """Several fonts first, in order; a character in two keeps its first
    number."""
    sheet = font_of_repeats()
    cells = [tuple(sheet.get(8 * (k % 6), 8 * (k // 6), 8, 8)) for k in range(12)]
    first, second = [cells[2], cells[3]], [cells[5], cells[2], cells[8]]
    font, numbers = numbered(sheet, tileset=first + second)
    files = {"pic.gif": grey_file(sheet), "a.f": font_bytes(first), "b.f": font_bytes(second)}
    p("place_two_tilesets", ["pic.gif", "--tileset=a.f", "--tileset=b.f", "-m", "-f"],
      conv("pic.gif", 48, 16) + written(len(font), ("map", "pic.m"), ("font", "pic.f")), files=files,
      expect={"pic.m": map_bytes(numbers), "pic.f": font_bytes(font)})
    p("place_second_tileset_missing", ["pic.gif", "--tileset=a.f", "--tileset=c.f", "-m"],
      conv("pic.gif", 48, 16) + "Error opening c.f !\n", files=files, status=1)


def peltra_place_cases():
    # The pictures come from Pillow: run by a Python without it, the script
    # runs itself again under the system's.
    if importlib.util.find_spec("PIL") is None:
        if sys.executable == "/usr/bin/python3" or not os.path.exists("/usr/bin/python3"):
            raise SystemExit("the cases of characters in place need Pillow (python3-pil)")
        subprocess.run(["/usr/bin/python3", os.path.abspath(__file__)], check=True)
        return
    p = lambda *a, **k: case("peltra", *a, **k)
    refusals(p)
    orders(p)
    bases_and_room(p)
    depths(p)
    tilesets(p)


if __name__ == "__main__":
    peltra_place_cases()
