#!/usr/bin/env python3
"""PELTRA --reverse=W on whole files: the picture it writes, decoded by
Pillow, against pictures drawn here (grey, through a BGP byte, colour with
attributes and palettes, 1 bit a pixel, 2-byte maps, characters without a
map in rows or columns), against rgbgfx -r's picture of the same files where
the two are meant to show the same (pixels compared, not PNG bytes), and the
round trip: a picture converted, reversed and converted again gives the
same files, on pictures drawn here and on every case picture.

  run_reverse.py PELTRA CASES

Needs Pillow (status 77 without it); rgbgfx is looked for on PATH, and the
comparisons with it are told skipped when it is missing."""
import os
import random
import shutil
import subprocess
import sys
import tempfile

try:
    from PIL import Image
except ImportError:
    print("SKIP: Pillow (python3-pil) is missing")
    sys.exit(77)

GREYS = (255, 170, 85, 0)  # values 0 to 3 as the preview and the Game Boy's usual BGP show them
RGBGFX = shutil.which("rgbgfx")
failures = []


def fail(what):
    failures.append(what)
    print("FAIL", what)


def run(program, args, cwd):
    result = subprocess.run([program, *args], cwd=cwd, capture_output=True)
    return result.returncode, result.stdout.decode("latin-1")


def read(path):
    with open(path, "rb") as f:
        return f.read()


def pixels(path):
    """Size and RGB pixels, row by row, of a picture file."""
    with Image.open(path) as im:
        return im.size, list(im.convert("RGB").getdata())


def save_rgb(path, width, height, rgb):
    im = Image.new("RGB", (width, height))
    im.putdata(rgb)
    im.save(path)


# ------------------------------------------------------------ the model

def char_bytes(values, depth=2):
    """64 values (row by row) as a character of 1 or 2 planes."""
    out = bytearray()
    for y in range(8):
        row = values[8 * y:8 * y + 8]
        for plane in range(depth):
            out.append(sum(((v >> plane) & 1) << (7 - x) for x, v in enumerate(row)))
    return bytes(out)


