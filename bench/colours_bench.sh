#!/usr/bin/env bash
# PELTRA --colours beside rgbgfx -c on the same jobs, the same colours given
# inline: a grey 2048 x 2048 drawing (-u rows against PELTRA's map and font)
# and a 256 x 256 colour picture of 8 palettes (--cgb against -u with -a/-p).
# Medians of hyperfine runs; the ratio is PELTRA's time over rgbgfx's. (hyperfine
# -N reads a word that starts with # as a comment: rgbgfx gets --colors=.)
# Usage: bench/colours_bench.sh PELTRA WORK
set -euo pipefail
peltra=$1
work=$2
mkdir -p "$work/colours"
/usr/bin/python3 - "$work/colours" <<'PY'
import random
import sys
from PIL import Image
work = sys.argv[1]
rnd = random.Random(5)
greys = [(255, 255, 255), (0xAA, 0xAA, 0xAA), (0x55, 0x55, 0x55), (0, 0, 0)]
# Cells of 8 x 8 drawn from 200 patterns, so that characters repeat.
patterns = [[rnd.randrange(4) for _ in range(64)] for _ in range(200)]
image = Image.new("RGB", (2048, 2048))
pixels = []
cells = [[rnd.randrange(len(patterns)) for _ in range(256)] for _ in range(256)]
data = [greys[patterns[cells[y // 8][x // 8]][8 * (y % 8) + x % 8]] for y in range(2048) for x in range(2048)]
image.putdata(data)
image.save(f"{work}/grey.png")
open(f"{work}/grey.colours", "w").write(",".join("#%02x%02x%02x" % c for c in greys))
# Colour: 8 palettes of 4 colours whose components are alike in both
# converters' 15 bits (multiples of 8 and 255).
palettes = [[(8 * rnd.randrange(32), 8 * rnd.randrange(32), 8 * rnd.randrange(32)) for _ in range(4)] for _ in range(8)]
image = Image.new("RGB", (256, 256))
data = []
choice = [[(rnd.randrange(8), rnd.randrange(200)) for _ in range(32)] for _ in range(32)]
data = [palettes[choice[y // 8][x // 8][0]][patterns[choice[y // 8][x // 8][1]][8 * (y % 8) + x % 8]]
        for y in range(256) for x in range(256)]
image.putdata(data)
image.save(f"{work}/colour.png")
open(f"{work}/colour.colours", "w").write(";".join(",".join("#%02x%02x%02x" % c for c in p) for p in palettes))
PY
w=$work/colours
grey=$(cat "$w/grey.colours")
colour=$(cat "$w/colour.colours")
hyperfine -N --warmup 2 --runs 10 -i --export-json "$w/h.json" \
  "$peltra $w/grey.png -m=$w/o.m -f=$w/o.f --colours=$grey" \
  "rgbgfx -u --colors=$grey -o $w/r.2bpp -t $w/r.map $w/grey.png" >/dev/null
python3 -c "import json; r=json.load(open('$w/h.json'))['results']; p,g=(x['median'] for x in r); print(f'grey 2048 x 2048, 4 colours given: PELTRA {p*1e3:.2f} ms, rgbgfx {g*1e3:.2f} ms, PELTRA/rgbgfx {p/g:.2f}')"
hyperfine -N --warmup 2 --runs 20 -i --export-json "$w/h.json" \
  "$peltra $w/colour.png --cgb -m=$w/o.m -f=$w/o.f --attributes=$w/o.atr --palettes=$w/o.pal --colours=$colour" \
  "rgbgfx -u --colors=$colour -o $w/r.2bpp -t $w/r.map -a $w/r.atr -p $w/r.pal $w/colour.png" >/dev/null
python3 -c "import json; r=json.load(open('$w/h.json'))['results']; p,g=(x['median'] for x in r); print(f'colour 256 x 256, 8 palettes given: PELTRA {p*1e3:.2f} ms, rgbgfx {g*1e3:.2f} ms, PELTRA/rgbgfx {p/g:.2f}')"
