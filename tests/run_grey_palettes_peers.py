#!/usr/bin/env python3
"""Grey sprites in two object palettes against GBDK's png2asset, which gives
sheets of 4 shades 2 palettes too: PELTRA's font (without --flip) must be
png2asset's tiles (-noflip) byte for byte, each object's palette number
(attribute bit 4) png2asset's S_PAL, and each palette's shades at the
values its objects use those of png2asset's palette (its RGB8 colours as
shades). Not compared: the metasprites' layout (png2asset writes C with
each object's place from the one before), and the values that no object of
a palette uses (png2asset fills them with black, PELTRA with white).

  run_grey_palettes_peers.py PELTRA CASES

The sheets are the PNG cases of grey sprites in CASES/peltra and the user
guide's ghost. Skipped (77) without png2asset on PATH."""
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import peers_required  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
SHEETS = [("sprite_grey_two_palettes", 16, 16), ("sprite_grey_no_white_keeps_indices", 8, 8)]


def shade(rgb):
    return {255: 0, 170: 1, 85: 2, 0: 3}[rgb[0]]


def png2asset(work, picture, width, height):
    """(palettes as shades, tiles, each frame's objects' palettes)."""
    subprocess.run(["png2asset", picture, "-sw", str(width), "-sh", str(height), "-px", "0", "-py", "0", "-spr8x8",
                    "-noflip", "-o", "peer.c"], cwd=work, check=True, capture_output=True)
    with open(os.path.join(work, "peer.c")) as f:
        text = f.read()
    colours = [tuple(int(v) for v in c) for c in re.findall(r"RGB8\(\s*(\d+),\s*(\d+),\s*(\d+)\)", text)]
    palettes = [[shade(c) for c in colours[k:k + 4]] for k in range(0, len(colours), 4)]
    tiles = bytes(int(v, 16) for v in re.findall(r"0x([0-9a-fA-F]{2})",
                                                  re.search(r"_tiles\[\d+\] = \{(.*?)\};", text, re.S).group(1)))
    frames = [[int(p) for p in re.findall(r"METASPR_ITEM\([^)]*S_PAL\((\d+)\)\)", body)]
              for body in re.findall(r"_metasprite\d+\[\] = \{(.*?)\};", text, re.S)]
    return palettes, tiles, frames


def peltra(program, work, picture, width, height):
    """(OBP0 and OBP1, font, each frame's objects as (character, palette))."""
    subprocess.run([program, picture, f"--sprites={width}x{height}", "--metasprites=p.spr", "-f=p.f",
                    "--palettes=p.pal"], cwd=work, check=True, capture_output=True)
    spr, font, registers = (open(os.path.join(work, n), "rb").read() for n in ("p.spr", "p.f", "p.pal"))
    frames, pos = [], 0
    while pos < len(spr):
        count = spr[pos]
        frames.append([(spr[pos + 3 + 4 * k], spr[pos + 4 + 4 * k] >> 4 & 1) for k in range(count)])
        pos += 1 + 4 * count
    return registers, font, frames


def main():
    program, cases = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    if shutil.which("png2asset") is None:
        return peers_required.missing("png2asset is not on PATH")
    sheets = [(os.path.join(cases, "peltra", name, "files", "pic.png"), w, h) for name, w, h in SHEETS]
    sheets.append((os.path.join(os.path.dirname(HERE), "docs", "pictures", "ghost.png"), 16, 16))
    failures = 0
    for path, width, height in sheets:
        with tempfile.TemporaryDirectory() as work:
            shutil.copy(path, os.path.join(work, "sheet.png"))
            peer_palettes, tiles, peer_frames = png2asset(work, "sheet.png", width, height)
            registers, font, frames = peltra(program, work, "sheet.png", width, height)
            wrong = []
            if font != tiles:
                wrong.append("the font is not png2asset's tiles")
            if [[p for _, p in f] for f in frames] != peer_frames:
                wrong.append(f"object palettes {frames} against png2asset's {peer_frames}")
            # The values each palette's objects use, through each side's palette.
            for number in {p for f in frames for _, p in f}:
                used = {(font[16 * c + 2 * y] >> (7 - x) & 1) | (font[16 * c + 2 * y + 1] >> (7 - x) & 1) << 1
                        for f in frames for c, p in f if p == number for y in range(8) for x in range(8)} - {0}
                ours = [registers[number] >> (2 * v) & 3 for v in sorted(used)]
                theirs = [peer_palettes[number][v] for v in sorted(used)]
                if ours != theirs:
                    wrong.append(f"palette {number}: shades {ours} against png2asset's {theirs}")
            name = os.path.basename(os.path.dirname(os.path.dirname(path))) if "cases" in path else "ghost"
            for line in wrong:
                print(f"FAIL {name}: {line}")
            failures += bool(wrong)
            if not wrong:
                print(f"ok {name}: {len(peer_palettes)} palettes, {len(font) // 16} characters as png2asset's")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
