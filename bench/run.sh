#!/usr/bin/env bash
# Measures the three tools beside their peers in one run and prints the
# ratios. Needs libgif-dev, libbenchmark-dev, valgrind, hyperfine, bc and
# /usr/bin/time; Wuffs from ../shared/peers/wuffs and rgbgfx on PATH when
# they are there. Usage: bench/run.sh [work folder]
set -euo pipefail
cd "$(dirname "$0")/.."
work=${1:-$(mktemp -d)}
mkdir -p "$work"
cmake --preset bench >/dev/null
cmake --build --preset bench --parallel >/dev/null
b=build/bench
# A program's exit status does not stop the measuring: the noise picture has
# too many characters for a font, which PELTRA reports with status 1.
peak_kib() { { /usr/bin/time -f %M "$@" 2>&1 >/dev/null || true; } | tail -n 1; }
instructions() {
  { valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null || true; } |
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}

echo "== PELTRA: whole run (-p -m -f) beside giflib DGifSlurp and Wuffs, 4 colours"
"$b/bench/make_bench_gifs" "$work"
# Wuffs's decode-only program, built from ../shared/peers/wuffs as its
# first comment says, when that folder is there.
wuffs_dir=../shared/peers/wuffs
wuffs=""
if [ -f "$wuffs_dir/wuffs_gif_decode.c" ] && [ -f "$wuffs_dir/wuffs-v0.4.c" ]; then
  gcc -O2 -DWUFFS_IMPLEMENTATION -o "$work/wuffs_gif_decode" "$wuffs_dir/wuffs_gif_decode.c"
  wuffs="$work/wuffs_gif_decode"
else
  echo "$wuffs_dir is missing: PELTRA is measured beside giflib only"
fi
peltra_run() { echo "$b/image_converter/PELTRA $work/$1.gif -p=$work/o.p -m=$work/o.m -f=$work/o.f"; }
for f in noise drawing noise160 drawing160; do
  p=$(instructions $(peltra_run $f))
  g=$(instructions "$b/bench/giflib_decode" "$work/$f.gif")
  line="$f.gif ($(stat -c %s "$work/$f.gif") bytes): instructions PELTRA $p, giflib $g (PELTRA/giflib $(echo "scale=2; $p / $g" | bc))"
  if [ -n "$wuffs" ]; then
    w=$(instructions "$wuffs" "$work/$f.gif")
    line="$line, Wuffs $w (PELTRA/Wuffs $(echo "scale=2; $p / $w" | bc))"
  fi
  echo "$line"
  if [ -n "$wuffs" ]; then
    # Medians of runs in rounds that alternate between the two programs.
    m=($(python3 bench/alternate.py -- "$(peltra_run $f)" "$wuffs $work/$f.gif"))
    awk -v p="${m[0]}" -v w="${m[1]}" 'BEGIN { printf "  wall time: PELTRA %.2f ms, Wuffs %.2f ms, PELTRA/Wuffs %.2f\n", p * 1e3, w * 1e3, p / w }'
  fi
  # Allowed: the screen buffer ((W / 8) * 2 * H bytes) plus the input plus 1 MiB.
  size=$(python3 -c "import sys; d=open('$work/$f.gif','rb').read(10); w=d[6]|d[7]<<8; h=d[8]|d[9]<<8; print(((w+7)//8*2*h + len(open('$work/$f.gif','rb').read()) + (1<<20)) // 1024)")
  echo "  peak memory: PELTRA $(peak_kib $(peltra_run $f)) KiB (allowed $size KiB;" \
       "its usage line alone: $(peak_kib "$b/image_converter/PELTRA") KiB), giflib $(peak_kib "$b/bench/giflib_decode" "$work/$f.gif") KiB"
done
BENCH_DIR=$work "$b/bench/peltra_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true 2>/dev/null |
  grep -E "median|Benchmark"

echo "== dorn_vik: patched copy beside cp, wall time"
for mib in 4 8; do
  python3 - "$work/rom$mib.gb" "$mib" <<'PY'
