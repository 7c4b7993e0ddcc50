"""A plain model of PELTRA's colour mode (--cgb), for the end-to-end cases:
a picture's layers of colours in, the expected standard output, status and
output files out. It finds the fewest palettes as palette_search does: every
grouping of the cells' colour sets tried, a picture refused whose fewest
palettes could be chosen in more than one way.

A layer is (left, top, width, height, colours): colours row by row, each an
(r, g, b) of 8-bit components or None where the layer leaves the pixel below
(a GIF's transparent index). Layers are drawn in order; pixels that none
draws are white. png_layers (Pillow) and gif_layers (the images of a GIF as
a decoder gives them) make them from files."""
import itertools
import os

from palette_search import number_palettes, only_packing

WHITE = 0x7FFF
BLACK = 0x0000
UNCOLOURED = "no colour table"  # a pixel of an image that has no colour table


# ------------------------------------------------------------ colours

def component5(v):
    return (v * 31 + 127) // 255


def component8(v5):
    return (v5 << 3) | (v5 >> 2)


def colour15(rgb):
    r, g, b = rgb
    return component5(r) | component5(g) << 5 | component5(b) << 10


def rgb8(colour):
    """The 8-bit components that a 15-bit colour stands for."""
    return tuple(component8((colour >> shift) & 0x1F) for shift in (0, 5, 10))


def brightness(colour):
    """Rec. 601 luma of the colour's 8-bit components, times 1,000."""
    r, g, b = rgb8(colour)
    return 299 * r + 587 * g + 114 * b


def palette_order(colours):
    """A palette's 4 colours: lightest first (equally bright: the lower
    15-bit value first), then black for the places no colour fills."""
    ordered = sorted(colours, key=lambda c: (-brightness(c), c))
    return ordered + [BLACK] * (4 - len(ordered))


# ------------------------------------------------------------ decoding

def png_layers(path):
    """Pillow's reading of a PNG: each pixel's colour; alpha 0 (a tRNS entry
    of alpha 0 too) leaves the pixel white."""
    from PIL import Image
    im = Image.open(path)
    w, h = im.size
    pixels = [(255, 255, 255) if a == 0 else (r, g, b) for r, g, b, a in im.convert("RGBA").getdata()]
    return w, h, [(0, 0, w, h, pixels)]


def gif_transparency(data):
    """The transparent index that each image of a GIF has, or None: a
    graphic control extension's flag bit 0 and its index byte, for the next
    image only."""
    pos = 13 + (3 << ((data[10] & 7) + 1) if data[10] & 0x80 else 0)
    found, pending = [], None
    while pos < len(data):
        block = data[pos]
        pos += 1
        if block == 0x21:
            label = data[pos]
            pos += 1
            if label == 0xF9 and data[pos] >= 4:
                pending = data[pos + 4] if data[pos + 1] & 1 else None
            while data[pos]:
                pos += data[pos] + 1
            pos += 1
        elif block == 0x2C:
            packed = data[pos + 8]
            pos += 9
            if packed & 0x80:
                pos += 3 << ((packed & 7) + 1)
            pos += 1  # minimum code size
            while data[pos]:
                pos += data[pos] + 1
            pos += 1
            found.append(pending)
            pending = None
        else:
            break
    return found


def gif_layers(screen, images, transparency):
    """Layers of a GIF's images, each (left, top, width, height, indices,
    table bytes of the table in force); an index past the table's bytes is
    black, the image's transparent index leaves the pixel below. An image
    with no table at all draws nothing: its pixels are counted instead."""
    layers = []
    for (left, top, width, height, indices, table), clear in zip(images, transparency):
        def colour(i):
            if i == clear:
                return None
            return tuple(table[3 * i:3 * i + 3]) if 3 * i + 3 <= len(table) else (0, 0, 0)
        if table:
            layers.append((left, top, width, height, [colour(i) for i in indices]))
        else:
            layers.append((left, top, width, height, [UNCOLOURED] * len(indices)))
    return screen[0], screen[1], layers


