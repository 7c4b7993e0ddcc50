// A plain model of the LZW decoder for the tests and the fuzz target: codes
// gathered from three bytes at a time, every string walked down its prefix
// chain into a bounded stack, tables that carry over from image to image.
// Written for clarity, not speed.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

struct LzwModel {
  std::array<uint16_t, 4096> prefix{};
  std::array<uint8_t, 4096> suffix{};
  uint8_t first_pixel = 0;
  uint32_t previous = 0;
  std::array<uint8_t, 4097> stack{};

  /// The pixels of one image of minimum code size `m` and colour mask `mask`.
  std::vector<uint8_t> decode(uint32_t m, uint32_t mask, const uint8_t* data, size_t size) {
    std::vector<uint8_t> out;
    size_t stop = 0;
    decode(m, mask, data, size, SIZE_MAX, out, stop);
    return out;
  }

  /// Appends the image's pixels to `out`; false once `out` holds more than
  /// `budget`, with `stop` the data's bytes before the code that passed it
  /// (the rest is not decoded).
  bool decode(uint32_t m, uint32_t mask, const uint8_t* data, size_t size, size_t budget, std::vector<uint8_t>& out,
              size_t& stop) {
    const uint32_t clear = 1u << m, end = clear + 1, first_free = clear + 2;
    const uint32_t last_root = std::min(mask, clear - 1);
    uint32_t width = m + 1, next = first_free;
    bool after_clear = true;
    auto byte = [&](uint64_t k) { return k < size ? uint32_t(data[k]) : 0u; };
    for (uint64_t bit = 0; bit < uint64_t(size) * 8;) {
      // Codes are at most 12 bits, so three bytes hold any code's bits;
      // bytes past the data count as zero.
      const uint64_t k = bit / 8;
      const uint32_t bits = byte(k) | byte(k + 1) << 8 | byte(k + 2) << 16;
      const uint32_t code = (bits >> (bit % 8)) & ((1u << width) - 1);
      stop = size_t(k);
      bit += width;
      if (code == end) break;
      if (code == clear) {
        width = m + 1;
        next = first_free;
        after_clear = true;
        continue;
      }
      if (after_clear) {
        // The code after a clear code is a single pixel and makes no entry.
        after_clear = false;
        previous = code;
        first_pixel = uint8_t(code & mask);
        out.push_back(first_pixel);
        continue;
      }
      size_t top = stack.size();  // filled downwards, last pixel first
      uint32_t cur = code;
      if (code >= next) {  // not in the table yet: the previous string and its first pixel
        cur = previous;
        stack[--top] = first_pixel;
      }
      // One place is kept for the first pixel; a looping chain ends when full.
      while (cur > last_root && top > 1) {
        stack[--top] = suffix[cur];
        cur = prefix[cur];
      }
      first_pixel = uint8_t(cur & mask);
      stack[--top] = first_pixel;
      out.insert(out.end(), stack.begin() + std::ptrdiff_t(top), stack.end());
      if (out.size() > budget) return false;
      if (next < 4096) {
        prefix[next] = uint16_t(previous);
        suffix[next] = first_pixel;
        ++next;
      }
      previous = code;
      if (next >= (1u << width) && width < 12) ++width;
    }
    return true;
  }
};
