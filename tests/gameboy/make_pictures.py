#!/usr/bin/python3
"""Makes the pictures that run_gameboy.py and run_gameboy_color.py show on
an emulated Game Boy, with real encoders: ImageMagick for the photographs
(its built-in rose, reduced to four greys with Floyd-Steinberg dithering; a
plasma of a fixed seed, each eighth of it reduced to four colours; two
frames joined into one GIF), Pillow for the rest.
Rewrites tests/gameboy/pictures/. Needs: python3-pil, imagemagick.
"""
import colorsys
import os
import random
import subprocess
import tempfile

from PIL import Image, ImageDraw, ImageFont

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "pictures")
GREYS = [255, 255, 255, 170, 170, 170, 85, 85, 85, 0, 0, 0]  # index = shade


def path(name):
    return os.path.join(HERE, name)


def photograph():
    """160 x 144: a photograph of 134 x 114 in a white frame, about 245
    characters; ImageMagick numbers the four greys in its own order."""
    subprocess.run(["convert", "rose:", "-resize", "134x114!", "-colorspace", "gray", "-dither",
                    "FloydSteinberg", "-colors", "4", "-gravity", "center", "-background", "white",
                    "-extent", "160x144", path("photo.gif")], check=True)


def drawing_with_text():
    """160 x 144, the four greys in shade order: shapes and lines of text."""
    im = Image.new("P", (160, 144), 0)
    im.putpalette(GREYS)
    d = ImageDraw.Draw(im)
    font = ImageFont.load_default()
    d.rectangle([4, 4, 155, 139], outline=3)
    d.ellipse([100, 70, 150, 130], fill=1, outline=3)
    d.rectangle([10, 90, 60, 130], fill=2)
    for row, text in enumerate(("PELTRA ON A", "GAME BOY", "0123456789", "shades 0-3")):
        d.text((12, 10 + 16 * row), text, fill=3 - (row % 3), font=font)
    im.save(path("drawing.gif"))
    im.save(path("drawing.png"))  # its PNG twin, indexed as well


def exactly_256_characters():
    """160 x 144 with exactly 256 distinct characters: cell n (row by row)
    spells n in its pixels for n < 256; the other cells repeat cell 0."""
    im = Image.new("P", (160, 144), 0)
    im.putpalette(GREYS)
    for n in range(20 * 18):
        k = n if n < 256 else 0
        cx, cy = n % 20, n // 20
        for bit in range(8):
            im.putpixel((cx * 8 + bit, cy * 8 + 3), 3 if (k >> bit) & 1 else 1)
        im.putpixel((cx * 8, cy * 8), 2)
    im.save(path("chars256.gif"))


def square():
    """256 x 256: a map 32 cells wide, larger than the screen; a few
    shapes on a checked background keep it within 256 characters."""
    im = Image.new("P", (256, 256), 0)
    im.putpalette(GREYS)
    d = ImageDraw.Draw(im)
    for y in range(0, 256, 16):
        for x in range(0, 256, 16):
            if (x + y) // 16 % 2:
                d.rectangle([x, y, x + 15, y + 15], fill=1)
    rnd = random.Random(7)
    for _ in range(5):
        x, y = rnd.randrange(0, 200), rnd.randrange(0, 200)
        d.ellipse([x, y, x + 50, y + 40], fill=rnd.randrange(2, 4))
    d.text((100, 200), "256 x 256", fill=3, font=ImageFont.load_default())
    im.save(path("square.gif"))


