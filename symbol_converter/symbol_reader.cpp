#include "symbol_reader.hpp"

#include <bit>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr auto white = is_white_char;

static_assert(std::endian::native == std::endian::little, "eight bytes are read as one word, the first lowest");

constexpr uint64_t lanes = 0x0101010101010101;
constexpr uint64_t top_bits = lanes * 0x80;

// The top bit of each byte of `x` that is white space: 9 to 13 or 32. The
// top bits are set aside so that no byte's sum carries into the next.
uint64_t white_lanes(uint64_t x) {
  const uint64_t low = x & ~top_bits;
  const uint64_t from_9 = low + lanes * (0x80 - 9);    // top bit set: 9 or more
  const uint64_t from_14 = low + lanes * (0x80 - 14);  // top bit set: 14 or more
  const uint64_t not_space = (low ^ (lanes * ' ')) + lanes * 0x7F;  // top bit set: not 32
  return ((from_9 & ~from_14) | ~not_space) & ~x & top_bits;
}

}  // namespace

uint64_t white_bits_plain(const unsigned char* bytes, size_t count) {
  uint64_t bits = 0;
  for (size_t k = 0; k < count; ++k) bits |= uint64_t(is_white(bytes[k])) << k;
  return bits;
}

uint64_t white_bits_in_words(const unsigned char* bytes, size_t count) {
  if (count < 64) return white_bits_plain(bytes, count);
  uint64_t bits = 0;
  for (size_t k = 0; k < 64; k += 8) {
    uint64_t word;
    std::memcpy(&word, bytes + k, sizeof word);
    // The eight top bits, gathered into bits 0 to 7 (byte k's into bit k).
    bits |= (((white_lanes(word) >> 7) * 0x0102040810204080) >> 56) << k;
  }
  return bits;
}

uint64_t white_bits(const unsigned char* bytes, size_t count) {
#if defined(__SSE2__)
  if (count < 64) return white_bits_plain(bytes, count);
  // 16 bytes a step: white is 32, or 9 to 13 (a byte less 9 that is at most 4).
  const __m128i space = _mm_set1_epi8(' ');
  const __m128i nine = _mm_set1_epi8(9);
  const __m128i four = _mm_set1_epi8(4);
  uint64_t bits = 0;
  for (size_t k = 0; k < 64; k += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + k));
    const __m128i from_9 = _mm_sub_epi8(x, nine);
    const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(from_9, four), from_9);
    const __m128i white = _mm_or_si128(control, _mm_cmpeq_epi8(x, space));
    bits |= uint64_t(uint32_t(_mm_movemask_epi8(white))) << k;
  }
  return bits;
#else
  return white_bits_in_words(bytes, count);
#endif
}

bool LineReader::next(std::string_view& line) {
  if (too_long_) return false;
  gathered_.clear();
  bool gathering = false;
  for (;;) {
    if (text_.empty()) {
      text_ = reader_.take();
      if (text_.empty()) {
        // The text has ended: a last line without a line feed counts.
        if (!gathering) return false;
        ++number_;
        line = gathered_;
        return true;
      }
    }
    const void* lf = std::memchr(text_.data(), '\n', text_.size());
    const size_t length = lf ? size_t(static_cast<const char*>(lf) - text_.data()) : text_.size();
    if ((gathering ? gathered_.size() : 0) + length > longest_word) {
      too_long_ = true;
      return false;
    }
    if (lf && !gathering) {  // the whole line lies in this buffer
      line = text_.substr(0, length);
      text_.remove_prefix(length + 1);
      ++number_;
      return true;
    }
    gathered_.append(text_.substr(0, length));
    gathering = true;
    text_.remove_prefix(lf ? length + 1 : length);
    if (lf) {
      ++number_;
      line = gathered_;
      return true;
    }
  }
}

std::string_view line_content(std::string_view line) {
  line = line.substr(0, line.find(';'));
  line.remove_prefix(run_of(line, white));
  while (!line.empty() && white(line.back())) line.remove_suffix(1);
  return line;
}

LineKind parse_symbol_line(std::string_view line, SymbolLine& symbol) {
  line = line_content(line);
  if (line.empty()) return LineKind::blank;

  const size_t bank = run_of(line, is_hex_digit);
  if (bank == 0 || bank >= line.size() || line[bank] != ':') return LineKind::other;
  symbol.bank = line.substr(0, bank);
  line.remove_prefix(bank + 1);
  if (run_of(line, is_hex_digit) != 4) return LineKind::other;
  symbol.address = line.substr(0, 4);
  line.remove_prefix(4);
  const size_t space = run_of(line, white);
  if (space == 0) return LineKind::other;
  line.remove_prefix(space);
  // The name runs to the end of the line: one word, nothing after it.
  if (run_of(line, [](char c) { return !white(c); }) != line.size()) return LineKind::other;
  symbol.name = line;
  return LineKind::symbol;
}

