#!/bin/sh
# Grey fitting against ImageMagick's Floyd-Steinberg to the 4 shades, on
# 160 x 144 pictures made here: the characters each needs, and PSNR and
# blur-PSNR (a Gaussian of sigma 1 on both pictures) against the source's
# Rec. 601 luma. PELTRA's --fit --dither=diffusion must stay within 256
# characters and within 1 dB of ImageMagick's blur-PSNR; --fit alone never
# below the nearest shade's PSNR.
#   bench/run_fit_grey.sh build/release/image_converter/PELTRA [folder]
set -eu
peltra=$(realpath "$1")
work=${2:-$(mktemp -d)}
mkdir -p "$work" && cd "$work"

# The pictures: a photo (ImageMagick's rose), a gradient, its logo, a
# seeded plasma, pixel art (a night scene drawn in a few flat colours)
# and text on a picture.
convert rose: -resize '160x144!' photo.png
convert -size 160x144 gradient:white-black -rotate 0 gradient.png
convert logo: -resize '160x144!' logo.png
convert -seed 7 -size 160x144 plasma:navy-orange plasma.png
convert -size 160x144 xc:'#101838' -fill '#f8f0a0' -draw 'circle 120,30 132,30' \
  -fill '#203060' -draw 'rectangle 0,100 159,143' -fill '#406080' -draw 'polygon 0,100 40,60 80,100' \
  -fill '#e0e0ff' -draw 'point 20,20 point 50,12 point 90,40 point 70,25' -fill '#804020' \
  -draw 'rectangle 100,80 130,110' -fill '#ffd040' -draw 'rectangle 108,88 114,94' pixelart.png
convert rose: -resize '160x144!' -fill white -pointsize 20 -annotate +10+80 'GAME OVER' text.png
convert -size 1x4 xc:white -fill '#aaaaaa' -draw 'point 0,1' -fill '#555555' -draw 'point 0,2' \
  -fill black -draw 'point 0,3' shades.png

psnr() { compare -metric PSNR "$1" "$2" null: 2>&1 | cut -d' ' -f1; }
blurred() { convert "$1" -colorspace gray -gaussian-blur 0x1 "$2"; }
characters() { "$peltra" "$1" -c -m=/dev/null -f=/dev/null | sed -n 's/.*optimized using \([0-9]*\) chars/\1/p;s/.*has \([0-9]*\) distinct.*/\1/p'; }

printf '%-10s %28s %28s %28s\n' picture "nearest: chars PSNR" "ImageMagick FS: chars blur" "--fit diffusion: chars blur"
for picture in photo gradient logo plasma pixelart text; do
  # The source as 15 bits hold it, as PELTRA reads it.
  convert $picture.png -grayscale Rec601Luma -colorspace gray ref_$picture.png
  blurred ref_$picture.png ref_blur_$picture.png
  "$peltra" $picture.png --fit -m -f -v=none_$picture.png > /dev/null
  "$peltra" $picture.png --fit --dither=diffusion -m -f -v=fit_$picture.png > /dev/null
  convert ref_$picture.png -dither FloydSteinberg -remap shades.png -colorspace gray im_$picture.png
  convert ref_$picture.png -dither None -remap shades.png -colorspace gray near_$picture.png
  blurred fit_$picture.png fit_blur_$picture.png
  blurred im_$picture.png im_blur_$picture.png
  printf '%-10s %14s %13s %14s %13s %14s %13s | none %s\n' $picture \
    "$(characters near_$picture.png)" "$(psnr near_$picture.png ref_$picture.png)" \
    "$(characters im_$picture.png)" "$(psnr im_blur_$picture.png ref_blur_$picture.png)" \
    "$(characters fit_$picture.png)" "$(psnr fit_blur_$picture.png ref_blur_$picture.png)" \
    "$(psnr none_$picture.png ref_$picture.png)"
done
