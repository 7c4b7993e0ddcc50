#!/usr/bin/env python3
"""Runs PELTRA's colour mode and rgbgfx -u -m on the pictures that
make_cgb_pictures.py wrote, and prints, for each picture, the palettes and
characters each one needs, then their wall times side by side, where
the time goes on one picture, and the exact search's time on the hard
pictures. Each tool's files are drawn
back into a picture (characters, map, attributes, palettes) and compared
with the input, so a count comes only from outputs that show the picture.

Usage: cgb_compare.py --peltra PROGRAM [--rgbgfx PROGRAM] [--rounds N]
                      [--runs N] [--no-times] FOLDER
"""
import argparse
import json
import os
import re
import shutil
import statistics
import subprocess
import sys

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
MAX_PALETTES = 8
TIME_GOAL = 0.5  # PELTRA / rgbgfx


def component5(v):
    return (v * 31 + 127) // 255


def picture_colours(path):
    """The picture's width, height and 15-bit colour of each pixel."""
    image = Image.open(path).convert("RGB")
    data = image.tobytes()
    colours = [component5(data[i]) | component5(data[i + 1]) << 5 | component5(data[i + 2]) << 10
               for i in range(0, len(data), 3)]
    return image.width, image.height, colours


def decode_tiles(font):
    """2bpp characters (16 bytes each) as 64 indices, row by row."""
    tiles = []
    for t in range(len(font) // 16):
        pixels = []
        for y in range(8):
            lo, hi = font[16 * t + 2 * y], font[16 * t + 2 * y + 1]
            for x in range(8):
                bit = 7 - x
                pixels.append((lo >> bit & 1) | (hi >> bit & 1) << 1)
        tiles.append(pixels)
    return tiles


def redraws(width, height, colours, font, tile_map, attributes, palette_bytes):
    """None when the files draw the picture's every whole cell, else what
    differs first."""
    columns, rows = width // 8, height // 8
    if len(tile_map) != columns * rows or len(attributes) != columns * rows:
        return f"map {len(tile_map)} / attributes {len(attributes)} bytes for {columns * rows} cells"
    tiles = decode_tiles(font)
    palettes = [[palette_bytes[p + 2 * k] | palette_bytes[p + 2 * k + 1] << 8 for k in range(4)]
                for p in range(0, len(palette_bytes) - 7, 8)]
    for cy in range(rows):
        for cx in range(columns):
            cell = cy * columns + cx
            attr = attributes[cell]
            number = (attr >> 3 & 1) * 256 + tile_map[cell]
            if number >= len(tiles) or (attr & 7) >= len(palettes):
                return f"cell {cx},{cy}: character {number}, palette {attr & 7} not in the files"
            tile, palette = tiles[number], palettes[attr & 7]
            for y in range(8):
                sy = 7 - y if attr & 0x40 else y
                row = (cy * 8 + y) * width + cx * 8
                for x in range(8):
                    sx = 7 - x if attr & 0x20 else x
                    if palette[tile[sy * 8 + sx]] & 0x7FFF != colours[row + x]:
                        return f"cell {cx},{cy} differs at pixel {cx * 8 + x},{cy * 8 + y}"
    return None


def read(path):
    with open(path, "rb") as f:
        return f.read()


def remove(*paths):
    for p in paths:
        if os.path.exists(p):
            os.remove(p)


class Result:
    """What one tool did with one picture."""

    def __init__(self):
        self.status = 0
        self.palettes = None   # count, when known
        self.chars = None      # count, when the font was written
        self.note = ""         # a refusal, or how the count is known
        self.files = None      # font, map, attributes, palettes as written
        self.drawable = True   # the attributes name every palette (8 or fewer)
        self.redraw = None     # None: drawn back right; else what differs
        self.palettes_line = ""
        self.command = []


def run_peltra(peltra, png, out):
    r = Result()
    names = {k: f"{out}.{k}" for k in ("m", "f", "atr", "pal")}
    remove(*names.values())
    r.command = [peltra, png, "--cgb", "--flip", f"-m={names['m']}", f"-f={names['f']}",
                 f"--attributes={names['atr']}", f"--palettes={names['pal']}"]
    p = subprocess.run(r.command, capture_output=True, text=True)
    r.status = p.returncode
    lines = p.stdout.splitlines()
    for line in lines:
        m = re.match(r"palettes: (\d+)", line)
        if m:
            r.palettes_line = line
            if "not proven" in line:
                r.note = "not proven"
        m = re.match(r"the picture needs (\d+) palettes, (\d+) are allowed !", line)
        if m:
            r.palettes = int(m.group(1))
            r.note = f"refused: needs {m.group(1)} > {m.group(2)}"
            r.palettes_line = line
        m = re.match(r"the picture needs (\d+) characters, (\d+) fit !", line)
        if m:
            r.note = f"refused: {m.group(1)} characters > {m.group(2)}"
        if re.match(r"cell \d+,\d+ .* has \d+ colours", line) and not r.note:
            r.note = "refused: a cell has more than 4 colours"
    if os.path.exists(names["pal"]):
        r.palettes = os.path.getsize(names["pal"]) // 8
    if os.path.exists(names["f"]):
        r.chars = os.path.getsize(names["f"]) // 16
    if all(os.path.exists(n) for n in names.values()):
        r.files = [read(names[k]) for k in ("f", "m", "atr", "pal")]
    elif r.status == 0:
        r.note = r.note or "files missing: " + " ".join(p.stdout.splitlines()[-3:])
    return r


def run_rgbgfx(rgbgfx, png, out, nb_palettes=None):
    r = Result()
    names = {k: f"{out}.{k}" for k in ("2bpp", "tilemap", "attrmap", "pal")}
    remove(*names.values())
    r.command = [rgbgfx, "-u", "-m", "-o", names["2bpp"], "-t", names["tilemap"], "-a", names["attrmap"],
                 "-p", names["pal"], png]
    if nb_palettes:
        r.command[1:1] = ["-n", str(nb_palettes)]
    p = subprocess.run(r.command, capture_output=True, text=True)
    r.status = p.returncode
    if r.status != 0:
        first = next((line for line in p.stderr.splitlines() if line.startswith(("FATAL", "error"))),
                     p.stderr.strip())
        r.note = "refused: " + first
        m = re.search(r"Generated (\d+) palettes, over the maximum of (\d+)", p.stderr)
        if m and not nb_palettes:
            # Its count past the limit: the same run with room for 256.
            wide = run_rgbgfx(rgbgfx, png, out + ".wide", 256)
            if wide.status == 0:
                r.palettes = wide.palettes
                r.chars = wide.chars
                r.files, r.drawable = wide.files, False
                r.note = f"refused at {m.group(2)}: needs {wide.palettes} (-n 256)"
        return r
    r.palettes = os.path.getsize(names["pal"]) // 8
    r.chars = os.path.getsize(names["2bpp"]) // 16
    r.files = [read(names[k]) for k in ("2bpp", "tilemap", "attrmap", "pal")]
    # Past 8 palettes the attributes' 3 bits wrap: the files show no picture.
    r.drawable = r.palettes <= MAX_PALETTES
    return r


def check_redraw(result, picture):
    if result.files is None or not result.drawable:
        return "-"
    width, height, colours = picture
    result.redraw = redraws(width, height, colours, *result.files)
    return "yes" if result.redraw is None else "NO"


def mirror_classes(files):
    """The distinct characters that the map uses, counting a character and
    its mirror images as one: what a perfect mirror-aware search keeps with
    these palettes."""
    font, tile_map, attributes, _ = files
    tiles = decode_tiles(font)
    classes = set()
    for entry, attr in zip(tile_map, attributes):
        number = (attr >> 3 & 1) * 256 + entry
        if number < len(tiles):
            t = tiles[number]
            classes.add(min(tuple(t[(7 - y if f & 2 else y) * 8 + (7 - x if f & 1 else x)]
                                  for y in range(8) for x in range(8)) for f in range(4)))
    return len(classes)


def palette_sets(files):
    """The palettes' colours, each palette as a set, order left out."""
    data = files[3]
    return sorted(sorted(set(data[p + 2 * k] | data[p + 2 * k + 1] << 8 for k in range(4)))
                  for p in range(0, len(data) - 7, 8))


def shown(count, note=""):
    text = "-" if count is None else str(count)
    return f"{text} ({note})" if note else text


def median_times(commands, rounds, runs):
    out = subprocess.run([sys.executable, os.path.join(HERE, "alternate.py"), "--rounds", str(rounds), "--runs",
                          str(runs), "--"] + [" ".join(c) for c in commands],
                         check=True, capture_output=True, text=True).stdout.split()
    return [float(t) for t in out]


def instructions(command):
    p = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"] + command,
                       capture_output=True, text=True)
    m = re.search(r"Collected : (\d+)", p.stderr)
    return int(m.group(1)) if m else 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--peltra", required=True)
    parser.add_argument("--rgbgfx", default=shutil.which("rgbgfx"))
    parser.add_argument("--rounds", type=int, default=8)
    parser.add_argument("--runs", type=int, default=6)
    parser.add_argument("--no-times", action="store_true")
    parser.add_argument("folder")
    args = parser.parse_args()
    with open(os.path.join(args.folder, "pictures.json")) as f:
        manifest = json.load(f)
    out_folder = os.path.join(args.folder, "out")
    os.makedirs(out_folder, exist_ok=True)
    if not args.rgbgfx:
        print("rgbgfx is not on PATH: PELTRA's counts are shown alone")

    # The checks, each with the pictures where it failed.
    checks = {
        "palettes: PELTRA never above rgbgfx": [],
        "palettes: PELTRA = K on every picture built from K palettes": [],
        "characters: PELTRA --flip never more than rgbgfx -u -m": [],
        "PELTRA's files draw every picture it converts": [],
    }
    above, at_k, chars, drawn_right = checks.keys()
    rows = []
    print("== Palettes and characters: PELTRA --cgb --flip beside rgbgfx -u -m (8 palettes allowed to each)")
    header = (f"{'picture':<32} {'fewest':>6}  {'PELTRA pal':<28} {'rgbgfx pal':<34} {'PELTRA chars':>12} "
              f"{'rgbgfx tiles':>12}  redrawn")
    print(header)
    for entry in manifest:
        png = os.path.join(args.folder, entry["file"])
        stem = os.path.join(out_folder, os.path.splitext(entry["file"])[0])
        picture = picture_colours(png)
        pel = run_peltra(args.peltra, png, stem + ".peltra")
        rgb = run_rgbgfx(args.rgbgfx, png, stem + ".rgbgfx") if args.rgbgfx else None
        drawn = check_redraw(pel, picture) + "/" + (check_redraw(rgb, picture) if rgb else "-")
        rows.append((entry, png, pel, rgb))
        fewest = "?" if entry["fewest"] is None else str(entry["fewest"])
        print(f"{entry['file']:<32} {fewest:>6}  {shown(pel.palettes, pel.note):<28} "
              f"{shown(rgb.palettes, rgb.note) if rgb else 'not run':<34} {shown(pel.chars):>12} "
              f"{shown(rgb.chars) if rgb else '-':>12}  {drawn}")
        name = entry["file"]
        if pel.redraw is not None:
            checks[drawn_right].append(f"{name}: {pel.redraw}")
        if rgb and rgb.redraw is not None:
            print(f"  note: rgbgfx's files do not draw {name}: {rgb.redraw}")
        if pel.palettes is None:
            checks[above].append(f"{name}: PELTRA gave no palette count (status {pel.status}, "
                                 f"{pel.note or 'no line'})")
        if entry["kind"] == "built" and pel.palettes != entry["fewest"]:
            checks[at_k].append(f"{name}: PELTRA uses {pel.palettes} palettes, the picture is built from "
                                f"{entry['fewest']}")
        if rgb and rgb.palettes is not None and pel.palettes is not None and pel.palettes > rgb.palettes:
            checks[above].append(f"{name}: PELTRA uses {pel.palettes} palettes, rgbgfx {rgb.palettes}")
        if rgb and rgb.chars is not None and pel.chars is not None and pel.chars > rgb.chars:
            why = ""
            if pel.files and rgb.files:
                same = palette_sets(pel.files) == palette_sets(rgb.files)
                why = (f" (the cells' patterns under PELTRA's palettes fall in {mirror_classes(pel.files)} "
                       f"mirror classes, under rgbgfx's {mirror_classes(rgb.files)}: "
                       + ("the same palettes, their colours in another order)" if same else "other palettes)"))
            checks[chars].append(f"{name}: PELTRA {pel.chars}, rgbgfx {rgb.chars}{why}")
    print("(fewest: known by construction; pal: palette file / 8, or the count in a refusal; chars: font / 16,"
          " rgbgfx's tile file / 16; redrawn: the files, drawn back, give the picture, PELTRA/rgbgfx)")
    compared = [(e, p, r) for e, _, p, r in rows if r and r.palettes is not None and p.palettes is not None]
    fewer = sum(1 for _, p, r in compared if p.palettes < r.palettes)
    print(f"palettes: PELTRA fewer than rgbgfx on {fewer} of {len(compared)} pictures, "
          f"equal on {sum(1 for _, p, r in compared if p.palettes == r.palettes)}")
    built = [(e, p) for e, _, p, _ in rows if e["kind"] == "built"]
    print(f"palettes: PELTRA = K on {sum(1 for e, p in built if p.palettes == e['fewest'])} of {len(built)} "
          f"pictures built from K palettes")
    for e, _, p, _ in rows:
        if e["kind"] == "worst" and p.palettes != e["fewest"]:
            print(f"  note: {e['file']}: PELTRA {p.palettes}, the fewest is {e['fewest']} ({p.palettes_line})")
    with_chars = [(p, r) for _, _, p, r in rows if r and r.chars is not None and p.chars is not None]
    print(f"characters: PELTRA --flip fewer than rgbgfx -u -m on "
          f"{sum(1 for p, r in with_chars if p.chars < r.chars)} of {len(with_chars)} pictures, equal on "
          f"{sum(1 for p, r in with_chars if p.chars == r.chars)}")
    failed = False
    for check, where in checks.items():
        if not where:
            print(f"ok: {check}")
            continue
        failed = True
        print(f"FAIL: {check}: not on {len(where)} pictures:")
        for w in where:
            print(f"  FAIL {w}")

    if args.no_times or not args.rgbgfx:
        return 1 if failed else 0
    print(f"== Wall time, the same runs (medians of {args.rounds} rounds of {args.runs} runs alternating), "
          f"goal PELTRA/rgbgfx <= {TIME_GOAL}")
    over = []
    ratios = {}
    times = {}
    for entry, png, pel, rgb in rows:
        p, g = median_times([pel.command, rgb.command], args.rounds, args.runs)
        times[entry["file"]] = p
        ratio = p / g
        both = pel.status == 0 and rgb.status == 0
        ratios.setdefault((entry["width"], entry["height"]), []).append((ratio, both))
        jobs = []
        if pel.status != 0:
            jobs.append("PELTRA " + (pel.note or f"status {pel.status}"))
        if rgb.status != 0:
            jobs.append("rgbgfx " + rgb.note)
        flag = "" if ratio <= TIME_GOAL else "  OVER THE GOAL"
        if ratio > TIME_GOAL:
            over.append(entry["file"])
        print(f"{entry['file']:<32} PELTRA {p * 1e3:8.2f} ms  rgbgfx {g * 1e3:8.2f} ms  PELTRA/rgbgfx {ratio:6.3f}"
              f"{flag}{'  (' + '; '.join(jobs) + ')' if jobs else ''}")
    for (w, h), pairs in sorted(ratios.items()):
        for label, rs in (("pictures both convert", [r for r, both in pairs if both]),
                          ("all pictures", [r for r, _ in pairs])):
            if rs:
                print(f"{w}x{h}, {label}: PELTRA/rgbgfx median {statistics.median(rs):.3f}, highest {max(rs):.3f}, "
                      f"{sum(1 for r in rs if r <= TIME_GOAL)} of {len(rs)} within {TIME_GOAL}")
    if over:
        print(f"OVER THE GOAL ({TIME_GOAL}) on {len(over)} pictures: {', '.join(over)}")

    print("== Where the time goes, built_8: each program's start, its run without files, the whole run"
          + (", and instructions (callgrind)" if shutil.which("valgrind") else ""))
    for entry, png, pel, rgb in rows:
        if entry["name"] != "built_8":
            continue
        parts = [[args.peltra], [args.peltra, png, "--cgb"], pel.command, [args.rgbgfx, "-V"], [args.rgbgfx, png],
                 rgb.command]
        t = [x * 1e3 for x in median_times(parts, args.rounds, args.runs)]
        line = (f"{entry['file']:<32} PELTRA: usage line {t[0]:.2f} ms, --cgb alone {t[1]:.2f} ms, whole run "
                f"{t[2]:.2f} ms; rgbgfx: -V {t[3]:.2f} ms, no files {t[4]:.2f} ms, whole run {t[5]:.2f} ms")
        if shutil.which("valgrind"):
            i = [instructions(c) for c in (pel.command, rgb.command)]
            line += f"; instructions PELTRA {i[0]:,}, rgbgfx {i[1]:,} (PELTRA/rgbgfx {i[0] / i[1]:.2f})"
        print(line)

    print("== The exact search on the hard pictures: PELTRA's whole run and its palettes line")
    for entry, _, pel, _ in rows:
        if entry["kind"] != "worst":
            continue
        base = f"built_8_{entry['width']}x{entry['height']}.png"
        print(f"{entry['file']:<32} {times[entry['file']] * 1e3:8.2f} ms (built_8 at that size "
              f"{times.get(base, float('nan')) * 1e3:.2f} ms): {pel.palettes_line or '(no palettes line)'}")
    slowest = max(rows, key=lambda row: times[row[0]["file"]])
    print(f"slowest PELTRA run of the set: {slowest[0]['file']}, {times[slowest[0]['file']] * 1e3:.2f} ms: "
          f"{slowest[2].palettes_line or '(no palettes line)'}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
