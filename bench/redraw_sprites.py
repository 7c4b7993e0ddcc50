#!/usr/bin/python3
"""Draws each frame of a sprite sheet from a converter's output, as a Game
Boy shows its objects, and counts the frames that differ from the sheet, so
that a count of characters or objects is only taken for output that shows
the picture. Prints: <frames that differ> <frames>.

  redraw_sprites.py peltra PICTURE W H TALL METASPRITES FONT [PALETTES]
  redraw_sprites.py png2asset PICTURE W H TALL FILE.c

PICTURE is an indexed PNG (index 0 clear) or an RGBA one (alpha 0 clear);
frames of W x H pixels, left to right, then top to bottom, the pivot at
their top left; TALL is 1 for objects of 8 x 16, else 0. PELTRA's
metasprites are a count byte a frame, then dy, dx, character and attributes
an object; its palettes (colour only) 8 bytes each, colour 0 clear.
png2asset's .c file holds the tiles, the palettes as RGB8(r, g, b) and a
list of METASPR_ITEM(dy, dx, tile, props) a frame, each one's place
counted from the one before it.
"""
import re
import sys

from PIL import Image

FLIP_X, FLIP_Y = 0x20, 0x40


def to15(rgb):
    """A colour's 15-bit value: each component (v * 31 + 127) / 255."""
    r, g, b = ((v * 31 + 127) // 255 for v in rgb)
    return r | g << 5 | b << 10


def rows_of(tiles, number, tall):
    """The pixel values (0-3) of a character, or of a pair from an even
    number for 8 x 16 objects."""
    numbers = [number & ~1, number | 1] if tall else [number]
    rows = []
    for n in numbers:
        data = tiles[16 * n:16 * n + 16]
        if len(data) < 16:
            raise ValueError(f"character {n} is past the font")
        for y in range(8):
            low, high = data[2 * y], data[2 * y + 1]
            rows.append([(low >> (7 - x)) & 1 | ((high >> (7 - x)) & 1) << 1 for x in range(8)])
    return rows


def draw(frame_w, frame_h, objects, tiles, tall, colour_of):
    """A frame drawn from (x, y, character, attributes) objects: each pixel
    the first object's colour there, or None where none draws."""
    canvas = [[None] * frame_w for _ in range(frame_h)]
    for x0, y0, number, attributes in objects:
        rows = rows_of(tiles, number, tall)
        height = len(rows)
        for y in range(height):
            for x in range(8):
                value = rows[y][x]
                if value == 0:
                    continue
                px = x0 + (7 - x if attributes & FLIP_X else x)
                py = y0 + (height - 1 - y if attributes & FLIP_Y else y)
                if 0 <= px < frame_w and 0 <= py < frame_h and canvas[py][px] is None:
                    canvas[py][px] = colour_of(value, attributes)
    return canvas


def peltra_frames(args, tall, indexed):
    spr, font = open(args[0], "rb").read(), open(args[1], "rb").read()
    palettes = open(args[2], "rb").read() if len(args) > 2 else b""
    frames, at = [], 0
    while at < len(spr):
        count = spr[at]
        objects = []
        for k in range(count):
            dy, dx, number, attributes = spr[at + 1 + 4 * k:at + 5 + 4 * k]
            dy, dx = (v - 256 if v > 127 else v for v in (dy, dx))
            objects.append((dx, dy, number + (256 if attributes & 0x08 else 0), attributes))
        frames.append(objects)
        at += 1 + 4 * count

    def colour_of(value, attributes):
        if indexed:
            return value  # the shade itself
        at = 8 * (attributes & 7) + 2 * value
        return palettes[at] | palettes[at + 1] << 8

    return frames, font, colour_of, (lambda p: p) if indexed else to15


def png2asset_frames(args):
    source = open(args[0]).read()
    found = re.search(r"\w+_tiles\[\d+\] = \{(.*?)\};", source, re.S)
    tiles = bytes(int(n, 0) for n in re.findall(r"0x[0-9a-fA-F]+|\d+", found.group(1)))
    found = re.search(r"\w+_palettes\[\d+\] = \{(.*?)\};", source, re.S)
    colours = [tuple(int(v) for v in c) for c in re.findall(r"RGB8\(\s*(\d+),\s*(\d+),\s*(\d+)\)", found.group(1))]
    frames = []
    for body in re.findall(r"metasprite_t \w+_metasprite\d+\[\] = \{(.*?)\};", source, re.S):
        x = y = 0
        objects = []
        for dy, dx, number, props in re.findall(r"METASPR_ITEM\((-?\d+),\s*(-?\d+),\s*(\d+),\s*(.*?)\)\s*,?\s*$",
                                              body, re.M):
            y, x = y + int(dy), x + int(dx)
            palette = re.search(r"S_PAL\((\d+)\)", props)
            attributes = (int(palette.group(1)) if palette else 0) | \
                (FLIP_X if "S_FLIPX" in props else 0) | (FLIP_Y if "S_FLIPY" in props else 0)
            objects.append((x, y, int(number), attributes))
        frames.append(objects)

    def colour_of(value, attributes):
        return colours[4 * (attributes & 7) + value]

    return frames, tiles, colour_of, lambda p: p


def main():
    if len(sys.argv) < 7:
        sys.exit(__doc__)
    tool, picture_name, frame_w, frame_h, tall = sys.argv[1], sys.argv[2], int(sys.argv[3]), \
        int(sys.argv[4]), sys.argv[5] == "1"
    picture = Image.open(picture_name)
    indexed = picture.mode == "P"
    if not indexed:
        picture = picture.convert("RGBA")
    pixels = picture.load()
    grey_rgb = picture.getpalette()[:12] if indexed else None
    if tool == "peltra":
        frames, tiles, colour_of, key = peltra_frames(sys.argv[6:], tall, indexed)
    else:
        frames, tiles, colour_of, key = png2asset_frames(sys.argv[6:])
        if indexed:
            def key(p):  # png2asset draws colours: compare with the palette's
                return tuple(grey_rgb[3 * p:3 * p + 3])

    def wanted(x, y):
        p = pixels[x, y]
        if indexed:
            return None if p == 0 else key(p)
        return None if p[3] == 0 else key(p[:3])

    across = picture.width // frame_w
    count = across * (picture.height // frame_h)
    wrong = abs(len(frames) - count)
    for f, objects in enumerate(frames[:count]):
        fx, fy = frame_w * (f % across), frame_h * (f // across)
        try:
            canvas = draw(frame_w, frame_h, objects, tiles, tall, colour_of)
        except (ValueError, IndexError):  # a character or a colour past the files
            wrong += 1
            continue
        if any(canvas[y][x] != wanted(fx + x, fy + y) for y in range(frame_h) for x in range(frame_w)):
            wrong += 1
    print(wrong, count)


if __name__ == "__main__":
    main()
