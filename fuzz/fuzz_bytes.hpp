// What the picture-making fuzz targets share: the input read a byte at a
// time, and a grey picture's value at a pixel.
#pragma once

#include <cstddef>
#include <cstdint>

#include "picture.hpp"

// Reads the input a byte at a time; past its end, zeros.
struct Bytes {
  const uint8_t* data;
  size_t size, at = 0;
  uint8_t next() { return at < size ? data[at++] : 0; }
  size_t left() const { return size - at; }
};

// The value (0 to 3) of pixel (x, y) of a grey picture: its two bit planes,
// a column of cells after another.
inline unsigned grey_value(const Picture& picture, uint32_t x, uint32_t y) {
  const uint8_t* row = picture.bytes.get() + size_t(x / 8) * 2 * picture.height + 2 * size_t(y);
  const uint8_t bit = uint8_t(0x80 >> (x % 8));
  return ((row[0] & bit) ? 1u : 0u) | ((row[1] & bit) ? 2u : 0u);
}
