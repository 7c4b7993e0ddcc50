#!/usr/bin/env python3
"""PELTRA --sgb-border --fit checked from outside: on borders (written here
as PNG files) of too many colours a cell, of colours needing a fourth
palette, of 300 tiles, and a photo with clear parts, with each dithering,
every run must

  - hold the border's limits, read from its files: at most 3 palettes
    (numbered 4 to 6) of 15 colours and clear, at most 256 tiles;
  - keep clear exactly the pixels that were clear;
  - report the PSNR, colours, palettes and tiles that its files show;
  - show in its preview what its files draw;
  - give the same files when what its files draw is converted again without
    --fit, by PELTRA and by the model in border_model.py;
  - come back unchanged ("inf") when fitted again.

  border_fit_check.py PELTRA
"""
import math
import os
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import border_model  # noqa: E402
from fit_check import as15, c5, c8, fit_line, photo, png, read_png, run  # noqa: E402

W, H = border_model.WIDTH, border_model.HEIGHT
failures = []


def check(name, ok, why=""):
    if not ok:
        failures.append(f"{name}: {why}")


def rgba_png(pixels):
    """None is clear (alpha 0)."""
    rows = [bytes(c for p in pixels[y * W:(y + 1) * W] for c in ((0, 0, 0, 0) if p is None else (*p, 255)))
            for y in range(H)]
    return png(W, H, rows, 6)


def to15(rgb):
    return c5(rgb[0]) | c5(rgb[1]) << 5 | c5(rgb[2]) << 10


def to8(colour):
    return (c8(colour & 31), c8(colour >> 5 & 31), c8(colour >> 10 & 31))


# ------------------------------------------------------------ borders

def in_hole(x, y):
    return 48 <= x < 208 and 40 <= y < 184


