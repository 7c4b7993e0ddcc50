#!/usr/bin/env python3
"""Writes the colour-fit benchmark's 160x144 pictures (RGB PNG) into a folder:

- photo.png: ImageMagick's plasma fractal (fixed seed), blurred a little, as
  a photograph's soft shapes, noise and many colours;
- gradient.png: hue across, lightness down (Pillow), every pixel its own shade;
- pixel_art.png: a night scene of hills, moon, stars and houses in 14 flat
  colours (Pillow);
- text.png: the plasma's colours, lighter, under black and red lines of text;
- fits.png: cells of 2 to 4 colours from 8 palettes of 4 exact 15-bit
  colours, so a fit must change nothing;
- rose.png: ImageMagick's built-in photograph of a rose, stretched to size.

Usage: make_fit_pictures.py FOLDER (ImageMagick's convert on PATH)
"""
import os
import random
import subprocess
import sys

from PIL import Image, ImageDraw, ImageFont

W, H = 160, 144


def photo(path):
    subprocess.run(["convert", "-size", f"{W}x{H}", "-seed", "7", "plasma:fractal", "-blur", "0x1.5",
                    "-modulate", "100,140", "-depth", "8", "-type", "TrueColor", "PNG24:" + path], check=True)


def gradient(path):
    img = Image.new("HSV", (W, H))
    img.putdata([(x * 255 // W, 255 - max(0, y - H // 2) * 2, min(255, 80 + y * 2)) for y in range(H)
                 for x in range(W)])
    img.convert("RGB").save(path)


def pixel_art(path):
    rng = random.Random(3)
    img = Image.new("RGB", (W, H), (16, 24, 64))
    d = ImageDraw.Draw(img)
    for y in range(60):
        d.line([(0, y), (W, y)], fill=(8 + y // 6, 12 + y // 4, 48 + y // 2))
    for _ in range(40):
        x, y = rng.randrange(W), rng.randrange(70)
        d.point((x, y), fill=rng.choice([(255, 255, 200), (200, 220, 255), (255, 240, 120)]))
    d.ellipse([112, 12, 136, 36], fill=(250, 240, 190))
    d.ellipse([118, 10, 140, 32], fill=(8 + 2, 12 + 4, 48 + 8))
    d.polygon([(0, 100), (40, 70), (90, 95), (130, 64), (160, 86), (160, 144), (0, 144)], fill=(30, 70, 50))
    d.polygon([(0, 120), (60, 96), (110, 118), (160, 100), (160, 144), (0, 144)], fill=(50, 110, 60))
    for hx in (20, 70, 118):
        d.rectangle([hx, 104, hx + 24, 124], fill=(150, 90, 60))
        d.polygon([(hx - 3, 104), (hx + 12, 92), (hx + 27, 104)], fill=(170, 40, 40))
        d.rectangle([hx + 4, 110, hx + 9, 115], fill=(255, 220, 90))
        d.rectangle([hx + 15, 114, hx + 20, 124], fill=(90, 50, 30))
    img.save(path)


def text(path):
    photo(path)
    img = Image.open(path).convert("RGB")
    img = Image.blend(img, Image.new("RGB", (W, H), (255, 255, 255)), 0.45)
    d = ImageDraw.Draw(img)
    font = ImageFont.load_default()
    lines = ["PRESS START", "Game Boy Color", "palettes: 8 x 4", "colours fitted", "to every cell",
             "HI-SCORE 012345", "1UP  STAGE 3-2"]
    for i, line in enumerate(lines):
        d.text((6, 6 + i * 19), line, fill=(0, 0, 0) if i % 2 == 0 else (200, 20, 30), font=font)
    img.save(path)


def fits(path):
    rng = random.Random(5)
    def c8(v5):
        return (v5 << 3) | (v5 >> 2)
    palettes = [[tuple(c8(rng.randrange(32)) for _ in range(3)) for _ in range(4)] for _ in range(8)]
    img = Image.new("RGB", (W, H))
    px = img.load()
    for cy in range(H // 8):
        for cx in range(W // 8):
            pal = palettes[rng.randrange(8)]
            used = rng.sample(pal, rng.randrange(2, 5))
            for y in range(8):
                for x in range(8):
                    px[cx * 8 + x, cy * 8 + y] = used[(x // 2 + y // 3 + rng.randrange(2)) % len(used)]
    img.save(path)


def rose(path):
    subprocess.run(["convert", "rose:", "-resize", f"{W}x{H}!", "-depth", "8", "-type", "TrueColor",
                    "PNG24:" + path], check=True)


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for name, make in (("photo", photo), ("gradient", gradient), ("pixel_art", pixel_art), ("text", text),
                       ("fits", fits), ("rose", rose)):
        make(os.path.join(folder, name + ".png"))


if __name__ == "__main__":
    main()
