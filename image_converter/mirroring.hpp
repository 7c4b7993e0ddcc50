// Characters mirrored as the attribute bits show them: left to right (each
// row's bits reversed) and top to bottom (the rows reversed, over one
// character or the two of an 8 x 16 object).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

/// The bits of a byte in reverse order: a row of 8 pixels mirrored.
constexpr uint8_t reversed_bits(uint8_t b) {
  b = uint8_t((b & 0xF0) >> 4 | (b & 0x0F) << 4);
  b = uint8_t((b & 0xCC) >> 2 | (b & 0x33) << 2);
  return uint8_t((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

/// Rows of two plane bytes each, mirrored left to right.
template <size_t N>
std::array<uint8_t, N> mirrored_x(const std::array<uint8_t, N>& planes) {
  std::array<uint8_t, N> out;
  for (size_t i = 0; i < N; ++i) out[i] = reversed_bits(planes[i]);
  return out;
}

/// The first `rows` rows of two plane bytes each, mirrored top to bottom;
/// any bytes after them are zero.
template <size_t N>
std::array<uint8_t, N> mirrored_y(const std::array<uint8_t, N>& planes, size_t rows = N / 2) {
  std::array<uint8_t, N> out{};
  for (size_t row = 0; row < rows; ++row) {
    out[2 * row] = planes[2 * (rows - 1 - row)];
    out[2 * row + 1] = planes[2 * (rows - 1 - row) + 1];
  }
  return out;
}