def compose(layers, width, height, uncoloured=None):
    """The picture of width x height pixels, 15-bit colours row by row;
    `uncoloured` (a list) gets the pixels inside it that an image without a
    colour table leaves."""
    picture = [WHITE] * (width * height)
    for left, top, w, h, colours in layers:
        for y in range(h):
            if top + y >= height:
                break
            for x in range(w):
                c = colours[y * w + x]
                if left + x >= width or c is None:
                    continue
                if c is UNCOLOURED:
                    if uncoloured is not None:
                        uncoloured.append((left + x, top + y))
                    continue
                picture[(top + y) * width + left + x] = colour15(c)
    return picture


# ------------------------------------------------------------ characters

def char_bytes(pattern):
    """Game Boy 2bpp of 64 values 0-3, row by row."""
    out = bytearray()
    for y in range(8):
        row = pattern[8 * y:8 * y + 8]
        out.append(sum(0x80 >> x for x in range(8) if row[x] & 1))
        out.append(sum(0x80 >> x for x in range(8) if row[x] & 2))
    return bytes(out)


def mirrored(pattern, left_right, top_bottom):
    return tuple(pattern[8 * (7 - y if top_bottom else y) + (7 - x if left_right else x)]
                 for y in range(8) for x in range(8))


# ------------------------------------------------------------ the run

class Options:
    def __init__(self, input_name, args):
        self.cgb = self.flip = False
        self.size = None
        self.max_palettes, self.base = 8, 0
        self.names = {}

        def default(extension):
            folder, file = os.path.split(input_name)
            stem = file[:file.rfind(".")] if "." in file else file
            return os.path.join(folder, stem) + extension

        for a in args:
            low = a.lower()
            if low == "--cgb":
                self.cgb = True
            elif low == "--flip":
                self.flip = True
            elif low.startswith("--max-palettes="):
                self.max_palettes = int(a.split("=", 1)[1])
            elif low.startswith("--base="):
                self.base = int(a.split("=", 1)[1])
            elif low.startswith(("--attributes", "--palettes")):
                kind, _, name = a[2:].partition("=")
                self.names[kind.lower()] = name if "=" in a else default(".atr" if kind.lower() == "attributes"
                                                                         else ".pal")
            elif low.startswith("-s="):
                self.size = tuple(int(v) for v in a[3:].split(","))
            elif low[:2] in ("-m", "-f"):
                kind = {"-m": "map", "-f": "font"}[low[:2]]
                self.names[kind] = a[3:] if a[2:3] == "=" else default("." + kind[0])
        self.names = {k: v for k, v in self.names.items() if v}


def cell_text(i, j):
    return f"cell {i},{j} (pixels {8 * i},{8 * j} to {8 * i + 7},{8 * j + 7})"


def list_cells(lines, cells, text):
    for i, j, extra in cells[:10]:
        lines.append(f"{cell_text(i, j)} {text(extra)}\n")
    if len(cells) > 10:
        lines.append(f"... and {len(cells) - 10} more cells\n")


