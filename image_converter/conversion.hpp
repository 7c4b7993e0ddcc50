// The conversion: every image that an input hands over, placed in the
// picture as Game Boy values. Without -c an index is its value; with -c
// each image's colours give its shades, ranked from those its pixels use
// inside the picture. Knows no input format.
#pragma once

#include <cstddef>
#include <cstdint>

#include "picture.hpp"
#include "picture_input.hpp"

/// What the conversion found, for the messages after it.
struct ConversionFindings {
  InputFindings input;
  uint64_t undrawn = 0;           // pixels inside the picture with values above 3, in images that keep their indices
  size_t merged_colours = 0;      // with -c: the most distinct brightnesses an image uses, when above 4
  bool colour_0_darkest = false;  // without -c: an image that uses colour 0 has it darker than its others
};

/// Places every image of `input` in `picture`, with shades from the
/// colours' brightness when `shades_from_colours` (-c); two colours then
/// rank as 0 and `darkest` (1 for characters of 1 bit a pixel).
ConversionFindings convert_images(PictureInput& input, bool shades_from_colours, Picture& picture,
                                  uint8_t darkest = 3);
