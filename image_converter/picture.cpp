#include "picture.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__) && !defined(GBTOOLS_NO_SSE2)
#include <emmintrin.h>
#endif

// A pixel row's 8 values are read as one 64-bit word, the first in its
// lowest byte, and two plane bytes are stored as one 16-bit word, plane 0
// first: both take the machine's byte order to be little-endian.
static_assert(std::endian::native == std::endian::little, "the gathers of pixels and planes are little-endian");

namespace {

constexpr size_t band_stride = 16;  // bytes of a character in the band

// Sets the two bits of one pixel in its pixel row (`row_bytes`, the row's
// bytes in character column 0; columns lie `stride` bytes apart). Values of
// 4 and more are not drawn.
inline void set_bits(uint8_t* row_bytes, size_t stride, uint32_t column, uint8_t value) {
  if (value >= 4) return;
  uint8_t* byte = row_bytes + size_t(column / 8) * stride;
  const uint8_t bit = uint8_t(0x80 >> (column % 8));
  if (value & 1) byte[0] |= bit;
  if (value & 2) byte[1] |= bit;
}

}  // namespace

size_t picture_size(uint16_t width, uint16_t height) {
  return (size_t(width) + 7) / 8 * 2 * size_t(height);
}

Picture create_picture(uint16_t width, uint16_t height) {
  Picture picture;
  picture.width = width;
  picture.height = height;
  picture.size = picture_size(width, height);
  picture.bytes = allocate_zeroed(picture.size);
  return picture;
}

bool add_drawn_marks(Picture& picture) {
  picture.drawn_row_bytes = (size_t(picture.width) + 7) / 8;
  picture.drawn = allocate_zeroed(picture.drawn_row_bytes * picture.height);
  return picture.drawn != nullptr;
}

void start_walk(RasterWalk& w, Picture& picture, const ImageRect& rect, const uint8_t* shades) {
  w.shades = shades;
  w.below_4 = false;
  w.used = nullptr;
  w.survey_only = false;
  w.kinds = nullptr;
  w.seen = 0;
  w.drawn = picture.drawn.get();
  w.drawn_row_bytes = picture.drawn_row_bytes;
  w.clear = nullptr;
  w.picture = picture.bytes.get();
  w.picture_width = picture.width;
  w.picture_height = picture.height;
  w.rect = rect;
  // The band covers the character columns of the image that lie on the
  // picture; it is all zero here, so growing it keeps it so.
  const uint64_t end = std::min<uint64_t>(uint64_t(rect.left) + rect.width, picture.width);
  w.band_column = rect.left / 8;
  w.band.resize(rect.left < end ? size_t((end + 7) / 8 - w.band_column) * band_stride : 0);
  w.dirty_first = SIZE_MAX;
  w.dirty_end = 0;
}

namespace {

// ORs the kinds of `count` pixels into `seen`, and stops the watch once it
// has what it waits for.
void watch_kinds(RasterWalk& w, const uint8_t* pixels, size_t count) {
  uint8_t seen = w.seen;
  for (size_t k = 0; k < count; ++k) seen |= w.kinds[pixels[k]];
  w.seen = seen;
  if ((seen & w.stop_bits) != 0 || seen == w.stop_value) w.kinds = nullptr;
}

}  // namespace