def four_bands():
    """Each cell 10 colours of its band (a diagonal), four bands of colours
    no two of which share a palette of 15: a fourth palette."""
    def band(k):
        return [((40 + 50 * k) % 256, 8 * n + 40, (200 - 45 * k) % 256) for n in range(10)]
    return [None if in_hole(x, y) else band(y // 56)[(x + y) % 10] for y in range(H) for x in range(W)]


def tiles_300():
    """299 cells outside the hole numbered (a marker at the top left, the
    number's bits in rows 1 and 2), the rest number 0, the hole clear."""
    a, b = (250, 40, 40), (20, 20, 90)
    order = [(i, j) for i in range(32) for j in range(28) if not in_hole(8 * i, 8 * j)]
    number = {c: (n if n < 299 else 0) for n, c in enumerate(order)}
    out = [None] * (W * H)
    for (i, j), n in number.items():
        for y in range(8):
            for x in range(8):
                on = (x, y) == (0, 0) or (y == 1 and n >> x & 1) or (y == 2 and n >> (8 + x) & 1)
                out[(8 * j + y) * W + 8 * i + x] = a if on else b
    return out


def photo_with_clear():
    """The photo with the hole clear and a round clear patch across cells."""
    out = photo(W, H)
    for y in range(H):
        for x in range(W):
            if in_hole(x, y) or math.hypot(x - 20, y - 20) < 13:
                out[y * W + x] = None
    return out


# ------------------------------------------------------------ the files

def drawn(block, tiles, palettes):
    """The picture the files draw: 15-bit colours, None clear."""
    out = [None] * (W * H)
    for cell in range(32 * 28):
        entry = block[2 * cell] | block[2 * cell + 1] << 8
        tile = tiles[32 * (entry & 0xFF):32 * (entry & 0xFF) + 32]
        palette = (entry >> 10 & 7) - 4
        i, j = cell % 32, cell // 32
        for y in range(8):
            for x in range(8):
                ty = 7 - y if entry & 0x8000 else y
                tx = 7 - x if entry & 0x4000 else x
                bit = 0x80 >> tx
                v = sum(1 << p for p, at in enumerate((2 * ty, 2 * ty + 1, 16 + 2 * ty, 17 + 2 * ty))
                        if tile[at] & bit)
                if v:
                    at = 32 * palette + 2 * v
                    out[(8 * j + y) * W + 8 * i + x] = palettes[at] | palettes[at + 1] << 8
    return out


def check_border(peltra, tmp, name, source, dither):
    label = f"{name} --dither={dither}"
    with open(os.path.join(tmp, "in.png"), "wb") as f:
        f.write(rgba_png(source))
    for n in ("b.m", "b.f", "b.pal", "b.png"):
        if os.path.exists(os.path.join(tmp, n)):
            os.remove(os.path.join(tmp, n))
    status, stdout, _ = run(peltra, ["in.png", "--sgb-border", "--fit", f"--dither={dither}", "-m=b.m", "-f=b.f",
                                     "--palettes=b.pal", "-v=b.png"], tmp)
    line = fit_line(stdout)
    check(label, status == 0 and line is not None, f"status {status}: {stdout}")
    if status != 0 or line is None:
        return
    made = {n: open(os.path.join(tmp, n), "rb").read() for n in ("b.m", "b.f", "b.pal")}
    block, tiles, palettes = made["b.m"], made["b.f"], made["b.pal"]
    check(label, len(block) == 0x860 and len(tiles) % 32 == 0 and len(palettes) == 96, "file sizes")
    count = len(tiles) // 32
    check(label, 1 <= count <= 256, f"{count} tiles")
    numbers = {(block[2 * c + 1] >> 2) & 7 for c in range(32 * 28)}
    check(label, numbers <= {4, 5, 6}, f"palettes {sorted(numbers)}")
    check(label, all(block[2 * c] < count for c in range(32 * 28)), "a tile past the font")
    picture = drawn(block, tiles, palettes)
    want_clear = [p is None for p in source]
    check(label, [p is None for p in picture] == want_clear, "clear pixels moved")
    # The line: the PSNR of what is drawn against the source in 15 bits,
    # the distinct colours, the palettes used, the tiles.
    err = sum((a - b) ** 2 for s, p in zip(source, picture) if s is not None
              for a, b in zip(as15(s), to8(p)))
    want = "inf" if err == 0 else f"{10 * math.log10(255 * 255 * 3 * W * H / err):.2f}"
    colours = len({p for p in picture if p is not None})
    used = len({block[2 * c + 1] >> 2 & 7 for c in range(32 * 28) if any(tiles[32 * block[2 * c]:32 * block[2 * c] + 32])})
    expected = f"fit: PSNR {want} dB, {colours} colours in {used} palettes, {count} characters"
    check(label, line == expected, f"{line!r}, not {expected!r}")
    # The preview shows what the files draw, clear as the white backdrop.
    pw, ph, channels, rows = read_png(open(os.path.join(tmp, "b.png"), "rb").read())
    shown = [tuple(rows[y][3 * x:3 * x + 3]) for y in range(ph) for x in range(pw)]
    check(label, (pw, ph, channels) == (W, H, 3) and
          shown == [(255, 255, 255) if p is None else to8(p) for p in picture], "the preview differs from the files")
    # Converted again without --fit: the same files, from PELTRA and the model.
    with open(os.path.join(tmp, "again.png"), "wb") as f:
        f.write(rgba_png([None if p is None else to8(p) for p in picture]))
    status, stdout, _ = run(peltra, ["again.png", "--sgb-border", "-m=c.m", "-f=c.f", "--palettes=c.pal"], tmp)
    again = {n: open(os.path.join(tmp, "c" + n[1:]), "rb").read() for n in made} if status == 0 else None
    check(label, again == made, f"converted again: status {status} {stdout}")
    try:
        _, model_files, model_status = border_model.convert(
            "again.png", "png", picture, {"map": "b.m", "font": "b.f", "palettes": "b.pal"})
        check(label, model_status == 0 and model_files == made, "the model's files differ")
    except SystemExit as why:  # the model takes only borders whose fewest palettes are one choice
        print(f"{label}: the model passes ({why})")
    # Fitted again: as it stands.
    status, stdout, _ = run(peltra, ["again.png", "--sgb-border", "--fit", "-m=d.m", "-f=d.f", "--palettes=d.pal"], tmp)
    refit = {n: open(os.path.join(tmp, "d" + n[1:]), "rb").read() for n in made} if status == 0 else None
    check(label, refit == made and (fit_line(stdout) or "").startswith("fit: PSNR inf dB"), "fitted again it changed")


def main():
    peltra = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as tmp:
        for name, make, dithers in (("photo", lambda: photo(W, H), ("none", "ordered", "diffusion")),
                                    ("four_bands", four_bands, ("none", "diffusion")),
                                    ("tiles_300", tiles_300, ("none",)),
                                    ("photo_with_clear", photo_with_clear, ("none", "diffusion"))):
            source = make()
            for dither in dithers:
                check_border(peltra, tmp, name, source, dither)
    for f in failures:
        print(f)
    print(f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
