"""A plain model of PELTRA's sprites (--sprites), metatiles (--metatiles) and
shared fonts (--tileset), for the end-to-end cases: the picture file's
bytes and the arguments in, the expected standard output, output files and
status out. Pillow decodes the pictures.

Grey pictures are GIFs or indexed PNGs whose indices are the values 0 to 3,
with a palette lightest first, so that no finding line (hint, values not
drawn) comes, or pictures whose shades come from their colours (RGB PNGs,
-c) with at most 4 brightnesses; the model refuses any other. In grey
sprites what the picture leaves clear (alpha 0, a GIF's transparent index)
is clear, or value 0 where nothing is; a sheet that draws white has its
shades packed into OBP0 and OBP1, which only one packing may give. Colour
sprites must have OBJ palettes that only one packing gives (one palette, or
colour sets that cannot share), and colour backgrounds take their palettes
from cgb_model.py, which refuses pictures whose palettes could be chosen in
more than one way: so a case never depends on how the program breaks a
tie.

Run as `sprite_model.py PELTRA CASES`, it runs the sprite cases again with
-v and compares each preview, decoded by Pillow, with the one that the
model's outputs give (a PNG's bytes depend on its compressor, so a case
folder cannot hold them)."""
import io
import os

import cgb_model
import palette_search
import testdata
from cgb_model import char_bytes, mirrored

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
GREYS = [(255 - 85 * v,) * 3 for v in range(4)]


# ------------------------------------------------------------ options

def default_name(input_name, extension):
    folder, file = os.path.split(input_name)
    stem = file[:file.rfind(".")] if "." in file else file
    return os.path.join(folder, stem) + extension


def size_pair(text, separator):
    a, b = text.lower().split(separator)
    return int(a), int(b)


class Options:
    """The options that the model knows, as the cases give them: no
    refusals, every value good."""

    def __init__(self, input_name, args):
        self.cgb = self.flip = self.tall = self.shades = False
        self.frame = self.block = self.tileset = None
        self.pivot = (0, 0)
        self.max_palettes, self.base = 8, 0
        self.names = {}
        extensions = {"-m": ("map", ".m"), "-f": ("font", ".f"), "--metasprites": ("metasprites", ".spr"),
                      "--metatile-defs": ("metatile definitions", ".mtd"), "--attributes": ("attributes", ".atr"),
                      "--palettes": ("palettes", ".pal")}
        for a in args:
            low = a.lower()
            key, equals, value = a.partition("=")
            key = key.lower()
            if low == "--cgb":
                self.cgb = True
            elif low == "--flip":
                self.flip = True
            elif low == "-c":
                self.shades = True
            elif low == "--obj16":
                self.tall = True
            elif key == "--sprites":
                self.frame = size_pair(value, "x")
            elif key == "--metatiles":
                self.block = size_pair(value, "x")
            elif key == "--pivot":
                self.pivot = size_pair(value, ",")
            elif key == "--max-palettes":
                self.max_palettes = int(value)
            elif key == "--base":
                self.base = int(value)
            elif key == "--tileset":
                self.tileset = value
            elif key in extensions:
                kind, extension = extensions[key]
                self.names[kind] = value if equals else default_name(input_name, extension)
            elif low[:2] in ("-m", "-f"):
                kind, extension = extensions[low[:2]]
                self.names[kind] = default_name(input_name, extension)
            else:
                raise SystemExit(f"model: the option {a} is not modelled")
        self.names = {k: v for k, v in self.names.items() if v}


# ------------------------------------------------------------ decoding

def open_picture(data):
    from PIL import Image
    im = Image.open(io.BytesIO(data))
    im.load()
    return im


def picture_size(im):
    return tuple(min(65528, (v + 7) & ~7) for v in im.size)


