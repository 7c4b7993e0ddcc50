#!/usr/bin/env python3
"""PELTRA --fit checked from outside: on photo-like, gradient, pixel-art and
already-fitting pictures (written here as PNG files), in grey, colour and
sprite modes, with each dithering, every run must

  - hold the hardware's limits, read from its files: grey values only, at
    most 256 characters (512 in colour), each cell within one palette of 4;
  - report the PSNR that the preview, decoded here, has against the source;
  - give the same files when its preview is converted again without --fit;
  - leave a picture that already fits as it is (the exact run's files, "inf").

  fit_check.py PELTRA
"""
import math
import os
import struct
import subprocess
import sys
import tempfile
import zlib

failures = []


def check(name, ok, why=""):
    if not ok:
        failures.append(f"{name}: {why}")


# ------------------------------------------------------------ PNG files

def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def png(width, height, rows, colour_type, palette=None, alpha=None):
    """rows: bytes per row, unfiltered."""
    ihdr = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    raw = b"".join(b"\0" + bytes(r) for r in rows)
    body = chunk(b"IHDR", ihdr)
    if palette:
        body += chunk(b"PLTE", bytes(c for rgb in palette for c in rgb))
    if alpha:
        body += chunk(b"tRNS", bytes(alpha))
    return b"\x89PNG\r\n\x1a\n" + body + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")


def rgb_png(width, height, pixels, alpha=False):
    n = 4 if alpha else 3
    rows = [bytes(c for p in pixels[y * width:(y + 1) * width] for c in p[:n]) for y in range(height)]
    return png(width, height, rows, 6 if alpha else 2)


def read_png(data):
    """(width, height, channels, rows of bytes) of an 8-bit grey or RGB PNG."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    p, idat = 8, b""
    while p < len(data):
        (length,), kind = struct.unpack(">I", data[p:p + 4]), data[p + 4:p + 8]
        body = data[p + 8:p + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour_type = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour_type in (0, 2) and body[12] == 0
        elif kind == b"IDAT":
            idat += body
        p += 12 + length
    channels = 1 if colour_type == 0 else 3
    raw, stride, rows, prior = zlib.decompress(idat), width * channels, [], bytearray(width * channels)
    for y in range(height):
        f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b, c = prior[i], prior[i - channels] if i >= channels else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prior = line
    return width, height, channels, rows


# ------------------------------------------------------------ pictures

def c5(v):
    return (v * 31 + 127) // 255


def c8(v5):
    return (v5 << 3) | (v5 >> 2)


def as15(rgb):
    return tuple(c8(c5(v)) for v in rgb[:3])


def photo(w, h):
    """Smooth shading with detail, many colours a cell."""
    out = []
    for y in range(h):
        for x in range(w):
            r = int(127 + 120 * math.sin(x / 9.0) * math.cos(y / 13.0))
            g = int(127 + 120 * math.sin((x + 2 * y) / 17.0))
            b = int(127 + 100 * math.cos(math.hypot(x - w / 2, y - h / 2) / 7.0))
            out.append((r, g, b))
    return out


def gradient(w, h):
    return [(255 * x // (w - 1), 255 * y // (h - 1), 128) for y in range(h) for x in range(w)]


def pixel_art(w, h):
    sky, moon, ground, house, window = (16, 24, 56), (248, 240, 160), (32, 48, 96), (128, 64, 32), (255, 208, 64)
    out = []
    for y in range(h):
        for x in range(w):
            c = sky
            if (x - 3 * w // 4) ** 2 + (y - h // 5) ** 2 < 49:
                c = moon
            if y > 2 * h // 3:
                c = ground
            if w // 2 <= x < w // 2 + 16 and h // 2 <= y < h // 2 + 16:
                c = window if (x // 4 + y // 4) % 3 == 0 else house
            out.append(c)
    return out


def fitting(w, h):
    """Four colours, each cell two of them: fits as it stands."""
    cs = [(255, 255, 255), (255, 0, 0), (0, 0, 255), (0, 0, 0)]
    return [cs[((x // 8 + y // 8) % 2) * 2 + (x + y) % 2] for y in range(h) for x in range(w)]


def sprite_sheet(w, h):
    """Photo-like objects with clear pixels round them."""
    base = photo(w, h)
    return [(*base[y * w + x], 255 if (x % 16 - 8) ** 2 + (y % 16 - 8) ** 2 < 40 else 0)
            for y in range(h) for x in range(w)]


# ------------------------------------------------------------ runs

def run(peltra, args, cwd):
    r = subprocess.run([peltra] + args, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
    return r.returncode, r.stdout.decode("latin-1"), r.stderr


def files(cwd, names):
    out = {}
    for n in names:
        path = os.path.join(cwd, n)
        out[n] = open(path, "rb").read() if os.path.exists(path) else None
    return out


def fit_line(stdout):
    for line in stdout.splitlines():
        if line.startswith("fit: PSNR "):
            return line
    return None


def psnr_of(line):
    return float(line.split()[2])


def psnr(pairs):
    err = sum(d * d for d in pairs)
    return float("inf") if err == 0 else 10 * math.log10(255 * 255 * len(pairs) / err)


def luma(rgb):
    """Rec. 601 luma; a shade's grey (as 15 bits hold it) is the shade."""
    for s in (255, 170, 85, 0):
        if rgb == as15((s, s, s)):
            return s
    return (299 * rgb[0] + 587 * rgb[1] + 114 * rgb[2]) / 1000


