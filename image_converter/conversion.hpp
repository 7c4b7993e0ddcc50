// The conversion: every image that an input hands over, placed in the
// picture as Game Boy values. Without -c an index is its value; with -c
// each image's colours give its shades, ranked from those its pixels use
// inside the picture. A picture with marks of drawn pixels (sprites) gets
// them set, and there a clear pixel (a clear index, alpha 0) draws
// nothing. Knows no input format.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "given_colours.hpp"
#include "picture.hpp"
#include "picture_input.hpp"

/// A pixel whose colour no given colour is: its place in the picture and
/// its colour (8-bit components), or that it is clear.
struct UnmatchedPixel {
  uint32_t x = 0, y = 0;
  uint8_t rgb[3] = {0, 0, 0};
  bool clear = false;
};

/// What the conversion found, for the messages after it.
struct ConversionFindings {
  InputFindings input;
  uint64_t undrawn = 0;           // pixels inside the picture with values above 3, in images that keep their indices
  size_t merged_colours = 0;      // with -c: the most distinct brightnesses an image uses, when above 4
  bool colour_0_darkest = false;  // without -c: an image that uses colour 0 has it darker than its others
  // Given colours (--colours): the first pixels, in the order placed, that
  // none of them is, and how many there are in all.
  std::vector<UnmatchedPixel> unmatched;
  uint64_t unmatched_count = 0;
};

/// The rows and columns of an image of colours that lie inside the picture.
inline size_t rows_inside(const SourceImage& image, const Picture& picture) {
  return image.rect.top >= picture.height ? 0 : std::min<size_t>(image.rect.height, picture.height - image.rect.top);
}
inline size_t columns_inside(const SourceImage& image, const Picture& picture) {
  return image.rect.left >= picture.width ? 0 : std::min<size_t>(image.rect.width, picture.width - image.rect.left);
}

/// Places every image of `input` in `picture`, with shades from the
/// colours' brightness when `shades_from_colours` (-c); two colours then
/// rank as 0 and `darkest` (1 for characters of 1 bit a pixel). With
/// `given` colours of one palette, or `lightest` (each image's colours
/// ranked, clear first), a pixel's value is its colour's place in the
/// palette (colour k is value k), and pixels that none is are noted; -c is
/// not used then.
ConversionFindings convert_images(PictureInput& input, bool shades_from_colours, Picture& picture,
                                  const GivenColours* given = nullptr, uint8_t darkest = 3);

/// Places every image of `input` with values from `given` colours (one
/// palette, or `lightest`), as `convert_images` does with them.
ConversionFindings convert_given_images(PictureInput& input, const GivenColours& given, Picture& picture);
