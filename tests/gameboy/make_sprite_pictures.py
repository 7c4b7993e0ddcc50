#!/usr/bin/python3
"""Makes the sprite sheets and the metatile picture that run_sprites.py
shows on an emulated Game Boy, with Pillow and fixed seeds, so every run
writes the same bytes. Rewrites tests/gameboy/pictures/sprite_*.png.
Needs: python3-pil.

- sprite_sheet.png: 128 x 64, eight grey frames of 32 x 32 (index = value,
  0 clear): a figure, the figure mirrored left-right, top-bottom and both,
  a second pose, an empty frame, a figure symmetric left-right, and the
  second pose mirrored left-right.
- sprite_colour.png: 96 x 32 RGBA, four colour frames of 24 x 32 (alpha 0
  clear, a few pixels half transparent): a figure whose cells use three
  colours each from five sets, the figure mirrored left-right and
  top-bottom, and a second figure. sprite_colour.gif: the same sheet as an
  indexed GIF, its clear pixels the transparent index.
- sprite_metatiles.png: 256 x 256 grey, blocks of 16 x 16 drawn from a
  few dozen designs made of a dozen characters.
- sprite_metatiles_wide.png: 512 x 256 grey, each block 4 of a dozen
  characters at random: more than 256 distinct blocks.
- sprite_metatiles_colour.png: 256 x 256 RGB, the same in colour: each
  cell a dozen patterns in one of three palettes of four colours, mirrored
  every way.
"""
import os
import random

from PIL import Image, ImageDraw

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "pictures")
GREYS = [255, 255, 255, 170, 170, 170, 85, 85, 85, 0, 0, 0]  # index = value


def path(name):
    return os.path.join(HERE, name)


def speckle(im, rnd, box, count, values):
    """`count` pixels at random in `box` set to values from `values`: they
    keep a figure's cells apart from each other and from their mirror
    images."""
    x0, y0, x1, y1 = box
    for _ in range(count):
        im.putpixel((rnd.randrange(x0, x1 + 1), rnd.randrange(y0, y1 + 1)), rnd.choice(values))


def grey_figure(seed, arm_up):
    """32 x 32: a head, a body, legs and an arm; the top-left cell and the
    right column's lower three cells stay clear (objects left out, and an
    8 x 16 pair of which only the top half is drawn)."""
    im = Image.new("P", (32, 32), 0)
    im.putpalette(GREYS)
    d = ImageDraw.Draw(im)
    d.ellipse([9, 1, 20, 11], fill=2, outline=3)
    d.rectangle([4, 12, 21, 22], fill=1, outline=3)
    d.line([10, 23, 8, 31], fill=3, width=2)
    d.line([16, 23, 19, 31], fill=2, width=2)
    if arm_up:
        d.line([21, 13, 29, 2], fill=3, width=2)
    else:
        d.line([21, 13, 23, 21], fill=3, width=2)
        d.rectangle([25, 1, 30, 6], fill=2)  # a flag, alone in its cell
    rnd = random.Random(seed)
    speckle(im, rnd, (5, 13, 20, 21), 18, [0, 2, 3])
    speckle(im, rnd, (10, 3, 19, 9), 6, [1, 3])
    return im


def symmetric_figure():
    """32 x 32, symmetric left-right: its right cells are its left cells
    mirrored."""
    half = Image.new("P", (16, 32), 0)
    half.putpalette(GREYS)
    d = ImageDraw.Draw(half)
    d.rectangle([6, 2, 15, 12], fill=3)
    d.rectangle([2, 14, 15, 27], fill=1, outline=2)
    d.line([4, 28, 4, 31], fill=3)
    speckle(half, random.Random(5), (3, 15, 14, 26), 14, [0, 2, 3])
    im = Image.new("P", (32, 32), 0)
    im.putpalette(GREYS)
    im.paste(half, (0, 0))
    im.paste(half.transpose(Image.Transpose.FLIP_LEFT_RIGHT), (16, 0))
    return im