def convert(input_name, kind, source, args, incomplete=None):
    """The colour mode's run on a decoded picture: `source` is (width,
    height, layers) at the picture's own size; `incomplete` the number of
    the image inside which a GIF ends, or 0 for a GIF of no image. Returns
    (stdout, the output files by name, status)."""
    options = Options(input_name, args)
    assert options.cgb, "the model knows only the colour mode"
    sw, sh, layers = source
    if options.size:
        w, h = options.size
    else:
        w, h = (min(65528, (v + 7) & ~7) for v in (sw, sh))
    uncoloured = []
    picture = compose(layers, w, h, uncoloured)
    lines = [f"converting {kind} {input_name} with the size {w}*{h}\n"]
    if incomplete:
        lines.append(f"{input_name} ends inside image {incomplete}: the picture is incomplete !\n")
    elif incomplete == 0:
        lines.append(f"{input_name} holds no image !\n")
    if uncoloured:
        lines.append(f"{len(uncoloured)} pixels not drawn: their image has no colour table\n")
    outputs = ("map", "font", "attributes")
    if (w % 8 or h % 8) and any(k in options.names for k in outputs):
        lines.append(f"the last {w % 8} columns and {h % 8} rows are no whole characters: "
                     "left out of the map and font\n")
    columns, rows = w // 8, h // 8

    def cell(i, j):
        return [picture[(8 * j + y) * w + 8 * i + x] for y in range(8) for x in range(8)]

    cells = {(i, j): cell(i, j) for j in range(rows) for i in range(columns)}
    row_order = [(i, j) for j in range(rows) for i in range(columns)]
    too_many = [(i, j, len(set(cells[i, j]))) for i, j in row_order if len(set(cells[i, j])) > 4]
    if too_many:
        list_cells(lines, too_many, lambda n: f"has {n} colours, a character shows 4 !")
        return "".join(lines), {}, 1

    sets = [frozenset(cells[c]) for c in row_order]
    count, packing = only_packing(sets, 4)
    numbered, cell_palette = number_palettes(sets, packing)
    palette_of = dict(zip(row_order, cell_palette))
    if count > options.max_palettes:
        lines.append(f"the picture needs {count} palettes, {options.max_palettes} are allowed !\n")
        past = [(i, j, None) for i, j in row_order if palette_of[i, j] >= options.max_palettes]
        list_cells(lines, past, lambda _: f"needs a palette past the {options.max_palettes} allowed")
        return "".join(lines), {}, 1
    palettes = [palette_order(p) for p in numbered]

    # Characters, column by column.
    stored, numbers, entry = [], {}, {}
    for i in range(columns):
        for j in range(rows):
            places = palettes[palette_of[i, j]]
            pattern = tuple(places.index(c) for c in cells[i, j])
            tries = [(pattern, 0)]
            if options.flip:
                tries += [(mirrored(pattern, True, False), 0x20), (mirrored(pattern, False, True), 0x40),
                          (mirrored(pattern, True, True), 0x60)]
            found = next(((numbers[p], bits) for p, bits in tries if p in numbers), None)
            if found is None:
                numbers[pattern] = len(stored)
                stored.append(pattern)
                found = (numbers[pattern], 0)
            entry[i, j] = found
    # The palettes found are told before the characters are counted.
    lines.append(f"palettes: {count}, the fewest\n")
    fit = 512 - options.base
    if len(stored) > fit:
        lines.append(f"the picture needs {len(stored)} characters, {fit} fit !\n")
        return "".join(lines), {}, 1
    if any(k in options.names for k in outputs):
        lines.append(f"optimized using {len(stored)} chars\n")
    files = {}
    for kind_name, line in (("map", "map"), ("attributes", "attributes"), ("font", "font"),
                            ("palettes", "palettes")):
        if kind_name not in options.names:
            continue
        name = options.names[kind_name]
        lines.append(f"writing {line} {name} ...\n")
        if kind_name == "map":
            data = bytes((options.base + entry[c][0]) % 256 for c in row_order)
        elif kind_name == "attributes":
            data = bytes(palette_of[c] | ((options.base + entry[c][0]) // 256) << 3 | entry[c][1]
                         for c in row_order)
        elif kind_name == "font":
            data = b"".join(char_bytes(p) for p in stored)
        else:
            data = b"".join(v.to_bytes(2, "little") for p in palettes for v in p)
        files[name] = data
    return "".join(lines), files, 0 if incomplete is None else 1


# ------------------------------------------------------------ pictures

def grid_layer(cells_x, cells_y, cell):
    """One layer of cells_x x cells_y cells: `cell(i, j)` gives the 64
    colours of a cell, row by row."""
    w, h = 8 * cells_x, 8 * cells_y
    pixels = [None] * (w * h)
    for j in range(cells_y):
        for i in range(cells_x):
            colours = cell(i, j)
            for y, x in itertools.product(range(8), range(8)):
                pixels[(8 * j + y) * w + 8 * i + x] = colours[8 * y + x]
    return (0, 0, w, h, pixels)
