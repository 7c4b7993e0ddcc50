// The picture being built, as Game Boy characters (8 x 8 pixels, two bit
// planes, stored in character columns of 2 x H bytes), and the walk that
// places each decoded pixel of an image at its place in the picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "heap_bytes.hpp"
#include "pixels.hpp"

/// The whole picture: W x H pixels as character columns.
struct Picture {
  uint16_t width = 0;   // W
  uint16_t height = 0;  // H
  HeapBytes bytes;      // null when it could not be allocated
  size_t size = 0;
  // Sprites only (null otherwise): a bit a pixel, row by row, the leftmost
  // in bit 7, set where an image drew a pixel that is not clear; so that a
  // drawn white (value 0) is told from clear.
  HeapBytes drawn;
  size_t drawn_row_bytes = 0;
  bool has_clear = false;  // some image left a clear pixel inside the picture

  /// Whether the pixel at x, y was drawn (the marks must be there).
  bool drawn_at(size_t x, size_t y) const { return (drawn[y * drawn_row_bytes + x / 8] & (0x80 >> (x % 8))) != 0; }
};

/// Where the next pixel of the current image goes.
struct RasterWalk {
  uint8_t* picture = nullptr;
  uint16_t picture_width = 0;
  uint16_t picture_height = 0;
  ImageRect rect;
  const uint8_t* shades = nullptr;  // 256 values a pixel's index stands for; null: the index
  bool below_4 = false;  // every value is known to be 0 to 3 (no shades): none to leave out
  uint64_t undrawn = 0;  // pixels inside the picture with values of 4 and more, over every image
  // When set, each pixel's index (before `shades`) that lands inside the
  // picture sets its flag among these 256; with `survey_only` nothing is
  // placed then. Both are cleared by `start_walk`.
  uint8_t* used = nullptr;
  bool survey_only = false;
  // When set, each pixel's index that lands inside the picture ORs its bits
  // from these 256 into `seen`, until `seen` holds `stop_bits` or equals
  // `stop_value`: then `kinds` is cleared. Cleared by `start_walk`.
  const uint8_t* kinds = nullptr;
  uint8_t seen = 0;
  uint8_t stop_bits = 0;
  uint8_t stop_value = 0;
  // One character row of the image's columns in the picture, 16 bytes a
  // character: `put_pixels` sets bits here and ORs the band into the picture
  // when the character row changes, and `end_walk` at the end, so that a
  // pixel row's writes lie side by side instead of a character column
  // apart. It is all zero after `end_walk`.
  std::vector<uint8_t> band;
  uint32_t band_column = 0;  // the picture's character column of the band's first
  uint32_t band_row = 0;     // the picture's character row it holds
  // Band characters written since it was last ORed in: [first, end), empty
  // when first >= end.
  size_t dirty_first = SIZE_MAX, dirty_end = 0;
  // The picture's marks of drawn pixels (null: none are kept), and the 256
  // flags of the indices that draw nothing (null: none), both set by the
  // caller after `start_walk`; `clear_seen` tells that a clear index landed
  // inside the picture.
  uint8_t* drawn = nullptr;
  size_t drawn_row_bytes = 0;
  const uint8_t* clear = nullptr;
  bool clear_seen = false;
};

/// Bytes of the picture for W x H: every character column, the
/// partial one at the right included, counted wide so nothing wraps.
size_t picture_size(uint16_t width, uint16_t height);

/// A zeroed picture for W x H (its bytes null when memory runs out).
Picture create_picture(uint16_t width, uint16_t height);

/// Gives `picture` its marks of drawn pixels; false when memory runs out.
bool add_drawn_marks(Picture& picture);

/// Starts the walk over the image at `rect`; `shades`, when given, turns
/// each pixel's index into its value. The undrawn count goes on.
void start_walk(RasterWalk& walk, Picture& picture, const ImageRect& rect, const uint8_t* shades = nullptr);

/// Places `count` pixels of the image's row `row` from its column `column`
/// on; `walk` is a RasterWalk (a RowSink). Rows come top to bottom.
void put_pixels(void* walk, uint32_t row, uint32_t column, const uint8_t* pixels, size_t count);

/// Puts the pixels placed and not yet in the picture there.
void end_walk(RasterWalk& walk);
