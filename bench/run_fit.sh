#!/usr/bin/env bash
# The colour fit beside its peers on the pictures of bench/fit_pictures (made
# by make_fit_pictures.py): PELTRA --cgb --fit -v (the whole run, its preview
# measured), tiledpalettequant
# under Node without dithering (the median of 3 runs by PSNR, as its results
# vary) and qualetize, all for 8 palettes of 4 colours, one a cell. Prints
# PSNR, mean CIEDE2000, PSNR after a 1-pixel blur and wall time for each, the
# PSNR gained over tiledpalettequant, the CIEDE2000 ratio to it and the time
# ratio to qualetize; then the fit's time at 512x512 and 2048x2048.
# Needs nodejs, Pillow (python3-pil), ImageMagick's convert, and
# ../shared/peers (qualetize, tiledpalettequant). Usage: bench/run_fit.sh [work folder]
set -euo pipefail
cd "$(dirname "$0")/.."
work=${1:-$(mktemp -d)}
mkdir -p "$work"
cmake --preset bench >/dev/null
cmake --build --preset bench --parallel 4 --target fit_bench PELTRA >/dev/null
fit=build/bench/bench/fit_bench
peltra=$PWD/build/bench/image_converter/PELTRA
peers=$(cd .. && pwd)/shared/peers
tpq=$peers/tiledpalettequant
qualetize=$peers/bin/qualetize
py=/usr/bin/python3
measure() { $py bench/fit_measure.py "$@"; }
# Wall time of a command in milliseconds, its output dropped.
wall_ms() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  echo $(((end - start) / 1000))e-3
}
median() { printf '%s\n' "$@" | sort -g | sed -n "$((($# + 1) / 2))p"; }

results=$work/results.jsonl
: >"$results"
for png in bench/fit_pictures/*.png; do
  name=$(basename "$png" .png)
  src=$work/$name.rgba
  measure png "$png" "$src"
  read -r w h < <($py -c "from PIL import Image; print(*Image.open('$png').size)")
  # PELTRA's fit: the median of 3 wall times of the whole run.
  cp "$png" "$work/$name.png"
  times=()
  for run in 1 2 3; do times+=("$(cd "$work" && wall_ms "$peltra" "$name.png" --cgb --fit -v)"); done
  measure rgba "$work/$name.preview.png" "$work/$name.fit.rgba"
  echo "{\"picture\": \"$name\", \"tool\": \"fit\", \"ms\": $(median "${times[@]}"), \"m\": $(measure metrics "$src" "$work/$name.fit.rgba" "$w" "$h")}" >>"$results"
  # tiledpalettequant: 3 runs, the one of median PSNR kept.
  runs=()
  for run in 1 2 3; do
    ms=$(wall_ms node "$tpq/tpq.js" "$tpq/worker.js" "$src" "$w" "$h" "$work/$name.tpq$run.rgba" 0 8 4)
    runs+=("$(measure metrics "$src" "$work/$name.tpq$run.rgba" "$w" "$h" | sed "s/}\$/, \"ms\": $ms}/")")
  done
  mid=$(printf '%s\n' "${runs[@]}" | $py -c "import sys, json; r = sorted((json.loads(l) for l in sys.stdin), key=lambda m: m['psnr']); print(json.dumps(r[1]))")
  echo "{\"picture\": \"$name\", \"tool\": \"tpq\", \"ms\": $($py -c "import json; print(json.loads('$mid')['ms'])"), \"m\": $mid}" >>"$results"
  # qualetize: BMP in and out; the median of 3 wall times.
  measure bmp "$src" "$w" "$h" "$work/$name.bmp"
  times=()
  for run in 1 2 3; do
    times+=("$(wall_ms "$qualetize" "$work/$name.bmp" "$work/$name.q.bmp" -npal:8 -cols:4 -rgba:5551 -col0isclear:n)")
  done
  measure rgba "$work/$name.q.bmp" "$work/$name.q.rgba"
  echo "{\"picture\": \"$name\", \"tool\": \"qualetize\", \"ms\": $(median "${times[@]}"), \"m\": $(measure metrics "$src" "$work/$name.q.rgba" "$w" "$h")}" >>"$results"
done
measure table "$results"

echo
echo "== the fit's time by size (fit_bench's own figure, the median of 3; the photo scaled by ImageMagick)"
for size in 160x144 512x512 2048x2048; do
  convert bench/fit_pictures/photo.png -resize "$size!" -depth 8 "RGBA:$work/photo_$size.rgba"
  times=()
  for run in 1 2 3; do
    times+=("$("$fit" "$work/photo_$size.rgba" "${size%x*}" "${size#*x}" "$work/photo_$size.out.rgba" | sed 's/.*"ms": \([0-9.]*\).*/\1/')")
  done
  ms=$(median "${times[@]}")
  pixels=$((${size%x*} * ${size#*x}))
  echo "$size: $ms ms, $(echo "$ms $pixels" | awk '{printf "%.1f", $1 * 1e6 / $2}') ns a pixel"
done