def sprite_sheet():
    first, second = grey_figure(1, True), grey_figure(2, False)
    empty = Image.new("P", (32, 32), 0)
    frames = [first, first.transpose(Image.Transpose.FLIP_LEFT_RIGHT),
              first.transpose(Image.Transpose.FLIP_TOP_BOTTOM), first.transpose(Image.Transpose.ROTATE_180),
              second, empty, symmetric_figure(), second.transpose(Image.Transpose.FLIP_LEFT_RIGHT)]
    sheet = Image.new("P", (128, 64), 0)
    sheet.putpalette(GREYS)
    for k, frame in enumerate(frames):
        sheet.paste(frame, (32 * (k % 4), 32 * (k // 4)))
    sheet.save(path("sprite_sheet.png"))


# Colours of the colour sheet: five sets of three; a cell draws from one.
COLOUR_SETS = [
    [(230, 40, 30), (120, 10, 20), (255, 180, 170)],
    [(30, 60, 220), (10, 20, 90), (150, 200, 255)],
    [(40, 170, 60), (240, 230, 40), (10, 70, 20)],
    [(250, 250, 250), (128, 128, 128), (0, 0, 0)],
    [(200, 100, 250), (255, 140, 0), (0, 200, 200)],
]


def colour_figure(seed):
    """24 x 32: every cell of 8 x 8 but two is drawn from one colour set
    (at most three colours; the two cells of an 8 x 16 object share it),
    with clear pixels and some half transparent ones (alpha 200, which
    keeps the colour)."""
    rnd = random.Random(seed)
    sets = [[COLOUR_SETS[rnd.randrange(len(COLOUR_SETS))] for _ in range(3)] for _ in range(2)]
    im = Image.new("RGBA", (24, 32), (0, 0, 0, 0))
    for cy in range(4):
        for cx in range(3):
            if (cx, cy) in ((0, 0), (2, 3)):
                continue  # clear: no object
            colours = sets[cy // 2][cx]
            for y in range(8):
                for x in range(8):
                    pick = rnd.randrange(5)
                    if pick < 3:
                        alpha = 200 if rnd.randrange(8) == 0 else 255
                        im.putpixel((8 * cx + x, 8 * cy + y), colours[pick] + (alpha,))
    return im


def colour_sheet():
    first = colour_figure(11)
    frames = [first, first.transpose(Image.Transpose.FLIP_LEFT_RIGHT),
              first.transpose(Image.Transpose.FLIP_TOP_BOTTOM), colour_figure(12)]
    sheet = Image.new("RGBA", (96, 32), (0, 0, 0, 0))
    for k, frame in enumerate(frames):
        sheet.paste(frame, (24 * k, 0))
    sheet.save(path("sprite_colour.png"))
    # The GIF twin: index 0 transparent, the colours after it in the order
    # they first appear.
    pixels = list(sheet.getdata())
    colours = []
    for r, g, b, a in pixels:
        if a and (r, g, b) not in colours:
            colours.append((r, g, b))
    indexed = Image.new("P", sheet.size)
    indexed.putpalette([0, 0, 0] + [v for c in colours for v in c])
    indexed.putdata([colours.index((r, g, b)) + 1 if a else 0 for r, g, b, a in pixels])
    indexed.save(path("sprite_colour.gif"), transparency=0, optimize=False)


def metatile_picture():
    """256 x 256 of 16 x 16 blocks: 12 random characters, 40 designs of
    2 x 2 of them, placed at random (some blocks differ in one cell)."""
    rnd = random.Random(3)
    characters = []
    for _ in range(12):
        character = Image.new("P", (8, 8), 0)
        character.putdata([rnd.randrange(4) for _ in range(64)])
        characters.append(character)
    designs = [[rnd.randrange(len(characters)) for _ in range(4)] for _ in range(40)]
    im = Image.new("P", (256, 256), 0)
    im.putpalette(GREYS)
    for by in range(16):
        for bx in range(16):
            design = designs[rnd.randrange(len(designs))]
            for k, c in enumerate(design):
                im.paste(characters[c], (16 * bx + 8 * (k % 2), 16 * by + 8 * (k // 2)))
    im.save(path("sprite_metatiles.png"))


def wide_metatile_picture():
    """512 x 256 of 16 x 16 blocks, each block's cells 4 of 12 random
    characters: about 500 distinct blocks."""
    rnd = random.Random(6)
    characters = []
    for _ in range(12):
        character = Image.new("P", (8, 8), 0)
        character.putdata([rnd.randrange(4) for _ in range(64)])
        characters.append(character)
    im = Image.new("P", (512, 256), 0)
    im.putpalette(GREYS)
    for by in range(16):
        for bx in range(32):
            for k in range(4):
                im.paste(characters[rnd.randrange(len(characters))], (16 * bx + 8 * (k % 2), 16 * by + 8 * (k // 2)))
    im.save(path("sprite_metatiles_wide.png"))


METATILE_PALETTES = [
    [(255, 255, 255), (200, 120, 40), (90, 40, 140), (0, 0, 0)],
    [(250, 240, 150), (60, 200, 90), (20, 90, 160), (40, 20, 20)],
    [(220, 220, 255), (255, 80, 80), (120, 120, 0), (10, 10, 60)],
]


def metatile_colour_picture():
    """256 x 256 of 16 x 16 blocks: 40 designs of 2 x 2 cells, each cell one
    of 12 random patterns in one of the palettes, mirrored at random."""
    rnd = random.Random(4)
    patterns = [[rnd.randrange(4) for _ in range(64)] for _ in range(12)]

    def cell(pattern, palette, mirror):
        im = Image.new("RGB", (8, 8))
        im.putdata([METATILE_PALETTES[palette][v] for v in patterns[pattern]])
        if mirror & 1:
            im = im.transpose(Image.Transpose.FLIP_LEFT_RIGHT)
        if mirror & 2:
            im = im.transpose(Image.Transpose.FLIP_TOP_BOTTOM)
        return im

    designs = [[cell(rnd.randrange(len(patterns)), rnd.randrange(3), rnd.randrange(4)) for _ in range(4)]
               for _ in range(40)]
    im = Image.new("RGB", (256, 256))
    for by in range(16):
        for bx in range(16):
            for k, c in enumerate(designs[rnd.randrange(len(designs))]):
                im.paste(c, (16 * bx + 8 * (k % 2), 16 * by + 8 * (k // 2)))
    im.save(path("sprite_metatiles_colour.png"))


def main():
    os.makedirs(HERE, exist_ok=True)
    sprite_sheet()
    colour_sheet()
    metatile_picture()
    wide_metatile_picture()
    metatile_colour_picture()


if __name__ == "__main__":
    main()
