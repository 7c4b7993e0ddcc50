#include "lzw_decoder.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__) && !defined(GBTOOLS_NO_SSE2)
#include <emmintrin.h>
#endif

// Codes are read from one 8-byte load with the first byte lowest, and a
// string's pixels are stored from the 64-bit tail of `LzwString` with its
// first pixel in the lowest byte: both need little-endian byte order.
static_assert(std::endian::native == std::endian::little, "the decoder's loads and stores are little-endian");

namespace {

constexpr uint32_t table_size = 4096;
constexpr uint32_t widest_code = 12;

// Collects decoded strings so that the sink is called for many pixels at a
// time, not once for every code.
class PendingPixels {
 public:
  PendingPixels(PixelSink sink, void* context) : sink_(sink), context_(context) {}
  ~PendingPixels() { flush(); }
  /// Room written past a string: `write_string` writes up to 7 bytes more.
  static constexpr size_t slack = 16;
  /// Where the next pixel goes, for a caller that writes them itself and
  /// hands the place back with `flush_to` once past `limit()`.
  uint8_t* cursor() { return buffer_.data() + used_; }
  /// Past this place, room for one more string of the output stack and its
  /// slack is not sure.
  const uint8_t* limit() const { return buffer_.data() + buffer_.size() - (output_stack_size + slack); }
  /// Takes the pixels written up to `end` and hands them all on; returns
  /// the buffer's start.
  [[gnu::noinline]] uint8_t* flush_to(uint8_t* end) {
    used_ = size_t(end - buffer_.data());
    flush();
    return buffer_.data();
  }
  /// Takes the pixels written up to `end`, to be handed on later.
  void keep_to(uint8_t* end) { used_ = size_t(end - buffer_.data()); }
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

// The code at bit `position`, its bits taken from up to three bytes one by
// one: bytes at or past the end of the data count as zero. Out of line, so
// that the decoding loop, which has no registers to spare, holds only its
// call for the data's last bytes.
[[gnu::noinline]] uint32_t code_near_end(const uint8_t* data, size_t length, uint64_t position, uint32_t mask) {
  const uint64_t i = position >> 3;
  uint32_t v = 0;
  for (uint64_t k = 0; k < 3; ++k)
    if (i + k < length) v |= uint32_t(data[i + k]) << (8 * k);
  return (v >> (position & 7)) & mask;
}

// Writes the string `s`, `length` pixels, at `out`, last 8 pixels first;
// up to 7 bytes after it are written over.
inline void write_string(const LzwString* strings, const LzwString& s, uint32_t length, uint8_t* out) {
  uint8_t* p = out + ((length - 1) & ~7u);
  std::memcpy(p, &s.tail, 8);
  // `rest` is the byte offset of the rest's entry in the table.
  const auto* table = reinterpret_cast<const uint8_t*>(strings);
  uint32_t offset = s.rest;
  while (p > out) {
    p -= 8;
    const auto* entry = reinterpret_cast<const LzwString*>(table + offset);
    std::memcpy(p, &entry->tail, 8);
    offset = entry->rest;
  }
}

// The string of `code` walked down its prefix chain a pixel at a time and
// written at `out`; returns the place after it. `first_pixel` holds the
// previous string's first pixel and receives this one's. A code not
// `known` (not in the table yet) is the previous string and that pixel.
[[gnu::noinline]] uint8_t* walk_string(LzwDecoder& d, uint32_t code, bool known, uint32_t previous_code,
                                       uint32_t last_root, uint8_t colour_mask, uint8_t& first_pixel, uint8_t* out) {
  uint8_t* const stack_top = d.output_stack.data() + output_stack_size;
  uint8_t* const stack_floor = d.output_stack.data() + 1;
  uint8_t* sp = stack_top;
  uint32_t cur = code;
  if (!known) {
    cur = previous_code;
    *--sp = first_pixel;
  }
  // The walk stops when the stack is full, so a looping chain ends; one
  // place is kept for the first pixel.
  while (cur > last_root && sp > stack_floor) {
    *--sp = d.suffix_table[cur];
    cur = d.prefix_table[cur];
  }
  first_pixel = uint8_t(cur & colour_mask);
  *--sp = first_pixel;
  std::memcpy(out, sp, size_t(stack_top - sp));
  return out + (stack_top - sp);
}

}  // namespace

namespace {

// Sets `size` bytes to zero, 64 a step, then 16: the C library's memset
// takes a clear of many kilobytes a byte a step on some machines (rep
// stosb), so the compiler is kept from making the loop a call to it.
void clear_bytes(void* bytes, size_t size) {
  auto* p = static_cast<uint8_t*>(bytes);
#if defined(__SSE2__) && !defined(GBTOOLS_NO_SSE2)
  const __m128i zero = _mm_setzero_si128();
  for (; size >= 64; size -= 64, p += 64) {
    for (size_t k = 0; k < 64; k += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(p + k), zero);
#if defined(__GNUC__)
    __asm__ volatile("" : : "r"(p) : "memory");
#endif
  }
  for (; size >= 16; size -= 16, p += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(p), zero);
#endif
  for (; size > 0; --size) *p++ = 0;
}

}  // namespace

LzwDecoder::LzwDecoder() {
  clear_bytes(prefix_table.data(), sizeof prefix_table);
  clear_bytes(suffix_table.data(), sizeof suffix_table);
  clear_bytes(strings.data(), sizeof strings);
  clear_bytes(lengths.data(), sizeof lengths);
  clear_bytes(output_stack.data(), sizeof output_stack);
}

void init_decoder(LzwDecoder& d, uint8_t min_code_size) {
  d.clear_code = 1u << min_code_size;
  d.end_code = d.clear_code + 1;
  d.first_free_code = d.clear_code + 2;
  d.initial_code_size = uint8_t(min_code_size + 1);
  d.code_size = d.initial_code_size;
  d.code_mask = (1u << d.code_size) - 1;
  d.next_code = d.first_free_code;
}

namespace {

// After a clear code (and at the start) there is no previous code.
constexpr uint32_t no_code = table_size;

// The fast decoder's state, handed between the loop over the common codes
// and the code that handles every other one.
struct Decoding {
  LzwDecoder& d;
  const uint8_t* data = nullptr;
  size_t length = 0;
  uint64_t data_bits = 0;
  uint64_t fast_bits = 0;  // below this bit every code lies in 8 bytes inside the data
  uint32_t last_root = 0;
  uint8_t colour_mask = 0;
  uint64_t position = 0;
  uint32_t code_size = 0, code_mask = 0, next_code = 0;
  uint32_t previous_code = no_code;
  uint8_t first_pixel = 0;
  uint8_t* o = nullptr;  // where the next pixel goes
  const uint8_t* o_limit = nullptr;
};

// The code at the place, which moves past it; once the data is used up,
// the end code, the place kept.
inline uint32_t read_next(Decoding& r) {
  uint32_t code;
  if (r.position < r.fast_bits) {
    uint64_t word;
    std::memcpy(&word, r.data + (r.position >> 3), sizeof word);
    code = uint32_t(word >> (r.position & 7)) & r.code_mask;
  } else {
    if (r.position >= r.data_bits) return r.d.end_code;
    code = code_near_end(r.data, r.length, r.position, r.code_mask);
  }
  r.position += r.code_size;
  return code;
}

// Makes entry `n`: the string of `previous_code` and `pixel`, the first
// pixel of the string after it. It is a string of roots when the previous
// one is (`previous_length` not 0); any other keeps the length 0 that every
// code from the next one on has.
inline void make_entry(LzwDecoder& d, uint32_t n, uint32_t previous_code, uint32_t previous_length, uint8_t pixel) {
  d.prefix_table[n] = uint16_t(previous_code);
  d.suffix_table[n] = pixel;
  if (previous_length == 0) [[unlikely]]
    return;
  const LzwString& previous = d.strings[previous_code];
  LzwString& entry = d.strings[n];
  d.lengths[n] = uint16_t(previous_length + 1);
  entry.head = previous.head;
  // The pixel goes after the previous string's tail, or starts a new one
  // when that tail holds 8.
  const uint32_t used = previous_length % 8;
  const uint64_t kept = used != 0 ? previous.tail : 0;
  entry.tail = kept | uint64_t(pixel) << (8 * used);
  entry.rest = used != 0 ? previous.rest : uint16_t(previous_code * sizeof(LzwString));
}

// Decodes codes for as long as each is a string of roots, or the code past
// the table's end after one, lies 8 bytes inside the data, and the pending
// pixels have room. Returns the first code that is none of these, read, or
// `no_code` when it stopped before reading one. It calls nothing, so that
// its state stays in registers.
[[gnu::noinline]] uint32_t decode_strings(Decoding& r) {
  const uint8_t* const data = r.data;
  const uint64_t fast_bits = r.fast_bits;
  const uint8_t* const o_limit = r.o_limit;
  const uint16_t* const lengths = r.d.lengths.data();
  const LzwString* const strings = r.d.strings.data();
  uint64_t position = r.position;
  uint32_t code_size = r.code_size, code_mask = r.code_mask, next_code = r.next_code;
  uint32_t previous_code = r.previous_code;
  uint8_t first_pixel = r.first_pixel;
  uint8_t* o = r.o;
  uint32_t stop = no_code;

  while (position < fast_bits && o <= o_limit) {
    uint64_t word;
    std::memcpy(&word, data + (position >> 3), sizeof word);
    const uint32_t code = uint32_t(word >> (position & 7)) & code_mask;
    position += code_size;
    // A code with a length stands for a string of roots, and lies below
    // the next code: codes from there on have none, nor have the clear and
    // end codes.
    const uint32_t code_length = lengths[code];
    const uint32_t previous_length = lengths[previous_code];
    const bool full = next_code >= table_size;
    if (code_length != 0) [[likely]] {
      const LzwString& s = strings[code];
      write_string(strings, s, code_length, o);
      o += code_length;
      first_pixel = s.head;
      if (full) {
        previous_code = code;
        continue;
      }
      make_entry(r.d, next_code++, previous_code, previous_length, first_pixel);
    } else if (code >= next_code && previous_length != 0 && !full) {
      // Not in the table yet: the previous string and its own first pixel,
      // which is what the next entry holds; it is made first and written.
      first_pixel = strings[previous_code].head;
      make_entry(r.d, next_code, previous_code, previous_length, first_pixel);
      write_string(strings, strings[next_code++], previous_length + 1, o);
      o += previous_length + 1;
    } else {
      stop = code;
      break;
    }
    if (next_code > code_mask && code_size < widest_code) {
      ++code_size;
      code_mask = code_mask * 2 + 1;
    }
    previous_code = code;
  }
  r.position = position;
  r.code_size = code_size;
  r.code_mask = code_mask;
  r.next_code = next_code;
  r.previous_code = previous_code;
  r.first_pixel = first_pixel;
  r.o = o;
  return stop;
}

// Sets the lengths in [first, end) to 0.
void clear_lengths(uint16_t* first, uint16_t* end) { clear_bytes(first, size_t(end - first) * sizeof *first); }

// Clears the table: the entries go.
void clear_table(Decoding& r) {
  LzwDecoder& d = r.d;
  if (r.next_code > d.first_free_code)
    clear_lengths(d.lengths.data() + d.first_free_code, d.lengths.data() + r.next_code);
  r.code_size = d.initial_code_size;
  r.code_mask = (1u << r.code_size) - 1;
  r.next_code = d.first_free_code;
  r.previous_code = no_code;
}

// Decodes one code of any kind; false once it was the end code.
bool decode_code(Decoding& r, PendingPixels& out, uint32_t code) {
  LzwDecoder& d = r.d;
  if (code - d.clear_code < 2) {  // the clear code or the end code
    if (code != d.clear_code) return false;
    clear_table(r);
    return true;
  }
  if (r.o > r.o_limit) r.o = out.flush_to(r.o);
  if (r.previous_code == no_code) {
    // Whatever its value, the code after a clear code is put out as a
    // single pixel and makes no entry.
    r.previous_code = code;
    r.first_pixel = uint8_t(code & r.colour_mask);
    *r.o++ = r.first_pixel;
    return true;
  }
  uint16_t* const lengths = d.lengths.data();
  LzwString* const strings = d.strings.data();
  const uint32_t code_length = lengths[code];
  const uint32_t previous_length = lengths[r.previous_code];
  const bool full = r.next_code >= table_size;
  if (code_length != 0) {
    write_string(strings, strings[code], code_length, r.o);
    r.o += code_length;
    r.first_pixel = strings[code].head;
  } else if (code >= r.next_code && previous_length != 0 && !full) {
    r.first_pixel = strings[r.previous_code].head;
  } else {
    r.o = walk_string(d, code, code < r.next_code, r.previous_code, r.last_root, r.colour_mask, r.first_pixel, r.o);
  }
  if (!full) {
    const uint32_t n = r.next_code++;
    make_entry(d, n, r.previous_code, previous_length, r.first_pixel);
    if (previous_length != 0 && code >= n) {  // the string not in the table before
      write_string(strings, strings[n], previous_length + 1, r.o);
      r.o += previous_length + 1;
    }
    if (r.next_code > r.code_mask && r.code_size < widest_code) {
      ++r.code_size;
      r.code_mask = r.code_mask * 2 + 1;
    }
  }
  r.previous_code = code;
  return true;
}

}  // namespace

void decode_image_data(LzwDecoder& d, const uint8_t* data, size_t length, uint8_t colour_mask,
                       PixelSink sink, void* context) {
  PendingPixels out(sink, context);
  d.widest_mask = std::max(d.widest_mask, colour_mask);
  const uint32_t last_root = std::min<uint32_t>(colour_mask, d.clear_code - 1);
  // The roots stand for themselves; the codes between them and the first
  // free one stand for whatever earlier images left: not strings of roots,
  // and neither are the entries that earlier images made.
  for (uint32_t c = 0; c < d.first_free_code; ++c) {
    d.strings[c] = LzwString{c, 0, uint8_t(c)};
    d.lengths[c] = uint16_t(c <= last_root);
  }
  if (d.lengths_end > d.first_free_code)
    clear_lengths(d.lengths.data() + d.first_free_code, d.lengths.data() + d.lengths_end);
  Decoding r{d};
  r.data = data;
  r.length = length;
  r.data_bits = uint64_t(length) * 8;
  r.fast_bits = length >= 8 ? uint64_t(length - 7) * 8 : 0;
  r.last_root = last_root;
  r.colour_mask = colour_mask;
  r.code_size = d.code_size;
  r.code_mask = d.code_mask;
  r.next_code = d.next_code;
  r.o = out.cursor();
  r.o_limit = out.limit();

  for (;;) {
    // The common codes go by the fast loop; it stops before the others,
    // before a full pending buffer and near the data's end.
    uint32_t code = r.previous_code != no_code ? decode_strings(r) : no_code;
    if (code == no_code) code = read_next(r);
    if (!decode_code(r, out, code)) break;
  }
  out.keep_to(r.o);
  d.lengths_end = r.next_code;
}
