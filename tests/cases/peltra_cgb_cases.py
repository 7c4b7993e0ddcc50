"""PELTRA's colour-mode (--cgb) end-to-end cases: small pictures drawn cell by
cell, written as GIF or PNG files by the plain writers below, with every
expected byte from the model in ../cgb_model.py. Where Pillow is at hand,
each written picture is read back with it and must be the one drawn."""
import os
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
import cgb_model  # noqa: E402
import testdata  # noqa: E402
from case_writer import case, error_cases  # noqa: E402

# Colours well apart in 15 bits.
W, K = (255, 255, 255), (0, 0, 0)
R, G, B = (255, 0, 0), (0, 255, 0), (0, 0, 255)
C, M, Y = (0, 255, 255), (255, 0, 255), (255, 255, 0)
GREY, BROWN, ORANGE, NAVY = (128, 128, 128), (140, 70, 20), (255, 140, 0), (0, 0, 120)
PINK, OLIVE, TEAL, PURPLE = (255, 160, 200), (120, 120, 0), (0, 120, 120), (110, 0, 150)
# Equal to R in 15 bits: one colour with it.
NEAR_R = (252, 2, 3)
# Equally bright in 15 bits (77,484): a green, and a red of higher value.
EVEN_LOW, EVEN_HIGH = (0, 132, 0), (206, 16, 57)
assert cgb_model.colour15(NEAR_R) == cgb_model.colour15(R)
assert cgb_model.brightness(cgb_model.colour15(EVEN_LOW)) == cgb_model.brightness(cgb_model.colour15(EVEN_HIGH))
assert cgb_model.colour15(EVEN_LOW) < cgb_model.colour15(EVEN_HIGH)


def palette_set(k):
    """Four colours of palette k of 9, no colour in two of them."""
    return [((37 * k + 11 * n) % 256, (90 * n + 13 * k) % 256, (200 - 20 * k + 50 * n) % 256) for n in range(4)]


assert len({cgb_model.colour15(c) for k in range(9) for c in palette_set(k)}) == 36


# ------------------------------------------------------------ patterns

def stripes(colours, shift=0):
    """A cell that uses every one of `colours`: diagonal stripes."""
    return [colours[(x + y + shift) % len(colours)] for y in range(8) for x in range(8)]


def every(colours):
    """A cell of up to 64 colours, each at least once."""
    return [colours[p % len(colours)] for p in range(64)]


def lightest_first(colours):
    """The colours in the order a palette holds them, so that places drawn
    into them are the character's values."""
    return [cgb_model.rgb8(c) for c in cgb_model.palette_order([cgb_model.colour15(c) for c in colours])
            [:len(colours)]]


def plain(colour):
    return [colour] * 64


def from_places(places, colours):
    """A cell of 64 places (0-3) into `colours`."""
    return [colours[p] for p in places]


def numbered(k, colours):
    """Cell k of a run of distinct cells: the top two rows spell k in
    colours 0 and 3, the rest holds all four colours."""
    places = [3 * ((k >> p) & 1) for p in range(16)] + [p % 4 for p in range(16, 64)]
    return from_places(places, colours)


def picture(cells_x, cells_y, cell):
    """A picture's width, height and one layer: `cell(i, j)` colours cell
    i, j."""
    return 8 * cells_x, 8 * cells_y, [cgb_model.grid_layer(cells_x, cells_y, cell)]


def rows_of(rows):
    """A picture from its cells, row by row."""
    return picture(len(rows[0]), len(rows), lambda i, j: rows[j][i])


# ------------------------------------------------------------ files

def png_chunk(kind, data):
    return len(data).to_bytes(4, "big") + kind + data + zlib.crc32(kind + data).to_bytes(4, "big")


