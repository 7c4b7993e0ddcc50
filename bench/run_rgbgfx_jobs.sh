#!/usr/bin/env bash
# Measures PELTRA beside rgbgfx (RGBDS) on the jobs of real build lines,
# each with the equivalent options: colours given (-c), tiles once and
# numbered row by row (-u), every tile kept (no -u), 1 bit a pixel (-d 1)
# and the way back (-r). Prints each job's median wall times and
# PELTRA/rgbgfx (the goal: at most 0.5), and says where the two programs'
# files differ. Needs hyperfine and Pillow (/usr/bin/python3), rgbgfx on
# PATH (../shared/peers/bin is looked in too).
# Usage: bench/run_rgbgfx_jobs.sh [work folder]
set -euo pipefail
cd "$(dirname "$0")/.."
work=${1:-$(mktemp -d)}
mkdir -p "$work/jobs"
w=$(cd "$work/jobs" && pwd)
[ -d ../shared/peers/bin ] && PATH=$PATH:$(cd ../shared/peers/bin && pwd)
if ! command -v rgbgfx >/dev/null || ! /usr/bin/python3 -c "import PIL" 2>/dev/null; then
  echo "rgbgfx (../shared/peers/bin) or Pillow (python3-pil) is missing: the rgbgfx jobs are not measured"
  exit 0
fi
cmake --preset bench >/dev/null
cmake --build --preset bench --parallel >/dev/null
peltra=$PWD/build/bench/image_converter/PELTRA

# Two levels of 256 x 256 cells (2048 x 2048 pixels) from 200 distinct
# 4-grey characters: level.png as a game's are, each character in runs
# along the row and most of them few-shaded; noise_level.png, the worst
# case, every cell any character of random pixels. For every cell kept, a
# level of 16 x 32 cells (rgbgfx keeps at most 512 tiles, 256 a bank). And a 1-bit
# font picture of 64 x 64 cells from 120 characters of white and light grey.
/usr/bin/python3 - "$w" <<'PY'
import random
import sys
from PIL import Image
w = sys.argv[1]
rng = random.Random(2026)
def save(name, columns, rows, chars, runs):
    im = Image.new("L", (8 * columns, 8 * rows))
    px = im.load()
    for j in range(rows):
        c = None
        for i in range(columns):
            if c is None or rng.random() >= runs:
                c = chars[rng.randrange(len(chars))]
            for p, v in enumerate(c):
                px[8 * i + p % 8, 8 * j + p // 8] = v
    im.save(f"{w}/{name}.png")
def noisy(count, shades):
    return [[rng.choice(shades) for _ in range(64)] for _ in range(count)]
def banded(count):
    # A character of a few bands of one shade, with a pixel or two of another.
    out = []
    for _ in range(count):
        bands = [rng.choice((255, 170, 85, 0)) for _ in range(8)]
        c = [bands[p // 8] for p in range(64)]
        for _ in range(rng.randrange(3)):
            c[rng.randrange(64)] = rng.choice((255, 170, 85, 0))
        out.append(c)
    return out
game = banded(150) + noisy(50, (255, 170, 85, 0))
save("level", 256, 256, game, 0.8)
save("noise_level", 256, 256, noisy(200, (255, 170, 85, 0)), 0.0)
save("kept", 16, 32, game, 0.8)
save("font1", 64, 64, noisy(120, (255, 170)), 0.0)
PY
grey4="'#FFFFFF,#AAAAAA,#555555,#000000'"
have_colours=$("$peltra" --help | grep -q -- "--colours" && echo 1 || echo "")

# job NAME "PELTRA's arguments" "rgbgfx's arguments" [PAIRS of files that must be equal]
job() {
  local name=$1 ours=$2 theirs=$3
  shift 3
  # shellcheck disable=SC2086
  hyperfine -N --warmup 3 --runs 15 --export-json "$w/h.json" "$peltra $ours" "rgbgfx $theirs" >/dev/null 2>&1
  python3 - "$w/h.json" "$name" <<'PY'
import json, sys
p, g = (x["median"] for x in json.load(open(sys.argv[1]))["results"])
print(f"  {sys.argv[2]:<52} PELTRA {p * 1e3:7.2f} ms, rgbgfx {g * 1e3:7.2f} ms: PELTRA/rgbgfx {p / g:.2f}")
PY
  while [ $# -ge 2 ]; do
    cmp -s "$w/$1" "$w/$2" || echo "    $1 and $2 differ"
    shift 2
  done
}

echo "== PELTRA beside rgbgfx on the jobs of real builds, wall time (level: 2048*2048 pixels, 200 characters)"
for level in level noise_level; do
  if [ -n "$have_colours" ]; then
    job "$level -c given -u: --colours --order=rows" "$w/$level.png --colours=$grey4 --order=rows -m=$w/p.m -f=$w/p.f" \
      "-c $grey4 -u -o $w/r.2bpp -t $w/r.map $w/$level.png" p.m r.map p.f r.2bpp
  else
    echo "  -c given: PELTRA has no --colours here, not measured"
  fi
  job "$level -u: --order=rows" "$w/$level.png --order=rows -m=$w/p.m -f=$w/p.f" \
    "-c $grey4 -u -o $w/r.2bpp -t $w/r.map $w/$level.png" p.m r.map p.f r.2bpp
  # The way back: the same files read by both, the pictures compared by
  # their pixels.
  "$peltra" "$w/$level.png" --order=rows -m="$w/back.m" -f="$w/back.f" >/dev/null
  job "$level -r 256: --reverse=256" "--reverse=256 $w/p_back.png -m=$w/back.m -f=$w/back.f" \
    "-r 256 -o $w/back.f -t $w/back.m $w/r_back.png"
  /usr/bin/python3 -c "
import sys
from PIL import Image
a, b = (list(Image.open(p).convert('RGB').getdata()) for p in sys.argv[1:3])
print('    the two pictures differ' if a != b else '', end='')" "$w/p_back.png" "$w/r_back.png"
done
# Every cell kept: 512 characters, 2 bytes a map entry in PELTRA; rgbgfx
# puts tiles past 256 in bank 1, so the fonts alone are compared.
job "kept (128*256) no -u: --order=rows --keep-duplicates" \
  "$w/kept.png --order=rows --keep-duplicates --max-characters=512 -m=$w/k.m -f=$w/k.f" \
  "-c $grey4 -N 256,256 -o $w/k.2bpp -t $w/k.map $w/kept.png" k.f k.2bpp
job "font1 (512*512) -d 1 -u: --depth=1 --order=rows" "$w/font1.png --depth=1 --order=rows -m=$w/d.m -f=$w/d.f" \
  "-c '#FFFFFF,#AAAAAA' -d 1 -u -o $w/d.1bpp -t $w/d.map $w/font1.png" d.m d.map d.f d.1bpp