def grey_picture(data, from_colours=False, keep_clear=False):
    """(width, height, values row by row); pixels outside the image are 0.
    A GIF's or indexed PNG's indices are the values (its palette must be
    the greys lightest first, so that no hint is told); with -c, and always
    for a grey or RGB(A) PNG, the values are shades of the colours: each
    the nearest level, or with -c ranked among the colours used (at most 4
    brightnesses here, so that none are merged). Alpha 0 is value 0, or
    None when `keep_clear` (sprites), as is a GIF's transparent index."""
    im = open_picture(data)
    if im.mode == "P" and not from_colours:
        palette = im.getpalette()
        found = list(im.getdata())
        transparent = im.info.get("transparency") if keep_clear else None
        if isinstance(transparent, int):
            found = [None if v == transparent else v for v in found]
        used = set(found) - {None}
        if max(used) > 3 or any(tuple(palette[3 * v:3 * v + 3]) != GREYS[v] for v in used):
            raise SystemExit("model: a grey picture must use indices 0 to 3 of greys lightest first")
    else:
        pixels = [None if a == 0 else (r, g, b) for r, g, b, a in im.convert("RGBA").getdata()]
        colours = sorted(set(pixels) - {None})
        if from_colours:
            if len({testdata.brightness(*c) for c in colours}) > 4:
                raise SystemExit("model: more than 4 brightnesses")
            shade = dict(zip(colours, testdata.shades_for(colours)))
        else:
            shade = {c: testdata.nearest_shade(testdata.brightness(*c)) for c in colours}
        found = [(None if keep_clear else 0) if p is None else shade[p] for p in pixels]
    w, h = picture_size(im)
    values = [0] * (w * h)
    for y in range(im.size[1]):
        values[y * w:y * w + im.size[0]] = found[y * im.size[0]:(y + 1) * im.size[0]]
    return w, h, values


def gif_image_box(data):
    """(left, top, width, height) of a GIF's one image."""
    pos = 13 + (3 << ((data[10] & 7) + 1) if data[10] & 0x80 else 0)
    boxes = []
    while pos < len(data) and data[pos] != 0x3B:
        block = data[pos]
        if block == 0x21:
            pos += 2
        elif block == 0x2C:
            boxes.append(tuple(int.from_bytes(data[pos + 1 + 2 * k:pos + 3 + 2 * k], "little") for k in range(4)))
            packed = data[pos + 9]
            pos += 11 + (3 << ((packed & 7) + 1) if packed & 0x80 else 0)
        else:
            break
        while data[pos]:
            pos += data[pos] + 1
        pos += 1
    if len(boxes) != 1:
        raise SystemExit("model: colour GIFs of one image only")
    return boxes[0]


def colour_picture(data):
    """(width, height, 15-bit colours row by row, None where clear): alpha 0
    (a GIF's transparent index, a PNG's alpha or tRNS) and pixels that no
    image draws are clear."""
    im = open_picture(data)
    w, h = picture_size(im)
    left, top, width, height = (0, 0, *im.size) if data[:8] == PNG_SIGNATURE else gif_image_box(data)
    pixels = [None] * (w * h)
    for k, (r, g, b, a) in enumerate(im.convert("RGBA").getdata()):
        x, y = k % im.size[0], k // im.size[0]
        if a and left <= x < left + width and top <= y < top + height:
            pixels[y * w + x] = cgb_model.colour15((r, g, b))
    return w, h, pixels


def cell_of(pixels, width, x0, y0, height=8):
    return tuple(pixels[(y0 + y) * width + x0 + x] for y in range(height) for x in range(8))


# ------------------------------------------------------------ characters

def mirror_pair(pair, left_right, top_bottom):
    """An 8 x 16 pair as the hardware shows it mirrored: top to bottom, the
    bottom character (mirrored) is on top."""
    top, bottom = (mirrored(c, left_right, top_bottom) for c in pair)
    return (bottom, top) if top_bottom else (top, bottom)


class Characters:
    """The characters so far, a tileset's first, and lookup of a unit (one
    character, or a pair of 8 x 16) as it is or, with flip, mirrored."""

    def __init__(self, tileset, tall, flip):
        self.stored = list(tileset)
        if tall and len(self.stored) % 2:
            self.stored.append(tuple([0] * 64))
        self.tall, self.flip = tall, flip

    def find(self, unit):
        ways = [(False, False, 0x00)]
        if self.flip:
            ways += [(True, False, 0x20), (False, True, 0x40), (True, True, 0x60)]
        step = 2 if self.tall else 1
        for left_right, top_bottom, bits in ways:
            want = mirror_pair(unit, left_right, top_bottom) if self.tall else mirrored(unit, left_right, top_bottom)
            for k in range(0, len(self.stored) - step + 1, step):
                if (tuple(self.stored[k:k + 2]) if self.tall else self.stored[k]) == want:
                    return k, bits
        return None

    def place(self, unit):
        """The unit's (number from 0, mirror bits), stored when new."""
        found = self.find(unit)
        if found is None:
            found = (len(self.stored), 0)
            self.stored += list(unit) if self.tall else [unit]
        return found


