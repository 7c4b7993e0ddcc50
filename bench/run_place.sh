#!/usr/bin/env bash
# Measures PELTRA's characters in place beside rgbgfx on the same jobs with
# the equivalent options, in one run, and prints each job's wall times (the
# medians of alternating rounds, bench/alternate.py) and their ratio:
# --order=rows beside -u, --order=rows --keep-duplicates beside no -u,
# --depth=1 beside -d 1, --max-characters beside -u on 300 characters.
# The pictures are drawn by Pillow (/usr/bin/python3); rgbgfx from PATH
# (../shared/peers/bin). Usage: bench/run_place.sh [work folder]
set -euo pipefail
cd "$(dirname "$0")/.."
work=${1:-$(mktemp -d)}
mkdir -p "$work"
if ! command -v rgbgfx >/dev/null; then
  echo "rgbgfx is not on PATH: nothing to measure beside"
  exit 1
fi
cmake --preset bench >/dev/null
cmake --build --preset bench --parallel 4 >/dev/null
peltra=build/bench/image_converter/PELTRA
/usr/bin/python3 - "$work" <<'PY'
import random, sys
from PIL import Image
work = sys.argv[1]
rng = random.Random(26)
def save(name, width, height, glyphs, colours):
    pixels = [0] * (width * height)
    columns = width // 8
    for cell in range(columns * (height // 8)):
        glyph = glyphs[rng.randrange(len(glyphs))]
        for k in range(64):
            pixels[(8 * (cell // columns) + k // 8) * width + 8 * (cell % columns) + k % 8] = glyph[k]
    im = Image.new("P", (width, height))
    table = [c for colour in colours for c in colour]
    im.putpalette(table + [0] * (768 - len(table)))
    im.putdata(pixels)
    im.save(f"{work}/{name}.png")
greys = [(255, 255, 255), (170, 170, 170), (85, 85, 85), (0, 0, 0)]
# A font sheet of 1,024 x 1,024 pixels drawn from 200 glyphs; its 1-bit twin;
# a level of 300 characters.
save("sheet", 1024, 1024, [[rng.randrange(4) for _ in range(64)] for _ in range(200)], greys)
save("sheet1", 1024, 1024, [[rng.randrange(2) for _ in range(64)] for _ in range(200)], greys[::3])
save("level", 512, 512, [[rng.randrange(4) for _ in range(64)] for _ in range(300)], greys)
PY
grey="'#FFFFFF,#AAAAAA,#555555,#000000'"  # quoted: the commands run through a shell
# Each job's files are compared once first: a peer that fails fast would
# measure nothing.
job() {
  local what=$1 ours=$2 theirs=$3 mine=$4 peer=$5
  bash -c "$ours" >/dev/null && bash -c "$theirs"
  cmp -s "$mine" "$peer" || { echo "$what: the fonts differ"; exit 1; }
  m=($(python3 bench/alternate.py -- "$ours" "$theirs"))
  awk -v w="$what" -v p="${m[0]}" -v r="${m[1]}" \
    'BEGIN { printf "%s: PELTRA %.2f ms, rgbgfx %.2f ms, PELTRA/rgbgfx %.2f\n", w, p * 1e3, r * 1e3, p / r }'
}
echo "== PELTRA beside rgbgfx: characters in place, wall time"
job "--order=rows = -u (sheet 1024x1024)" "$peltra $work/sheet.png --order=rows -f=$work/p.f -m=$work/p.m" \
  "rgbgfx -c $grey -u -o $work/r.2bpp -t $work/r.map $work/sheet.png" "$work/p.f" "$work/r.2bpp"
job "--order=rows --keep-duplicates = no -u (sheet)" \
  "$peltra $work/sheet.png --order=rows --keep-duplicates -f=$work/p.f" \
  "rgbgfx -c $grey -o $work/r.2bpp $work/sheet.png" "$work/p.f" "$work/r.2bpp"
job "--depth=1 --order=rows = -d 1 -u (1-bit sheet)" \
  "$peltra $work/sheet1.png --depth=1 --order=rows -f=$work/p.f -m=$work/p.m" \
  "rgbgfx -c '#FFFFFF,#000000' -d 1 -u -o $work/r.1bpp -t $work/r.map $work/sheet1.png" "$work/p.f" "$work/r.1bpp"
job "--max-characters=512 --order=rows = -u (level 512x512, 300 characters)" \
  "$peltra $work/level.png --max-characters=512 --order=rows -f=$work/p.f -m=$work/p.m" \
  "rgbgfx -c $grey -u -o $work/r.2bpp -t $work/r.map $work/level.png" "$work/p.f" "$work/r.2bpp"
