// What the input formats and the picture share: an image's rectangle, the
// colour table that applies to it, sinks that take its pixels, and the
// part of a row that lies inside the picture.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

/// An image's rectangle in the logical screen, which the picture covers
/// from its top left; wide, so left + width never wraps.
struct ImageRect {
  uint32_t left = 0, top = 0, width = 0, height = 0;
};

/// The colour table that applies to an image: 3 bytes a colour, `size`
/// of them present. No table at all has 0 entries.
struct ColourTable {
  const uint8_t* rgb = nullptr;
  size_t size = 0;
  size_t entries = 0;
};

/// Receives an image's pixels, first pixel first; `context` is the sink's own.
using PixelSink = void (*)(void* context, const uint8_t* pixels, size_t count);

/// Receives an image's pixels a run at a time: `count` pixels of the
/// image's row `row` from its column `column` on, never past the row's end.
/// Runs come top to bottom, each row left to right; a row that the data
/// never reached is not handed at all.
using RowSink = void (*)(void* context, uint32_t row, uint32_t column, const uint8_t* pixels, size_t count);

/// Where a run of an image lands in a picture of `width` x `height`: the
/// picture's column and row of its first pixel, and how many of its pixels
/// lie inside both the image and the picture (0 when none does).
struct VisibleRun {
  uint32_t x = 0, y = 0;
  size_t count = 0;
};
inline VisibleRun visible_run(const ImageRect& rect, uint32_t width, uint32_t height, uint32_t row, uint32_t column,
                              size_t count) {
  const uint64_t y = uint64_t(rect.top) + row, x = uint64_t(rect.left) + column;
  if (y >= height || x >= width || row >= rect.height || column >= rect.width) return {};
  return {uint32_t(x), uint32_t(y), std::min<size_t>({count, width - x, rect.width - column})};
}
