#!/usr/bin/env bash
# Measures PELTRA's sprite and metatile modes beside png2asset (GBDK-2020)
# and rgbgfx (RGBDS) in one run and prints a table: the characters,
# objects, blocks and palettes each one makes of the same pictures, its
# wall time and PELTRA's time over it. Each picture is drawn again from
# PELTRA's files and png2asset's. FAIL lines (and status 1) where PELTRA
# needs more characters, objects or palettes than png2asset, finds other
# counts than the pictures hold, or its files do not show them. Needs
# hyperfine and Pillow (/usr/bin/python3); png2asset and rgbgfx from PATH
# (../shared/peers/bin is looked in too), a missing one's rows are left out.
# Usage: bench/run_sprites.sh [work folder]
set -euo pipefail
cd "$(dirname "$0")/.."
work=${1:-$(mktemp -d)}
mkdir -p "$work/sprites"
w=$(cd "$work/sprites" && pwd)
[ -d ../shared/peers/bin ] && PATH=$PATH:$(cd ../shared/peers/bin && pwd)
cmake --preset bench >/dev/null
cmake --build --preset bench --parallel >/dev/null
peltra=$PWD/build/bench/image_converter/PELTRA
bench=$PWD/bench
have_png2asset=$(command -v png2asset >/dev/null && echo 1 || echo "")
have_rgbgfx=$(command -v rgbgfx >/dev/null && echo 1 || echo "")

/usr/bin/python3 bench/make_sprite_pictures.py "$w"
# What the pictures hold, counted by the script that drew them.
fact() { python3 -c "import json, sys; print(json.load(open(sys.argv[1]))[sys.argv[2]][sys.argv[3]])" "$w/facts.json" "$1" "$2"; }

failures=0
fail() { echo "  FAIL: $*"; failures=$((failures + 1)); }
# The value of the first line of PELTRA's messages that matches a pattern.
said() { sed -n "s/$1/\\1/p" "$w/peltra.out" | head -n 1; }
row() { printf "  %-10s %6s %8s %7s %9s %10s %12s\n" "$@"; }

# The picture drawn again from a tool's files (PELTRA's o.*, png2asset's
# pa.c): "<parts that differ> <parts>", the parts frames or cells. The
# kind is "sprites W H TALL" (frames of W x H, TALL 1 for 8x16 objects)
# or "map BW BH" (blocks of BW x BH).
# shellcheck disable=SC2086
redraw() {
  local tool=$1 picture=$2 kind=$3
  shift 3
  local palettes_file=()
  [ -f "$w/o.pal" ] && palettes_file=("$w/o.pal")
  if [ "$tool" = png2asset ] && [ "$kind" = sprites ]; then
    /usr/bin/python3 "$bench/redraw_sprites.py" png2asset "$w/$picture" "$@" "$w/pa.c"
  elif [ "$tool" = png2asset ]; then
    /usr/bin/python3 "$bench/redraw_map.py" png2asset "$w/$picture" "$w/pa.c"
  elif [ "$kind" = sprites ]; then
    /usr/bin/python3 "$bench/redraw_sprites.py" peltra "$w/$picture" "$@" "$w/o.spr" "$w/o.f" "${palettes_file[@]}"
  else
    /usr/bin/python3 "$bench/redraw_map.py" peltra "$w/$picture" "$@" "$w/o.m" "$w/o.mtd" "$w/o.f" "${palettes_file[@]}"
  fi
}