def tileset_characters(data):
    return [tuple(((data[k + 2 * y] >> (7 - x)) & 1) | ((data[k + 2 * y + 1] >> (7 - x)) & 1) << 1
                  for y in range(8) for x in range(8)) for k in range(0, len(data), 16)]


def take_tileset(options, files, room, lines):
    """The tileset's characters, or None after its refusal line."""
    if options.tileset is None:
        return []
    name = options.tileset
    if name not in (files or {}):
        lines.append(f"Error opening {name} !\n")
        return None
    data = bytes(files[name])
    if len(data) % 16:
        lines.append(f"tileset {name} is no font: {len(data)} bytes are no whole characters of 16 !\n")
        return None
    if len(data) // 16 > room:
        lines.append(f"tileset {name} holds more characters than the {room} that fit !\n")
        return None
    return tileset_characters(data)


# ------------------------------------------------------------ sprites

def sign(v):
    return v & 0xFF


def object_text(x0, y0, height):
    return f"object at pixels {x0},{y0} to {x0 + 7},{y0 + height - 1}"


def list_objects(lines, found, text):
    for (x0, y0, height), extra in found[:10]:
        lines.append(f"{object_text(x0, y0, height)} {text(extra)}\n")
    if len(found) > 10:
        lines.append(f"... and {len(found) - 10} more objects\n")