import sys
size = int(sys.argv[2]) << 20
data = bytearray((k * 131 + (k >> 14)) & 0xFF for k in range(size))
data[0x148] = {4: 7, 8: 8}[int(sys.argv[2])]
open(sys.argv[1], "wb").write(data)
PY
  m=($(python3 bench/alternate.py --runs 4 -- \
    "$b/checksum_tool/dorn_vik $work/rom$mib.gb $work/out$mib.gb" "cp $work/rom$mib.gb $work/cp$mib.gb"))
  awk -v d="${m[0]}" -v c="${m[1]}" -v n="$mib" 'BEGIN { printf "%s MiB: dorn_vik %.2f ms, cp %.2f ms, ratio %.2f\n", n, d * 1e3, c * 1e3, d / c }'
  echo "  peak memory: dorn_vik $(peak_kib "$b/checksum_tool/dorn_vik" "$work/rom$mib.gb" "$work/out$mib.gb") KiB" \
       "(its usage line alone: $(peak_kib "$b/checksum_tool/dorn_vik") KiB), cp $(peak_kib cp "$work/rom$mib.gb" "$work/cp$mib.gb") KiB"
done

echo "== dorn_vik --fix --pad beside rgbfix -v -p 0xFF, and --in-place beside the copy, wall time"
if command -v rgbfix >/dev/null; then
  for kib in 32 1024 8192; do
    python3 - "$work/fix$kib.gb" "$kib" <<'PY'
import sys
size = int(sys.argv[2]) << 10
data = bytearray((k * 131 + (k >> 14)) & 0xFF for k in range(size))
data[0x100:0x150] = bytes(0x50)  # a header as a linker leaves it
open(sys.argv[1], "wb").write(data)
PY
    cp "$work/fix$kib.gb" "$work/in_place$kib.gb"
    cp "$work/fix$kib.gb" "$work/rgbfix_in_place$kib.gb"
    # Copies side by side, then each tool over its own file (the file keeps
    # its length, so every run does the same work).
    m=($(python3 bench/alternate.py --runs 4 -- \
      "$b/checksum_tool/dorn_vik --fix --pad $work/fix$kib.gb $work/out$kib.gb" \
      "rgbfix -v -p 0xFF -o $work/rgbfix_out$kib.gb $work/fix$kib.gb" \
      "$b/checksum_tool/dorn_vik --fix --pad --in-place $work/in_place$kib.gb" \
      "rgbfix -v -p 0xFF $work/rgbfix_in_place$kib.gb"))
    awk -v d="${m[0]}" -v r="${m[1]}" -v i="${m[2]}" -v ri="${m[3]}" -v n="$kib" 'BEGIN {
      printf "%s KiB: copy: dorn_vik %.2f ms, rgbfix %.2f ms, ratio %.2f; in place: dorn_vik %.2f ms, rgbfix %.2f ms, ratio %.2f; dorn_vik in place/copy %.2f\n",
        n, d * 1e3, r * 1e3, d / r, i * 1e3, ri * 1e3, i / ri, i / d }'
    cmp -s "$work/out$kib.gb" "$work/rgbfix_out$kib.gb" || echo "  the two copies differ!"
  done
else
  echo "rgbfix (../shared/peers/bin) is missing: the header fix is not measured"
fi

echo "== ORVAQ: 1,000,000 pairs beside awk and cat, wall time"
awk 'BEGIN { for (i = 0; i < 1000000; i++) printf "SYMBOL_%07d %04X\n", i, i % 65536 }' > "$work/list.txt"
m=($(python3 bench/alternate.py --shell --rounds 4 --runs 3 -- \
  "$b/symbol_converter/ORVAQ $work/list.txt $work/list.inc" \
  "awk '{printf \"%-16s EQU 0%sh\\r\\n\", \$1, \$2}' $work/list.txt > $work/awk.inc" \
  "cat $work/list.txt > $work/cat.txt"))