namespace {

// Sets the bits of `count` pixels of one row of the band from `column` on;
// every one of them lies inside the picture. Returns how many were not drawn.
// `below_4`: every value is 0 to 3, so none needs looking at. A character
// whose 8 pixels are all here has nothing else in its row of the band (each
// row is placed once between flushes), so its bytes are stored, not ORed.
template <bool below_4>
uint64_t place_run(uint8_t* row_bytes, size_t stride, uint32_t column, const uint8_t* pixels, size_t count) {
  uint64_t undrawn = 0;
  size_t i = 0;
  // Pixels up to the next character column, one by one.
  for (; i < count && (column + i) % 8 != 0; ++i) {
    undrawn += pixels[i] >= 4;
    set_bits(row_bytes, stride, uint32_t(column + i), pixels[i]);
  }
  uint8_t* byte = row_bytes + size_t((column + i) / 8) * stride;
#if defined(__SSE2__) && !defined(GBTOOLS_NO_SSE2)
  // Four characters at once. Each value is 0 to 3 (larger ones are dropped
  // first), so two pixels share a byte: the second 16 in bits 2 and 3. The
  // pixels of each 8 are reversed, so that the first lands in bit 7, and
  // each plane's bit moved to the top of its byte and gathered by movemask.
  const __m128i small_bits = _mm_set1_epi8(char(0xFC));
  // Eight characters at once the same way: four pixels a byte, the pixels
  // 16 apart, so that one reversal serves them all.
  for (; i + 64 <= count; i += 64, byte += 8 * stride) {
    __m128i v[4];
    for (size_t g = 0; g < 4; ++g) v[g] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + i + 16 * g));
    if constexpr (!below_4) {
      uint64_t small = 0;
      for (size_t g = 0; g < 4; ++g) {
        const __m128i is_small = _mm_cmpeq_epi8(_mm_and_si128(v[g], small_bits), _mm_setzero_si128());
        small |= uint64_t(unsigned(_mm_movemask_epi8(is_small))) << (16 * g);
        v[g] = _mm_and_si128(v[g], is_small);  // a value of 4 or more is not drawn
      }
      undrawn += 64 - unsigned(std::popcount(small));
    }
    __m128i w = _mm_or_si128(_mm_or_si128(v[0], _mm_slli_epi16(v[1], 2)),
                             _mm_or_si128(_mm_slli_epi16(v[2], 4), _mm_slli_epi16(v[3], 6)));
    w = _mm_shufflehi_epi16(_mm_shufflelo_epi16(w, 0x1B), 0x1B);
    w = _mm_or_si128(_mm_slli_epi16(w, 8), _mm_srli_epi16(w, 8));
    // Group g's plane 0 is bit 2g of each byte, its plane 1 bit 2g + 1. Each
    // character's 8 bytes are doubled; a multiply moves the last group's
    // plane 0 bit to the top of the first copy and its plane 1 bit to the
    // top of the second, and each shift by 2 then brings up the group before.
    const __m128i last_to_top = _mm_set_epi16(1, 1, 1, 1, 2, 2, 2, 2);
    __m128i first = _mm_mullo_epi16(_mm_unpacklo_epi64(w, w), last_to_top);
    __m128i second = _mm_mullo_epi16(_mm_unpackhi_epi64(w, w), last_to_top);
    for (size_t g = 4; g-- > 0;) {
      const uint16_t a = uint16_t(_mm_movemask_epi8(first));
      const uint16_t b = uint16_t(_mm_movemask_epi8(second));
      std::memcpy(byte + 2 * g * stride, &a, 2);
      std::memcpy(byte + (2 * g + 1) * stride, &b, 2);
      first = _mm_slli_epi16(first, 2);
      second = _mm_slli_epi16(second, 2);
    }
  }
  for (; i + 32 <= count; i += 32, byte += 4 * stride) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + i));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + i + 16));
    if constexpr (!below_4) {
      const __m128i small_a = _mm_cmpeq_epi8(_mm_and_si128(a, small_bits), _mm_setzero_si128());
      const __m128i small_b = _mm_cmpeq_epi8(_mm_and_si128(b, small_bits), _mm_setzero_si128());
      undrawn += 32 - unsigned(std::popcount(unsigned(_mm_movemask_epi8(small_a)) |
                                             unsigned(_mm_movemask_epi8(small_b)) << 16));
      a = _mm_and_si128(a, small_a);  // a value of 4 or more is not drawn
      b = _mm_and_si128(b, small_b);
    }
    __m128i v = _mm_or_si128(a, _mm_slli_epi16(b, 2));
    v = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0x1B), 0x1B);
    v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
    const __m128i a0 = _mm_slli_epi16(v, 7), a1 = _mm_slli_epi16(v, 6);
    const __m128i b0 = _mm_slli_epi16(v, 5), b1 = _mm_slli_epi16(v, 4);
    // Per character: plane 0 in the low byte, plane 1 in the high one,
    // stored as one little-endian 16-bit word.
    const uint16_t planes[4] = {uint16_t(_mm_movemask_epi8(_mm_unpacklo_epi64(a0, a1))),
                                uint16_t(_mm_movemask_epi8(_mm_unpackhi_epi64(a0, a1))),
                                uint16_t(_mm_movemask_epi8(_mm_unpacklo_epi64(b0, b1))),
                                uint16_t(_mm_movemask_epi8(_mm_unpackhi_epi64(b0, b1)))};
    for (size_t k = 0; k < 4; ++k) std::memcpy(byte + k * stride, &planes[k], 2);
  }
#endif
  // Whole characters: both plane bytes of 8 pixels at once. The pixels are
  // read as one 64-bit word, the first pixel in its lowest byte.
  constexpr uint64_t low_bits = 0x0101010101010101;
  constexpr uint64_t gather = 0x8040201008040201;  // byte k's bit 0 to bit 7 - k of the top byte
  for (; i + 8 <= count; i += 8, byte += stride) {
    uint64_t values;
    std::memcpy(&values, pixels + i, sizeof values);
    if constexpr (!below_4) {
      // A byte with any of bits 2 to 7 set is a value of 4 or more: not drawn.
      const uint64_t high = values & ~(low_bits * 3);
      const uint64_t large = ((((high & (low_bits * 0x7F)) + low_bits * 0x7F) | high) >> 7) & low_bits;
      values &= ~(large * 0xFF);
      undrawn += (large * low_bits) >> 56;  // the sum of its bytes, each 0 or 1
    }
    byte[0] = uint8_t(((values & low_bits) * gather) >> 56);
    byte[1] = uint8_t((((values >> 1) & low_bits) * gather) >> 56);
  }
  for (; i < count; ++i) {
    undrawn += pixels[i] >= 4;
    set_bits(row_bytes, stride, uint32_t(column + i), pixels[i]);
  }
  return undrawn;
}

