"""Draws the pictures that the recipes of docs/recipes.md convert, with
Pillow: two grey GIFs that share a border (title.gif, level.gif), a colour
title screen (title.png), a sprite sheet of four frames (hero.png) and a
ghost of two frames with white eyes, in two object palettes (ghost.png); a
Super Game Boy border (border.png) and a border of shading that only --fit
takes (sunset.png).
Run it from anywhere; it writes beside itself."""
import os

from PIL import Image, ImageDraw

HERE = os.path.dirname(os.path.abspath(__file__))
# Indices 0 to 3 are the Game Boy's values: 0 the lightest shade.
GREYS = [255, 255, 255, 170, 170, 170, 85, 85, 85, 0, 0, 0]


def grey_picture(draw_inside):
    picture = Image.new("P", (160, 144), 0)
    picture.putpalette(GREYS)
    draw = ImageDraw.Draw(picture)
    for k in range(0, 160, 16):  # a border of bricks, the same in both
        draw.rectangle([k, 0, k + 15, 7], fill=3 if k % 32 else 2)
        draw.rectangle([k, 136, k + 15, 143], fill=2 if k % 32 else 3)
    draw_inside(draw)
    return picture


def title(draw):
    draw.rectangle([24, 40, 135, 71], outline=3, fill=1)
    draw.text((44, 50), "GAME BOY", fill=3)
    draw.text((40, 100), "PRESS START", fill=2)


def level(draw):
    for k in range(0, 160, 32):
        draw.rectangle([k, 112, k + 23, 135], fill=1, outline=3)
    draw.ellipse([64, 24, 95, 55], fill=2, outline=3)


def colour_title():
    picture = Image.new("RGB", (160, 144), (248, 248, 248))
    draw = ImageDraw.Draw(picture)
    draw.rectangle([0, 0, 159, 63], fill=(104, 168, 248))     # sky
    draw.rectangle([0, 96, 159, 143], fill=(56, 152, 56))     # grass
    draw.rectangle([0, 64, 159, 95], fill=(200, 152, 88))     # sand
    draw.rectangle([16, 16, 143, 47], fill=(248, 232, 96), outline=(160, 40, 40))
    draw.text((52, 26), "COLOUR", fill=(160, 40, 40))
    draw.text((44, 112), "PRESS START", fill=(248, 248, 248))
    return picture


def hero_sheet():
    sheet = Image.new("RGBA", (64, 16), (0, 0, 0, 0))
    draw = ImageDraw.Draw(sheet)
    for f in range(4):
        x = 16 * f
        draw.ellipse([x + 4, 0, x + 11, 7], fill=(170, 170, 170, 255), outline=(0, 0, 0, 255))
        draw.rectangle([x + 5, 8, x + 10, 12], fill=(85, 85, 85, 255))
        step = (0, 2, 0, -2)[f]
        draw.line([x + 6, 13, x + 6 - step, 15], fill=(0, 0, 0, 255))
        draw.line([x + 9, 13, x + 9 + step, 15], fill=(0, 0, 0, 255))
    return sheet


def ghost_sheet():
    # The top cells draw white, light and dark; the bottom ones light, dark
    # and black: OBP0 and OBP1.
    sheet = Image.new("RGBA", (32, 16), (0, 0, 0, 0))
    draw = ImageDraw.Draw(sheet)
    for f in range(2):
        x = 16 * f
        draw.rectangle([x + 2, 2, x + 13, 13], fill=(170, 170, 170, 255))
        for eye in (x + 4, x + 9):
            draw.rectangle([eye, 4, eye + 2, 6], fill=(255, 255, 255, 255))
            draw.point([eye + 1 + f, 5], fill=(85, 85, 85, 255))
        draw.rectangle([x + 2, 10, x + 13, 11], fill=(85, 85, 85, 255))
        for foot in range(2 + f, 14, 4):
            draw.rectangle([x + foot, 14, x + foot + 1, 15], fill=(0, 0, 0, 255))
    return sheet


def sgb_border():
    """256 x 224: a sky of 8 blues above, 8 greens below, wooden sides (the
    right the left mirrored) and a sun in a corner; clear in the Game Boy
    screen's place and between the bands."""
    border = Image.new("RGBA", (256, 224), (0, 0, 0, 0))
    draw = ImageDraw.Draw(border)
    for k in range(8):
        draw.rectangle([0, 5 * k, 255, 5 * k + 4], fill=(40 + 16 * k, 80 + 16 * k, 248, 255))
        draw.rectangle([0, 184 + 5 * k, 255, 188 + 5 * k], fill=(24, 200 - 16 * k, 40 + 8 * k, 255))
    woods = [(120, 72, 32, 255), (152, 96, 48, 255), (184, 128, 72, 255), (96, 56, 24, 255)]
    for y in range(40, 184, 8):
        for x in range(8, 40, 16):
            shift = 8 if (y // 8) % 2 else 0
            draw.rectangle([x + shift - 8, y, x + shift + 7, y + 7], fill=woods[(x // 16 + y // 8) % 3], outline=woods[3])
    draw.rectangle([40, 40, 47, 183], fill=woods[3])
    side = border.crop((0, 40, 48, 184)).transpose(Image.Transpose.FLIP_LEFT_RIGHT)
    border.paste(side, (208, 40))
    draw.ellipse([8, 4, 31, 27], fill=(248, 224, 64, 255), outline=(248, 160, 32, 255))
    draw.text((96, 14), "SUPER BORDER", fill=(248, 248, 248, 255))
    return border


def sunset_border():
    """256 x 224: a sunset's sky shading from orange to violet over the
    top, a sun's glow, hills shading to green below, the sides a blend of
    the two; far more than 15 colours a cell and 256 tiles. Clear in the
    Game Boy screen's place."""
    import math
    border = Image.new("RGBA", (256, 224), (0, 0, 0, 0))
    pixels = border.load()
    for y in range(224):
        for x in range(256):
            if 48 <= x < 208 and 40 <= y < 184:
                continue
            sky = y / 223
            glow = max(0.0, 1 - math.hypot(x - 200, y - 20) / 60)
            hill = 150 + 18 * math.sin(x / 23) + 9 * math.sin(x / 7)
            if y > hill:
                depth = min(1.0, (y - hill) / 50)
                colour = (40 + 60 * (1 - depth), 150 - 70 * depth + 10 * math.sin(x / 3 + y / 5), 40 + 30 * depth)
            else:
                colour = (250 - 120 * sky + 5 * glow, 150 - 110 * sky + 100 * glow, 60 + 140 * sky + 40 * glow)
            pixels[x, y] = tuple(max(0, min(255, int(c))) for c in colour) + (255,)
    return border


def main():
    grey_picture(title).save(os.path.join(HERE, "title.gif"))
    grey_picture(level).save(os.path.join(HERE, "level.gif"))
    colour_title().save(os.path.join(HERE, "title.png"))
    hero_sheet().save(os.path.join(HERE, "hero.png"))
    ghost_sheet().save(os.path.join(HERE, "ghost.png"))
    sgb_border().save(os.path.join(HERE, "border.png"))
    sunset_border().save(os.path.join(HERE, "sunset.png"))


if __name__ == "__main__":
    main()
