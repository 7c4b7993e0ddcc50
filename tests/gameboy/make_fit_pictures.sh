#!/bin/sh
# The pictures that the emulated Game Boys show fitted (--fit): a photo
# that no exact conversion takes, ImageMagick's own rose at the screen's
# size, written by ImageMagick.
set -eu
cd "$(dirname "$0")/pictures"
convert rose: -resize '160x144!' -strip fit_photo.png