def png_file(width, height, pixels, alpha=False):
    """An 8-bit RGB (or, with `alpha`, RGBA) PNG of the pixels, row by row."""
    channels = 4 if alpha else 3
    raw = b"".join(b"\0" + b"".join(bytes(p[:channels]) for p in pixels[y * width:(y + 1) * width])
                   for y in range(height))
    header = width.to_bytes(4, "big") + height.to_bytes(4, "big") + bytes([8, 6 if alpha else 2, 0, 0, 0])
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) + png_chunk(b"IDAT", zlib.compress(raw))
            + png_chunk(b"IEND", b""))


def png_indexed(width, height, indices, palette, alphas=b""):
    """An 8-bit indexed PNG: `palette` the PLTE bytes, `alphas` the tRNS."""
    raw = b"".join(b"\0" + bytes(indices[y * width:(y + 1) * width]) for y in range(height))
    header = width.to_bytes(4, "big") + height.to_bytes(4, "big") + bytes([8, 3, 0, 0, 0])
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) + png_chunk(b"PLTE", palette)
            + (png_chunk(b"tRNS", alphas) if alphas else b"") + png_chunk(b"IDAT", zlib.compress(raw))
            + png_chunk(b"IEND", b""))


def lzw_roots(indices, m):
    """Image data that gives `indices`: root codes only, a clear code before
    the code width would grow."""
    clear = 1 << m
    codes = []
    for k in range(0, len(indices), clear - 2):
        codes.append((clear, m + 1))
        codes += [(v, m + 1) for v in indices[k:k + clear - 2]]
    return testdata.pack(*codes, (clear + 1, m + 1))


def table_of(colours):
    """A colour table's bits and bytes for `colours`, filled up with black."""
    bits = 1
    while 1 << bits < len(colours):
        bits += 1
    return bits, b"".join(bytes(c) for c in colours) + bytes(3 * ((1 << bits) - len(colours)))


def gif_image(left, top, width, height, indices, bits, local=None, transparent=None):
    """An image block (`local`: its table's bytes), after a graphic control
    extension when a `transparent` index is given."""
    extension = b""
    if transparent is not None:
        extension = b"!\xf9\x04\x01\x00\x00" + bytes([transparent]) + b"\x00"
    m = max(2, bits)
    packed = 0x80 | (bits - 1) if local else 0
    return extension + testdata.image(left, top, width, height, lzw_roots(indices, m), min_code_size=m,
                                      packed=packed, local_table=local or b"")


def gif_file(width, height, pixels):
    """A GIF of one image and a global table of the pixels' colours in the
    order they first appear."""
    colours = list(dict.fromkeys(pixels))
    bits, table = table_of(colours)
    index = {c: k for k, c in enumerate(colours)}
    return testdata.gif(width, height, gif_image(0, 0, width, height, [index[p] for p in pixels], bits),
                        packed=0x80 | (bits - 1), table=table)


def checked_by_pillow(data, source):
    """Reads a one-image file back with Pillow, where it is at hand: it must
    give the picture drawn."""
    try:
        from PIL import Image
    except ImportError:
        return
    import io
    im = Image.open(io.BytesIO(data)).convert("RGBA")
    w, h, layers = source
    want = cgb_model.compose(layers, w, h)
    got = cgb_model.compose([(0, 0, im.size[0], im.size[1],
                              [W if a == 0 else (r, g, b) for r, g, b, a in im.getdata()])], w, h)
    if im.size != (w, h) or got != want:
        raise SystemExit("a written picture reads back otherwise")


def picture_file(kind, source, alpha=False):
    w, h, layers = source
    pixels = layers[0][4]
    data = png_file(w, h, pixels, alpha) if kind == "png" else gif_file(w, h, pixels)
    checked_by_pillow(data, source)
    return data


# ------------------------------------------------------------ cases