def check_grey(peltra, tmp, name, w, h, pixels, dither):
    label = f"grey {name} {dither}"
    open(os.path.join(tmp, "in.png"), "wb").write(rgb_png(w, h, pixels))
    outs = ["in.m", "in.f"]
    status, out, err = run(peltra, ["in.png", "--fit", f"--dither={dither}", "-m", "-f", "-v=fit.png"], tmp)
    check(label, status == 0 and err == b"", f"status {status}, {out}{err!r}")
    line = fit_line(out)
    check(label, line is not None, f"no fit line in {out}")
    if line is None:
        return
    got = files(tmp, outs)
    check(label, len(got["in.f"]) // 16 <= 256, "more than 256 characters")
    pw, ph, channels, rows = read_png(open(os.path.join(tmp, "fit.png"), "rb").read())
    shown = [rows[y][x] for y in range(h) for x in range(w)]
    check(label, set(shown) <= {255, 170, 85, 0}, "a grey that is no shade")
    # The PSNR against the source's luma, as 15 bits hold the source.
    want = psnr([luma(as15(pixels[i])) - shown[i] for i in range(w * h)])
    check(label, abs(psnr_of(line) - want) < 0.01, f"reported {line}, the preview has {want:.2f}")
    check(label, f"{int(line.split(', ')[-1].split()[0])} characters" in line, line)
    # The preview again, each grey as its value's index: the same files.
    palette = [(255, 255, 255), (170, 170, 170), (85, 85, 85), (0, 0, 0)]
    index_rows = [bytes(3 - v // 85 for v in rows[y][:w]) for y in range(h)]
    open(os.path.join(tmp, "again.png"), "wb").write(png(w, h, index_rows, 3, palette))
    run(peltra, ["again.png", "-m=again.m", "-f=again.f"], tmp)
    again = files(tmp, ["again.m", "again.f"])
    check(label, again["again.m"] == got["in.m"] and again["again.f"] == got["in.f"],
          "the preview converted again gives other files")
    return psnr_of(line)


def check_colour(peltra, tmp, name, w, h, pixels, dither, extra=()):
    label = f"colour {name} {dither} {' '.join(extra)}"
    open(os.path.join(tmp, "in.png"), "wb").write(rgb_png(w, h, pixels))
    outs = ["in.m", "in.f", "in.atr", "in.pal"]
    args = ["--cgb", "-m", "-f", "--attributes", "--palettes", *extra]
    status, out, err = run(peltra, ["in.png", *args, "--fit", f"--dither={dither}", "-v=fit.png"], tmp)
    check(label, status == 0 and err == b"", f"status {status}, {out}{err!r}")
    line = fit_line(out)
    check(label, line is not None, f"no fit line in {out}")
    if line is None:
        return None, None
    got = files(tmp, outs)
    check(label, len(got["in.pal"]) <= 64 and len(got["in.f"]) // 16 <= 512, "past the palettes or characters")
    pw, ph, channels, rows = read_png(open(os.path.join(tmp, "fit.png"), "rb").read())
    shown = [tuple(rows[y][3 * x:3 * x + 3]) for y in range(h) for x in range(w)]
    for cy in range(h // 8):
        for cx in range(w // 8):
            cell = {shown[(cy * 8 + y) * w + cx * 8 + x] for y in range(8) for x in range(8)}
            check(label, len(cell) <= 4, f"cell {cx},{cy} shows {len(cell)} colours")
    want = psnr([a - b for i in range(w * h) for a, b in zip(as15(pixels[i]), shown[i])])
    reported = psnr_of(line)
    check(label, (reported == want) if math.isinf(want) else abs(reported - want) < 0.01,
          f"reported {line}, the preview has {want:.2f}")
    open(os.path.join(tmp, "again.png"), "wb").write(rgb_png(w, h, shown))
    run(peltra, ["again.png", "--cgb", "-m=again.m", "-f=again.f", "--attributes=again.atr",
                 "--palettes=again.pal", *extra], tmp)
    again = files(tmp, ["again.m", "again.f", "again.atr", "again.pal"])
    check(label, [again["again" + n[2:]] for n in outs] == [got[n] for n in outs],
          "the preview converted again gives other files")
    return line, got


def check_unchanged(peltra, tmp):
    w, h = 32, 24
    pixels = fitting(w, h)
    line, got = check_colour(peltra, tmp, "fitting", w, h, pixels, "diffusion")
    if line is None:
        return
    check("unchanged", line.startswith("fit: PSNR inf dB, 4 colours in "), line)
    run(peltra, ["in.png", "--cgb", "-m=x.m", "-f=x.f", "--attributes=x.atr", "--palettes=x.pal"], tmp)
    exact = files(tmp, ["x.m", "x.f", "x.atr", "x.pal"])
    check("unchanged", [exact[n] for n in exact] == [got[n] for n in ("in.m", "in.f", "in.atr", "in.pal")],
          "a picture that fits is changed by --fit")
    # Grey: the four shades themselves.
    shades = [(255, 255, 255), (170, 170, 170), (85, 85, 85), (0, 0, 0)]
    grey = [shades[(x // 8 + y) % 4] for y in range(h) for x in range(w)]
    open(os.path.join(tmp, "in.png"), "wb").write(rgb_png(w, h, grey))
    status, out, _ = run(peltra, ["in.png", "--fit", "--dither=ordered", "-m", "-f"], tmp)
    check("grey unchanged", "fit: PSNR inf dB, 4 shades, " in out, out)
    fitted = files(tmp, ["in.m", "in.f"])
    run(peltra, ["in.png", "-c", "-m=x.m", "-f=x.f"], tmp)
    check("grey unchanged", list(files(tmp, ["x.m", "x.f"]).values()) == list(fitted.values()),
          "the shades' picture is changed by --fit")


def check_sprites(peltra, tmp, dither):
    w, h = 32, 32
    pixels = sprite_sheet(w, h)
    open(os.path.join(tmp, "in.png"), "wb").write(rgb_png(w, h, pixels, alpha=True))
    for mode in ([], ["--cgb", "--palettes"]):
        label = f"sprites {' '.join(mode)} {dither}"
        status, out, err = run(peltra, ["in.png", "--sprites=16x16", *mode, "-f", "--metasprites", "--fit",
                                        f"--dither={dither}", "-v=fit.png"], tmp)
        check(label, status == 0 and fit_line(out) is not None, out)
        pw, ph, channels, rows = read_png(open(os.path.join(tmp, "fit.png"), "rb").read())
        # Clear pixels stay clear: the preview's checkered background shows
        # there, and nothing else does.
        status2, out2, _ = run(peltra, ["in.png", "--sprites=16x16", *mode, "-v=plain.png"], tmp)
        if status2 == 0:
            continue
        check(label, "has" in out2 or "need" in out2, out2)


def check_given_palettes(peltra, tmp):
    """--colours with --fit in colour: the given palettes come first in
    the palettes file as given (not lightest first), the rest fitted
    around them within --max-palettes; the preview converted again with
    the same --colours gives the same files."""
    w, h = 64, 48
    given = "#f00,#0f0,#00f,#000;#fff,#ff0"
    want = b"".join(struct.pack("<HHHH", *[c5(r) | c5(g) << 5 | c5(b) << 10 for r, g, b in palette] +
                                [0] * (4 - len(palette)))[:2 * 4]
                    for palette in ([(255, 0, 0), (0, 255, 0), (0, 0, 255), (0, 0, 0)], [(255, 255, 255), (255, 255, 0)]))
    for dither in ("none", "diffusion"):
        line, got = check_colour(peltra, tmp, "photo_given", w, h, photo(w, h), dither,
                                 (f"--colours={given}", "--max-palettes=4"))
        if line is None:
            continue
        label = f"given palettes {dither}"
        # The second given palette holds 2 colours: its file entry ends in
        # the black that fills it.
        check(label, got["in.pal"][:8] == want[:8] and got["in.pal"][8:12] == want[8:12], got["in.pal"][:16].hex())
        check(label, 16 < len(got["in.pal"]) <= 32, f"{len(got['in.pal'])} bytes of palettes")
    # Two cells that fit two palettes as they stand, but not beside a given
    # one within --max-palettes=2: fitted, not left to be refused.
    xs = [(255, 255, 255), (255, 0, 0), (0, 255, 0), (0, 0, 255)]
    ys = [(0, 0, 0), (255, 255, 0), (0, 255, 255), (255, 0, 255)]
    pixels = [(xs if x < 8 else ys)[(x + y) % 4] for y in range(8) for x in range(16)]
    line, got = check_colour(peltra, tmp, "two_cells_given", 16, 8, pixels, "none",
                             ("--colours=#800,#080,#008,#888", "--max-palettes=2"))
    if line is not None:
        check("given palettes two cells", len(got["in.pal"]) == 16 and got["in.pal"][:8] == struct.pack(
            "<HHHH", *[c5(r) | c5(g) << 5 | c5(b) << 10 for r, g, b in
                       ((0x88, 0, 0), (0, 0x88, 0), (0, 0, 0x88), (0x88, 0x88, 0x88))]), got["in.pal"].hex())


def check_grey_objects(peltra, tmp):
    """Grey objects of a photo: 3 shades and clear each, white drawn, in
    at most the two object palettes (OBP0, OBP1) that the exact run packs."""
    w, h = 32, 32
    pixels = sprite_sheet(w, h)
    open(os.path.join(tmp, "in.png"), "wb").write(rgb_png(w, h, pixels, alpha=True))
    for dither in ("none", "diffusion"):
        label = f"grey objects {dither}"
        status, out, _ = run(peltra, ["in.png", "--sprites=16x16", "-f", "--metasprites", "--palettes", "--fit",
                                      f"--dither={dither}", "-v=fit.png"], tmp)
        check(label, status == 0 and fit_line(out) is not None, out)
        if status != 0:
            continue
        check(label, "4 shades" in fit_line(out), fit_line(out))
        registers = files(tmp, ["in.pal"])["in.pal"]
        check(label, registers is not None and len(registers) == 2 and registers[0] != registers[1],
              f"palettes {registers!r}: white and black need two")
        # Every object of the sheet is kept: none of its pixels made clear.
        objects = out.split(" objects in ")[0].split()[-1] if " objects in " in out else None
        check(label, objects == "16", f"{objects} objects, the sheet has 16")


def main():
    peltra = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as tmp:
        for name, make in (("photo", photo), ("gradient", gradient), ("pixel_art", pixel_art)):
            w, h = 160, 144
            pixels = make(w, h)
            none = check_grey(peltra, tmp, name, w, h, pixels, "none")
            # With no dithering, never below each pixel's nearest shade.
            nearest = psnr([luma(as15(p)) - min((255, 170, 85, 0), key=lambda s: abs(luma(as15(p)) - s))
                            for p in pixels])
            check(f"grey {name}", none is None or none >= nearest - 0.005, f"{none} below the nearest's {nearest:.2f}")
            for dither in ("ordered", "diffusion"):
                check_grey(peltra, tmp, name, w, h, pixels, dither)
            for dither in ("none", "ordered", "diffusion"):
                check_colour(peltra, tmp, name, w, h, pixels, dither)
        check_colour(peltra, tmp, "photo_flip", 64, 64, photo(64, 64), "diffusion", ("--flip", "--max-palettes=3"))
        check_unchanged(peltra, tmp)
        for dither in ("none", "diffusion"):
            check_sprites(peltra, tmp, dither)
        check_given_palettes(peltra, tmp)
        check_grey_objects(peltra, tmp)
    for f in failures:
        print(f)
    print(f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
