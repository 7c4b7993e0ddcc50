// A plain model of placing an image's pixels in the picture, for the tests:
// each pixel's position worked out alone from the image's rectangle and row
// order, and its two bits set one at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "picture.hpp"

/// Sets the bits of the pixel at (column, row) of a W x H picture held in
/// character columns; values of 4 and more and positions outside are not drawn.
inline void plot_alone(uint8_t* bytes, uint16_t width, uint16_t height, uint64_t column, uint64_t row,
                       uint8_t value) {
  if (value >= 4 || column >= width || row >= height) return;
  uint8_t* byte = bytes + size_t(column / 8) * 2 * height + 2 * size_t(row);
  const uint8_t bit = uint8_t(0x80 >> (column % 8));
  if (value & 1) byte[0] |= bit;
  if (value & 2) byte[1] |= bit;
}

/// The rows of an image in the order its pixels fill them: top to bottom,
/// or the four interlace passes (every 8th row from 0, every 8th from 4,
/// every 4th from 2, every 2nd from 1).
inline std::vector<uint32_t> row_order(uint32_t height, bool interlaced) {
  std::vector<uint32_t> rows;
  if (!interlaced) {
    for (uint32_t y = 0; y < height; ++y) rows.push_back(y);
    return rows;
  }
  const uint32_t passes[4][2] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};
  for (const auto& pass : passes)
    for (uint32_t y = pass[0]; y < height; y += pass[1]) rows.push_back(y);
  return rows;
}

/// Places an image's pixels (through `shades` when given), pixels past the
/// image's last row dropped; returns how many inside the picture have values
/// of 4 and more.
inline uint64_t place_alone(Picture& picture, const ImageRect& rect, bool interlaced, const uint8_t* shades,
                            const std::vector<uint8_t>& pixels) {
  const std::vector<uint32_t> rows = row_order(rect.height, interlaced);
  uint64_t undrawn = 0;
  for (size_t k = 0; rect.width > 0 && k < pixels.size() && k / rect.width < rows.size(); ++k) {
    const uint64_t column = uint64_t(rect.left) + k % rect.width;
    const uint64_t row = uint64_t(rect.top) + rows[k / rect.width];
    const uint8_t value = shades ? shades[pixels[k]] : pixels[k];
    if (value >= 4 && column < picture.width && row < picture.height) ++undrawn;
    plot_alone(picture.bytes.get(), picture.width, picture.height, column, row, value);
  }
  return undrawn;
}
