"""PELTRA's Super Game Boy border (--sgb-border) end-to-end cases: 256 x 224
pictures drawn cell by cell, written as PNG (alpha 0 clear) or GIF (a
transparent index) files by the colour cases' plain writers, with every
expected byte from the model in ../border_model.py."""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
sys.path.insert(0, HERE)
import border_model  # noqa: E402
from border_model import COLUMNS, HEIGHT, ROWS, WIDTH  # noqa: E402
from case_writer import case, error_cases  # noqa: E402
from cgb_model import rgb8  # noqa: E402
from peltra_cases import rgbasm_constants, rgbasm_twin  # noqa: E402
from peltra_cgb_cases import gif_image, png_file, table_of  # noqa: E402
import testdata  # noqa: E402


def group(k, n=10):
    """n 15-bit colours of group k, no colour in two groups."""
    return [(3 * k + 1) | (2 * n_ + 1) << 5 | ((7 * k + 5 * n_) % 32) << 10 for n_ in range(n)]


def in_hole(i, j):
    return 6 <= i < 26 and 5 <= j < 23


def picture_of(cell):
    """The 256 x 224 picture whose cell (i, j) is `cell(i, j)` (64 colours
    or None, row by row)."""
    pixels = [None] * (WIDTH * HEIGHT)
    for j in range(ROWS):
        for i in range(COLUMNS):
            values = cell(i, j)
            for y in range(8):
                for x in range(8):
                    pixels[(8 * j + y) * WIDTH + 8 * i + x] = values[8 * y + x]
    return pixels


def png_of(picture, width=WIDTH, height=HEIGHT):
    return png_file(width, height, [(0, 0, 0, 0) if p is None else rgb8(p) + (255,) for p in picture], alpha=True)


def gif_of(picture):
    """One image, the transparent index the last of its table."""
    colours = list(dict.fromkeys(p for p in picture if p is not None))
    bits, table = table_of([rgb8(c) for c in colours] + [(0, 0, 0)])
    index = {c: k for k, c in enumerate(colours)}
    clear = len(colours)
    indices = [clear if p is None else index[p] for p in picture]
    return testdata.gif(WIDTH, HEIGHT, gif_image(0, 0, WIDTH, HEIGHT, indices, bits, transparent=clear),
                        packed=0x80 | (bits - 1), table=table)


