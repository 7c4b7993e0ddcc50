// A plain model of the LZW decoder for the tests: codes gathered bit by bit,
// every string walked down its prefix chain into a bounded stack, tables
// that carry over from image to image. Written for clarity, not speed.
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

  /// The pixels of one image of minimum code size `m` and colour mask `mask`.
  std::vector<uint8_t> decode(uint32_t m, uint32_t mask, const uint8_t* data, size_t size) {
    std::vector<uint8_t> out;
    const uint32_t clear = 1u << m, end = clear + 1, first_free = clear + 2;
    const uint32_t last_root = std::min(mask, clear - 1);
    uint32_t width = m + 1, next = first_free;
    bool after_clear = true;
    for (uint64_t bit = 0; bit < uint64_t(size) * 8;) {
      uint32_t code = 0;
      for (uint32_t k = 0; k < width; ++k, ++bit)
        if (bit / 8 < size && (data[bit / 8] >> (bit % 8) & 1)) code |= 1u << k;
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
      std::array<uint8_t, 4097> stack;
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
      if (next < 4096) {
        prefix[next] = uint16_t(previous);
        suffix[next] = first_pixel;
        ++next;
      }
      previous = code;
      if (next >= (1u << width) && width < 12) ++width;
    }
    return out;
  }
};