def cgb(name, source, args, kind="gif", files=None, data=None, incomplete=None):
    """A case whose stdout, status and outputs come from the model."""
    picture_name = "pic." + kind
    data = data or picture_file(kind, source)
    try:
        stdout, outputs, status = cgb_model.convert(picture_name, kind, source, args, incomplete)
    except SystemExit as e:
        raise SystemExit(f"cgb_{name}: {e}")
    case("peltra", "cgb_" + name, [picture_name, *args], stdout, files={picture_name: data, **(files or {})},
         expect=outputs, status=status)


ALL = ["-m", "-f", "--attributes", "--palettes"]


def palette_cases():
    four = [W, R, G, B]
    # One palette: every cell a part of the same four colours; NEAR_R is R.
    cgb("one_palette", rows_of([[stripes(four), stripes([W, R]), plain(G)],
                                [every([R, NEAR_R, G, B, W]), stripes([B, G, R]), plain(NEAR_R)]]),
        ["--cgb", *ALL])
    # Exactly 8 palettes, numbered row by row (the top row 0 to 3), not in
    # the characters' column order.
    eight = [stripes(palette_set(k)) for k in range(8)]
    cgb("eight_palettes", rows_of([eight[0:4], eight[4:8]]), ["--cgb", *ALL], kind="png")
    # Palettes of 2 and 3 colours (black among them) take black after their
    # colours; 2 + 3 colours do not fit one palette.
    cgb("palettes_filled_with_black", rows_of([[stripes([Y, NAVY]), stripes([C, K, ORANGE])],
                                               [stripes([R, G, B, W]), stripes([B, G, R])]]),
        ["--cgb", "--palettes", "-m"])
    # Equally bright colours: the lower 15-bit value first, though the other
    # comes first in the picture.
    cgb("palette_order_equal_brightness", rows_of([[stripes([EVEN_HIGH, W, EVEN_LOW, K])]]),
        ["--cgb", "--palettes", "-f"])
    # A cell whose colours lie in two palettes takes the lower-numbered:
    # white alone, after both are numbered, takes palette 0; W, R palette 1.
    cgb("lowest_numbered_palette", rows_of([[stripes([W, C, M, Y]), stripes([W, R, G, B]), plain(W),
                                             stripes([W, R])]]), ["--cgb", "--attributes", "--palettes"])