def three_palettes(i, j):
    """Three bands of 10 colours (no two bands fit one palette), each cell
    a diagonal of its band's colours that the right half of the border
    shows mirrored; the hole clear."""
    if in_hole(i, j):
        return [None] * 64
    colours = group(min(j // 10, 2))
    shift = (i + j) % 4
    values = [colours[(x + 2 * y + shift) % len(colours)] if (x + y) % 5 else None for y in range(8) for x in range(8)]
    if i >= COLUMNS // 2:
        values = list(border_model.mirrored(values, True, j % 2 == 1))
    return values


def numbered(count):
    """Cells whose tiles are all different and none a mirror of another:
    a marker colour at the top left only, the number's bits in row 1; the
    first `count` cells outside the hole (column by column) numbered 0 up,
    the rest repeating 0; the hole clear."""
    a, b = group(0, 2)
    order = [(i, j) for i in range(COLUMNS) for j in range(ROWS) if not in_hole(i, j)]
    number = {c: (n if n < count else 0) for n, c in enumerate(order)}

    def cell(i, j):
        if in_hole(i, j):
            return [None] * 64
        n = number[i, j]
        values = [a] * 64
        values[0] = b
        for x in range(8):
            values[8 + x] = None if n >> x & 1 else a
        return values
    return cell


def covering(i, j):
    """One colour all over, one cell of the hole drawn too."""
    if in_hole(i, j) and (i, j) != (10, 10):
        return [None] * 64
    return [group(1)[0]] * 64


def convert_case(name, picture, args, kind="png", names=None, extra=None):
    data = png_of(picture) if kind == "png" else gif_of(picture)
    input_name = f"border.{'png' if kind == 'png' else 'gif'}"
    names = names or {}
    stdout, files, status = border_model.convert(input_name, kind, picture, names)
    case("peltra", name, [input_name, "--sgb-border"] + args, stdout, files={input_name: data},
         expect=files, status=status)


def peltra_border_cases():
    outputs = ["-m=b.m", "-f=b.f", "--palettes=b.pal"]
    names = {"map": "b.m", "font": "b.f", "palettes": "b.pal"}
    three = picture_of(three_palettes)
    convert_case("border_three_palettes_mirrored", three, outputs, names=names)
    convert_case("border_three_palettes_gif", three, outputs, kind="gif", names=names)
    # --flip changes nothing: mirrored tiles are always shared.
    convert_case("border_with_flip", three, outputs + ["--flip"], names=names)
    convert_case("border_exactly_256_tiles", picture_of(numbered(255)), outputs, names=names)
    convert_case("border_257_tiles", picture_of(numbered(256)), outputs, names=names)
    convert_case("border_all_clear", [None] * (WIDTH * HEIGHT), outputs, names=names)
    convert_case("border_covers_the_game", picture_of(covering), ["-m=b.m"], names={"map": "b.m"})
    # The palettes alone: no tiles are told.
    convert_case("border_palettes_alone", three, ["--palettes=b.pal"], names={"palettes": "b.pal"})
    # A fourth band of colours needs a fourth palette.
    four = picture_of(lambda i, j: [None] * 64 if in_hole(i, j) else [group(j // 7)[(x + y) % 10]
                                                                     for y in range(8) for x in range(8)])
    convert_case("border_four_palettes", four, outputs, names=names)
    # 16 colours in one cell.
    sixteen = picture_of(lambda i, j: (group(0, 16) * 4) if (i, j) == (3, 2) else [None] * 64)
    convert_case("border_cell_of_sixteen_colours", sixteen, outputs, names=names)

    # Source twins: each output's, then the constants of all three (the
    # map's size in cells, the tiles, the 3 palettes).
    stdout, files, _ = border_model.convert("border.png", "png", three, names)
    twins = [("b.m", "map", files["b.m"], [("WIDTH", 32), ("HEIGHT", 28)]),
             ("b.f", "font", files["b.f"], [("CHARACTERS", len(files["b.f"]) // 32)]),
             ("b.pal", "palettes", files["b.pal"], [("PALETTES", 3)])]
    for output, kind, data, _ in twins:
        files[output + ".asm"] = rgbasm_twin(output, kind, data)
        stdout = stdout.replace(f"{output} ...\n", f"{output} ...\nwriting source {output}.asm ...\n")
    files["b.inc"] = rgbasm_constants(twins)
    case("peltra", "border_source_twins", ["border.png", "--sgb-border", "--source=rgbasm"] + outputs,
         stdout + "writing source b.inc ...\n", files={"border.png": png_of(three)}, expect=files)

    small = png_file(160, 144, [(255, 255, 255)] * (160 * 144))
    border_png = png_of(three)
    conv = "converting png border.png with the size 256*224\n"
    refusals = [
        ("border_wrong_size", ["gb.png", "--sgb-border", "-m"], {"gb.png": small},
         "converting png gb.png with the size 160*144\n"
         "a Super Game Boy border is 256 x 224 pixels, not 160 x 144 !\nnothing written\n", 1, None, None),
        ("border_size_option", ["border.png", "--sgb-border", "-s=256,232", "-m"], {"border.png": border_png},
         "converting png border.png with the size 256*232\n"
         "a Super Game Boy border is 256 x 224 pixels, not 256 x 232 !\nnothing written\n", 1, None, None),
        ("border_with_cgb", ["border.png", "--sgb-border", "--cgb", "-m"], {"border.png": border_png},
         conv + "--cgb cannot go with --sgb-border !\nnothing written\n", 1, None, None),
        ("border_with_screen_file", ["border.png", "--sgb-border", "-p", "-m"], {"border.png": border_png},
         conv + "-p cannot go with --sgb-border !\nnothing written\n", 1, None, None),
        ("border_with_sprites", ["border.png", "--sgb-border", "--sprites=16x16"], {"border.png": border_png},
         conv + "--sprites cannot go with --sgb-border !\nnothing written\n", 1, None, None),
        ("border_with_metatiles", ["border.png", "--sgb-border", "--metatiles=16x16", "-m"],
         {"border.png": border_png}, conv + "--metatiles cannot go with --sgb-border !\nnothing written\n", 1, None,
         None),
        ("border_with_colour_options", ["border.png", "--sgb-border", "--attributes", "--max-palettes=3", "--base=1",
                                        "--tileset=font.f"], {"border.png": border_png, "font.f": bytes(16)},
         conv + "--attributes cannot go with --sgb-border !\n--max-palettes cannot go with --sgb-border !\n"
         "--base cannot go with --sgb-border !\n--tileset cannot go with --sgb-border !\nnothing written\n", 1, None,
         None),
        ("border_every_refusal_at_once", ["gb.png", "--sgb-border", "--cgb", "-p", "--sprites=8x8"], {"gb.png": small},
         "converting png gb.png with the size 160*144\n-p cannot go with --sgb-border !\n"
         "--cgb cannot go with --sgb-border !\n--sprites cannot go with --sgb-border !\n"
         "a Super Game Boy border is 256 x 224 pixels, not 160 x 144 !\nnothing written\n", 1, None, None),
        ("border_backdrop_without_border", ["border.png", "--backdrop=#000000", "-m"], {"border.png": border_png},
         conv + "--backdrop=#000000 needs --sgb-border !\nnothing written\n", 1, None, None),
        ("border_backdrop_not_a_colour", ["border.png", "--sgb-border", "--backdrop=#12345", "-m"],
         {"border.png": border_png},
         "syntax error \"--backdrop=#12345\"\n--backdrop takes #RRGGBB, six hex digits: #12345\n" + conv +
         "nothing written\n", 1, None, None),
    ]
    error_cases("peltra", refusals)


def peltra_border_fit_cases():
    """--fit on borders that already fit: the exact run's files and "PSNR
    inf"; and the options a border refuses. The fits of borders that do
    not fit, whose bytes only the fit can tell, are checked from outside by
    ../border_fit_check.py."""
    outputs = ["-m=b.m", "-f=b.f", "--palettes=b.pal"]
    names = {"map": "b.m", "font": "b.f", "palettes": "b.pal"}

    def fits_unchanged(name, picture, dither):
        stdout, files, status = border_model.convert("border.png", "png", picture, names)
        assert status == 0, stdout
        tiles = len(files["b.f"]) // 32
        # The palettes hold every colour of the picture, each once over all.
        colours = len({c for c in picture if c is not None})
        palettes = int(stdout.split("palettes: ")[1].split(",")[0])
        line = f"fit: PSNR inf dB, {colours} colours in {palettes} palettes, {tiles} characters\n"
        lines = stdout.splitlines(keepends=True)
        at = next(k for k, text in enumerate(lines) if text.startswith("writing "))
        case("peltra", name, ["border.png", "--sgb-border", "--fit", f"--dither={dither}"] + outputs,
             "".join(lines[:at] + [line] + lines[at:]), files={"border.png": png_of(picture)}, expect=files)

    three = picture_of(three_palettes)
    fits_unchanged("border_fit_unchanged", three, "none")
    fits_unchanged("border_fit_unchanged_diffusion", three, "diffusion")
    fits_unchanged("border_fit_unchanged_256_tiles_ordered", picture_of(numbered(255)), "ordered")
    fits_unchanged("border_fit_unchanged_covering", picture_of(covering), "none")

    # 257 tiles, one a repeated tile with one pixel a shade apart: the
    # cheapest merge (the only one that keeps every clear pixel) shows it
    # as that tile, and the border is the one of 256 tiles.
    base = picture_of(numbered(255))
    a = base[8 * WIDTH + 8 * COLUMNS - 8 + 4 + 4 * WIDTH]  # a repeated cell's (4, 4), the last column's
    near = list(base)
    near[4 * WIDTH + 8 * (COLUMNS - 1) + 4] = a ^ 1
    stdout, files, status = border_model.convert("border.png", "png", base, names)
    assert status == 0 and len(files["b.f"]) == 256 * 32, stdout
    _, _, refused = border_model.convert("border.png", "png", near, names)
    assert refused == 1
    error = sum((x - y) ** 2 for x, y in zip(rgb8(a ^ 1), rgb8(a)))
    psnr = 10 * math.log10(255 * 255 * 3 * WIDTH * HEIGHT / error)
    line = f"fit: PSNR {psnr:.2f} dB, 2 colours in 1 palettes, 256 characters\n"
    lines = stdout.splitlines(keepends=True)
    at = next(k for k, text in enumerate(lines) if text.startswith("writing "))
    case("peltra", "border_fit_257_tiles_nearest_merged", ["border.png", "--sgb-border", "--fit"] + outputs,
         "".join(lines[:at] + [line] + lines[at:]), files={"border.png": png_of(near)}, expect=files)

    # 257 tiles whose clear pixels differ, mirrored or not (the top left
    # clear, and the number's bits in row 1): no merge keeps them, so the
    # fit refuses as the exact run does.
    ink = group(0, 1)[0]
    order = [(i, j) for i in range(COLUMNS) for j in range(ROWS) if not in_hole(i, j)]
    number = {c: (n if n < 256 else 0) for n, c in enumerate(order)}

    def clear_shapes(i, j):
        if in_hole(i, j):
            return [None] * 64
        return [None] + [ink] * 7 + [None if number[i, j] >> x & 1 else ink for x in range(8)] + [ink] * 48
    shapes = picture_of(clear_shapes)
    stdout, files, status = border_model.convert("border.png", "png", shapes, names)
    assert status == 1 and "the border needs 257 tiles" in stdout, stdout
    case("peltra", "border_fit_clear_shapes_refused", ["border.png", "--sgb-border", "--fit"] + outputs,
         stdout, files={"border.png": png_of(shapes)}, expect=files, status=1)

    border_png = png_of(three)
    conv = "converting png border.png with the size 256*224\n"
    refusals = []
    for name, option in (("depth", "--depth=1"), ("max_characters", "--max-characters=10"),
                         ("order", "--order=rows"), ("keep_duplicates", "--keep-duplicates"),
                         ("colours", "--colours=#000000,#FFFFFF")):
        what = option.split("=")[0]
        refusals.append((f"border_with_{name}", ["border.png", "--sgb-border", option, "-m", "-f"],
                         {"border.png": border_png}, conv + f"{what} cannot go with --sgb-border !\nnothing written\n",
                         1, None, None))
    refusals.append(("border_fit_with_order", ["border.png", "--sgb-border", "--fit", "--order=rows", "-m"],
                     {"border.png": border_png}, conv + "--order cannot go with --sgb-border !\nnothing written\n", 1,
                     None, None))
    error_cases("peltra", refusals)
