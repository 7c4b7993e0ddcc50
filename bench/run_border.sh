#!/usr/bin/env bash
# Super Game Boy borders (PELTRA --sgb-border) beside png2asset (GBDK-2020)
# in one run: palettes, tiles, wall time and the pixels each border shows
# wrong on the emulated Super Game Boy (bench/border_compare.py). Needs
# Pillow (/usr/bin/python3), libmgba-dev (gb_screen), and png2asset, rgbasm
# and rgblink on PATH (../shared/peers/bin is looked in too).
# Usage: bench/run_border.sh [work folder]
set -euo pipefail
cd "$(dirname "$0")/.."
work=${1:-$(mktemp -d)}
mkdir -p "$work/border"
[ -d ../shared/peers/bin ] && PATH=$PATH:$(cd ../shared/peers/bin && pwd)
for program in png2asset rgbasm rgblink; do
  command -v "$program" >/dev/null || { echo "$program is not on PATH: borders are not measured"; exit 0; }
done
cmake --preset bench >/dev/null
cmake --build --preset bench --parallel >/dev/null
b=build/bench
[ -x "$b/tests/gb_screen" ] || { echo "gb_screen (libmgba-dev) was not built: borders are not measured"; exit 0; }
echo "== PELTRA --sgb-border beside png2asset -bpp 4 -pack_mode sgb -map -use_map_attributes"
/usr/bin/python3 bench/border_compare.py "$b/image_converter/PELTRA" "$b/checksum_tool/dorn_vik" \
  "$b/tests/gb_screen" "$work/border"
