#include "lzw_decoder.hpp"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t table_size = 4096;
constexpr uint32_t widest_code = 12;

void reset_counters(LzwDecoder& d) {
  d.code_size = d.initial_code_size;
  d.code_limit = 1u << d.code_size;
  d.code_mask = d.code_limit - 1;
  d.next_code = d.first_free_code;
}

// Collects decoded strings so that the sink is called for many pixels at a
// time, not once for every code.
class PendingPixels {
 public:
  PendingPixels(PixelSink sink, void* context) : sink_(sink), context_(context) {}
  ~PendingPixels() { flush(); }
  /// Takes `count` pixels; the 16 bytes from `pixels` on may be read even
  /// when fewer are taken.
  void add(const uint8_t* pixels, size_t count) {
    if (count + short_string > buffer_.size() - used_) flush();
    if (count <= short_string)
      std::memcpy(buffer_.data() + used_, pixels, short_string);  // one fixed-size move
    else
      std::memcpy(buffer_.data() + used_, pixels, count);
    used_ += count;
  }
  static constexpr size_t short_string = 16;
  /// Room for `count` pixels and 8 bytes more, which may be written over.
  uint8_t* room(size_t count) {
    if (count + 8 > buffer_.size() - used_) flush();
    return buffer_.data() + used_;
  }
  /// The `count` pixels written into the room are taken.
  void commit(size_t count) { used_ += count; }
  void flush() {
    if (used_ > 0) sink_(context_, buffer_.data(), used_);
    used_ = 0;
  }

 private:
  PixelSink sink_;
  void* context_;
  size_t used_ = 0;
  std::array<uint8_t, 32768> buffer_;  // holds any string of the output stack, and more
};

}  // namespace

void init_decoder(LzwDecoder& d, uint8_t min_code_size) {
  d.clear_code = 1u << min_code_size;
  d.end_code = d.clear_code + 1;
  d.first_free_code = d.clear_code + 2;
  d.initial_code_size = uint8_t(min_code_size + 1);
  reset_counters(d);
}

uint32_t read_code(LzwDecoder& d, const uint8_t* data, size_t length) {
  uint64_t i = d.bit_position >> 3;
  uint32_t v;
  if (i + 2 < length) {
    v = uint32_t(data[i]) | uint32_t(data[i + 1]) << 8 | uint32_t(data[i + 2]) << 16;
  } else {
    v = 0;
    for (uint64_t k = 0; k < 3; ++k)
      if (i + k < length) v |= uint32_t(data[i + k]) << (8 * k);
  }
  uint32_t code = (v >> (d.bit_position & 7)) & d.code_mask;
  d.bit_position += d.code_size;
  return code;
}

void decode_image_data_plain(LzwDecoder& d, const uint8_t* data, size_t length, uint8_t colour_mask,
                             PixelSink sink, void* context) {
  PendingPixels out(sink, context);
  d.widest_mask = std::max(d.widest_mask, colour_mask);
  const uint64_t data_bits = uint64_t(length) * 8;
  // A root stands for itself. A code beyond the code size's roots is never
  // one, even when the colour table is larger than the code size covers.
  const uint32_t last_root = std::min<uint32_t>(colour_mask, d.clear_code - 1);
  uint8_t* const stack_top = d.output_stack.data() + output_stack_size;
  // The data is expected to begin with a clear code; a first code that is
  // not one is read as the code after a clear code would be.
  bool after_clear = true;

  d.bit_position = 0;
  while (d.bit_position < data_bits) {
    const uint32_t code = read_code(d, data, length);
    if (code == d.end_code) return;
    if (code == d.clear_code) {
      reset_counters(d);
      after_clear = true;
      continue;
    }
    if (after_clear) {
      // Whatever its value, the code after a clear code is put out as a
      // single pixel and makes no entry.
      after_clear = false;
      d.previous_code = code;
      d.first_pixel = uint8_t(code & colour_mask);
      *(stack_top - 1) = d.first_pixel;
      out.add(stack_top - 1, 1);
      continue;
    }

    uint8_t* sp = stack_top;
    uint32_t cur = code;
    if (code >= d.next_code) {
      // Not in the table yet: the previous string and its own first pixel.
      cur = d.previous_code;
      *--sp = d.first_pixel;
    }
    // The walk stops when the stack is full, so a looping chain ends; one
    // place is kept for the first pixel.
    uint8_t* const stack_floor = d.output_stack.data() + 1;
    while (cur > last_root && sp > stack_floor) {
      *--sp = d.suffix_table[cur];
      cur = d.prefix_table[cur];
    }
    d.first_pixel = uint8_t(cur & colour_mask);
    *--sp = d.first_pixel;
    out.add(sp, size_t(stack_top - sp));

    if (d.next_code < table_size) {
      d.prefix_table[d.next_code] = uint16_t(d.previous_code);
      d.suffix_table[d.next_code] = d.first_pixel;
      ++d.next_code;
    }
    d.previous_code = code;
    if (d.next_code >= d.code_limit && d.code_size < widest_code) {
      ++d.code_size;
      d.code_limit <<= 1;
      d.code_mask = d.code_limit - 1;
    }
  }
}

