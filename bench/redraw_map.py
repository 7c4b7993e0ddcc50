#!/usr/bin/python3
"""Draws a background from a converter's output, as a Game Boy shows it,
and counts the cells that differ from the picture it was made from, so
that a count of characters or blocks is only taken for output that shows
the picture. Prints: <cells that differ> <cells>.

  redraw_map.py peltra PICTURE BW BH BLOCKMAP DEFINITIONS FONT [PALETTES]
  redraw_map.py png2asset PICTURE FILE.c

PICTURE is an indexed PNG of four greys (index = shade) or an RGB one.
PELTRA's files: the block map (a byte a block, 2 bytes little-endian past
256 blocks), the definitions of blocks of BW x BH pixels (each one's
character numbers row by row, then in colour their attributes), the font
and, in colour, the palettes (8 bytes each). png2asset's .c file holds the
tiles, the map, the attributes where asked for, and the palettes as
RGB8(r, g, b).
"""
import re
import sys

from PIL import Image

FLIP_X, FLIP_Y, BANK = 0x20, 0x40, 0x08


def to15(rgb):
    """A colour's 15-bit value: each component (v * 31 + 127) / 255."""
    r, g, b = ((v * 31 + 127) // 255 for v in rgb)
    return r | g << 5 | b << 10


def array(source, suffix, numbers=r"0x[0-9a-fA-F]+|\d+"):
    """The numbers of the C array whose name ends in suffix, or None."""
    found = re.search(r"\w+" + suffix + r"\[\d+\] = \{(.*?)\};", source, re.S)
    return [int(n, 0) for n in re.findall(numbers, found.group(1))] if found else None


def peltra_cells(args, cells_wide, cells_high, colour):
    block_w, block_h = int(args[0]) // 8, int(args[1]) // 8
    blocks, definitions, font = (open(name, "rb").read() for name in args[2:5])
    palettes = open(args[5], "rb").read() if len(args) > 5 else b""
    per_block = block_w * block_h * (2 if colour else 1)
    count = len(definitions) // per_block
    width = 2 if count > 256 else 1
    numbers = [blocks[k] | (blocks[k + 1] << 8 if width == 2 else 0) for k in range(0, len(blocks), width)]
    blocks_wide = cells_wide // block_w
    cells = {}
    for k, number in enumerate(numbers):
        at = number * per_block
        for c in range(block_w * block_h):
            attributes = definitions[at + block_w * block_h + c] if colour else 0
            tile = definitions[at + c] + (256 if attributes & BANK else 0)
            cx = (k % blocks_wide) * block_w + c % block_w
            cy = (k // blocks_wide) * block_h + c // block_w
            cells[cx, cy] = (tile, attributes)

    def colour_of(value, attributes):
        if not colour:
            return value  # the shade itself
        at = 8 * (attributes & 7) + 2 * value
        return palettes[at] | palettes[at + 1] << 8

    return cells, font, colour_of, to15 if colour else (lambda index: index)


def png2asset_cells(args, cells_wide, picture):
    with open(args[0]) as f:
        source = f.read()
    tiles = bytes(array(source, "_tiles"))
    numbers = array(source, "_map")
    attributes = array(source, "_map_attributes") or [0] * len(numbers)
    colours = [tuple(int(v) for v in c)
               for c in re.findall(r"RGB8\(\s*(\d+),\s*(\d+),\s*(\d+)\)",
                                   re.search(r"_palettes\[\d+\] = \{(.*?)\};", source, re.S).group(1))]
    cells = {(k % cells_wide, k // cells_wide): (n + (256 if a & BANK else 0), a)
             for k, (n, a) in enumerate(zip(numbers, attributes))}

    def colour_of(value, attrs):
        return colours[4 * (attrs & 7) + value]

    if picture.mode == "P":  # png2asset draws colours: compare with the palette's
        grey = picture.getpalette()[:12]
        return cells, tiles, colour_of, lambda index: tuple(grey[3 * index:3 * index + 3])
    return cells, tiles, colour_of, lambda rgb: rgb


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    picture = Image.open(sys.argv[2])
    if picture.mode != "P":
        picture = picture.convert("RGB")
    pixels = picture.load()
    cells_wide, cells_high = picture.width // 8, picture.height // 8
    if sys.argv[1] == "peltra":
        cells, tiles, colour_of, key = peltra_cells(sys.argv[3:], cells_wide, cells_high, picture.mode != "P")
    else:
        cells, tiles, colour_of, key = png2asset_cells(sys.argv[3:], cells_wide, picture)
    wrong = 0
    for cy in range(cells_high):
        for cx in range(cells_wide):
            if (cx, cy) not in cells:
                wrong += 1
                continue
            tile, attributes = cells[cx, cy]
            data = tiles[16 * tile:16 * tile + 16]
            if len(data) < 16:
                wrong += 1
                continue
            try:
                for y in range(8):
                    # Bit 7 is the leftmost pixel; the low plane is the first byte.
                    low, high = data[2 * y], data[2 * y + 1]
                    ty = 7 - y if attributes & FLIP_Y else y
                    for x in range(8):
                        tx = 7 - x if attributes & FLIP_X else x
                        value = (low >> (7 - x)) & 1 | ((high >> (7 - x)) & 1) << 1
                        if colour_of(value, attributes) != key(pixels[8 * cx + tx, 8 * cy + ty]):
                            raise ValueError
            except (ValueError, IndexError):  # a differing pixel, or a colour past the palettes
                wrong += 1
    print(wrong, cells_wide * cells_high)


if __name__ == "__main__":
    main()