def sprites(options, w, h, pixels, tileset, lines):
    """Sprite mode on the picture (grey values or 15-bit colours, None
    clear; a grey picture with nothing clear has 0 clear): (output files,
    status)."""
    fw, fh = options.frame
    oh = 16 if options.tall else 8
    clear = None
    if not options.cgb and None not in pixels:
        pixels = [None if p == 0 else p for p in pixels]
    if w % fw or h % fh:
        lines.append(f"the last {w % fw} columns and {h % fh} rows of pixels are no whole frames of {fw}*{fh}: "
                     "left out\n")
    frames = []  # each a list of (x0, y0 in the picture, dx, dy, the cell's pixels, its number of all)
    for fy in range(h // fh):
        for fx in range(w // fw):
            objects = []
            for cy in range(0, fh, oh):
                for cx in range(0, fw, 8):
                    x0, y0 = fx * fw + cx, fy * fh + cy
                    cell = cell_of(pixels, w, x0, y0, oh)
                    if any(p != clear for p in cell):
                        objects.append((x0, y0, cx - options.pivot[0], cy - options.pivot[1], cell,
                                        sum(map(len, frames)) + len(objects)))
            frames.append(objects)
    every = [o for objects in frames for o in objects]

    palette_of, palettes = [], []
    registers = [0xE4, 0xE4]  # grey: OBP0 and OBP1
    grey_packed = False
    if not options.cgb:
        shades = [frozenset(p for p in o[4] if p is not None) for o in every]
        over = [((o[0], o[1], oh), len(s)) for o, s in zip(every, shades) if len(s) > 3]
        if over:
            list_objects(lines, over, lambda n: f"has {n} colours, an object shows 3 !")
            return {}, 1
        # A sheet that draws white packs its shades into OBP0 and OBP1, each
        # palette's shades in order from index 1; else the shades are the
        # indices, through OBP0 = 0xE4.
        grey_packed = any(0 in s for s in shades)
        if grey_packed:
            _, packing = palette_search.only_packing(shades, 3, "OBJ palettes")
            numbered, palette_of = palette_search.number_palettes(shades, packing)
            if len(numbered) > 2:
                lines.append(f"the sprites need {len(numbered)} palettes, 2 are allowed !\n")
                past = [((o[0], o[1], oh), None) for o, n in zip(every, palette_of) if n >= 2]
                list_objects(lines, past, lambda _: "needs a palette past the 2 allowed")
                return {}, 1
            lines.append(f"palettes: {len(numbered)}, the fewest\n")
            palettes = [[None] + sorted(p) for p in numbered]
            for k, p in enumerate(palettes):
                registers[k] = sum(v << (2 * i) for i, v in enumerate(p) if i)
    if options.cgb:
        colours = [frozenset(p for p in o[4] if p is not None) for o in every]
        over = [((o[0], o[1], oh), len(s)) for o, s in zip(every, colours) if len(s) > 3]
        if over:
            list_objects(lines, over, lambda n: f"has {n} colours, an object shows 3 !")
            return {}, 1
        _, packing = palette_search.only_packing(colours, 3, "OBJ palettes")
        numbered, palette_numbers = palette_search.number_palettes(colours, packing)
        # As for backgrounds: the palettes are told once they fit.
        if len(numbered) > options.max_palettes:
            lines.append(f"the sprites need {len(numbered)} palettes, {options.max_palettes} are allowed !\n")
            past = [((o[0], o[1], oh), None) for o, n in zip(every, palette_numbers) if n >= options.max_palettes]
            list_objects(lines, past, lambda _: f"needs a palette past the {options.max_palettes} allowed")
            return {}, 1
        lines.append(f"palettes: {len(numbered)}, the fewest\n")
        # Colour 0 is clear; then the colours lightest first, black after.
        palettes = [[0x0000] + cgb_model.palette_order(p)[:3] for p in numbered]
        palette_of = palette_numbers

    for number, objects in enumerate(frames):
        for x0, y0, dx, dy, _, _ in objects:
            if not (-128 <= dx <= 127 and -128 <= dy <= 127):
                lines.append(f"frame {number}: an object lies {dx},{dy} from the pivot, past what a signed byte "
                             "holds !\n")
                return {}, 1
        if len(objects) > 255:
            lines.append(f"frame {number} has more than 255 objects, its count byte holds no more !\n")
            return {}, 1

    characters = Characters(tileset, options.tall, options.flip)
    placed = []
    for o in every:
        if options.cgb:
            places = palettes[palette_of[o[5]]]
            values = tuple(0 if p is None else places.index(p, 1) for p in o[4])
        elif grey_packed:
            places = palettes[palette_of[o[5]]]
            values = tuple(0 if p is None else places.index(p, 1) for p in o[4])
        else:
            values = tuple(0 if p is None else p for p in o[4])
        unit = (values[:64], values[64:]) if options.tall else values
        placed.append(characters.place(unit))
    room = 512 - options.base if options.cgb else 256
    if len(characters.stored) > room:
        lines.append(f"the sprites need {len(characters.stored)} characters, {room} fit !\n")
        return {}, 1

    lines.append(f"optimized using {len(characters.stored)} chars\n")
    lines.append(f"{len(every)} objects in {len(frames)} frames\n")
    for number, objects in enumerate(frames):
        if len(objects) > 40:
            lines.append(f"frame {number} has {len(objects)} objects, OAM holds 40\n")
        # Objects lie on a grid of cells: those of one row share its lines.
        rows = [o[1] for o in objects]
        on_a_line = max((rows.count(y) for y in rows), default=0)
        if on_a_line > 10:
            lines.append(f"frame {number} has {on_a_line} objects on one line, a line shows 10\n")

    metasprites = bytearray()
    for objects in frames:
        metasprites.append(len(objects))
        for o in objects:
            k, bits = placed[o[5]]
            number = options.base + k
            attributes = bits
            if options.cgb:
                attributes |= palette_of[o[5]] | (number // 256) << 3
            elif grey_packed:
                attributes |= palette_of[o[5]] << 4
            metasprites += bytes([sign(o[3]), sign(o[2]), number % 256, attributes])
    data = {"metasprites": bytes(metasprites),
            "font": b"".join(char_bytes(c) for c in characters.stored),
            "palettes": b"".join(v.to_bytes(2, "little") for p in palettes for v in p) if options.cgb
            else bytes(registers)}
    return write_outputs(options, data, ["metasprites", "font", "palettes"], lines), 0


def write_outputs(options, data, order, lines):
    files = {}
    for kind in order:
        if kind in options.names:
            lines.append(f"writing {kind} {options.names[kind]} ...\n")
            files[options.names[kind]] = data[kind]
    return files


# ------------------------------------------------------------ metatiles

def metatiles(options, columns, rows, numbers, attributes, lines):
    """The blocks of the map (numbers, and attributes or None, row by row):
    (block map, definitions), or None when there are more than a block map
    numbers (then neither is written)."""
    bw, bh = options.block[0] // 8, options.block[1] // 8
    if columns % bw or rows % bh:
        lines.append(f"the last {columns % bw} columns and {rows % bh} rows of characters are no whole metatiles: "
                     "left out of the block map\n")
    blocks, block_map = {}, []
    for by in range(rows // bh):
        for bx in range(columns // bw):
            cells = [(by * bh + y) * columns + bx * bw + x for y in range(bh) for x in range(bw)]
            block = bytes(numbers[c] for c in cells) + (bytes(attributes[c] for c in cells) if attributes else b"")
            block_map.append(blocks.setdefault(block, len(blocks)))
    if len(blocks) > 65536:
        lines.append(f"the picture needs {len(blocks)} metatiles, a block map holds 65536 !\n")
        return None
    lines.append(f"optimized using {len(blocks)} metatiles\n")
    wide = len(blocks) > 256
    if wide:
        lines.append(f"{len(blocks)} metatiles: the block map takes 2 bytes a block\n")
    return (b"".join(n.to_bytes(2 if wide else 1, "little") for n in block_map), b"".join(blocks))


# ------------------------------------------------------------ backgrounds

def grey_background(options, w, h, values, tileset, lines):
    asked = any(k in options.names for k in ("map", "font", "metatile definitions"))
    if (w % 8 or h % 8) and asked:
        lines.append(f"the last {w % 8} columns and {h % 8} rows are no whole characters: "
                     "left out of the map and font\n")
    columns, rows = w // 8, h // 8
    characters = Characters(tileset, False, False)
    numbers = [0] * (columns * rows)
    for i in range(columns):
        for j in range(rows):
            numbers[j * columns + i] = characters.place(cell_of(values, w, 8 * i, 8 * j))[0]
    if len(characters.stored) > 256:
        raise SystemExit("model: more than 256 characters")
    if not asked:
        return {}, 0
    lines.append(f"optimized using {len(characters.stored)} chars\n")
    data = {"map": bytes(numbers), "font": b"".join(char_bytes(c) for c in characters.stored), "palettes": b"\xe4"}
    if options.block:
        blocks = metatiles(options, columns, rows, numbers, None, lines)
        if blocks is None:
            # The font is written all the same; the status tells the fault.
            return write_outputs(options, data, ["font"], lines), 1
        data["map"], data["metatile definitions"] = blocks
    return write_outputs(options, data, ["map", "metatile definitions", "font", "palettes"], lines), 0


def colour_characters(data, options, tileset):
    """A colour background's characters after the tileset's, from the
    colour model's palettes: (map, attributes, font, characters in all)."""
    w, h, layers = cgb_model.png_layers(io.BytesIO(data))
    w, h = picture_size(open_picture(data))
    picture = cgb_model.compose(layers, w, h)
    columns, rows = w // 8, h // 8
    row_order = [(i, j) for j in range(rows) for i in range(columns)]
    cells = {(i, j): cell_of(picture, w, 8 * i, 8 * j) for i, j in row_order}
    sets = [frozenset(cells[c]) for c in row_order]
    _, packing = palette_search.only_packing(sets, 4)
    numbered, cell_palette = palette_search.number_palettes(sets, packing)
    palettes = [cgb_model.palette_order(p) for p in numbered]
    palette_of = dict(zip(row_order, cell_palette))
    characters = Characters(tileset, False, options.flip)
    entry = {}
    for i in range(columns):
        for j in range(rows):
            places = palettes[palette_of[i, j]]
            entry[i, j] = characters.place(tuple(places.index(c) for c in cells[i, j]))
    numbers = [options.base + entry[c][0] for c in row_order]
    attributes = bytes(palette_of[c] | (n // 256) << 3 | entry[c][1] for c, n in zip(row_order, numbers))
    return (bytes(n % 256 for n in numbers), attributes, b"".join(char_bytes(c) for c in characters.stored),
            len(characters.stored))


def colour_background(input_name, kind, data, options, tileset, lines):
    """The colour model's run, its outputs under fixed names, the
    characters after a tileset's, the map cut into blocks."""
    if kind != "png":
        raise SystemExit("model: colour backgrounds from PNG files only")
    asked = [("-m=m", "map"), ("--attributes=a", "attributes"), ("-f=f", "font"), ("--palettes=p", "palettes")]
    args = ["--cgb", *(["--flip"] if options.flip else []), f"--max-palettes={options.max_palettes}",
            f"--base={options.base}", *(a for a, _ in asked)]
    stdout, files, status = cgb_model.convert(input_name, kind, cgb_model.png_layers(io.BytesIO(data)), args)
    if status:
        lines += stdout.splitlines(keepends=True)[1:]
        return {}, status
    found = {k: files[a.split("=")[1]] for a, k in asked}
    # Without a tileset the characters made here are the colour model's.
    map_bytes, attributes, font, count = colour_characters(data, options, tileset)
    if not tileset and (map_bytes, attributes, font) != (found["map"], found["attributes"], found["font"]):
        raise SystemExit("model: the characters differ from the colour model's")
    lines += [line for line in stdout.splitlines(keepends=True)[1:]
              if not line.startswith(("writing ", "optimized using "))]
    if count > 512 - options.base:
        lines.append(f"the picture needs {count} characters, {512 - options.base} fit !\n")
        return {}, 1
    lines.append(f"optimized using {count} chars\n")
    found.update(map=map_bytes, attributes=attributes, font=font)
    w, h = picture_size(open_picture(data))
    if options.block:
        blocks = metatiles(options, w // 8, h // 8, found["map"], found["attributes"], lines)
        if blocks is None:
            return write_outputs(options, found, ["attributes", "font", "palettes"], lines), 1
        found["map"], found["metatile definitions"] = blocks
    return write_outputs(options, found, ["map", "attributes", "metatile definitions", "font", "palettes"],
                         lines), 0


# ------------------------------------------------------------ the run

def convert(input_name, data, args, files=None):
    """PELTRA's run on the picture file's bytes `data` named `input_name`,
    with the other files of the folder `files` (a tileset): (stdout, the
    output files by name, status)."""
    options = Options(input_name, args)
    kind = "png" if data[:8] == PNG_SIGNATURE else "gif"
    w, h = picture_size(open_picture(data))
    lines = [f"converting {kind} {input_name} with the size {w}*{h}\n"]
    tileset = take_tileset(options, files, 512 - options.base if options.cgb else 256, lines)
    if tileset is None:
        return "".join(lines), {}, 1
    if options.frame:
        w, h, pixels = colour_picture(data) if options.cgb else grey_picture(data, options.shades, keep_clear=True)
        outputs, status = sprites(options, w, h, pixels, tileset, lines)
    elif options.cgb:
        outputs, status = colour_background(input_name, kind, data, options, tileset, lines)
    else:
        outputs, status = grey_background(options, *grey_picture(data, options.shades), tileset, lines)
    return "".join(lines), outputs, status


# ------------------------------------------------------------ previews

def checks(x, y):
    return 0xFF if (x // 4 + y // 4) % 2 == 0 else 0xCC


def sprite_preview(args, width, height, outputs):
    """The sprite preview that the model's outputs give: 4 x 4 checks where
    nothing is drawn, each frame's objects drawn as OAM shows them from the
    metasprites, font and palettes. RGB pixels row by row."""
    options = Options("pic", args)
    names = {kind: options.names.get(kind) for kind in ("metasprites", "font", "palettes")}
    spr, font = outputs[names["metasprites"]], outputs[names["font"]]
    pal = outputs.get(names["palettes"], b"\xe4\xe4")
    pixels = [(checks(x, y),) * 3 for y in range(height) for x in range(width)]
    fw, fh = options.frame
    oh = 16 if options.tall else 8
    pos = frame = 0
    while pos < len(spr):
        count = spr[pos]
        ox, oy = (frame % (width // fw)) * fw + options.pivot[0], (frame // (width // fw)) * fh + options.pivot[1]
        for k in range(count):
            dy, dx, number, attributes = spr[pos + 1 + 4 * k:pos + 5 + 4 * k]
            dy, dx = dy - 256 * (dy > 127), dx - 256 * (dx > 127)
            number += 256 * bool(options.cgb and attributes & 8) - options.base
            if options.tall:
                number &= ~1
            for y in range(oh):
                source_y = oh - 1 - y if attributes & 0x40 else y
                row = font[16 * (number + source_y // 8) + 2 * (source_y % 8):][:2]
                for x in range(8):
                    bit = 7 - (7 - x if attributes & 0x20 else x)
                    v = (row[0] >> bit & 1) | (row[1] >> bit & 1) << 1
                    if v == 0:
                        continue
                    if options.cgb:
                        colour = int.from_bytes(pal[8 * (attributes & 7) + 2 * v:][:2], "little")
                        shown = cgb_model.rgb8(colour)
                    else:
                        shown = (255 - 85 * (pal[attributes >> 4 & 1] >> (2 * v) & 3),) * 3
                    pixels[(oy + dy + y) * width + ox + dx + x] = shown
        pos += 1 + 4 * count
        frame += 1
    return pixels


def check_previews(program, cases):
    """Runs every sprite case of CASES/peltra that writes metasprites again
    with -v, and compares the preview (decoded by Pillow) with the model's:
    the exit status."""
    import shutil
    import subprocess
    import tempfile
    from PIL import Image
    failures = checked = 0
    folder = os.path.join(cases, "peltra")
    for name in sorted(os.listdir(folder)):
        case = os.path.join(folder, name)
        if not name.startswith(("sprite_", "tileset_")) or os.path.exists(os.path.join(case, "status")):
            continue
        with open(os.path.join(case, "args")) as f:
            picture, *args = f.read().split("\n")[:-1]
        if not any(a.lower().startswith("--metasprites") for a in args):
            continue
        with tempfile.TemporaryDirectory() as work:
            shutil.copytree(os.path.join(case, "files"), work, dirs_exist_ok=True)
            files = {n: open(os.path.join(work, n), "rb").read() for n in os.listdir(work)}
            # Given colours are not modelled: the case's own expected files
            # (the model's, for the sheet in the four greys) give the preview.
            if any(a.lower().startswith("--colours") for a in args):
                expect = os.path.join(case, "expect")
                outputs = {n: open(os.path.join(expect, n), "rb").read() for n in os.listdir(expect)}
            else:
                _, outputs, _ = convert(picture, files[picture], args, files)
            result = subprocess.run([program, picture, *args, "-v=preview.png"], cwd=work, capture_output=True)
            im = Image.open(os.path.join(work, "preview.png"))
            args = [a for a in args if not a.lower().startswith("--colours")]
            options = Options(picture, args)
            want = sprite_preview(args, *im.size, outputs)
            if result.returncode or im.mode != ("RGB" if options.cgb else "L") or \
                    list(im.convert("RGB").getdata()) != want or \
                    im.size != picture_size(open_picture(files[picture])):
                print(f"FAIL {name}: the preview (mode {im.mode}, {im.size}) is not the model's")
                failures += 1
            checked += 1
    print(f"{checked} sprite previews checked, {failures} failed")
    return 1 if failures or not checked else 0


if __name__ == "__main__":
    # sprite_model.py PELTRA CASES: the sprite previews against the model's.
    import importlib.util
    import sys
    if importlib.util.find_spec("PIL") is None:
        if sys.executable != "/usr/bin/python3" and os.path.exists("/usr/bin/python3"):
            os.execv("/usr/bin/python3", ["/usr/bin/python3", os.path.abspath(__file__), *sys.argv[1:]])
        import peers_required
        sys.exit(peers_required.missing("the sprite previews need Pillow (python3-pil)"))
    sys.exit(check_previews(os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])))
