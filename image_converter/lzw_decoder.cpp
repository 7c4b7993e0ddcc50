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

void decode_image_data(LzwDecoder& d, const uint8_t* data, size_t length, uint8_t colour_mask,
                       PixelSink sink, void* context) {
  PendingPixels out(sink, context);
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
