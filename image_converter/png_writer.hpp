// A PNG writer for pictures of few colours: 2-bit grey samples or 8-bit
// indices into a table of colours, compressed by a fast deflate (greedy
// matches from a table of 3-byte hashes, the fixed codes), so that writing
// a large picture costs little beside drawing it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct PngRows {
  uint32_t width = 0, height = 0;
  /// 2: grey, 4 levels (0 black to 3 white); 8: indices into `colours`.
  uint8_t bit_depth = 2;
  /// Red, green, blue bytes of each index (8-bit pictures).
  std::vector<uint8_t> colours;
  /// The rows as the PNG holds them: each a filter byte (0) and its
  /// samples packed from the leftmost pixel in the high bits.
  std::vector<uint8_t> rows;

  size_t row_bytes() const { return 1 + (size_t(width) * bit_depth + 7) / 8; }
};

/// The PNG file of `picture`.
std::vector<uint8_t> encode_png(const PngRows& picture);

/// `data` as a zlib stream (one deflate block of the fixed codes).
std::vector<uint8_t> zlib_compress(const uint8_t* data, size_t size);
