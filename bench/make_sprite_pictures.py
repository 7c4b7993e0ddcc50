#!/usr/bin/python3
"""Writes the pictures that bench/run_sprites.sh converts, with Pillow, from
a fixed seed, and what a converter must find in them:

- sprites_grey.png (indexed, four greys, index 0 the clear one) and
  sprites_colour.png (RGBA, alpha 0 clear): 256 x 256, 64 frames of 32 x 32,
  each built of 8 x 16 parts from a small pool, placed as they are or
  mirrored, some slots empty, some parts with one empty half, some frames
  whole mirrors of earlier ones;
- level_grey.png (indexed, four greys) and level_colour.png (RGB): 1024 x
  1024, a level of 16 x 16 blocks from a small set, some of them mirrors of
  others, whose cells come from a small pool;
- sprites_palettes.png (RGBA): 256 x 256, 64 frames of 32 x 32 whose 8 x 8
  objects each take one, two or three colours of one of 7 palettes, so
  that the palettes must be packed from parts of them;
- facts.json: counted here from the parts placed, not from any converter's
  output: objects, characters up to mirroring, distinct blocks and cells.

The colour pictures are the grey ones with each part's (block's) own
palette, its colours lightest first in index order, so a character of
palette indices is the grey one.

Usage: make_sprite_pictures.py FOLDER
"""
import colorsys
import json
import os
import random
import sys

from PIL import Image

GREYS = [255, 255, 255, 170, 170, 170, 85, 85, 85, 0, 0, 0]  # index = shade

# Sprite palettes: three colours each, lightest first (index 1 to 3).
OBJ_PALETTES = [
    [(255, 208, 160), (216, 96, 48), (96, 24, 8)],
    [(176, 240, 176), (48, 168, 64), (8, 72, 24)],
    [(176, 208, 255), (64, 104, 224), (16, 24, 112)],
    [(255, 240, 128), (200, 160, 0), (104, 72, 0)],
    [(240, 184, 240), (184, 64, 176), (80, 8, 88)],
    [(224, 224, 224), (136, 136, 152), (40, 40, 56)],
]

# Background palettes: four colours each, lightest first (index 0 to 3).
BG_PALETTES = [
    [(248, 248, 232), (168, 208, 120), (72, 136, 48), (16, 48, 16)],
    [(232, 240, 255), (136, 168, 232), (56, 80, 176), (8, 16, 80)],
    [(255, 232, 208), (224, 160, 96), (152, 80, 32), (64, 24, 8)],
    [(240, 232, 240), (192, 160, 184), (120, 80, 112), (48, 24, 48)],
    [(255, 255, 200), (232, 200, 72), (160, 120, 16), (80, 48, 0)],
    [(216, 240, 240), (128, 192, 192), (48, 120, 128), (8, 48, 56)],
]

FRAME = 32  # frame width and height in pixels
FRAMES_WIDE = 8  # 8 x 8 frames of 32 x 32: a sheet of 256 x 256
LEVEL_BLOCKS = 64  # 64 x 64 blocks of 16 x 16: a level of 1024 x 1024
PACKED_PALETTES = 7  # the palettes whose parts the third sheet's objects take


def mirror(rows, flip):
    """rows (a tuple of tuples) mirrored: bit 0 left-right, bit 1 top-bottom."""
    if flip & 1:
        rows = tuple(tuple(reversed(r)) for r in rows)
    if flip & 2:
        rows = tuple(reversed(rows))
    return rows


def canonical(rows):
    """The least of a pattern's four mirrorings: equal for patterns that
    mirror each other."""
    return min(mirror(rows, f) for f in range(4))


def sprite_pattern(rng, height):
    """An 8 x height pattern of shades 0 (clear) to 3, clear around a blob."""
    rows = []
    for y in range(height):
        row = []
        for x in range(8):
            edge = min(x, 7 - x, y, height - 1 - y)
            row.append(0 if rng.random() < (0.55 if edge == 0 else 0.15) else rng.randrange(1, 4))
        rows.append(tuple(row))
    return tuple(rows)


def cells_of(rows, width, height):
    """The 8 x 8 cells of a pattern, row by row."""
    return [tuple(tuple(rows[y][x0:x0 + 8]) for y in range(y0, y0 + 8))
            for y0 in range(0, height, 8) for x0 in range(0, width, 8)]