def colour15(rgb):
    return tuple((v * 31 + 127) // 255 for v in rgb)


def eight_palettes():
    """160 x 144 RGB: eight regions of 5 x 9 cells, each drawn in four
    colours of its own (every cell some of them, the first cell all four),
    so that eight palettes are the fewest."""
    sets = [[tuple(round(255 * v) for v in colorsys.hsv_to_rgb(s / 8, 0.8, level))
             for level in (1.0, 0.75, 0.5, 0.25)] for s in range(8)]
    assert len({colour15(c) for group in sets for c in group}) == 32
    rnd = random.Random(8)
    im = Image.new("RGB", (160, 144))
    for cy in range(18):
        for cx in range(20):
            group = sets[cx // 5 + 4 * (cy // 9)]
            first = cx % 5 == 0 and cy % 9 == 0
            used = group if first or rnd.random() < 0.7 else rnd.sample(group, 3)
            for y in range(8):
                for x in range(8):
                    # quarters of the cell, with a few pixels changed
                    c = used[(x // 4 + 2 * (y // 4)) % len(used)]
                    if rnd.random() < 0.2:
                        c = rnd.choice(used)
                    im.putpixel((8 * cx + x, 8 * cy + y), c)
    im.save(path("colour_palettes8.png"))


def characters_360():
    """160 x 144 indexed: 360 distinct characters, cell n (row by row)
    spelling n in nine dark pixels on the lightest colour, with a pixel of
    each middle colour; three bands of six rows, each four colours of its
    own, which rank the same (lightest first) in every band."""
    bands = [[(255, 255, 224), (255, 170, 0), (170, 0, 0), (40, 0, 0)],
             [(224, 255, 255), (0, 200, 255), (0, 0, 200), (0, 0, 48)],
             [(240, 255, 240), (120, 230, 0), (0, 130, 0), (0, 40, 0)]]
    im = Image.new("P", (160, 144), 0)
    im.putpalette([v for band in bands for c in band for v in c])
    for n in range(20 * 18):
        cx, cy = n % 20, n // 20
        first = 4 * (cy // 6)
        for y in range(8):
            for x in range(8):
                im.putpixel((8 * cx + x, 8 * cy + y), first)
        for bit in range(8):
            if n >> bit & 1:
                im.putpixel((8 * cx + bit, 8 * cy + 3), first + 3)
        if n >> 8 & 1:
            im.putpixel((8 * cx + 3, 8 * cy + 5), first + 3)
        im.putpixel((8 * cx, 8 * cy), first + 1)
        im.putpixel((8 * cx + 7, 8 * cy + 7), first + 2)
    im.save(path("colour_chars360.png"))


def mirrored():
    """160 x 144 indexed, four colours: 40 glyphs, none the same as another
    or as itself mirrored any way, each shown nine times, mirrored in turn
    not at all, left-right, top-bottom and both ways: 40 characters with
    mirroring, 160 without."""
    rnd = random.Random(40)
    glyphs, seen = [], set()
    while len(glyphs) < 40:
        g = [[rnd.randrange(4) for _ in range(8)] for _ in range(8)]
        ways = [g, [r[::-1] for r in g], g[::-1], [r[::-1] for r in g[::-1]]]
        keys = {tuple(map(tuple, w)) for w in ways}
        if len(keys) == 4 and not keys & seen:
            seen |= keys
            glyphs.append(ways)
    im = Image.new("P", (160, 144), 0)
    im.putpalette([255, 255, 255, 250, 160, 200, 120, 60, 200, 20, 20, 70])
    for n in range(20 * 18):
        way = glyphs[n % 40][(n // 40) % 4]
        for y in range(8):
            for x in range(8):
                im.putpixel((8 * (n % 20) + x, 8 * (n // 20) + y), way[y][x])
    im.save(path("colour_mirrored.png"))


def two_frames():
    """160 x 144 GIF of two images joined by ImageMagick: stripes of two
    colours in 144 x 128 at 8,8 (the frame around them drawn by no image:
    white), and over them at 44,36 a ring in colours of its own table, whose
    index 0 (magenta) is transparent, not drawn."""
    with tempfile.TemporaryDirectory() as work:
        first = Image.new("P", (144, 128), 0)
        first.putpalette([0, 0, 100, 255, 200, 0])
        for y in range(128):
            for x in range(144):
                first.putpixel((x, y), (x + 2 * y) // 6 % 2)
        ring = Image.new("P", (72, 56), 0)
        ring.putpalette([255, 0, 255, 220, 0, 0, 160, 255, 255])
        for y in range(56):
            for x in range(72):
                d = ((x - 35.5) / 36) ** 2 + ((y - 27.5) / 28) ** 2
                if d < 0.3:
                    ring.putpixel((x, y), 2 if (x // 3 + y // 3) % 2 else 0)
                elif d < 1:
                    ring.putpixel((x, y), 1)
        first.save(os.path.join(work, "first.gif"))
        ring.save(os.path.join(work, "ring.gif"), transparency=0)
        subprocess.run(["convert", "-page", "160x144+8+8", "first.gif", "-page", "160x144+44+36", "ring.gif",
                        path("colour_frames.gif")], cwd=work, check=True)


def colour_photograph():
    """160 x 144 RGB: ImageMagick's plasma of a fixed seed, each of its
    eight parts of 40 x 72 (5 x 9 cells) reduced to four colours with
    Floyd-Steinberg dithering, then put together again: at most four
    colours a cell, eight palettes at most."""
    subprocess.run(["convert", "-size", "160x144", "-seed", "11", "plasma:fractal", "-crop", "40x72",
                    "-dither", "FloydSteinberg", "-colors", "4", "-background", "white", "-layers", "flatten",
                    "-strip", "-define", "png:exclude-chunks=date,time", "PNG24:" + path("colour_photo.png")],
                   check=True)


def colour_square():
    """256 x 256 RGB, a map 32 cells wide, larger than the screen: a
    checked background of two colours in squares of 16, nine ellipses of a
    colour each with room between them, and a line of text: two colours a
    cell at most, each ellipse's colour beside both of the background's, so
    that five palettes are the fewest; the ellipses' cells repeat mirrored
    each way, 43 characters in all."""
    im = Image.new("RGB", (256, 256))
    d = ImageDraw.Draw(im)
    for y in range(0, 256, 16):
        for x in range(0, 256, 16):
            d.rectangle([x, y, x + 15, y + 15], fill=(200, 230, 255) if (x + y) // 16 % 2 else (255, 240, 200))
    colours = [(200, 0, 0), (0, 140, 0), (0, 0, 200), (200, 120, 0), (120, 0, 160), (0, 150, 150),
               (255, 90, 160), (100, 60, 20), (150, 200, 0)]
    for k, colour in enumerate(colours):
        # each one the same mirrored both ways, about a corner of four cells
        cx, cy = 40 + 88 * (k % 3), 40 + 88 * (k // 3)
        d.ellipse([cx - 30, cy - 24, cx + 29, cy + 23], fill=colour)
    d.text((100, 240), "256 x 256", fill=(0, 0, 0), font=ImageFont.load_default())
    im.save(path("colour_square.png"))


def main():
    os.makedirs(HERE, exist_ok=True)
    photograph()
    drawing_with_text()
    exactly_256_characters()
    square()
    eight_palettes()
    characters_360()
    mirrored()
    two_frames()
    colour_photograph()
    colour_square()


if __name__ == "__main__":
    main()
