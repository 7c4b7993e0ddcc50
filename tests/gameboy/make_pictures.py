#!/usr/bin/python3
"""Makes the pictures that run_gameboy.py shows on an emulated Game Boy,
with real encoders: ImageMagick for the photograph (its built-in rose,
reduced to four greys with Floyd-Steinberg dithering), Pillow for the rest.
Rewrites tests/gameboy/pictures/. Needs: python3-pil, imagemagick.
"""
import os
import random
import subprocess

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


def main():
    os.makedirs(HERE, exist_ok=True)
    photograph()
    drawing_with_text()
    exactly_256_characters()
    square()


if __name__ == "__main__":
    main()
