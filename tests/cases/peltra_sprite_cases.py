#!/usr/bin/env python3
"""PELTRA's end-to-end cases of sprites (sprite_*), metatiles (metatile_*)
and shared fonts (tileset_*): small pictures written by Pillow from fixed
data, every expected byte from the model in ../sprite_model.py (refusals
whose text is fixed are written out below). Pillow is needed; run by a
Python without it, the script runs itself again under /usr/bin/python3."""
import importlib.util
import io
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
sys.path.insert(0, HERE)
import cgb_model  # noqa: E402
import sprite_model  # noqa: E402
import testdata  # noqa: E402
from case_writer import case, error_cases  # noqa: E402
from cgb_model import mirrored  # noqa: E402
from peltra_cases import rgbasm_constants, rgbasm_twin  # noqa: E402
from peltra_cgb_cases import EVEN_HIGH, EVEN_LOW, gif_image, palette_set  # noqa: E402

W, K = (255, 255, 255), (0, 0, 0)
R, G, B = (255, 0, 0), (0, 255, 0), (0, 0, 255)
C, M, Y = (0, 255, 255), (255, 0, 255), (255, 255, 0)
CLEAR = None


# ------------------------------------------------------------ patterns

def pattern(seed, values=(0, 1, 2, 3)):
    """64 values of a cell from a fixed sequence, each of `values` at least
    once; the cell and its three mirror images all differ."""
    state, out = seed * 7919 + 17, []
    for _ in range(64):
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        out.append(values[(state >> 16) % len(values)])
    out[:len(values)] = values
    cell = tuple(out)
    assert len({cell, mirrored(cell, 1, 0), mirrored(cell, 0, 1), mirrored(cell, 1, 1)}) == 4
    return cell


EMPTY = tuple([0] * 64)