awk -v o="${m[0]}" -v a="${m[1]}" -v c="${m[2]}" \
  'BEGIN { printf "ORVAQ %.1f ms, awk %.1f ms, cat %.1f ms: awk/ORVAQ %.1f (ORVAQ/awk %.3f), ORVAQ/cat %.2f\n", o * 1e3, a * 1e3, c * 1e3, a / o, o / a, o / c }'
echo "  peak memory: ORVAQ $(peak_kib "$b/symbol_converter/ORVAQ" "$work/list.txt" "$work/list.inc") KiB;" \
     "instructions: ORVAQ $(instructions "$b/symbol_converter/ORVAQ" "$work/list.txt" "$work/list.inc")," \
     "its usage line alone $(instructions "$b/symbol_converter/ORVAQ")"

echo "== PELTRA on PNG beside rgbgfx -u -o -t (RGBDS), and PNG input beside GIF input, wall time"
if command -v rgbgfx >/dev/null && /usr/bin/python3 -c "import PIL" 2>/dev/null; then
  /usr/bin/python3 - "$work" <<'PY'
import sys
from PIL import Image
work = sys.argv[1]
big = Image.open(f"{work}/drawing.gif")
big.load()
grey = big.convert("L")  # four greys, as an editor would save them
grey.save(f"{work}/png_drawing2048.png")
small = big.crop((0, 0, 160, 144))
small.save(f"{work}/png_drawing160.gif")
small.convert("L").save(f"{work}/png_drawing160.png")
big.save(f"{work}/png_drawing2048.gif")
PY
  for n in 160 2048; do
    hyperfine -N --warmup 3 --runs 20 -i --export-json "$work/h.json" \
      "$b/image_converter/PELTRA $work/png_drawing$n.png -p=$work/o.p -m=$work/o.m -f=$work/o.f" \
      "rgbgfx -u -o $work/r.2bpp -t $work/r.tilemap $work/png_drawing$n.png" \
      "$b/image_converter/PELTRA $work/png_drawing$n.gif -p=$work/o.p -m=$work/o.m -f=$work/o.f" >/dev/null
    python3 -c "import json; r=json.load(open('$work/h.json'))['results']; p,g,f=(x['median'] for x in r); print(f'drawing $n: PELTRA png {p*1e3:.2f} ms, rgbgfx {g*1e3:.2f} ms, PELTRA gif {f*1e3:.2f} ms: PELTRA/rgbgfx {p/g:.2f}, png/gif {p/f:.2f}')"
  done
else
  echo "rgbgfx (../shared/peers/bin) or Pillow (python3-pil) is missing: PNG benchmarks left out"
fi

echo "== PELTRA --colours beside rgbgfx -c (RGBDS): the same colours given, grey and --cgb, wall time"
if command -v rgbgfx >/dev/null && /usr/bin/python3 -c "import PIL" 2>/dev/null; then
  bench/colours_bench.sh "$b/image_converter/PELTRA" "$work"
else
  echo "rgbgfx (../shared/peers/bin) or Pillow (python3-pil) is missing: --colours is not measured"
fi

echo "== PELTRA --cgb beside rgbgfx -u -m (RGBDS): palettes, characters with --flip, wall time, the exact search"
if command -v rgbgfx >/dev/null && /usr/bin/python3 -c "import PIL" 2>/dev/null; then
  /usr/bin/python3 bench/make_cgb_pictures.py "$work/cgb"
  # Its status says whether every check held; the rest of the run goes on.
  /usr/bin/python3 bench/cgb_compare.py --peltra "$b/image_converter/PELTRA" "$work/cgb" ||
    echo "FAIL: the colour mode's checks above did not all hold"
else
  echo "rgbgfx (../shared/peers/bin) or Pillow (python3-pil) is missing: the colour mode is not measured"
fi

bench/run_sprites.sh "$work"
if command -v rgbgfx >/dev/null; then bench/run_place.sh "$work"; fi
# The jobs of real builds beside rgbgfx with the equivalent options.
bench/run_rgbgfx_jobs.sh "$work"
bench/run_border.sh "$work"