# One job: PELTRA's arguments, png2asset's and rgbgfx's (an empty string
# leaves a peer out), then what the job must find: the objects and
# characters (empty: not known beforehand) and the blocks; last, how the
# picture is drawn again from PELTRA's and png2asset's files (redraw's
# kind) to be compared with itself.
# Each program's arguments are one string, split into words here.
# shellcheck disable=SC2086
job() {
  local title=$1 peltra_args=$2 png2asset_args=$3 rgbgfx_args=$4 want_objects=$5 want_chars=$6 want_blocks=$7
  local kind=$8 picture=${2%% *} parts=cells
  [ "${kind%% *}" = sprites ] && parts=frames
  echo "$title"
  rm -f "$w"/o.* "$w"/pa.* "$w"/r.*
  local status=0 p_chars p_objects
  (cd "$w" && "$peltra" $peltra_args) >"$w/peltra.out" || status=$?
  [ "$status" = 0 ] || { cat "$w/peltra.out"; fail "PELTRA ended with status $status"; }
  p_chars=$(said 'optimized using \([0-9]*\) chars')
  p_objects=$(said '\([0-9]*\) objects in [0-9]* frames')
  local blocks palettes
  blocks=$(said 'optimized using \([0-9]*\) metatiles')
  palettes=$(said 'palettes: \([0-9]*\).*')
  local commands=("$peltra $peltra_args")
  [ -n "$have_png2asset" ] && [ -n "$png2asset_args" ] && commands+=("png2asset $png2asset_args")
  [ -n "$have_rgbgfx" ] && [ -n "$rgbgfx_args" ] && commands+=("rgbgfx $rgbgfx_args")
  # Medians of runs in rounds that alternate between the programs; every
  # file name is relative to the pictures' folder.
  local times
  mapfile -t times < <(cd "$w" && python3 "$bench/alternate.py" -- "${commands[@]}")
  [ "${#times[@]}" = "${#commands[@]}" ] || { echo "bench/alternate.py failed"; exit 1; }
  row tool chars objects blocks palettes "wall ms" "PELTRA/tool"
  row PELTRA "$p_chars" "${p_objects:--}" "${blocks:--}" "${palettes:--}" \
    "$(awk -v t="${times[0]}" 'BEGIN { printf "%.2f", t * 1e3 }')" ""
  [ -z "$want_objects" ] || [ "$p_objects" = "$want_objects" ] ||
    fail "PELTRA made $p_objects objects, the sheet has $want_objects"
  [ -z "$want_chars" ] || [ "$p_chars" = "$want_chars" ] ||
    fail "PELTRA made $p_chars characters, the picture has $want_chars"
  [ -z "$want_blocks" ] || [ "$blocks" = "$want_blocks" ] ||
    fail "PELTRA made $blocks metatiles, the level has $want_blocks"
  local k=1 wrong all drawn
  read -r wrong all < <(redraw PELTRA "$picture" $kind)
  [ "$wrong" = 0 ] || fail "PELTRA's files show $wrong of the $all $parts wrongly"
  drawn="  $parts drawn again from the files that differ from the picture: PELTRA $wrong of $all"
  if [ "${#commands[@]}" -gt "$k" ] && [ "${commands[$k]%% *}" = png2asset ]; then
    status=0
    (cd "$w" && png2asset $png2asset_args) >"$w/png2asset.out" 2>&1 || status=$?
    [ "$status" = 0 ] || echo "  png2asset ended with status $status"
    # Its tiles are a C array of 16 bytes a tile; each metasprite entry is
    # a METASPR_ITEM line; the header names the palettes' count.
    local a_chars a_objects a_palettes
    a_chars=$(sed -n 's/.*_tiles\[\([0-9]*\)\] = .*/\1/p' "$w/pa.c")
    a_chars=$((a_chars / 16))
    a_objects=$(grep -c METASPR_ITEM "$w/pa.c" || true)
    a_palettes=$(sed -n 's/.*_PALETTE_COUNT \([0-9]*\).*/\1/p' "$w/pa.h")
    [ "$a_objects" = 0 ] && a_objects=-
    row png2asset "$a_chars" "$a_objects" - "$a_palettes" \
      "$(awk -v t="${times[$k]}" 'BEGIN { printf "%.2f", t * 1e3 }')" \
      "$(awk -v p="${times[0]}" -v t="${times[$k]}" 'BEGIN { printf "%.2f", p / t }')"
    sed 's/^/  png2asset said: /' "$w/png2asset.out"
    [ "$p_chars" -le "$a_chars" ] || fail "PELTRA needs $p_chars characters, png2asset $a_chars"
    [ -z "$palettes" ] || [ "$palettes" -le "$a_palettes" ] ||
      fail "PELTRA needs $palettes palettes, png2asset $a_palettes"
    [ "$a_objects" = - ] || [ "$p_objects" -le "$a_objects" ] ||
      fail "PELTRA needs $p_objects objects, png2asset $a_objects"
    read -r wrong all < <(redraw png2asset "$picture" $kind)
    drawn="$drawn, png2asset $wrong of $all"
    [ "$wrong" = 0 ] || drawn="$drawn (its counts are not of the picture)"
    k=$((k + 1))
  fi
  if [ "${#commands[@]}" -gt "$k" ]; then
    (cd "$w" && rgbgfx $rgbgfx_args) || echo "  rgbgfx ended with status $?"
    local g_palettes=-
    [ -f "$w/r.pal" ] && g_palettes=$(($(stat -c %s "$w/r.pal") / 8))
    [ -z "$palettes" ] || [ "$palettes" -le "$g_palettes" ] ||
      fail "PELTRA needs $palettes palettes, rgbgfx $g_palettes"
    row rgbgfx $(($(stat -c %s "$w/r.2bpp") / 16)) - - "$g_palettes" \
      "$(awk -v t="${times[$k]}" 'BEGIN { printf "%.2f", t * 1e3 }')" \
      "$(awk -v p="${times[0]}" -v t="${times[$k]}" 'BEGIN { printf "%.2f", p / t }')"
  fi
  echo "$drawn"
}

echo "== PELTRA sprites beside png2asset and rgbgfx: 64 frames of 32x32 (a sheet of 256x256), wall time medians"
[ -n "$have_png2asset" ] || echo "png2asset is not on PATH: its rows are left out"
[ -n "$have_rgbgfx" ] || echo "rgbgfx is not on PATH: its rows are left out"
echo "The first sheet (grey and colour): $(fact sprites objects_8x8) objects of 8x8 ($(fact sprites objects_8x16) of 8x16)," \
     "$(fact sprites grey_characters_8x8_flip) characters of 8x8 up to mirroring" \
     "($(fact sprites grey_characters_8x16_flip) in pairs of 8x16), counted as it was drawn."