def character_cases():
    # The same places under two palettes are one character.
    places = [(x * y + x) % 4 for y in range(8) for x in range(8)]
    cgb("character_shared_across_palettes",
        rows_of([[from_places(places, lightest_first([W, R, G, B])),
                  from_places(places, lightest_first([PINK, OLIVE, TEAL, PURPLE]))]]), ["--cgb", *ALL])
    # --flip: the other three cells mirror the first (left-right, top-bottom,
    # both); without it they are four characters. Place 3 in corner 0,0 and
    # a bar along the top mark the pattern's way round.
    base = [3 if (x, y) == (0, 0) else 2 if y == 0 and x < 5 else 1 if x == 7 and y > 4 else 0
            for y in range(8) for x in range(8)]
    mirrors = [cgb_model.mirrored(base, lr, tb) for lr, tb in ((0, 0), (1, 0), (0, 1), (1, 1))]
    four = [W, R, G, K]
    flips = rows_of([[from_places(mirrors[0], four), from_places(mirrors[1], four)],
                     [from_places(mirrors[2], four), from_places(mirrors[3], four)]])
    cgb("flip_all_mirrors", flips, ["--cgb", "--flip", "-m", "-f", "--attributes"])
    cgb("flip_off", flips, ["--cgb", "-m", "-f", "--attributes"])
    # A mirrored cell under another palette: the same character, both bits.
    cgb("flip_across_palettes", rows_of([[from_places(mirrors[0], four),
                                          from_places(mirrors[3], lightest_first([PINK, OLIVE, TEAL, PURPLE]))]]),
        ["--cgb", "--flip", "-m", "-f", "--attributes", "--palettes"])
    # A cell that is its own half turn equals the stored character both
    # mirrored left-right and top-bottom: left-right is tried first.
    turned = [3 if (x, y) in ((0, 0), (7, 7)) else 0 for y in range(8) for x in range(8)]
    stored = cgb_model.mirrored(turned, True, False)
    cgb("flip_left_right_tried_first", rows_of([[from_places(stored, four)], [from_places(turned, four)]]),
        ["--CGB", "--FLIP", "-m", "-f", "--attributes"])
    # Characters past 256 go to bank 1; --base moves the first number.
    four = [W, ORANGE, TEAL, K]

    def distinct(cells_x, cells_y, count):
        return picture(cells_x, cells_y, lambda i, j: numbered(min(i * cells_y + j, count - 1), four))
    for name, source, options in (
            ("chars_300_bank_1", distinct(20, 15, 300), []),
            ("chars_300_base_128", distinct(20, 15, 300), ["--base=128"]),
            ("chars_512_fit", distinct(32, 16, 512), []),
            ("chars_3_base_255", distinct(3, 1, 3), ["--base=255"]),
            ("chars_257_base_255_fit", distinct(16, 17, 257), ["--base=255"])):
        cgb(name, source, ["--cgb", *options, "-m", "-f", "--attributes"])
    # The last 20 cells mirror characters 260 to 279, in bank 1.
    ways = [(1, 0), (0, 1), (1, 1)]
    cgb("flip_in_bank_1", picture(20, 16, lambda i, j: numbered(16 * i + j, four) if 16 * i + j < 300 else
                                  from_places(cgb_model.mirrored(tuple(four.index(c) for c in numbered(
                                      16 * i + j - 40, four)), *ways[j % 3]), four)),
        ["--cgb", "--flip", "-m", "-f", "--attributes"])
    cgb("chars_513_refused", distinct(27, 19, 513), ["--cgb", "-m", "-f", "--attributes"])
    cgb("chars_258_base_255_refused", distinct(16, 17, 258), ["--cgb", "--base=255", "-m", "-f"],
        files={"pic.m": b"old map\n"})


def layer_cases():
    """GIF images drawn over each other: local tables, the transparent index
    of the next image only, an image with no table at all (nothing drawn,
    its pixels counted) and pixels that no image draws (white)."""
    one = [R, G, Y, W]
    first = stripes([0, 1, 2])  # R, G, Y
    second = [0 if (x + 2 * y) % 5 else 1 for y in range(8) for x in range(8)]  # 1: B over them
    data = testdata.gif(
        16, 16,
        gif_image(0, 0, 8, 8, first, 2, local=table_of(one)[1]),
        gif_image(0, 0, 8, 8, second, 2, local=table_of([M, B])[1] + bytes(6), transparent=0),
        gif_image(8, 0, 8, 8, [x % 2 for x in range(64)], 1),  # no table: black
        gif_image(0, 8, 4, 8, [0] * 32, 2, local=table_of([TEAL, PINK])[1] + bytes(6)),  # 0 drawn
        packed=0x00, table=b"")
    images = [(0, 0, 8, 8, first, table_of(one)[1]), (0, 0, 8, 8, second, table_of([M, B, K, K])[1]),
              (8, 0, 8, 8, [x % 2 for x in range(64)], b""), (0, 8, 4, 8, [0] * 32, table_of([TEAL, PINK, K, K])[1])]
    source = cgb_model.gif_layers((16, 16), images, cgb_model.gif_transparency(data))
    assert cgb_model.gif_transparency(data) == [None, 0, None, None]
    top_left = cgb_model.compose(source[2], 8, 8)
    assert len(set(top_left)) == 4 and cgb_model.colour15(B) in top_left and cgb_model.colour15(R) in top_left
    cgb("gif_images_over_each_other", source, ["--cgb", *ALL], data=data)
    # The file ends before the image's last sub-block is closed: every pixel
    # is there, and the ending is told.
    rows = [[stripes([W, R, G, B]), stripes([R, G])]]
    whole = picture_file("gif", rows_of(rows))
    cgb("gif_cut_short", rows_of(rows), ["--cgb", "-m", "-f"], data=whole[:-2], incomplete=1)
    # No image: a white picture.
    cgb("gif_of_no_image", (16, 8, []), ["--cgb", "-m", "--palettes"], data=testdata.gif(16, 8), incomplete=0)
    # An image past the logical screen is drawn where -s makes room.
    cgb("gif_image_past_logical_screen", (8, 8, [cgb_model.grid_layer(2, 1, lambda i, j: stripes([K, Y][:i + 1]))]),
        ["--cgb", "-s=16,8", "-m", "-f", "--palettes"],
        data=testdata.gif(8, 8, gif_image(0, 0, 16, 8, [(x + y) % 2 if x >= 8 else 0 for y in range(8)
                                                        for x in range(16)], 1),
                          packed=0x80, table=bytes(K) + bytes(Y)))


