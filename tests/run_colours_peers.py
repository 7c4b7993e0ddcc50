#!/usr/bin/env python3
"""PELTRA --colours against rgbgfx -c, byte for byte, on pictures that
Pillow writes here: the same colours given inline, as embedded (the PNG's
own table, not in order of brightness) and in the palette files both read
(GIMP .gpl, Lospec .hex, Adobe .act, the 15-bit .pal that rgbgfx calls
gbc). Pictures are one cell high, so PELTRA's characters (numbered column
by column) come in rgbgfx's order (row by row): -f equals -o with -u, and
without -u where every cell differs; -m equals -t, --attributes -a.
rgbgfx takes 8-bit components to 5 bits by dropping the low 3 bits, PELTRA
by rounding: the palettes files are compared where both give the same.

run_colours_peers.py PELTRA"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import peers_required  # noqa: E402

try:
    from PIL import Image
except ImportError:
    sys.exit(peers_required.missing("Pillow"))

PELTRA = sys.argv[1]
failures = []


def run(args, cwd):
    return subprocess.run(args, cwd=cwd, capture_output=True)


def hexcolour(rgb):
    return "#%02x%02x%02x" % rgb


def same_in_15_bits(rgb):
    """True when rgbgfx's and PELTRA's 5-bit components agree."""
    return all(v >> 3 == (v * 31 + 127) // 255 for v in rgb)


def cells_row(cells):
    """Pixels of cells side by side, each cell 64 values row by row."""
    width = 8 * len(cells)
    return width, [cells[x // 8][8 * y + x % 8] for y in range(8) for x in range(width)]


def indexed_png(path, cells, table):
    width, pixels = cells_row(cells)
    image = Image.new("P", (width, 8))
    image.putpalette([c for rgb in table for c in rgb])
    image.putdata(pixels)
    image.save(path)


def rgb_png(path, cells):
    width, pixels = cells_row(cells)
    image = Image.new("RGB", (width, 8))
    image.putdata(pixels)
    image.save(path)


def compare(name, folder, peltra_args, rgbgfx_args, pairs):
    """Runs both on pic.png; `pairs` are (PELTRA's file, rgbgfx's file)."""
    done = run([PELTRA, "pic.png", *peltra_args], folder)
    if done.returncode != 0:
        failures.append(f"{name}: PELTRA ended {done.returncode}: {done.stdout.decode()}")
        return
    done = run(["rgbgfx", *rgbgfx_args, "pic.png"], folder)
    if done.returncode != 0:
        failures.append(f"{name}: rgbgfx ended {done.returncode}: {done.stderr.decode()}")
        return
    before = len(failures)
    for ours, theirs in pairs:
        a = open(os.path.join(folder, ours), "rb").read()
        b = open(os.path.join(folder, theirs), "rb").read()
        if a != b:
            failures.append(f"{name}: {ours} {a.hex()} is not rgbgfx's {theirs} {b.hex()}")
    if len(failures) == before:
        print(f"{name}: {', '.join(ours for ours, _ in pairs)} equal rgbgfx's")


def pattern(k, n):
    """Cell k of n colours: every colour, the cells all different."""
    return [((x * (k + 1) + y * (k + 2)) // (1 + k % 2)) % n for y in range(8) for x in range(8)]


def grey_cases(folder):
    # A sprite whose index 1 is dark: its colours not lightest first.
    table = [(255, 255, 255), (0x34, 0x68, 0x56), (0xE0, 0xF8, 0xD0), (0x88, 0xC0, 0x70)]
    cells = [pattern(k, 4) for k in range(4)] + [pattern(1, 4)]  # the last repeats cell 1
    indexed_png(os.path.join(folder, "pic.png"), cells, table)
    given = ",".join(hexcolour(c) for c in table)
    compare("grey inline", folder, ["-f=p.f", "-m=p.m", f"--colours={given};"],
            ["-u", "-c", given, "-o", "r.2bpp", "-t", "r.map"], [("p.f", "r.2bpp"), ("p.m", "r.map")])
    compare("grey embedded", folder, ["-f=p.f", "-m=p.m", "--colours=embedded"],
            ["-u", "-c", "embedded", "-o", "r.2bpp", "-t", "r.map"], [("p.f", "r.2bpp"), ("p.m", "r.map")])
    # The same colours as an RGB picture: no table, the colours matched.
    rgb_png(os.path.join(folder, "pic.png"), [[table[v] for v in cell] for cell in cells[:4]])
    compare("grey inline, RGB picture, no -u", folder, ["-f=p.f", "-m=p.m", f"--colours={given}"],
            ["-c", given, "-o", "r.2bpp", "-t", "r.map"], [("p.f", "r.2bpp"), ("p.m", "r.map")])
    # Each file kind that both read, with the same colours.
    files = {
        "x.gpl": ("gpl", "GIMP Palette\nName: sprite\nColumns: 4\n#\n"
                  + "".join("%3d %3d %3d\tcolour %d\n" % (*c, k) for k, c in enumerate(table))),
        "x.hex": ("hex", "".join("%02x%02x%02x\n" % c for c in table)),
    }
    act = bytearray(768)
    for k, c in enumerate(table):
        act[3 * k:3 * k + 3] = bytes(c)
    act += bytes([0, 4, 0xFF, 0xFF])
    for name, (kind, text) in files.items():
        with open(os.path.join(folder, name), "w") as f:
            f.write(text)
    with open(os.path.join(folder, "x.act"), "wb") as f:
        f.write(act)
    for name, kind in [("x.gpl", "gpl"), ("x.hex", "hex"), ("x.act", "act")]:
        compare(f"grey {name}", folder, ["-f=p.f", "-m=p.m", f"--colours={name}"],
                ["-c", f"{kind}:{name}", "-o", "r.2bpp", "-t", "r.map"], [("p.f", "r.2bpp"), ("p.m", "r.map")])


def colour_cases(folder):
    # Two palettes, not lightest first, colours both round alike; a third
    # palette of colours that do not.
    p0 = [(0, 0, 0), (255, 255, 255), (0, 0, 255), (255, 0, 0)]
    p1 = [(255, 255, 0), (0, 0, 0), (0, 255, 0), (0, 0x84, 0xFF)]
    p2 = [(0x34, 0x68, 0x56), (0xE0, 0xF8, 0xD0), (0x88, 0xC0, 0x70), (255, 255, 255)]
    assert all(same_in_15_bits(c) for c in p0 + p1)
    palettes = [p0, p1, p2]
    order = [1, 0, 2, 0, 1, 2]  # the cells' palettes
    cells = [[palettes[p][v] for v in pattern(k, 4)] for k, p in enumerate(order)]
    rgb_png(os.path.join(folder, "pic.png"), cells)
    given = ";".join(",".join(hexcolour(c) for c in p) for p in palettes)
    outputs = ["-f=p.f", "-m=p.m", "--attributes=p.atr", "--palettes=p.pal"]
    # Characters are shared across palettes in both: -u.
    theirs = ["-u", "-o", "r.2bpp", "-t", "r.map", "-a", "r.atr", "-p", "r.pal"]
    compare("colour inline", folder, ["--cgb", *outputs, f"--colours={given}"], ["-c", given, *theirs],
            [("p.f", "r.2bpp"), ("p.m", "r.map"), ("p.atr", "r.atr")])
    two = ";".join(",".join(hexcolour(c) for c in p) for p in palettes[:2])
    cells2 = [c for c, p in zip(cells, order) if p < 2]
    rgb_png(os.path.join(folder, "pic.png"), cells2)
    compare("colour inline, palettes file", folder, ["--cgb", *outputs, f"--colours={two}"], ["-c", two, *theirs],
            [("p.f", "r.2bpp"), ("p.m", "r.map"), ("p.atr", "r.atr"), ("p.pal", "r.pal")])
    # The palettes file PELTRA wrote, read back by both (rgbgfx: gbc).
    os.replace(os.path.join(folder, "p.pal"), os.path.join(folder, "given.pal"))
    compare("colour .pal", folder, ["--cgb", *outputs, "--colours=given.pal"], ["-c", "gbc:given.pal", *theirs],
            [("p.f", "r.2bpp"), ("p.m", "r.map"), ("p.atr", "r.atr"), ("p.pal", "r.pal")])
    # Embedded: an indexed picture whose table is not by brightness (one
    # palette: rgbgfx takes the first 4 colours of a table).
    table = p1
    index_cells = [pattern(k, 4) for k in range(4)]
    indexed_png(os.path.join(folder, "pic.png"), index_cells, table)
    compare("colour embedded", folder, ["--cgb", *outputs, "--colours=embedded"], ["-c", "embedded", *theirs],
            [("p.f", "r.2bpp"), ("p.m", "r.map"), ("p.atr", "r.atr"), ("p.pal", "r.pal")])


def main():
    if subprocess.run(["sh", "-c", "command -v rgbgfx"], capture_output=True).returncode != 0:
        return peers_required.missing("rgbgfx (RGBDS) on PATH")
    with tempfile.TemporaryDirectory() as folder:
        grey_cases(folder)
        colour_cases(folder)
    for failure in failures:
        print("FAILED", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