echo "rgbgfx has no metasprites: it makes the sheet's tiles and tile map, the empty tile among them;"
echo "with -Z (columns) it still pairs no tiles, so its 8x16 count is of 8x8 tiles that 8x16 objects cannot all use."
spr="--sprites=32x32 --flip --metasprites=o.spr -f=o.f"
a_spr="-sw 32 -sh 32 -px 0 -py 0 -o pa.c"
g_spr="-u -m -o r.2bpp -t r.tilemap -a r.attr"
job "sprites 8x8, grey (4 shades, 0 clear)" "sprites_grey.png $spr" "sprites_grey.png $a_spr -spr8x8" \
  "$g_spr sprites_grey.png" "$(fact sprites objects_8x8)" "$(fact sprites grey_characters_8x8_flip)" "" "sprites 32 32 0"
job "sprites 8x16, grey" "sprites_grey.png $spr --obj16" "sprites_grey.png $a_spr -spr8x16" \
  "$g_spr -Z sprites_grey.png" "$(fact sprites objects_8x16)" "$(fact sprites grey_characters_8x16_flip)" "" "sprites 32 32 1"
job "sprites 8x8, colour (RGBA, alpha 0 clear)" "sprites_colour.png $spr --cgb --palettes=o.pal" \
  "sprites_colour.png $a_spr -spr8x8" "$g_spr -p r.pal sprites_colour.png" "$(fact sprites objects_8x8)" "" "" "sprites 32 32 0"
job "sprites 8x16, colour" "sprites_colour.png $spr --obj16 --cgb --palettes=o.pal" \
  "sprites_colour.png $a_spr -spr8x16" "$g_spr -p r.pal -Z sprites_colour.png" "$(fact sprites objects_8x16)" "" "" "sprites 32 32 1"
echo "A second sheet of 64 frames, in colour: its $(fact palettes objects_8x8) objects of 8x8 each take one to three colours of one of" \
     "$(fact palettes palettes_at_most) palettes: the palettes are packed from their parts."
job "sprites 8x8, colour, objects that take parts of palettes" \
  "sprites_palettes.png $spr --cgb --palettes=o.pal" "sprites_palettes.png $a_spr -spr8x8" \
  "$g_spr -p r.pal sprites_palettes.png" "$(fact palettes objects_8x8)" "" "" "sprites 32 32 0"
palettes=$(sed -n 's/palettes: \([0-9]*\).*/\1/p' "$w/peltra.out")
[ "$palettes" -le "$(fact palettes palettes_at_most)" ] ||
  fail "PELTRA needs $palettes palettes, the sheet was drawn with $(fact palettes palettes_at_most)"

echo "== PELTRA metatiles beside png2asset -map and rgbgfx -u: a level of 1024x1024 in blocks of 16x16, wall time medians"
echo "The level: $(fact level blocks) distinct blocks, $(fact level grey_characters) distinct characters" \
     "($(fact level grey_characters_flip) up to mirroring), counted as it was drawn."
echo "png2asset and rgbgfx have no metatiles: they make characters and a map of them, a byte a cell."
mt="--metatiles=16x16 -m=o.m --metatile-defs=o.mtd -f=o.f"
a_map="-map -o pa.c"
g_map="-u -o r.2bpp -t r.tilemap"
# png2asset mirrors tiles in a map by default even with no attribute map to
# hold the mirror bits (the Game Boy's background has none): -noflip keeps
# its map true to the picture; the check below shows the default's.
job "level, grey" "level_grey.png $mt" "level_grey.png $a_map -noflip" "$g_map level_grey.png" \
  "" "$(fact level grey_characters)" "$(fact level grey_blocks)" "map 16 16"
if [ -n "$have_png2asset" ]; then
  (cd "$w" && png2asset level_grey.png -map -o pa.c)
  read -r wrong cells < <(redraw png2asset level_grey.png map)
  echo "  png2asset -map without -noflip: $(($(sed -n 's/.*_tiles\[\([0-9]*\)\] = .*/\1/p' "$w/pa.c") / 16)) tiles," \
       "but $wrong of its $cells cells do not show the picture (they take a mirrored tile, and the map has no mirror bits)"
fi
job "level, colour" "level_colour.png $mt --cgb --palettes=o.pal" \
  "level_colour.png $a_map -use_map_attributes -noflip" "$g_map -a r.attr -p r.pal level_colour.png" \
  "" "" "$(fact level blocks)" "map 16 16"
job "level, colour, mirrored characters (--flip, png2asset's default, rgbgfx -m)" \
  "level_colour.png $mt --cgb --flip --palettes=o.pal" "level_colour.png $a_map -use_map_attributes" \
  "$g_map -m -a r.attr -p r.pal level_colour.png" "" "" "$(fact level blocks)" "map 16 16"

if [ "$failures" -gt 0 ]; then
  echo "== $failures FAILURES above"
  exit 1
fi