def size_cases():
    rows = [[stripes([W, R, G, B]), stripes([C, M, Y, K])], [stripes([GREY, BROWN, ORANGE, NAVY]), stripes([C, M])]]
    # Smaller: only the top left cell is in the picture.
    cgb("size_smaller", rows_of(rows), ["--cgb", "-c", "-s=8,8", *ALL], kind="png")
    # Larger: white where the picture has no pixels; partial cells told.
    cgb("size_larger", rows_of(rows), ["--cgb", "-s=30,20", *ALL])
    # Default names beside the picture's own; given names as given.
    cgb("names_given", rows_of(rows), ["--cgb", "-m=out.map", "-f=", "--attributes=a.bin", "--palettes=p.bin"])


def transparent_png_cases():
    w, h, layers = rows_of([[stripes([R, G, (9, 9, 9, 0)]), stripes([B, (50, 60, 70, 0), K])]])
    pixels = [p if len(p) == 4 else p + (255,) for p in layers[0][4]]
    source = (w, h, [(0, 0, w, h, [W if p[3] == 0 else p[:3] for p in pixels])])
    data = png_file(w, h, pixels, alpha=True)
    checked_by_pillow(data, source)
    cgb("png_alpha_0_is_white", source, ["--cgb", *ALL], kind="png", data=data)
    # Indices past a palette of 3 colours are black; index 1, of alpha 0 in
    # tRNS, is white. (Pillow reads indices past the palette as greys of
    # their number, so this one is not read back.)
    palette = [ORANGE, NAVY, PINK]
    indices = [(x + y) % 3 if x < 8 else (x * y) % 6 for y in range(8) for x in range(16)]
    colours = [W if i == 1 else palette[i] if i < 3 else K for i in indices]
    cgb("png_indexed_past_palette", (16, 8, [(0, 0, 16, 8, colours)]), ["--cgb", *ALL], kind="png",
        data=png_indexed(16, 8, indices, b"".join(bytes(c) for c in palette), alphas=b"\xff\x00"))


