"""PELTRA --fit's end-to-end cases whose every byte is known without the
fit itself: pictures that already fit (the exact run's files, from the
colour model in ../cgb_model.py or written out here, and "PSNR inf"), a
picture of one colour (its nearest shade, worked out here), a picture all
clear, and the refusals. The fits of photo-like pictures, whose bytes only
the fit can tell, are checked from outside by ../fit_check.py."""
import math
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
import cgb_model  # noqa: E402
from case_writer import case, error_cases  # noqa: E402
from peltra_cgb_cases import ALL, B, G, R, W, picture_file, plain, rows_of, stripes  # noqa: E402


def fit_line(psnr, chars, shades=None, colours=None, palettes=None):
    what = f"{shades} shades" if shades is not None else f"{colours} colours in {palettes} palettes"
    return f"fit: PSNR {psnr} dB, {what}, {chars} characters\n"


def with_fit_line(stdout, line):
    """The exact run's stdout with the fit's line after the characters'."""
    lines = stdout.splitlines(keepends=True)
    at = next(k for k, text in enumerate(lines) if text.startswith("optimized using ")) + 1
    return "".join(lines[:at] + [line] + lines[at:])


def fits_unchanged(name, source, args, dither):
    """A colour picture that fits: --fit writes what the exact run writes."""
    stdout, outputs, status = cgb_model.convert("pic.png", "png", source, args)
    assert status == 0, stdout
    chars = int(stdout.split("optimized using ")[1].split()[0])
    w, h, layers = source
    colours = len(set(cgb_model.compose(layers, w, h)))
    line = fit_line("inf", chars, colours=colours, palettes=len(outputs["pic.pal"]) // 8)
    case("peltra", "fit_" + name, ["pic.png", *args, "--fit", f"--dither={dither}"], with_fit_line(stdout, line),
         files={"pic.png": picture_file("png", source)}, expect=outputs)


def c5(v):
    return (v * 31 + 127) // 255


def c8(v5):
    return (v5 << 3) | (v5 >> 2)


def one_colour_grey(name, colour, dither):
    """A picture of one colour: every pixel its luma's nearest shade, one
    character, and the PSNR of that shade against the luma."""
    shown = tuple(c8(c5(v)) for v in colour)
    luma = (299 * shown[0] + 587 * shown[1] + 114 * shown[2]) / 1000
    # A shade's grey, as 15 bits hold it, is the shade.
    luma = next((s for s in (255, 170, 85, 0) if shown == (c8(c5(s)),) * 3), luma)
    value = min(range(4), key=lambda v: (abs(luma - (255 - 85 * v)), v))
    error = luma - (255 - 85 * value)
    psnr = "inf" if error == 0 else f"{10 * math.log10(255 * 255 / (error * error)):.2f}"
    row = bytes([0xFF if value & 1 else 0, 0xFF if value & 2 else 0])
    source = rows_of([[plain(colour), plain(colour)], [plain(colour), plain(colour)]])
    stdout = ("converting png pic.png with the size 16*16\noptimized using 1 chars\n" + fit_line(psnr, 1, shades=1) +
              "writing map pic.m ...\nwriting font pic.f ...\n")
    case("peltra", "fit_" + name, ["pic.png", "--fit", f"--dither={dither}", "-m", "-f"], stdout,
         files={"pic.png": picture_file("png", source)}, expect={"pic.m": bytes(4), "pic.f": row * 8})


def png_clear(width, height):
    """A PNG of RGBA pixels, every one fully transparent."""
    import zlib

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    raw = b"".join(b"\0" + bytes(4 * width) for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def huge_gif():
    """A GIF of the largest logical screen and one white pixel."""
    screen = b"GIF89a" + struct.pack("<HHBBB", 65535, 65535, 0x80, 0, 0) + b"\xff\xff\xff\x00\x00\x00"
    image = b"," + struct.pack("<HHHHB", 0, 0, 1, 1, 0) + bytes([2])
    # Codes of 3 bits: clear (4), index 0, end (5).
    data = 4 | 0 << 3 | 5 << 6
    return screen + image + bytes([2, data & 0xFF, data >> 8, 0]) + b";"


def peltra_fit_cases():
    four = [W, R, G, B]
    source = rows_of([[stripes(four), stripes([W, R]), plain(G)], [stripes([B, G, R]), plain(B), stripes(four, 1)]])
    fits_unchanged("colour_fits_unchanged", source, ["--cgb", *ALL], "none")
    fits_unchanged("colour_fits_unchanged_dithered", source, ["--cgb", *ALL], "diffusion")
    fits_unchanged("colour_fits_unchanged_ordered_flip", source, ["--cgb", "--flip", *ALL], "ordered")
    # Without dithering each pixel is the nearest shade; dithered, a shade's
    # own grey stays as it is.
    one_colour_grey("one_colour_grey", (128, 64, 32), "none")
    one_colour_grey("one_colour_grey_light", (200, 200, 40), "none")
    one_colour_grey("one_shade_diffusion", (170, 170, 170), "diffusion")
    one_colour_grey("one_shade_ordered", (85, 85, 85), "ordered")
    # All clear: white, shade 0 as it stands.
    case("peltra", "fit_all_clear_grey", ["pic.png", "--fit", "-m", "-f"],
         "converting png pic.png with the size 16*8\noptimized using 1 chars\n" + fit_line("inf", 1, shades=1) +
         "writing map pic.m ...\nwriting font pic.f ...\n",
         files={"pic.png": png_clear(16, 8)}, expect={"pic.m": bytes(2), "pic.f": bytes(16)})

    pic = {"pic.png": picture_file("png", rows_of([[stripes([W, R])]]))}
    conv = "converting png pic.png with the size 8*8\n"
    refused = []
    for name, args, files, line in (
            ("dither_without_fit", ["--dither=ordered", "-m"], pic, conv + "--dither=ordered needs --fit !\n"),
            ("dither_without_fit_cgb", ["--cgb", "--DITHER=none", "-m"], pic, conv + "--DITHER=none needs --fit !\n"),
            ("dither_unknown", ["--fit", "--dither=random", "-m"], pic,
             'syntax error "--dither=random"\n--dither takes none, ordered or diffusion, not random\n' + conv),
            ("dither_empty", ["--fit", "--dither", "-m"], pic,
             'syntax error "--dither"\n--dither takes none, ordered or diffusion, not \n' + conv),
            ("fit_with_a_value", ["--fit=yes", "-m"], pic, 'syntax error "--fit=yes"\n--fit takes no value, not yes\n' + conv),
            ("fit_too_large", ["--fit", "-m"], {"pic.gif": huge_gif()},
             "converting gif pic.gif with the size 65528*65528\n"
             "--fit takes pictures of up to 67108864 pixels, not 65528*65528 !\n"),
            ("fit_too_large_cgb", ["--cgb", "--fit", "--dither=diffusion", "-m"], {"pic.gif": huge_gif()},
             "converting gif pic.gif with the size 65528*65528\n"
             "--fit takes pictures of up to 67108864 pixels, not 65528*65528 !\n")):
        name_in = "pic.gif" if "pic.gif" in files else "pic.png"
        refused.append((f"fit_{name}", [name_in, *args], files, line + "nothing written\n", 1, {}, None))
    error_cases("peltra", refused)


def indexed_png(sheet, colours, clear=None):
    """An indexed PNG of the sheet's indices in `colours` (Pillow); index
    `clear` transparent."""
    import io
    from PIL import Image
    im = Image.new("P", (sheet.width, sheet.height))
    im.putpalette([c for colour in colours for c in colour])
    im.putdata(sheet.pixels)
    out = io.BytesIO()
    if clear is None:
        im.save(out, "PNG")
    else:
        im.save(out, "PNG", transparency=clear)
    return out.getvalue()


def peltra_fit_option_cases():
    """--fit with the options of characters in place, given colours, 1 bit
    a pixel and the grey object palettes: pictures the fit keeps as they
    stand (their bytes worked out here or by ../sprite_model.py), which
    the fit changed before it knew those options."""
    from peltra_place_cases import font_bytes, map_bytes, numbered
    from peltra_sprite_cases import Sheet, grey_file, pattern
    import sprite_model

    def shades_of(sheet):
        return len(set(sheet.pixels))

    # 300 characters of the four shades, 20 x 18 cells: past 256, within
    # --max-characters, so nothing is merged; the numbers from --base on.
    level = Sheet(160, 144)
    chars = [pattern(200 + k) for k in range(300)]
    for k in range(360):
        level.put(8 * (k % 20), 8 * (k // 20), chars[k if k < 300 else (k * 7) % 300])
    pic = {"pic.gif": grey_file(level)}
    for name, most, base in (("300", 300, 0), ("300_base_10", 300, 10), ("65536", 65536, 0)):
        font, numbers = numbered(level, base=base)
        args = [f"--max-characters={most}"] + ([f"--base={base}"] if base else [])
        case("peltra", f"fit_grey_max_characters_{name}", ["pic.gif", "--fit", *args, "-m", "-f"],
             "converting gif pic.gif with the size 160*144\noptimized using 300 chars\n"
             f"up to {most} characters: the map takes 2 bytes a cell, little-endian\n" +
             fit_line("inf", 300, shades=shades_of(level)) + "writing map pic.m ...\nwriting font pic.f ...\n",
             files=pic, expect={"pic.m": map_bytes(numbers, wide=True), "pic.f": font_bytes(font)})

    # Grey --colours: each value's colour as given, not lightest first; a
    # picture drawn in them is kept, value k where colour k is.
    given = [(255, 255, 255), (0x34, 0x68, 0x56), (0xE0, 0xF8, 0xD0), (0x88, 0xC0, 0x70)]
    given_colours = "--colours=#ffffff,#346856,#e0f8d0,#88c070"
    sheet = Sheet(32, 16)
    for k in range(8):
        sheet.put(8 * (k % 4), 8 * (k // 4), pattern(300 + k % 5))
    font, numbers = numbered(sheet)
    case("peltra", "fit_grey_given_colours", ["pic.png", "--fit", given_colours, "-m", "-f"],
         "converting png pic.png with the size 32*16\n" + f"optimized using {len(font)} chars\n" +
         fit_line("inf", len(font), shades=4) + "writing map pic.m ...\nwriting font pic.f ...\n",
         files={"pic.png": indexed_png(sheet, given)},
         expect={"pic.m": map_bytes(numbers), "pic.f": font_bytes(font)})
    # The same colours in other places of the list: other values.
    order = [2, 3, 0, 1]  # value of each colour of `given` in the list below
    reordered_colours = "--colours=#e0f8d0,#88c070,#ffffff,#346856"
    moved = Sheet(32, 16)
    moved.pixels = [order[v] for v in sheet.pixels]
    font, numbers = numbered(moved)
    case("peltra", "fit_grey_given_colours_reordered", ["pic.png", "--fit", reordered_colours, "--dither=diffusion", "-m", "-f"],
         "converting png pic.png with the size 32*16\n" + f"optimized using {len(font)} chars\n" +
         fit_line("inf", len(font), shades=4) + "writing map pic.m ...\nwriting font pic.f ...\n",
         files={"pic.png": indexed_png(sheet, given)},
         expect={"pic.m": map_bytes(numbers), "pic.f": font_bytes(font)})

    # 1 bit a pixel: values 0 and 1, white and light grey as the files show
    # them; black text on white becomes value 1 on 0.
    text = Sheet(16, 8)
    text.pixels = [3 if (x + y) % 3 == 0 or x == y else 0 for y in range(8) for x in range(16)]
    one_bit = Sheet(16, 8)
    one_bit.pixels = [1 if v else 0 for v in text.pixels]
    font, numbers = numbered(one_bit)
    black = sum(1 for v in text.pixels if v)
    psnr = f"{10 * math.log10(255 * 255 * len(text.pixels) / (black * 170 * 170)):.2f}"
    case("peltra", "fit_depth_1", ["pic.gif", "--fit", "--depth=1", "-m", "-f"],
         "converting gif pic.gif with the size 16*8\n" + f"optimized using {len(font)} chars\n" +
         fit_line(psnr, len(font), shades=2) + "writing map pic.m ...\nwriting font pic.f ...\n",
         files={"pic.gif": grey_file(text)}, expect={"pic.m": map_bytes(numbers), "pic.f": font_bytes(font, 1)})

    # Grey objects of all 4 shades, white drawn, clear round them: 3 shades
    # each, in two object palettes, kept as they stand.
    objects = Sheet(32, 16)
    for k, values in enumerate(((0, 1, 2), (1, 2, 3), (0, 1, 2), (1, 2, 3), (0, 2, 1), (3, 2, 1), (2, 1), (1, 2, 3))):
        cell = list(pattern(400 + k, values))
        for at in range(0, 64, 5):
            cell[at] = 4
        objects.put(8 * (k % 4), 8 * (k // 4), cell)
    greys = [sprite_model.GREYS[v] for v in range(4)] + [(0, 0, 0)]
    data = indexed_png(objects, greys, clear=4)
    args = ["pic.png", "--sprites=16x16", "-f", "--metasprites", "--palettes"]
    stdout, outputs, status = sprite_model.convert("pic.png", data, args[1:] + ["-c"])
    assert status == 0, stdout
    at = stdout.index("writing ")
    chars = int(stdout.split("optimized using ")[1].split()[0])
    case("peltra", "fit_grey_object_palettes", [*args, "--fit"],
         stdout[:at] + fit_line("inf", chars, shades=4) + stdout[at:], files={"pic.png": data}, expect=outputs)

    # Refused: a grey picture's own table names values only as it stands;
    # given colours that are all clear leave nothing to draw.
    pic = {"pic.png": indexed_png(sheet, given)}
    conv = "converting png pic.png with the size 32*16\n"
    error_cases("peltra", [
        ("fit_grey_colours_embedded", ["pic.png", "--fit", "--colours=embedded", "-m"], pic,
         conv + "--colours=embedded cannot go with --fit without --cgb: give the colours of values 0 to 3\n"
         "nothing written\n", 1, {}, None),
        ("fit_grey_colours_all_clear", ["pic.png", "--fit", "--colours=clear", "-m"], pic,
         conv + "--colours gives --fit no colour to draw with: every one is clear\nnothing written\n", 1, {}, None),
        ("fit_depth_1_colours_clear", ["pic.png", "--fit", "--depth=1", "--colours=clear,clear,#000", "-m"], pic,
         conv + "--colours gives --fit no colour to draw with: values 0 and 1 are clear\nnothing written\n", 1, {},
         None)])
