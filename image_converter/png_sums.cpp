#include "png_sums.hpp"

#include <algorithm>
#include <array>

#if defined(__SSE2__) && !defined(GBTOOLS_NO_SSE2)
#include <emmintrin.h>
#endif

namespace {

// The CRC of each byte value, one table for each of the eight bytes that a
// step takes at once.
constexpr std::array<std::array<uint32_t, 256>, 8> crc_tables = [] {
  std::array<std::array<uint32_t, 256>, 8> tables{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    tables[0][n] = c;
  }
  for (uint32_t n = 0; n < 256; ++n)
    for (size_t t = 1; t < 8; ++t) tables[t][n] = (tables[t - 1][n] >> 8) ^ tables[0][tables[t - 1][n] & 0xFF];
  return tables;
}();

}  // namespace

uint32_t crc32(const uint8_t* p, size_t length, uint32_t crc) {
  const auto& t = crc_tables;
  uint32_t c = ~crc;
  for (; length >= 8; length -= 8, p += 8) {
    const uint32_t low = c ^ (uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
    c = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24] ^ t[3][p[4]] ^
        t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
  }
  for (; length > 0; --length, ++p) c = t[0][(c ^ *p) & 0xFF] ^ (c >> 8);
  return ~c;
}

uint32_t adler32(const uint8_t* p, size_t length, uint32_t adler) {
  constexpr uint32_t base = 65521;
  // The most bytes whose sums cannot pass 32 bits before they are reduced
  // (a multiple of 16).
  constexpr size_t stretch = 5552;
  uint32_t a = adler & 0xFFFF, b = adler >> 16;
#if defined(__SSE2__) && !defined(GBTOOLS_NO_SSE2)
  // 16 bytes a step. Over a stretch of n bytes, byte k adds (n - k) times
  // itself to b: 16 for every step after its own, kept as the sums of the
  // steps before each step (`before`), and 16 - k within its step.
  const __m128i zero = _mm_setzero_si128();
  const __m128i weights_low = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
  const __m128i weights_high = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
  while (length >= 16) {
    const size_t n = std::min(length, stretch) & ~size_t(15);
    __m128i sums = zero, before = zero, weighted = zero;
    for (size_t k = 0; k < n; k += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
      before = _mm_add_epi32(before, sums);
      sums = _mm_add_epi32(sums, _mm_sad_epu8(v, zero));
      weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(v, zero), weights_low));
      weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(v, zero), weights_high));
    }
    uint32_t lanes[3][4];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes[0]), sums);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes[1]), before);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes[2]), weighted);
    const uint64_t sum = uint64_t(lanes[0][0]) + lanes[0][2];
    const uint64_t weight = 16 * (uint64_t(lanes[1][0]) + lanes[1][2]) + uint64_t(lanes[2][0]) + lanes[2][1] +
                            lanes[2][2] + lanes[2][3];
    b = uint32_t((b + uint64_t(n) * a + weight) % base);
    a = uint32_t((a + sum) % base);
    p += n;
    length -= n;
  }
#endif
  while (length > 0) {
    const size_t n = length < stretch ? length : stretch;
    for (size_t k = 0; k < n; ++k) {
      a += p[k];
      b += a;
    }
    a %= base;
    b %= base;
    p += n;
    length -= n;
  }
  return b << 16 | a;
}