def colour15(rgb):
    r, g, b = ((v * 31 + 127) // 255 for v in rgb)
    return r | g << 5 | b << 10


def rgb8(colour):
    return tuple(((colour >> s) & 31) << 3 | ((colour >> s) & 31) >> 2 for s in (0, 5, 10))


def draw(cells, columns, rows, shade):
    """The picture of `cells` ((column, row, 64 values, mirrored x, mirrored
    y, palette)) on white, each value through `shade(value, palette)`."""
    out = [(255, 255, 255)] * (64 * columns * rows)
    for column, row, values, mx, my, palette in cells:
        for y in range(8):
            for x in range(8):
                v = values[8 * (7 - y if my else y) + (7 - x if mx else x)]
                out[(8 * row + y) * 8 * columns + 8 * column + x] = shade(v, palette)
    return out


def grey(v, _palette=0):
    return (GREYS[v],) * 3


def random_values(rng, count, most=3):
    return [rng.randint(0, most) for _ in range(count)]


def check_picture(name, path, size, want):
    got_size, got = pixels(path)
    if got_size != size or got != want:
        wrong = sum(a != b for a, b in zip(got, want)) if got_size == size else "all"
        fail(f"{name}: the picture is not the one the files show ({got_size}, {wrong} pixels differ)")


def check_beside_rgbgfx(name, work, ours, rgbgfx_args, map_value=None):
    """rgbgfx -r on the same files: the same pixels (`map_value` turns its
    pixels into ours where the two show values differently)."""
    if not RGBGFX:
        return
    result = subprocess.run([RGBGFX, *rgbgfx_args, "theirs.png"], cwd=work, capture_output=True)
    if result.returncode != 0:
        fail(f"{name}: rgbgfx {' '.join(rgbgfx_args)} failed: {result.stderr.decode()[:200]}")
        return
    size, theirs = pixels(os.path.join(work, "theirs.png"))
    if map_value:
        theirs = [map_value(p) for p in theirs]
    if (size, theirs) != pixels(os.path.join(work, ours)):
        fail(f"{name}: rgbgfx -r draws the files otherwise")


def round_trip(program, name, work, picture, convert_args, reverse_args, outputs):
    """Converts `picture`, reverses its files, converts the picture written:
    the files must be the same. Returns the width in cells, or None when the
    picture is not one these options convert."""
    status, text = run(program, [picture, *convert_args], work)
    if status != 0:
        return None
    size_line = next(line for line in text.splitlines() if line.startswith("converting"))
    width = int(size_line.rsplit(" ", 1)[1].split("*")[0])
    if width > 2048:
        return None
    first = {o: read(os.path.join(work, o)) for o in outputs}
    status, text = run(program, [f"--reverse={width // 8}", "back.png", *reverse_args], work)
    if status != 0 or "writing picture back.png" not in text:
        fail(f"{name}: --reverse failed: {text}")
        return None
    # The same options, each output named again.<name>.
    again_args = [a.replace("=", "=again.", 1) if a.startswith(("-m=", "-f=", "--attributes=", "--palettes=")) else a
                  for a in convert_args]
    run(program, ["back.png", *again_args], work)
    again = {o: read(os.path.join(work, "again." + o)) if os.path.exists(os.path.join(work, "again." + o)) else None
             for o in outputs}
    for o in outputs:
        if again[o] != first[o]:
            fail(f"{name}: converted, reversed and converted again, {o} differs")
    return width // 8


# ------------------------------------------------------------ the checks

def drawn_grey(program, work):
    rng = random.Random(26)
    patterns = [random_values(rng, 64) for _ in range(5)]
    columns, rows = 6, 4
    cells = [(k % columns, k // columns, patterns[rng.randrange(5)], False, False, 0) for k in range(columns * rows)]
    save_rgb(os.path.join(work, "grey.png"), 48, 32, draw(cells, columns, rows, grey))
    outputs = ["m", "f"]
    if round_trip(program, "grey", work, "grey.png", ["-m=m", "-f=f"], ["-m=m", "-f=f"], outputs) != columns:
        fail("grey: no round trip")
        return
    check_picture("grey", os.path.join(work, "back.png"), (48, 32), draw(cells, columns, rows, grey))
    check_beside_rgbgfx("grey", work, "back.png", ["-r", str(columns), "-o", "f", "-t", "m"])
    # The round trip through the BGP byte that the conversion writes.
    files = ["-m=m", "-f=f", "--palettes=bgp"]
    if round_trip(program, "grey through its BGP", work, "grey.png", files, files, ["m", "f", "bgp"]) != columns:
        fail("grey through its BGP: no round trip")
    elif read(os.path.join(work, "bgp")) != b"\xe4":
        fail(f"grey through its BGP: the conversion wrote {read(os.path.join(work, 'bgp'))!r}, not BGP 0xE4")
    else:
        check_picture("grey through its BGP", os.path.join(work, "back.png"), (48, 32),
                      draw(cells, columns, rows, grey))
    # Through BGP: 0x1B shows value v as shade 3 - v.
    with open(os.path.join(work, "bgp"), "wb") as f:
        f.write(b"\x1b")
    status, text = run(program, [f"--reverse={columns}", "bgp.png", "-m=m", "-f=f", "--palettes=bgp"], work)
    if status != 0:
        fail(f"grey through BGP: {text}")
    else:
        check_picture("grey through BGP", os.path.join(work, "bgp.png"), (48, 32),
                      draw(cells, columns, rows, lambda v, p: grey(3 - v)))


def drawn_colour(program, work):
    rng = random.Random(29)
    sets = [[(rng.randrange(256), rng.randrange(256), rng.randrange(256)) for _ in range(4)] for _ in range(5)]
    patterns = [random_values(rng, 64) for _ in range(4)]
    columns, rows = 5, 4
    cells = []
    for k in range(columns * rows):
        cells.append((k % columns, k // columns, patterns[rng.randrange(4)], rng.random() < 0.3, rng.random() < 0.3,
                      rng.randrange(5)))
    shade = lambda v, p: rgb8(colour15(sets[p][v]))  # noqa: E731
    save_rgb(os.path.join(work, "colour.png"), 40, 32, [tuple(c) for c in draw(cells, columns, rows, shade)])
    files = ["-m=m", "--attributes=a", "-f=f", "--palettes=p"]
    for name, extra in (("colour", ["--flip"]), ("colour from base 100", ["--base=100"])):
        if round_trip(program, name, work, "colour.png", ["--cgb", *extra, *files], ["--cgb", *files] +
                      [e for e in extra if e.startswith("--base")], ["m", "a", "f", "p"]) != columns:
            fail(f"{name}: no round trip")
            continue
        check_picture(name, os.path.join(work, "back.png"), (40, 32), draw(cells, columns, rows, shade))
        base = [a.split("=")[1] for a in extra if a.startswith("--base")]
        check_beside_rgbgfx(name, work, "back.png", ["-r", str(columns), "-o", "f", "-t", "m", "-a", "a", "-p", "p"] +
                            (["-b", base[0]] if base else []))


def one_bit(program, work):
    """8-byte characters: value 1 shows as shade 1, so that the picture
    converts again with --depth=1; rgbgfx draws it black."""
    rng = random.Random(1)
    chars = [random_values(rng, 64, 1) for _ in range(4)]
    cells_map = [rng.randrange(4) for _ in range(12)]
    with open(os.path.join(work, "f1"), "wb") as f:
        f.write(b"".join(char_bytes(c, 1) for c in chars))
    with open(os.path.join(work, "m1"), "wb") as f:
        f.write(bytes(cells_map))
    status, text = run(program, ["--reverse=4", "one.png", "-f=f1", "-m=m1", "--depth=1"], work)
    if status != 0:
        fail(f"1 bit a pixel: {text}")
        return
    cells = [(k % 4, k // 4, chars[n], False, False, 0) for k, n in enumerate(cells_map)]
    check_picture("1 bit a pixel", os.path.join(work, "one.png"), (32, 24), draw(cells, 4, 3, grey))
    check_beside_rgbgfx("1 bit a pixel", work, "one.png", ["-r", "4", "-d", "1", "-o", "f1", "-t", "m1"],
                        lambda p: grey(1) if p == (0, 0, 0) else p)


def wide_map(program, work):
    """300 characters and a map of 2 bytes a cell, little-endian."""
    rng = random.Random(300)
    chars = [[(k >> (b % 9)) & 3 if b < 9 else rng.randint(0, 3) for b in range(64)] for k in range(300)]
    order = list(range(300))
    rng.shuffle(order)
    with open(os.path.join(work, "f300"), "wb") as f:
        f.write(b"".join(char_bytes(c) for c in chars))
    with open(os.path.join(work, "m300"), "wb") as f:
        f.write(b"".join(n.to_bytes(2, "little") for n in order))
    status, text = run(program, ["--reverse=20", "wide.png", "-f=f300", "-m=m300", "--max-characters=300"], work)
    if status != 0:
        fail(f"2-byte map: {text}")
        return
    cells = [(k % 20, k // 20, chars[n], False, False, 0) for k, n in enumerate(order)]
    check_picture("2-byte map", os.path.join(work, "wide.png"), (160, 120), draw(cells, 20, 15, grey))


def without_map(program, work):
    """The characters in order, W a row (or with --order=columns, down each
    column); cells past the last white."""
    rng = random.Random(6)
    chars = [random_values(rng, 64) for _ in range(6)]
    with open(os.path.join(work, "f6"), "wb") as f:
        f.write(b"".join(char_bytes(c) for c in chars))
    with open(os.path.join(work, "f5"), "wb") as f:
        f.write(b"".join(char_bytes(c) for c in chars[:5]))
    for name, args, place, rgbgfx_extra in (
            ("rows", [], lambda k: (k % 2, k // 2), []),
            ("--order=rows", ["--order=rows"], lambda k: (k % 2, k // 2), []),
            ("--order=columns", ["--order=columns"], lambda k: (k // 3, k % 3), ["-Z"])):
        status, text = run(program, ["--reverse=2", "chars.png", "-f=f6", *args], work)
        if status != 0:
            fail(f"without a map, {name}: {text}")
            continue
        cells = [(*place(k), chars[k], False, False, 0) for k in range(6)]
        check_picture(f"without a map, {name}", os.path.join(work, "chars.png"), (16, 24), draw(cells, 2, 3, grey))
        check_beside_rgbgfx(f"without a map, {name}", work, "chars.png", ["-r", "2", "-o", "f6", *rgbgfx_extra])
    status, text = run(program, ["--reverse=2", "five.png", "-f=f5"], work)
    cells = [(k % 2, k // 2, chars[k], False, False, 0) for k in range(5)]
    if status != 0:
        fail(f"without a map, 5 characters: {text}")
    else:
        check_picture("without a map, 5 characters", os.path.join(work, "five.png"), (16, 24),
                      draw(cells, 2, 3, grey))


def converted_in_place(program, work):
    """Round trips through the conversion's own ways of writing characters:
    1 bit a pixel, 300 grey characters in a 2-byte map, every cell kept in
    column order without a map."""
    rng = random.Random(65)
    ones = [random_values(rng, 64, 1) for _ in range(3)]
    cells = [(k % 4, k // 4, ones[rng.randrange(3)], False, False, 0) for k in range(12)]
    save_rgb(os.path.join(work, "one.png"), 32, 24, draw(cells, 4, 3, grey))
    args = ["--depth=1", "-m=m", "-f=f"]
    if round_trip(program, "1 bit a pixel, converted", work, "one.png", args, args, ["m", "f"]) != 4:
        fail("1 bit a pixel, converted: no round trip")
    else:
        check_picture("1 bit a pixel, converted", os.path.join(work, "back.png"), (32, 24), draw(cells, 4, 3, grey))
    many = [(k % 20, k // 20, [(k >> (b % 9)) & 3 if b < 9 else rng.randint(0, 3) for b in range(64)], False, False, 0)
            for k in range(300)]
    save_rgb(os.path.join(work, "many.png"), 160, 120, draw(many, 20, 15, grey))
    args = ["--max-characters=300", "-m=m", "-f=f"]
    if round_trip(program, "300 characters, converted", work, "many.png", args, args, ["m", "f"]) != 20:
        fail("300 characters, converted: no round trip")
    elif len(read(os.path.join(work, "m"))) != 600:
        fail("300 characters, converted: the map is not of 2 bytes a cell")
    else:
        check_picture("300 characters, converted", os.path.join(work, "back.png"), (160, 120),
                      draw(many, 20, 15, grey))
    patterns = [random_values(rng, 64) for _ in range(3)]
    kept = [(k % 3, k // 3, patterns[rng.randrange(3)], False, False, 0) for k in range(6)]
    save_rgb(os.path.join(work, "kept.png"), 24, 16, draw(kept, 3, 2, grey))
    args = ["--keep-duplicates", "--order=columns", "-f=f"]
    if round_trip(program, "every cell kept, by columns", work, "kept.png", args, ["--order=columns", "-f=f"],
                  ["f"]) != 3:
        fail("every cell kept, by columns: no round trip")
    else:
        check_picture("every cell kept, by columns", os.path.join(work, "back.png"), (24, 16),
                      draw(kept, 3, 2, grey))


def case_pictures(program, work, cases):
    """Every case picture that converts: grey round trips through the BGP
    byte written, colour ones through the palettes, and rgbgfx -r on the
    same files."""
    tried = 0
    folder = os.path.join(cases, "peltra")
    for case in sorted(os.listdir(folder)):
        files = os.path.join(folder, case, "files")
        if not case.startswith(("gif_", "png_")) or not os.path.isdir(files):
            continue
        for picture in sorted(os.listdir(files)):
            if not picture.lower().endswith((".gif", ".png")):
                continue
            for old in os.listdir(work):
                os.remove(os.path.join(work, old))
            shutil.copy(os.path.join(files, picture), os.path.join(work, "in" + picture[-4:]))
            name = f"{case}/{picture}"
            files_g = ["-m=m", "-f=f", "--palettes=bgp"]  # through the BGP byte written
            w = round_trip(program, name + " grey", work, "in" + picture[-4:], files_g, files_g, ["m", "f", "bgp"])
            if w:
                tried += 1
                check_beside_rgbgfx(name + " grey", work, "back.png", ["-r", str(w), "-o", "f", "-t", "m"])
            files_c = ["-m=m", "--attributes=a", "-f=f", "--palettes=p"]
            w = round_trip(program, name + " colour", work, "in" + picture[-4:], ["--cgb", "--flip", *files_c],
                           ["--cgb", *files_c], ["m", "a", "f", "p"])
            if w:
                tried += 1
                check_beside_rgbgfx(name + " colour", work, "back.png",
                                    ["-r", str(w), "-o", "f", "-t", "m", "-a", "a", "-p", "p"])
    if tried < 10:
        fail(f"only {tried} case pictures made round trips")
    print(f"{tried} round trips of case pictures")


def main():
    program, cases = os.path.abspath(sys.argv[1]), sys.argv[2]
    if not RGBGFX:
        print("rgbgfx is not on PATH: the comparisons with rgbgfx -r are skipped")
    for check in (drawn_grey, drawn_colour, one_bit, wide_map, without_map, converted_in_place):
        with tempfile.TemporaryDirectory() as work:
            check(program, work)
    with tempfile.TemporaryDirectory() as work:
        case_pictures(program, work, cases)
    if failures:
        print(f"{len(failures)} failures")
        return 1
    print("every reversed picture is the one its files show")
    return 0


if __name__ == "__main__":
    sys.exit(main())