class Sheet:
    """A picture of width x height pixels, drawn cell by cell."""

    def __init__(self, width, height, fill=0):
        self.width, self.height = width, height
        self.pixels = [fill] * (width * height)

    def put(self, x0, y0, cell):
        for k, v in enumerate(cell):
            self.pixels[(y0 + k // 8) * self.width + x0 + k % 8] = v

    def get(self, x0, y0, w, h):
        return [self.pixels[(y0 + y) * self.width + x0 + x] for y in range(h) for x in range(w)]

    def put_area(self, x0, y0, w, area):
        for k, v in enumerate(area):
            self.pixels[(y0 + k // w) * self.width + x0 + k % w] = v


def mirror_area(area, w, h, left_right, top_bottom):
    """A frame's pixels mirrored whole."""
    return [area[(h - 1 - y if top_bottom else y) * w + (w - 1 - x if left_right else x)]
            for y in range(h) for x in range(w)]


# ------------------------------------------------------------ files (Pillow)

def grey_file(sheet, kind="gif"):
    """The values as indices of the four greys, lightest first."""
    from PIL import Image
    im = Image.new("P", (sheet.width, sheet.height))
    im.putpalette([c for v in range(4) for c in sprite_model.GREYS[v]])
    im.putdata(sheet.pixels)
    out = io.BytesIO()
    im.save(out, "GIF" if kind == "gif" else "PNG", optimize=False)
    return out.getvalue()


def rgba_png(sheet):
    """An RGBA PNG: None is alpha 0."""
    from PIL import Image
    im = Image.new("RGBA", (sheet.width, sheet.height))
    im.putdata([(0, 0, 0, 0) if p is None else p + (255,) for p in sheet.pixels])
    out = io.BytesIO()
    im.save(out, "PNG")
    return out.getvalue()


def rgb_png(sheet):
    from PIL import Image
    im = Image.new("RGB", (sheet.width, sheet.height))
    im.putdata(sheet.pixels)
    out = io.BytesIO()
    im.save(out, "PNG")
    return out.getvalue()


def indexed_gif(sheet, table):
    """A GIF of the colours of `table`, each pixel its index there."""
    from PIL import Image
    im = Image.new("P", (sheet.width, sheet.height))
    im.putpalette([c for colour in table for c in colour])
    im.putdata([table.index(p) for p in sheet.pixels])
    out = io.BytesIO()
    im.save(out, "GIF", optimize=False)
    return out.getvalue()


def gif_with_transparent(sheet, colours):
    """A GIF whose index 0 is its transparent colour (None), the others
    `colours`."""
    from PIL import Image
    table = [(255, 0, 255)] + colours
    im = Image.new("P", (sheet.width, sheet.height))
    im.putpalette([c for colour in table for c in colour])
    im.putdata([0 if p is None else table.index(p) for p in sheet.pixels])
    out = io.BytesIO()
    im.save(out, "GIF", transparency=0, optimize=False)
    return out.getvalue()


def lightest_first(colours):
    """The colours in the order a palette holds them, so that places drawn
    into them are the character's values."""
    return [cgb_model.rgb8(c) for c in cgb_model.palette_order([cgb_model.colour15(c) for c in colours])]


def font(cells):
    return b"".join(cgb_model.char_bytes(c) for c in cells)


def coloured(cell, colours):
    """A cell of places 0-3: 0 clear, 1-3 `colours` in order."""
    return tuple(None if v == 0 else colours[v - 1] for v in cell)


# ------------------------------------------------------------ cases

def modelled(name, data, args, files=None, kind="gif", before=None, lines=None):
    """A case whose stdout, status and outputs come from the model;
    `before` holds files that a refused run must leave as they are, `lines`
    text that the model's stdout must hold, as the picture is meant."""
    picture = f"pic.{kind}"
    folder = {picture: data, **(files or {})}
    try:
        stdout, outputs, status = sprite_model.convert(picture, data, args, folder)
    except SystemExit as e:
        raise SystemExit(f"{name}: {e}")
    for line in lines or []:
        if line not in stdout:
            raise SystemExit(f"{name}: the model says {stdout!r}, not {line!r}")
    case("peltra", name, [picture, *args], stdout, files={**folder, **(before or {})}, expect=outputs,
         status=status)


def mirror_cases():
    """Frames of 16 x 16 of 8 x 8 objects: a figure, mirrored each way, an
    empty frame and the figure again; the figure's bottom right cell is
    empty and makes no object."""
    a, b, c = pattern(1), pattern(2), pattern(3)
    base = Sheet(16, 16)
    base.put(0, 0, a)
    base.put(8, 0, b)
    base.put(0, 8, c)
    figure = base.get(0, 0, 16, 16)
    sheet = Sheet(48, 32)
    for n, area in enumerate([figure, mirror_area(figure, 16, 16, 1, 0), [0] * 256,
                              mirror_area(figure, 16, 16, 0, 1), mirror_area(figure, 16, 16, 1, 1), figure]):
        sheet.put_area(16 * (n % 3), 16 * (n // 3), 16, area)
    data = grey_file(sheet)
    modelled("sprite_flip_all_mirrors", data, ["--sprites=16x16", "--flip", "--pivot=8,16", "--metasprites", "-f"],
             lines=["optimized using 3 chars\n", "15 objects in 6 frames\n"])
    modelled("sprite_flip_off", data, ["--SPRITES=16X16", "--metasprites=out.spr", "-f=out.f"],
             lines=["optimized using 12 chars\n"])
    # The metasprites' twin indexes the frames, the empty one too.
    twinned("metasprites_source_twins", data, ["--sprites=16x16", "--flip", "--pivot=8,16", "--metasprites", "-f"],
            "gif", {"pic.spr": ("metasprites", [("FRAMES", 6)]), "pic.f": ("font", [("CHARACTERS", 3)])})


def tall_cases():
    """8 x 16 objects: a pair shown mirrored top to bottom has its bottom
    character, mirrored, on top. The figure's bottom left pair has an empty
    top character; its bottom right pair is empty."""
    t1, b1, t2, b2, b3 = (pattern(k) for k in range(10, 15))
    base = Sheet(16, 32)
    base.put(0, 0, t1 + b1)
    base.put(8, 0, t2 + b2)
    base.put(0, 16, EMPTY + b3)
    figure = base.get(0, 0, 16, 32)
    sheet = Sheet(64, 32)
    for n, (lr, tb) in enumerate([(0, 0), (0, 1), (1, 0), (1, 1)]):
        sheet.put_area(16 * n, 0, 16, mirror_area(figure, 16, 32, lr, tb))
    data = grey_file(sheet, "png")
    modelled("sprite_obj16_mirrored_pairs", data,
             ["--sprites=16x32", "--obj16", "--flip", "--pivot=0,32", "--metasprites", "-f"], kind="png",
             lines=["optimized using 6 chars\n", "12 objects in 4 frames\n"])
    modelled("sprite_obj16_flip_off", data, ["--sprites=16x32", "--Obj16", "--metasprites", "-f"], kind="png",
             lines=["optimized using 24 chars\n"])


def frame_cases():
    # Frames that do not fit the sheet whole are left out, with what they hold.
    sheet = Sheet(40, 24)
    for x0, y0, k in ((0, 0, 20), (24, 8, 21), (32, 0, 22), (8, 16, 23), (32, 16, 24)):
        sheet.put(x0, y0, pattern(k))
    modelled("sprite_partial_frames", grey_file(sheet), ["--sprites=16x16", "--metasprites", "-f"],
             lines=["2 objects in 2 frames\n"])
    # Shades from colours: clear is what becomes value 0. An RGB PNG takes
    # each colour's nearest level (near-white is clear); with -c a GIF drawn
    # black at index 0 on white ranks its colours, so white is clear.
    sheet = Sheet(32, 8, (250, 250, 250))
    levels = [(240, 240, 240), (160, 160, 160), (90, 90, 90), (10, 10, 10)]
    for x0, k in ((0, 120), (16, 121), (24, 120)):
        sheet.put(x0, 0, [levels[v] for v in pattern(k)])
    modelled("sprite_rgb_png_nearest_levels", rgb_png(sheet), ["--sprites=16x8", "--metasprites", "-f"], kind="png",
             lines=["3 objects in 2 frames\n"])
    sheet = Sheet(24, 8, W)
    for x0, k in ((0, 122), (16, 123)):
        sheet.put(x0, 0, [[W, R, B, K][v] for v in pattern(k)])
    modelled("sprite_c_dark_first_gif", indexed_gif(sheet, [K, W, R, B]), ["--sprites=8x8", "-c", "--metasprites",
                                                                           "-f"], lines=["2 objects in 3 frames\n"])
    # No whole frame, and frames with nothing drawn: empty files.
    for name, size, args in (("no_whole_frame", (8, 8), ["--sprites=16x16"]),
                             ("frames_all_clear", (32, 16), ["--sprites=16x8"])):
        modelled(f"sprite_{name}", grey_file(Sheet(*size)), [*args, "--metasprites", "-f"])
    # OAM: frame 0 over 40 objects and 11 on a line; frame 1 41 objects, at
    # most 10 on a line; frame 2 40 objects, 11 on a line. Warnings only.
    sheet = Sheet(264, 40)
    a, b = pattern(30), pattern(31)
    for n, rows in enumerate([(11, 11, 11, 11, 11), (10, 8, 8, 8, 7), (11, 10, 10, 9, 0)]):
        for j, count in enumerate(rows):
            for i in range(count):
                sheet.put(88 * n + 8 * i, 8 * j, a if (i + j) % 3 else b)
    modelled("sprite_oam_warnings", grey_file(sheet), ["--sprites=88x40", "--metasprites", "-f"],
             lines=["frame 0 has 55 objects, OAM holds 40\n", "frame 2 has 11 objects on one line, a line shows 10\n"])
    # A count byte holds 255 objects a frame, a grey font 256 characters.
    for name, count in (("frame_of_255_objects", 255), ("frame_of_256_objects_refused", 256)):
        sheet = Sheet(128, 128)
        for k in range(count):
            sheet.put(8 * (k % 16), 8 * (k // 16), a)
        modelled(f"sprite_{name}", grey_file(sheet), ["--sprites=128x128", "--metasprites", "-f"],
                 before={"pic.f": b"old\n"})
    for name, count in (("256_characters", 256), ("257_characters_refused", 257)):
        sheet = Sheet(136, 128)
        for k in range(17 * 16):
            sheet.put(8 * (k % 17), 8 * (k // 17), pattern(100 + (k if k < count else 0)))
        modelled(f"sprite_{name}", grey_file(sheet), ["--sprites=8x8", "--metasprites", "-f"],
                 before={"pic.f": b"old\n"})
    # Places from the pivot up to a signed byte: -128 and 127 fit, one past
    # either is refused (frame 1's object at 248,248; frame 0's at 0,0).
    sheet = Sheet(512, 256)
    for x0, y0 in ((0, 0), (256, 0), (504, 248)):
        sheet.put(x0, y0, pattern(40 + x0 % 7))
    data = grey_file(sheet)
    for name, pivot in (("edges", "121,128"), ("dx_128_refused", "120,128"), ("dy_minus_129_refused", "121,129")):
        modelled(f"sprite_pivot_signed_byte_{name}", data, ["--sprites=256x256", f"--pivot={pivot}", "--metasprites",
                                                             "-f"], before={"pic.spr": b"old\n"})


def colour_cases():
    """--cgb sprites from an RGBA PNG: alpha 0 is clear, three colours an
    object. The colour sets {W, R, B}, {R, G} and {G, K} give the two
    palettes {W, R, B} and {R, G, K}, no other way; an object of red alone
    lies in both and takes palette 0. Characters are shared across palettes
    and mirrored; from --base=254 the third is in bank 1."""
    p0, p1, p2, p3 = pattern(50), pattern(51, (0, 1, 2)), pattern(52, (0, 1, 3)), pattern(53)
    red = pattern(54, (0, 2))
    sheet = Sheet(32, 16, CLEAR)
    sheet.put(0, 0, coloured(p0, [W, R, B]))       # places in palette 0 = clear, W, R, B
    sheet.put(8, 0, coloured(p1, [G, R]))          # palette 1 = clear, G, R, K
    sheet.put(0, 8, coloured(red, [W, R]))         # red alone
    sheet.put(8, 8, coloured(p2, [G, R, K]))
    sheet.put(16, 0, coloured(mirrored(p0, 1, 0), [G, R, K]))
    sheet.put(24, 8, coloured(tuple(v or 1 for v in p3), [W, R, B]))  # no pixel clear
    data = rgba_png(sheet)
    modelled("sprite_cgb_alpha_clear", data, ["--cgb", "--sprites=16x16", "--flip", "--base=254", "--metasprites",
                                              "-f", "--palettes"], kind="png",
             lines=["palettes: 2, the fewest\n", "optimized using 5 chars\n"])
    modelled("sprite_cgb_palettes_past_max", data, ["--cgb", "--sprites=16x16", "--max-palettes=1", "--metasprites",
                                                    "-f", "--palettes"], kind="png", before={"pic.pal": b"old\n"})
    # 8 x 16 colour objects: the pair's colours share one palette; a pair
    # mirrored top to bottom; pairs from --base=2.
    sheet = Sheet(16, 16, CLEAR)
    sheet.put(0, 0, coloured(p1, [W, R]) + coloured(red, [W, B]))
    sheet.put(8, 0, coloured(mirrored(red, 0, 1), [W, B]) + coloured(mirrored(p1, 0, 1), [W, R]))
    modelled("sprite_cgb_obj16", rgba_png(sheet), ["--cgb", "--sprites=8x16", "--obj16", "--flip", "--base=2",
                                                   "--metasprites", "-f", "--palettes"], kind="png",
             lines=["palettes: 1, the fewest\n", "optimized using 2 chars\n"])
    # Equally bright colours: the lower 15-bit value first, after clear.
    sheet = Sheet(8, 8, CLEAR)
    sheet.put(0, 0, coloured(p0, [EVEN_HIGH, W, EVEN_LOW]))
    modelled("sprite_cgb_palette_order_equal_brightness", rgba_png(sheet),
             ["--cgb", "--sprites=8x8", "--metasprites", "-f", "--palettes"], kind="png")
    # Nine objects of three colours, no colour in two: nine palettes, the
    # last past the 8 allowed.
    sheet = Sheet(72, 8, CLEAR)
    for k in range(9):
        sheet.put(8 * k, 0, coloured(p0, palette_set(k)[:3]))
    modelled("sprite_cgb_nine_palettes_refused", rgba_png(sheet), ["--cgb", "--sprites=8x8", "--metasprites",
                                                                   "--palettes"], kind="png",
             lines=["the sprites need 9 palettes, 8 are allowed !\n"])
    # A GIF's transparent index is clear.
    sheet = Sheet(16, 8, CLEAR)
    sheet.put(0, 0, coloured(p0, [W, R, B]))
    sheet.put(8, 0, coloured(mirrored(p0, 0, 1), [W, R, B]))
    modelled("sprite_cgb_gif_transparent", gif_with_transparent(sheet, [W, R, B]),
             ["--cgb", "--sprites=8x8", "--flip", "--metasprites", "-f", "--palettes"],
             lines=["optimized using 1 chars\n"])
    # Pixels that no image draws are clear: an image of 8 x 8 at 4,4 of a
    # logical screen of 16 x 16 gives each frame a quarter of it.
    image = gif_image(4, 4, 8, 8, [1 + v % 3 for v in pattern(55)], 2)
    modelled("sprite_cgb_gif_undrawn_clear", testdata.gif(16, 16, image, packed=0x81,
                                                          table=b"".join(bytes(c) for c in (W, R, B, K))),
             ["--cgb", "--sprites=8x8", "--metasprites", "-f", "--palettes"], lines=["4 objects in 4 frames\n"])
    # Four colours besides clear, and four with no clear pixel, are refused.
    sheet = Sheet(24, 8, CLEAR)
    sheet.put(0, 0, coloured(p0, [W, R, B]))
    sheet.put(8, 0, tuple(CLEAR if v == 0 else [W, R, G, B][(v + k) % 4] for k, v in enumerate(p0)))
    sheet.put(16, 0, tuple([W, R, G, B][v] for v in p0))
    modelled("sprite_cgb_four_colours_refused", rgba_png(sheet),
             ["--cgb", "--sprites=8x8", "--metasprites", "-f", "--palettes"], kind="png",
             before={"pic.spr": b"old\n"}, lines=["has 4 colours, an object shows 3 !\n"])
    # 12 objects of 4 colours (no pixel clear) among 16: 10 told, in the
    # objects' order, frame by frame.
    sheet = Sheet(32, 32, CLEAR)
    for k in range(16):
        cell = pattern(110 + k)
        sheet.put(8 * (k % 4), 8 * (k // 4), coloured(cell, [W, R, B]) if k % 4 == 0 else
                  tuple([W, R, G, B][v] for v in cell))
    modelled("sprite_cgb_twelve_objects_over_three_colours", rgba_png(sheet),
             ["--cgb", "--sprites=16x16", "--metasprites"], kind="png", lines=["... and 2 more objects\n"])


def greyed(cell, shades):
    """A cell of places 0-3 as RGB greys: 0 clear, 1-3 the `shades` (0
    white to 3 black) in order."""
    return tuple(None if v == 0 else sprite_model.GREYS[shades[v - 1]] for v in cell)


def gif_with_clear_index(sheet):
    """A GIF of the four greys at indices 0 to 3 (values None: index 4, its
    transparent colour, magenta)."""
    from PIL import Image
    im = Image.new("P", (sheet.width, sheet.height))
    im.putpalette([c for v in range(4) for c in sprite_model.GREYS[v]] + [255, 0, 255])
    im.putdata([4 if p is None else p for p in sheet.pixels])
    out = io.BytesIO()
    im.save(out, "GIF", transparency=4, optimize=False)
    return out.getvalue()


def grey_palette_cases():
    """Grey sprites in two object palettes: what the picture leaves clear
    (alpha 0, a GIF's transparent colour) is clear and a drawn white is
    shown. The shade sets {0, 1, 2} and {1, 2, 3} give OBP0 = clear, white,
    light, dark (0x90) and OBP1 = clear, light, dark, black (0xE4), no other
    way; an object of light and dark alone lies in both and takes OBP0."""
    p3, p2, p1 = pattern(60), pattern(61, (0, 1, 2)), pattern(62, (0, 1))
    sheet = Sheet(32, 16, CLEAR)
    sheet.put(0, 0, greyed(p3, [0, 1, 2]))
    sheet.put(8, 0, greyed(p3, [1, 2, 3]))             # the same pattern in OBP1: the same character
    sheet.put(0, 8, greyed(p2, [1, 2]))                # in both: OBP0
    sheet.put(16, 0, greyed(p1, [3]))                  # black alone: OBP1
    sheet.put(24, 8, greyed(mirrored(p3, 1, 0), [0, 1, 2]))
    data = rgba_png(sheet)
    args = ["--sprites=16x16", "--flip", "--metasprites", "-f", "--palettes"]
    modelled("sprite_grey_two_palettes", data, args, kind="png",
             lines=["palettes: 2, the fewest\n", "optimized using 3 chars\n"])
    twinned("metasprites_grey_palettes_source_twins", data, args, "png",
            {"pic.spr": ("metasprites", [("FRAMES", 2)]), "pic.f": ("font", [("CHARACTERS", 3)]),
             "pic.pal": ("palettes", [("PALETTES", 2)])})
    # The shades from -c: the same sheet as a GIF of its greys and a
    # transparent colour, ranked among those drawn (the clear one is none).
    greys = sprite_model.GREYS
    modelled("sprite_grey_two_palettes_gif_c", gif_with_transparent(sheet, [greys[3], greys[0], greys[2], greys[1]]),
             args + ["-c"])
    # A drawn white in one palette: a GIF's transparent colour is clear,
    # its index 0 white and shown.
    sheet = Sheet(16, 8, CLEAR)
    sheet.put(0, 0, tuple(None if v == 0 else v - 1 for v in pattern(63, (0, 1, 2, 3))))  # white, light, dark
    sheet.put(8, 0, tuple(None if v == 0 else 2 * (v - 1) for v in pattern(64, (0, 1, 2))))  # white, dark
    modelled("sprite_grey_gif_drawn_white", gif_with_clear_index(sheet), ["--sprites=16x8", "--metasprites", "-f",
                                                                         "--palettes"],
             lines=["palettes: 1, the fewest\n"])
    # No white drawn: the shades are the indices through OBP0 = 0xE4 (OBP1
    # the same), as ever.
    sheet = Sheet(16, 8, CLEAR)
    sheet.put(0, 0, greyed(pattern(65), [1, 2, 3]))
    sheet.put(8, 0, greyed(pattern(66, (0, 1, 2)), [1, 3]))
    modelled("sprite_grey_no_white_keeps_indices", rgba_png(sheet), ["--sprites=8x8", "--metasprites", "-f",
                                                                     "--palettes"], kind="png")
    # An opaque sheet has nothing clear but value 0, as ever.
    sheet = Sheet(16, 8)
    sheet.put(8, 0, pattern(67))
    modelled("sprite_grey_opaque_value_0_clear", grey_file(sheet), ["--sprites=8x8", "--metasprites", "-f",
                                                                    "--palettes=regs.pal"],
             lines=["1 objects in 2 frames\n"])
    # Four objects of 3 shades, each pair 4 together: 4 palettes, 2 allowed.
    sheet = Sheet(32, 8, CLEAR)
    for k, shades in enumerate(([0, 1, 2], [0, 1, 3], [0, 2, 3], [1, 2, 3])):
        sheet.put(8 * k, 0, greyed(pattern(68 + k), shades))
    modelled("sprite_grey_four_palettes_refused", rgba_png(sheet), ["--sprites=8x8", "--metasprites", "-f",
                                                                    "--palettes"], kind="png",
             before={"pic.pal": b"old\n"}, lines=["the sprites need 4 palettes, 2 are allowed !\n"])
    # An object of all four shades is refused.
    sheet = Sheet(16, 8, CLEAR)
    sheet.put(0, 0, greyed(pattern(72), [0, 1, 2]))
    sheet.put(8, 0, tuple(sprite_model.GREYS[v] for v in pattern(73)))
    modelled("sprite_grey_four_shades_refused", rgba_png(sheet), ["--sprites=8x8", "--metasprites", "-f"],
             kind="png", before={"pic.spr": b"old\n"}, lines=["has 4 colours, an object shows 3 !\n"])
    # A grey background's palettes file is BGP.
    sheet = Sheet(16, 8)
    sheet.put(0, 0, pattern(74))
    modelled("grey_background_palettes_bgp", grey_file(sheet), ["-m", "-f", "--palettes"])


def grey_given_colours_cases():
    """Grey sprites with --colours: given colour k is shade k, whatever its
    brightness, clear pixels stay clear, and the objects' shades are packed
    into OBP0 and OBP1 as a sheet drawn in the four greys would be. The
    expected bytes are the model's for that grey sheet."""
    given = [(255, 255, 255), (0x34, 0x68, 0x56), (0xE0, 0xF8, 0xD0), (0x88, 0xC0, 0x70)]  # index 1 dark
    given_text = ",".join("#%02x%02x%02x" % c for c in given)
    p3, p2 = pattern(80), pattern(81, (0, 1, 2))
    sheet = Sheet(24, 16, CLEAR)
    sheet.put(0, 0, greyed(p3, [0, 1, 2]))
    sheet.put(8, 0, greyed(p3, [1, 2, 3]))
    sheet.put(16, 8, greyed(p2, [1, 3]))
    sheet.put(0, 8, greyed(pattern(82, (0, 1)), [0]))  # white alone
    in_given = Sheet(24, 16, CLEAR)
    in_given.pixels = [None if p is None else given[sprite_model.GREYS.index(p)] for p in sheet.pixels]
    args = ["--sprites=8x8", "--metasprites", "-f", "--palettes"]
    for name, data, kind in (("sprite_grey_given_colours", rgba_png(in_given), "png"),
                             ("sprite_grey_given_colours_gif", gif_with_transparent(in_given, given), "gif")):
        picture = f"pic.{kind}"
        stdout, outputs, status = sprite_model.convert(picture, rgba_png(sheet), args)
        assert status == 0 and "palettes: 2, the fewest\n" in stdout, stdout
        stdout = stdout.replace("converting png", f"converting {kind}")
        case("peltra", name, [picture, *args, f"--colours={given_text}"], stdout, files={picture: data}, expect=outputs)
    # A drawn colour that none given is: named, nothing written.
    in_given.put(16, 0, tuple([(0x12, 0x34, 0x56)] + [None] * 63))
    case("peltra", "sprite_grey_given_colours_unmatched", ["pic.png", *args, f"--colours={given_text}"],
         "converting png pic.png with the size 24*16\npixel 16,0 is #123456, which no given colour is !\n"
         "nothing written\n", files={"pic.png": rgba_png(in_given), "pic.spr": b"old\n"},
         expect={"pic.spr": b"old\n"}, status=1)


def unfinished_input_cases():
    """Grey sprites write what was decoded, as the backgrounds do: after a
    stray argument, and from a GIF whose bytes end inside its image (the
    last sub-block and the trailer cut off after every pixel is drawn); the
    run still ends with status 1."""
    sheet = Sheet(16, 8)
    sheet.put(0, 0, pattern(50))
    sheet.put(8, 0, pattern(51))
    data = grey_file(sheet)
    args = ["--sprites=8x8", "--metasprites", "-f"]
    stdout, outputs, status = sprite_model.convert("pic.gif", data, args, {"pic.gif": data})
    assert status == 0, stdout
    case("peltra", "sprite_grey_stray_argument_still_writes", ["pic.gif", "stray", *args],
         'syntax error "stray"\n' + stdout, files={"pic.gif": data}, expect=outputs, status=1)
    converting, rest = stdout.split("\n", 1)
    case("peltra", "sprite_grey_cut_short_still_writes", ["pic.gif", *args],
         converting + "\npic.gif ends inside image 1: the picture is incomplete !\n" + rest,
         files={"pic.gif": data[:-2]}, expect=outputs, status=1)


def metatile_cases():
    # Blocks of 2 x 2 cells (top left, top right, bottom left, bottom
    # right): numbered row by row, their characters column by column.
    cells = [pattern(60 + k) for k in range(6)]
    x = [0, 1, 2, 3]
    blocks = [[x, [3, 2, 1, 0], [4] * 4, x], [[0, 0, 5, 0], x, [4] * 4, [3, 2, 1, 0]]]
    sheet = Sheet(64, 32)
    for by, row in enumerate(blocks):
        for bx, block in enumerate(row):
            for k, n in enumerate(block):
                sheet.put(16 * bx + 8 * (k % 2), 16 * by + 8 * (k // 2), cells[n])
    modelled("metatile_grey_16x16", grey_file(sheet), ["--metatiles=16x16", "-m", "--metatile-defs", "-f"],
             lines=["optimized using 6 chars\n", "optimized using 4 metatiles\n"])
    # Partial blocks: 5 x 3 cells in blocks of 2 x 2.
    sheet = Sheet(40, 24)
    for i in range(5):
        for j in range(3):
            sheet.put(8 * i, 8 * j, cells[(i + 2 * j) % 6])
    modelled("metatile_partial_blocks", grey_file(sheet), ["--metatiles=16x16", "-m", "--metatile-defs"])
    # n characters in blocks of 2 x 1 give n * n distinct blocks (then some
    # again): 256 take a byte a block, 289 two.
    for name, n, rows, line in (("256_blocks", 16, 17, "optimized using 256 metatiles\n"),
                                ("over_256_blocks", 17, 19, "289 metatiles: the block map takes 2 bytes a block\n")):
        chars = [pattern(70 + k) for k in range(n)]
        sheet = Sheet(256, 8 * rows)
        for k in range(16 * rows):
            block = k % (n * n)
            sheet.put(16 * (k % 16), 8 * (k // 16), chars[block // n])
            sheet.put(16 * (k % 16) + 8, 8 * (k // 16), chars[block % n])
        modelled(f"metatile_{name}", grey_file(sheet), ["--metatiles=16x8", "-m", "--metatile-defs", "-f"],
                 lines=[line])
    # Colour: the same characters under other palettes, or mirrored, are
    # other blocks; the same block again is one.
    s1, s2 = lightest_first([W, R, G, B]), lightest_first([Y, C, M, K])
    p = [pattern(80 + k) for k in range(4)]
    sheet = Sheet(64, 16)
    for n, (palettes, flips) in enumerate([((0, 0, 1, 1), (0, 0, 0, 0)), ((1, 1, 0, 0), (0, 0, 0, 0)),
                                           ((0, 0, 1, 1), (0, 0, 0, 0)), ((0, 0, 1, 1), (1, 0, 0, 0))]):
        for k in range(4):
            sheet.put(16 * n + 8 * (k % 2), 8 * (k // 2), [[s1, s2][palettes[k]][v] for v in
                                                          mirrored(p[k], flips[k], 0)])
    for name, base in (("attributes", []), ("base_254", ["--base=254"])):
        modelled(f"metatile_cgb_{name}", rgba_png(sheet), ["--cgb", "--flip", *base, "--metatiles=16x16", "-m",
                                                            "--attributes", "--metatile-defs", "-f", "--palettes"],
                 kind="png", lines=["optimized using 4 chars\n", "optimized using 3 metatiles\n"])
    # Their source twins: each output's bytes under its label, and the
    # constants of every output in one file.
    args = ["--cgb", "--flip", "--metatiles=16x16", "-m", "--attributes", "--metatile-defs", "-f", "--palettes"]
    twinned("metatile_cgb_source_twins", rgba_png(sheet), args, "png",
            {"pic.m": ("map", [("WIDTH", 8), ("HEIGHT", 2), ("METATILES_WIDE", 4), ("METATILES_HIGH", 1)]),
             "pic.atr": ("attributes", [("WIDTH", 8), ("HEIGHT", 2)]),
             "pic.mtd": ("metatiles", [("METATILES", 3)]), "pic.f": ("font", [("CHARACTERS", 4)]),
             "pic.pal": ("palettes", [("PALETTES", lambda outputs: len(outputs["pic.pal"]) // 8)])})


def twinned(name, data, args, kind, kinds):
    """A case of rgbasm source twins, written from the model's outputs:
    each output's twin after it, then the constants file of them all.
    `kinds` gives each output's kind and constants (a value may be worked
    out from the outputs)."""
    picture = f"pic.{kind}"
    stdout, outputs, status = sprite_model.convert(picture, data, args, {picture: data})
    assert status == 0, stdout
    constants = {output: [(n, v(outputs) if callable(v) else v) for n, v in pairs]
                 for output, (_, pairs) in kinds.items()}
    twins = {f"{output}.asm": rgbasm_twin(output, twin_kind, outputs[output])
             for output, (twin_kind, _) in kinds.items()}
    written = [line.split()[-2] for line in stdout.splitlines() if line.startswith("writing")]
    assert sorted(written) == sorted(kinds), written
    twins["pic.inc"] = rgbasm_constants([(o, kinds[o][0], outputs[o], constants[o]) for o in written])
    lines = "".join(line + (f"writing source {line.split()[-2]}.asm ...\n" if line.startswith("writing") else "")
                    for line in stdout.splitlines(keepends=True)) + "writing source pic.inc ...\n"
    case("peltra", name, [picture, *args, "--source=rgbasm"], lines, files={picture: data},
         expect={**outputs, **twins})


def metatile_shape_cases():
    """Blocks of other shapes: taller than wide, wider than tall, as large
    as the picture, partial both ways; a few characters picked by a rule,
    so that some blocks repeat, far apart as well as side by side."""
    chars = [pattern(300 + k) for k in range(5)]
    for size, (columns, rows) in (("8x16", (4, 5)), ("8x24", (3, 7)), ("24x16", (7, 5)), ("32x32", (8, 4)),
                                  ("64x32", (8, 4))):
        sheet = Sheet(8 * columns, 8 * rows)
        for i in range(columns):
            for j in range(rows):
                sheet.put(8 * i, 8 * j, chars[(i * i + 2 * j + (i * j) % 3) % 5])
        modelled(f"metatile_shape_{size}", grey_file(sheet), [f"--metatiles={size}", "-m", "--metatile-defs", "-f"])
    # Colour: tall blocks of characters numbered across the two banks, in
    # two palettes and mirrored; 8 x 8 blocks of 130 characters in two
    # palettes are 260 blocks, two bytes a block.
    s1, s2 = lightest_first([W, R, G, B]), lightest_first([Y, C, M, K])
    p = [pattern(320 + k) for k in range(3)]
    sheet = Sheet(48, 32)
    for i in range(6):
        for j in range(4):
            colours = [s1, s2][(i // 2 + j) % 2]
            sheet.put(8 * i, 8 * j, [colours[v] for v in mirrored(p[(i + j * j) % 3], (i * j) % 2, 0)])
    modelled("metatile_cgb_8x16_base_255", rgba_png(sheet), ["--cgb", "--flip", "--base=255", "--metatiles=8x16", "-m",
                                                             "--attributes", "--metatile-defs", "-f", "--palettes"],
             kind="png", lines=["optimized using 3 chars\n"])
    many = [pattern(400 + k) for k in range(130)]
    sheet = Sheet(160, 104)
    for k in range(260):
        sheet.put(8 * (k % 20), 8 * (k // 20), [[s1, s2][k // 130][v] for v in many[k % 130]])
    modelled("metatile_cgb_260_blocks", rgba_png(sheet), ["--cgb", "--metatiles=8x8", "-m", "--metatile-defs"],
             kind="png", lines=["260 metatiles: the block map takes 2 bytes a block\n"])


def tileset_cases():
    t = [pattern(90 + k) for k in range(3)]
    new = pattern(95)
    sheet = Sheet(32, 8)
    for i, cell in enumerate([t[2], new, t[0], new]):
        sheet.put(8 * i, 0, cell)
    pic = grey_file(sheet)
    # The font written back over the tileset, as a Makefile chain does.
    modelled("tileset_background", pic, ["--tileset=shared.f", "-m", "-f=shared.f"], files={"shared.f": font(t)},
             lines=["optimized using 4 chars\n"])
    modelled("tileset_with_metatiles", pic, ["--tileset=shared.f", "--metatiles=16x8", "-m", "--metatile-defs", "-f"],
             files={"shared.f": font(t)})
    for name, files in (("17_bytes_refused", {"t.f": font(t[:1]) + b"\x01"}), ("missing", {}),
                        ("257_characters_refused", {"t.f": font([t[0]] * 257)})):
        modelled(f"tileset_{name}", pic, ["--tileset=t.f", "-m", "-f"], files=files, before={"pic.m": b"old\n"})
    # Colour: the tileset's characters are palette places, numbered from
    # --base, the third in bank 1; found as they are and mirrored.
    s1, s2 = (lightest_first(colours) for colours in ([W, R, G, B], [Y, C, M, K]))
    sheet = Sheet(32, 8)
    for i, (cell, colours) in enumerate([(t[2], s1), (mirrored(t[0], 1, 0), s2), (new, s1),
                                         (mirrored(new, 0, 1), s2)]):
        sheet.put(8 * i, 0, [colours[v] for v in cell])
    modelled("tileset_cgb_base_254", rgba_png(sheet), ["--cgb", "--flip", "--base=254", "--tileset=t.f", "-m",
                                                       "--attributes", "-f", "--palettes"], kind="png",
             files={"t.f": font(t)}, lines=["optimized using 4 chars\n"])
    modelled("tileset_cgb_with_metatiles", rgba_png(sheet), ["--cgb", "--flip", "--base=254", "--tileset=t.f",
                                                             "--metatiles=16x8", "-m", "--metatile-defs"], kind="png",
             files={"t.f": font(t)}, lines=["optimized using 2 metatiles\n"])
    modelled("tileset_cgb_258_characters_refused", rgba_png(sheet), ["--cgb", "--base=255", "--tileset=t.f", "-m",
                                                                     "-f"], kind="png", files={"t.f": font(t * 86)},
             before={"pic.m": b"old\n"}, lines=["holds more characters than the 257 that fit !\n"])
    # A folder opens as a file on POSIX systems and then fails to read; on
    # Windows it does not open at all.
    error_cases("peltra", [
        (f"tileset_is_folder{suffix}", ["pic.gif", "--tileset=t", "-m"], {"pic.gif": pic, "t/keep": ""},
         f"converting gif pic.gif with the size 32*8\nError {verb} t !\n", 1, {}, only)
        for suffix, verb, only in (("", "reading", "posix"), ("_windows", "opening", "windows"))])
    # Sprites: a tileset character mirrored is found with its number.
    sheet = Sheet(24, 8)
    for i, cell in enumerate([mirrored(t[1], 1, 0), new, t[0]]):
        sheet.put(8 * i, 0, cell)
    modelled("tileset_sprites_flip", grey_file(sheet), ["--sprites=8x8", "--flip", "--tileset=t.f", "--metasprites",
                                                        "-f"], files={"t.f": font(t[:2])},
             lines=["optimized using 3 chars\n"])
    # 8 x 16 objects after a tileset of 3: a zero character makes the pairs
    # start at even numbers; after one of 2 they follow it.
    a, b, c = pattern(96), pattern(97), pattern(98)
    sheet = Sheet(16, 16)
    sheet.put(0, 0, a + b)
    sheet.put(8, 0, c + a)
    for name, count, line in (("odd", 3, "optimized using 8 chars\n"), ("even", 2, "optimized using 6 chars\n")):
        modelled(f"tileset_obj16_{name}", grey_file(sheet), ["--sprites=8x16", "--obj16", "--tileset=t.f",
                                                            "--metasprites", "-f"], files={"t.f": font(t[:count])},
                 lines=[line])
    # A tileset's pairs are its characters from even numbers: a, b at 0 and
    # 1 are the pair, at 1 and 2 they are none (the pair is added).
    for name, tiles, line in (("pair_found", [a, b], "optimized using 4 chars\n"),
                              ("pair_at_odd_number_not_found", [t[0], a, b], "optimized using 8 chars\n")):
        modelled(f"tileset_obj16_{name}", grey_file(sheet), ["--sprites=8x16", "--obj16", "--flip", "--tileset=t.f",
                                                            "--metasprites", "-f"], files={"t.f": font(tiles)},
                 lines=[line])


def distinct_count_cases():
    """Too many characters for a font: the count told is of the picture's
    distinct cells and the tileset's characters together, each once, as a
    set of the cells read back from the GIF counts them (a tileset
    character that a cell has is one character)."""
    cells = [pattern(200 + k) for k in range(280)]
    sheet = Sheet(144, 128)
    for k in range(18 * 16):
        sheet.put(8 * (k // 16), 8 * (k % 16), cells[k % len(cells)])  # columns of 16; 8 cells again
    data = grey_file(sheet)
    w, h, values = sprite_model.grey_picture(data)
    in_picture = {sprite_model.cell_of(values, w, 8 * i, 8 * j) for i in range(w // 8) for j in range(h // 8)}
    assert len(in_picture) == 280
    new = [pattern(600 + k) for k in range(3)]
    for name, tiles in (("no_tileset", None),
                        ("tileset_partly_in_picture", [cells[3], new[0], cells[200], new[0], new[1]]),
                        ("tileset_all_in_picture", [cells[9], cells[9], cells[279]]),
                        ("tileset_of_256_new", [pattern(700 + k) for k in range(256)])):
        args = ["-m", "-f"] + ([] if tiles is None else ["--tileset=t.f"])
        files = {"pic.gif": data, **({} if tiles is None else {"t.f": font(tiles)})}
        count = len(in_picture | set(tiles or []))
        case("peltra", f"distinct_count_{name}", ["pic.gif", *args],
             f"converting gif pic.gif with the size {w}*{h}\n"
             "gif too komplex to optimize it !\n"
             f"the picture has {count} distinct characters; a font holds 256\n"
             + ("--cgb holds 512\n" if count <= 512 else ""),
             files={**files, "pic.m": b"old\n"}, status=1)


def refusal_cases():
    sheet = Sheet(16, 16)
    sheet.put(0, 0, pattern(99))
    pic = {"pic.gif": grey_file(sheet), "pic.f": b"old font\n"}
    conv = "converting gif pic.gif with the size 16*16\n"
    table = []
    for name, args, line in (
            ("sprite_with_map", ["--sprites=16x16", "-m", "-f"], conv + "-m cannot go with --sprites !\n"),
            ("sprite_with_screen", ["-p", "--sprites=8x8", "--metasprites"], conv + "-p cannot go with --sprites !\n"),
            ("sprite_with_metatiles", ["--sprites=16x16", "--metatiles=16x16", "-f"],
             conv + "--metatiles cannot go with --sprites !\n"),
            ("sprite_with_attributes", ["--cgb", "--sprites=8x8", "--attributes", "-f"],
             conv + "--attributes cannot go with --sprites !\n"),
            ("sprite_obj16_height_24", ["--sprites=8x24", "--obj16", "-f"],
             conv + "--sprites=8x24: 8x16 objects need a height that is a multiple of 16 !\n"),
            ("sprite_obj16_odd_base", ["--cgb", "--sprites=8x16", "--obj16", "--base=3", "-f"],
             conv + "--base=3: 8x16 objects start at even characters !\n"),
            ("sprite_pivot_without_sprites", ["--pivot=8,16", "-f"], conv + "--pivot=8,16 needs --sprites !\n"),
            ("sprite_obj16_without_sprites", ["--OBJ16", "-f"], conv + "--OBJ16 needs --sprites !\n"),
            ("sprite_metasprites_without_sprites", ["--metasprites=x.spr", "-f"],
             conv + "--metasprites=x.spr needs --sprites !\n"),
            ("sprite_flip_alone", ["--flip", "--metatiles=16x16", "-m"], conv + "--flip needs --cgb or --sprites !\n"),
            ("sprite_size_not_multiple_of_8", ["--sprites=12x16", "-f"], 'syntax error "--sprites=12x16"\n--sprites takes multiples of 8: 12x16\n' + conv),
            ("sprite_size_past_256", ["--sprites=8x264", "-f"], 'syntax error "--sprites=8x264"\n--sprites takes WxH, each 8 to 256: 8x264\n' + conv),
            ("metatile_size_0", ["--metatiles=16x0", "-m"], 'syntax error "--metatiles=16x0"\n--metatiles takes WxH, each 8 to 256: 16x0\n' + conv),
            ("sprite_pivot_with_trailing_characters", ["--sprites=16x16", "--pivot=8,16junk", "-f"],
             'syntax error "--pivot=8,16junk"\n--pivot takes two numbers, x,y: 8,16junk\n' + conv),
            ("sprite_pivot_twice", ["--sprites=16x16", "--pivot=8,8", "--pivot=0,0", "-f"],
             'syntax error "--pivot=0,0"\n--pivot is given twice\n' + conv),
            ("tileset_without_a_name", ["--tileset=", "-m"],
             'syntax error "--tileset="\n--tileset takes a file\'s name\n' + conv),
            ("metasprites_twice", ["--sprites=16x16", "--metasprites=a.spr", "--metasprites=b.spr"],
             'syntax error "--metasprites=b.spr"\n--metasprites is given twice\n' + conv),
            ("metatile_defs_without_metatiles", ["--metatile-defs", "-m"],
             conv + "--metatile-defs needs --metatiles !\n")):
        table.append((name, ["pic.gif", *args], pic, line + "nothing written\n", 1, {}, None))
    error_cases("peltra", table)


def peltra_sprite_cases():
    if importlib.util.find_spec("PIL") is None:
        if sys.executable == "/usr/bin/python3" or not os.path.exists("/usr/bin/python3"):
            raise SystemExit("the sprite cases need Pillow (python3-pil)")
        subprocess.run(["/usr/bin/python3", os.path.abspath(__file__)], check=True)
        return
    mirror_cases()
    tall_cases()
    frame_cases()
    unfinished_input_cases()
    colour_cases()
    grey_palette_cases()
    grey_given_colours_cases()
    metatile_cases()
    metatile_shape_cases()
    tileset_cases()
    distinct_count_cases()
    refusal_cases()


if __name__ == "__main__":
    peltra_sprite_cases()