// The same for pixels that stand for values through `shades`, taken a
// stretch at a time.
uint64_t place_shaded_run(uint8_t* row_bytes, size_t stride, uint32_t column, const uint8_t* pixels,
                          size_t count, const uint8_t* shades) {
  uint64_t undrawn = 0;
  uint8_t values[256];
  for (size_t done = 0; done < count;) {
    const size_t n = std::min(count - done, sizeof values);
    for (size_t k = 0; k < n; ++k) values[k] = shades[pixels[done + k]];
    undrawn += place_run<false>(row_bytes, stride, uint32_t(column + done), values, n);
    done += n;
  }
  return undrawn;
}

}  // namespace

namespace {

// ORs the band's written characters into the picture and clears them.
void flush_band(RasterWalk& w) {
  if (w.dirty_first >= w.dirty_end) return;
  const size_t column_bytes = 2 * size_t(w.picture_height);
  const uint32_t first_row = w.band_row * 8;
  // The last character row of a picture whose height is no multiple of 8 is short.
  const size_t bytes = 2 * std::min<size_t>(8, w.picture_height - first_row);
  uint8_t* out = w.picture + (w.band_column + w.dirty_first) * column_bytes + 2 * size_t(first_row);
  uint8_t* in = w.band.data() + w.dirty_first * band_stride;
  uint8_t* const in_end = w.band.data() + w.dirty_end * band_stride;
  if (bytes == band_stride) {
    for (; in < in_end; out += column_bytes, in += band_stride) {
#if defined(__SSE2__) && !defined(GBTOOLS_NO_SSE2)
      const __m128i held = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out));
      const __m128i band = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_or_si128(held, band));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(in), _mm_setzero_si128());
#else
      for (size_t j = 0; j < band_stride; j += 8) {
        uint64_t held, band;
        std::memcpy(&held, out + j, 8);
        std::memcpy(&band, in + j, 8);
        held |= band;
        std::memcpy(out + j, &held, 8);
      }
      std::memset(in, 0, band_stride);
#endif
    }
  } else {
    for (; in < in_end; out += column_bytes, in += band_stride) {
      for (size_t j = 0; j < bytes; ++j) out[j] |= in[j];
      std::memset(in, 0, band_stride);
    }
  }
  w.dirty_first = SIZE_MAX;
  w.dirty_end = 0;
}

}  // namespace

namespace {

// Places `visible` pixels of one row, from (column, row) on, all inside the picture.
inline void place_visible(RasterWalk& w, uint32_t row, uint32_t column, const uint8_t* pixels, size_t visible) {
  if (row / 8 != w.band_row) {
    flush_band(w);
    w.band_row = row / 8;
  }
  // The column within the band: a whole number of characters off.
  const uint32_t band_column = column - w.band_column * 8;
  w.dirty_first = std::min<size_t>(w.dirty_first, band_column / 8);
  w.dirty_end = std::max<size_t>(w.dirty_end, (band_column + visible + 7) / 8);
  uint8_t* row_bytes = w.band.data() + 2 * size_t(row % 8);
  w.undrawn += w.shades     ? place_shaded_run(row_bytes, band_stride, band_column, pixels, visible, w.shades)
               : w.below_4 ? place_run<true>(row_bytes, band_stride, band_column, pixels, visible)
                           : place_run<false>(row_bytes, band_stride, band_column, pixels, visible);
}

}  // namespace

namespace {

// Marks the pixels of a run that draw a value (0 to 3) and are not clear.
void mark_drawn(RasterWalk& w, const VisibleRun& run, const uint8_t* pixels) {
  uint8_t* row = w.drawn + size_t(run.y) * w.drawn_row_bytes;
  for (size_t k = 0; k < run.count; ++k) {
    if (w.clear && w.clear[pixels[k]]) {
      w.clear_seen = true;
      continue;
    }
    if ((w.shades ? w.shades[pixels[k]] : pixels[k]) >= 4) continue;
    const size_t x = run.x + k;
    row[x / 8] |= uint8_t(0x80 >> (x % 8));
  }
}

}  // namespace

void put_pixels(void* context, uint32_t row, uint32_t column, const uint8_t* pixels, size_t count) {
  RasterWalk& w = *static_cast<RasterWalk*>(context);
  const VisibleRun run = visible_run(w.rect, w.picture_width, w.picture_height, row, column, count);
  if (run.count == 0) return;
  if (w.used) [[unlikely]]
    for (size_t k = 0; k < run.count; ++k) w.used[pixels[k]] = 1;
  if (w.kinds) [[unlikely]]
    watch_kinds(w, pixels, run.count);
  if (w.survey_only) return;
  if (w.drawn) [[unlikely]]
    mark_drawn(w, run, pixels);
  place_visible(w, run.y, run.x, pixels, run.count);
}

void end_walk(RasterWalk& w) { flush_band(w); }