namespace {

// The code of the current width at bit `position`: eight bytes in one load
// when they lie inside the data, else as `read_code` reads it.
inline uint32_t code_at(const uint8_t* data, size_t length, uint64_t position, uint32_t mask) {
  const uint64_t i = position >> 3;
  if (i + 8 <= length) {
    uint64_t word;
    std::memcpy(&word, data + i, sizeof word);
    return uint32_t(word >> (position & 7)) & mask;
  }
  uint32_t v = 0;
  for (uint64_t k = 0; k < 3; ++k)
    if (i + k < length) v |= uint32_t(data[i + k]) << (8 * k);
  return (v >> (position & 7)) & mask;
}

// Writes the string of `code`, `count` pixels long, at `out`, last 8 pixels
// first; up to 7 bytes after it are written over.
inline void write_string(const LzwDecoder& d, uint32_t code, uint32_t count, uint8_t* out) {
  uint8_t* p = out + count - ((count - 1) & 7) - 1;
  std::memcpy(p, &d.tail_table[code], 8);
  code = d.rest_table[code];
  while (p > out) {
    p -= 8;
    std::memcpy(p, &d.tail_table[code], 8);
    code = d.rest_table[code];
  }
}

}  // namespace

void decode_image_data(LzwDecoder& d, const uint8_t* data, size_t length, uint8_t colour_mask,
                       PixelSink sink, void* context) {
  PendingPixels out(sink, context);
  d.widest_mask = std::max(d.widest_mask, colour_mask);
  const uint64_t data_bits = uint64_t(length) * 8;
  const uint32_t last_root = std::min<uint32_t>(colour_mask, d.clear_code - 1);
  // The roots stand for themselves; the codes between them and the first
  // free one stand for whatever earlier images left: not strings of roots.
  for (uint32_t c = 0; c < d.first_free_code; ++c) {
    const bool root = c <= last_root;
    d.length_table[c] = root;
    d.head_table[c] = uint8_t(c);
    d.tail_table[c] = c;
  }
  uint8_t* const stack_top = d.output_stack.data() + output_stack_size;
  uint8_t* const stack_floor = d.output_stack.data() + 1;
  // The state lives in locals here: stores of pixels could otherwise alias it.
  const uint32_t clear_code = d.clear_code, end_code = d.end_code;
  uint32_t next_code = d.next_code, code_size = d.code_size, code_limit = d.code_limit, code_mask = d.code_mask;
  uint32_t previous_code = d.previous_code;
  uint8_t first_pixel = d.first_pixel;
  uint64_t position = 0;
  bool after_clear = true;

  while (position < data_bits) {
    const uint32_t code = code_at(data, length, position, code_mask);
    position += code_size;
    if (code == end_code) break;
    if (code == clear_code) {
      code_size = d.initial_code_size;
      code_limit = 1u << code_size;
      code_mask = code_limit - 1;
      next_code = d.first_free_code;
      after_clear = true;
      continue;
    }
    if (after_clear) {
      after_clear = false;
      previous_code = code;
      first_pixel = uint8_t(code & colour_mask);
      *out.room(1) = first_pixel;
      out.commit(1);
      continue;
    }

    // The previous code's string is one of roots when it is below the next
    // code and has a length: then so is the entry made from it.
    const bool built_previous = previous_code < next_code && d.length_table[previous_code] != 0;
    if (code < next_code && d.length_table[code] != 0) {
      const uint32_t count = d.length_table[code];
      write_string(d, code, count, out.room(count));
      out.commit(count);
      first_pixel = d.head_table[code];
    } else if (code >= next_code && built_previous && next_code < table_size) {
      // Not in the table yet: the previous string and its own first pixel,
      // which is what the next entry holds; it is made first and written.
      first_pixel = d.head_table[previous_code];
    } else {
      uint8_t* sp = stack_top;
      uint32_t cur = code;
      if (code >= next_code) {
        cur = previous_code;
        *--sp = first_pixel;
      }
      while (cur > last_root && sp > stack_floor) {
        *--sp = d.suffix_table[cur];
        cur = d.prefix_table[cur];
      }
      first_pixel = uint8_t(cur & colour_mask);
      *--sp = first_pixel;
      out.add(sp, size_t(stack_top - sp));
    }

    if (next_code < table_size) {
      const uint32_t n = next_code;
      d.prefix_table[n] = uint16_t(previous_code);
      d.suffix_table[n] = first_pixel;
      if (built_previous) {
        const uint32_t count = d.length_table[previous_code];
        const uint32_t tail = (count - 1) % 8 + 1;  // pixels in the previous string's tail
        d.length_table[n] = uint16_t(count + 1);
        d.head_table[n] = d.head_table[previous_code];
        if (tail < 8) {
          d.tail_table[n] = d.tail_table[previous_code] | uint64_t(first_pixel) << (8 * tail);
          d.rest_table[n] = d.rest_table[previous_code];
        } else {
          d.tail_table[n] = first_pixel;
          d.rest_table[n] = uint16_t(previous_code);
        }
      } else {
        d.length_table[n] = 0;
      }
      ++next_code;
      if (code >= n && built_previous) {  // the string not in the table before
        const uint32_t count = d.length_table[n];
        write_string(d, n, count, out.room(count));
        out.commit(count);
      }
    }
    previous_code = code;
    if (next_code >= code_limit && code_size < widest_code) {
      ++code_size;
      code_limit <<= 1;
      code_mask = code_limit - 1;
    }
  }
  d.next_code = next_code;
  d.code_size = code_size;
  d.code_limit = code_limit;
  d.code_mask = code_mask;
  d.previous_code = previous_code;
  d.first_pixel = first_pixel;
  d.bit_position = position;
}
