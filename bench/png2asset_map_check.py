#!/usr/bin/python3
"""Draws the map that png2asset wrote (its .c file: the tiles and the map,
without attributes) and counts the cells that differ from the indexed
picture it was made from, so that a tile count is only taken for a map
that shows the picture. Prints: <cells that differ> <cells>.

Usage: png2asset_map_check.py FILE.c PICTURE.png
"""
import re
import sys

from PIL import Image


def array(source, suffix):
    """The numbers of the C array whose name ends in suffix."""
    found = re.search(r"\w+" + suffix + r"\[\d+\] = \{(.*?)\};", source, re.S)
    if not found:
        sys.exit(f"no array *{suffix} in the file")
    return [int(n, 0) for n in re.findall(r"0x[0-9a-fA-F]+|\d+", found.group(1))]


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    with open(sys.argv[1]) as f:
        source = f.read()
    tiles, cells = array(source, "_tiles"), array(source, "_map")
    picture = Image.open(sys.argv[2])
    pixels = picture.load()
    columns = picture.width // 8
    wrong = 0
    for k, tile in enumerate(cells):
        x0, y0 = 8 * (k % columns), 8 * (k // columns)
        drawn = tiles[16 * tile:16 * tile + 16]
        for y in range(8):
            low, high = drawn[2 * y], drawn[2 * y + 1]
            # Bit 7 is the leftmost pixel; the low plane is the first byte.
            if any(((low >> (7 - x)) & 1 | ((high >> (7 - x)) & 1) << 1) != pixels[x0 + x, y0 + y] & 3
                   for x in range(8)):
                wrong += 1
                break
    print(wrong, len(cells))


if __name__ == "__main__":
    main()