def refusal_cases():
    five = stripes([W, R, G, B, K])
    cgb("cell_of_five_colours", rows_of([[stripes([W, R]), five], [plain(W), plain(R)]]), ["--cgb", *ALL],
        files={"pic.m": b"old map\n"})
    # 12 cells over 4 colours, of 5 to 16 colours: 10 told, row by row.
    many = [(17 * k % 256, 255 - 13 * k % 256, 29 * k % 256) for k in range(16)]
    over = {(i, j): 5 + n for n, (i, j) in enumerate(sorted(((i, j) for i in range(4) for j in range(4)
                                                            if (i + 2 * j) % 4 != 1), key=lambda c: (c[0], c[1])))}
    cgb("twelve_cells_over_four_colours",
        picture(4, 4, lambda i, j: every(many[:over[i, j]]) if (i, j) in over else plain(W)), ["--cgb", "-m"])
    three = [[stripes([W, R, G, B]), stripes([C, M, Y, K]), stripes([W, B])],
             [stripes([GREY, BROWN, ORANGE, NAVY]), stripes([R, G]), stripes([NAVY, ORANGE])],
             [plain(BROWN), plain(K), stripes([GREY, NAVY])]]
    cgb("max_palettes_2_of_3", rows_of(three), ["--cgb", "--max-palettes=2", *ALL])
    cgb("max_palettes_3_of_3", rows_of(three), ["--cgb", "--MAX-PALETTES=3", *ALL])
    cgb("max_palettes_1_of_1", rows_of([[stripes([W, R, G, B]), plain(B)]]), ["--cgb", "--max-palettes=1", *ALL])
    # 13 cells past the one palette allowed: 10 told, row by row.
    cgb("max_palettes_1_cells_counted",
        picture(4, 4, lambda i, j: stripes([W, R, G, B]) if (i + j) % 5 == 0 else stripes([C, M, Y, K], i)),
        ["--cgb", "--max-palettes=1", "-m"])
    nine = [stripes(palette_set(k)) for k in range(9)]
    cgb("nine_palettes_refused", rows_of([nine[0:3], nine[3:6], nine[6:9]]), ["--cgb", *ALL])

    pic = {"pic.gif": picture_file("gif", rows_of([[stripes([W, R])]]))}
    conv = "converting gif pic.gif with the size 8*8\n"
    refused = []
    # Options that cannot be taken are told after the converting line;
    # values refused as they are read come before it. Each run stops there
    # and says that it wrote nothing.
    for name, args, line in (
            ("screen_with_cgb", ["--cgb", "-p", "-m"], conv + "-p cannot go with --cgb !\n"),
            ("screen_before_cgb", ["-p=x.p", "--cgb"], conv + "-p cannot go with --cgb !\n"),
            ("max_palettes_without_cgb", ["--max-palettes=3", "-m"], conv + "--max-palettes=3 needs --cgb !\n"),
            ("flip_without_cgb", ["--Flip", "-m"], conv + "--Flip needs --cgb or --sprites !\n"),
            ("attributes_without_cgb", ["--attributes"], conv + "--attributes needs --cgb !\n"),
            ("palettes_without_cgb", ["-f", "--palettes=x.pal"], conv + "--palettes=x.pal needs --cgb !\n"),
            ("max_palettes_0", ["--cgb", "--max-palettes=0", "-m"], 'syntax error "--max-palettes=0"\n--max-palettes takes 1 to 8, not 0\n' + conv),
            ("max_palettes_9", ["--cgb", "--max-palettes=9", "-m"], 'syntax error "--max-palettes=9"\n--max-palettes takes 1 to 8, not 9\n' + conv),
            ("base_256", ["--cgb", "--base=256", "-m"], 'syntax error "--base=256"\n--base takes 0 to 255, not 256\n' + conv),
            ("base_not_a_number", ["--cgb", "--base=x", "-m"], 'syntax error "--base=x"\n--base takes 0 to 255, not x\n' + conv),
            ("base_twice", ["--cgb", "--base=3", "--BASE=4", "-m"],
             'syntax error "--BASE=4"\n--base is given twice\n' + conv),
            ("cgb_with_a_value", ["--cgb=yes", "-m"], 'syntax error "--cgb=yes"\n--cgb takes no value, not yes\n' + conv),
            ("size_refused_with_cgb", ["--cgb", "-s=8", "-m"], 'syntax error "-s=8"\n-s takes two sizes, w,h\n' + conv)):
        refused.append((f"cgb_{name}", ["pic.gif", *args], pic, line + "nothing written\n", 1, {}, None))
    error_cases("peltra", refused)


def peltra_cgb_cases():
    palette_cases()
    character_cases()
    layer_cases()
    size_cases()
    transparent_png_cases()
    refusal_cases()