def make_sprites(rng):
    """The sheet's shades and each pixel's palette; and its facts."""
    empty_half = tuple((0,) * 8 for _ in range(8))
    pool = []  # (8 x 16 shades, palette)
    for k in range(20):
        pattern = sprite_pattern(rng, 16)
        if k % 7 == 3:
            pattern = empty_half + pattern[8:]  # only the bottom half drawn
        elif k % 7 == 5:
            pattern = pattern[:8] + empty_half  # only the top half drawn
        pool.append((pattern, k % len(OBJ_PALETTES)))
    # The same shapes again in other colours.
    for k in range(4):
        pool.append((pool[k][0], (pool[k][1] + 3) % len(OBJ_PALETTES)))

    frames = []  # each frame: a 32 x 32 grid of (shade, palette)
    for f in range(64):
        if f >= 40 and f % 3 == 0:
            frames.append(mirror(frames[f - 40], 1))  # the whole frame mirrored
            continue
        grid = [[(0, 0)] * FRAME for _ in range(FRAME)]
        for slot in range(8):
            if rng.random() < 0.2:
                continue
            pattern, palette = rng.choice(pool)
            pattern = mirror(pattern, rng.choices(range(4), weights=[55, 20, 15, 10])[0])
            x0, y0 = 8 * (slot % 4), 16 * (slot // 4)
            for y in range(16):
                for x in range(8):
                    grid[y0 + y][x0 + x] = (pattern[y][x], palette)
        frames.append(tuple(tuple(r) for r in grid))

    facts = {"frames": len(frames)}
    cells8, pairs = [], []
    for frame in frames:
        shades = tuple(tuple(v for v, _ in r) for r in frame)
        for y0 in range(0, FRAME, 16):
            for x0 in range(0, FRAME, 8):
                pair = tuple(tuple(shades[y][x0:x0 + 8]) for y in range(y0, y0 + 16))
                if any(any(r) for r in pair):
                    pairs.append(pair)
                cells8 += [c for c in (pair[:8], pair[8:]) if any(any(r) for r in c)]
    facts["objects_8x8"] = len(cells8)
    facts["objects_8x16"] = len(pairs)
    facts["grey_characters_8x8_flip"] = len({canonical(c) for c in cells8})
    facts["grey_characters_8x16_flip"] = 2 * len({canonical(p) for p in pairs})
    return frames, facts


def write_sprites(folder, frames):
    side = FRAME * FRAMES_WIDE
    grey = Image.new("P", (side, side), 0)
    grey.putpalette(GREYS)
    colour = Image.new("RGBA", (side, side), (0, 0, 0, 0))
    gp, cp = grey.load(), colour.load()
    for f, frame in enumerate(frames):
        fx, fy = FRAME * (f % FRAMES_WIDE), FRAME * (f // FRAMES_WIDE)
        for y in range(FRAME):
            for x in range(FRAME):
                shade, palette = frame[y][x]
                gp[fx + x, fy + y] = shade
                if shade:
                    cp[fx + x, fy + y] = OBJ_PALETTES[palette][shade - 1] + (255,)
    grey.save(os.path.join(folder, "sprites_grey.png"))
    colour.save(os.path.join(folder, "sprites_colour.png"))


def bg_pattern(rng):
    """An 8 x 8 pattern of shades 0 to 3: stripes, checks or noise."""
    kind = rng.randrange(3)
    a, b = rng.sample(range(4), 2)
    rows = []
    for y in range(8):
        if kind == 0:
            rows.append(tuple(a if (x + y + rng.randrange(2)) % 4 < 2 else b for x in range(8)))
        elif kind == 1:
            rows.append(tuple(a if (x // 2 + y // 2) % 2 else rng.choice((b, 3 - a)) for x in range(8)))
        else:
            rows.append(tuple(rng.randrange(4) for _ in range(8)))
    return tuple(rows)


def make_level(rng):
    """The level's blocks (16 x 16 shades, palette) and its facts."""
    cell_pool = [tuple((0,) * 8 for _ in range(8)), tuple((3,) * 8 for _ in range(8))]
    cell_pool += [bg_pattern(rng) for _ in range(36)]
    bases = []
    for k in range(16):
        quads = [mirror(rng.choice(cell_pool), rng.choices(range(4), weights=[70, 15, 10, 5])[0])
                 for _ in range(4)]
        rows = tuple(quads[0][y] + quads[1][y] for y in range(8)) + \
            tuple(quads[2][y] + quads[3][y] for y in range(8))
        bases.append((rows, k % len(BG_PALETTES)))
    blocks = list(bases)
    blocks += [(mirror(rows, 1), p) for rows, p in bases[:8]]  # left-right mirrors
    blocks += [(mirror(rows, 2), p) for rows, p in bases[8:12]]  # top-bottom mirrors
    blocks += [(mirror(rows, 3), p) for rows, p in bases[12:14]]  # both
    count = LEVEL_BLOCKS * LEVEL_BLOCKS
    # Every block once, then the rest at random: ground rows of fewer kinds
    # in the lower part, as a level has.
    layout = list(range(len(blocks)))
    while len(layout) < count:
        row = len(layout) // LEVEL_BLOCKS
        layout.append(rng.randrange(len(blocks)) if row < 40 else rng.choice((0, 1, 2, 16, 24)))

    used = [blocks[b] for b in layout]
    facts = {"blocks": len({(rows, p) for rows, p in used}),
             "grey_blocks": len({rows for rows, _ in used})}
    cells = {c for rows, _ in used for c in cells_of(rows, 16, 16)}
    facts["grey_characters"] = len(cells)
    facts["grey_characters_flip"] = len({canonical(c) for c in cells})
    return blocks, layout, facts


def write_level(folder, blocks, layout):
    side = 16 * LEVEL_BLOCKS
    grey = Image.new("P", (side, side), 0)
    grey.putpalette(GREYS)
    colour = Image.new("RGB", (side, side))
    gp, cp = grey.load(), colour.load()
    for k, b in enumerate(layout):
        rows, palette = blocks[b]
        bx, by = 16 * (k % LEVEL_BLOCKS), 16 * (k // LEVEL_BLOCKS)
        for y in range(16):
            for x in range(16):
                gp[bx + x, by + y] = rows[y][x]
                cp[bx + x, by + y] = BG_PALETTES[palette][rows[y][x]]
    grey.save(os.path.join(folder, "level_grey.png"))
    colour.save(os.path.join(folder, "level_colour.png"))


def hsv_palette(hue):
    """Three colours of a hue, lightest first."""
    return [tuple(int(255 * c) for c in colorsys.hsv_to_rgb(hue, s, v))
            for s, v in ((0.3, 1.0), (0.7, 0.75), (1.0, 0.4))]


def make_palette_sheet(rng):
    """An RGBA sheet of 8 x 8 parts in frames, each part's colours a few of
    one palette's; and its facts."""
    palettes = [hsv_palette(h / PACKED_PALETTES) for h in range(PACKED_PALETTES)]
    parts = []
    for _ in range(48):
        palette = rng.randrange(PACKED_PALETTES)
        colours = rng.sample(range(3), rng.choice((1, 2, 2, 3)))
        pattern = tuple(tuple(0 if rng.random() < 0.3 else rng.choice(colours) + 1 for _ in range(8))
                        for _ in range(8))
        parts.append((pattern, palette))
    side = FRAME * FRAMES_WIDE
    sheet = Image.new("RGBA", (side, side), (0, 0, 0, 0))
    pixels = sheet.load()
    objects = 0
    for k in range((side // 8) ** 2):
        if rng.random() < 0.2:
            continue  # an empty cell
        pattern, palette = rng.choice(parts)
        pattern = mirror(pattern, rng.choices(range(4), weights=[70, 15, 10, 5])[0])
        objects += any(any(r) for r in pattern)
        x0, y0 = 8 * (k % (side // 8)), 8 * (k // (side // 8))
        for y in range(8):
            for x in range(8):
                if pattern[y][x]:
                    pixels[x0 + x, y0 + y] = palettes[palette][pattern[y][x] - 1] + (255,)
    return sheet, {"objects_8x8": objects, "palettes_at_most": PACKED_PALETTES}


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    rng = random.Random(20261224)
    frames, sprite_facts = make_sprites(rng)
    write_sprites(folder, frames)
    blocks, layout, level_facts = make_level(rng)
    write_level(folder, blocks, layout)
    sheet, palette_facts = make_palette_sheet(rng)
    sheet.save(os.path.join(folder, "sprites_palettes.png"))
    with open(os.path.join(folder, "facts.json"), "w") as f:
        json.dump({"sprites": sprite_facts, "level": level_facts, "palettes": palette_facts}, f, indent=1,
                  sort_keys=True)
        f.write("\n")


if __name__ == "__main__":
    main()
