// Reads a symbol list as DOS text: as words separated by white space, or as
// the lines of a linker's symbol file.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <cstring>
#include <string_view>

#if defined(__SSE2__) && !defined(GBTOOLS_NO_SSE2)
#define GBTOOLS_WHITE_SSE2 1
#include <emmintrin.h>
#else
#define GBTOOLS_WHITE_SSE2 0
#endif

#include "dos.hpp"

/// The longest word (or symbol file line) that a symbol list may hold, in
/// bytes; a longer one is a read error.
constexpr size_t longest_word = 65536;

/// The bytes that can be read from the start of each word of a pair that
/// `WordReader::pairs_in_buffer` hands over (past its end too): room for
/// moves of 16 bytes from a value's digits, after a prefix such as "0x".
constexpr size_t spare_bytes = 32;

// The six white-space bytes of C; every other byte, 0x00 and 0x80 to 0xFF
// included, belongs to a word.
constexpr std::array<bool, 256> white_bytes = [] {
  std::array<bool, 256> table{};
  for (char c : {' ', '\t', '\n', '\v', '\f', '\r'}) table[static_cast<unsigned char>(c)] = true;
  return table;
}();
constexpr bool is_white(unsigned char c) { return white_bytes[c]; }
constexpr bool is_white_char(char c) { return is_white(static_cast<unsigned char>(c)); }
constexpr bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

/// The length of the run of bytes from the start of `text` that `take` holds.
template <class Take>
constexpr size_t run_of(std::string_view text, Take take) {
  size_t n = 0;
  while (n < text.size() && take(text[n])) ++n;
  return n;
}

/// A symbol file's line without its comment (from ';') and the white space
/// around it.
std::string_view line_content(std::string_view line);

/// Bit k tells whether byte k of `bytes` is white space, a byte at a time;
/// only the first `count` (at most 64) are read, the others count as not.
uint64_t white_bits_plain(const unsigned char* bytes, size_t count);

namespace white_detail {

constexpr uint64_t lanes = 0x0101010101010101;
constexpr uint64_t top_bits = lanes * 0x80;

// The top bit of each byte of `x` that is white space: 9 to 13 or 32. The
// top bits are set aside so that no byte's sum carries into the next.
inline uint64_t white_lanes(uint64_t x) {
  const uint64_t low = x & ~top_bits;
  const uint64_t from_9 = low + lanes * (0x80 - 9);                 // top bit set: 9 or more
  const uint64_t from_14 = low + lanes * (0x80 - 14);               // top bit set: 14 or more
  const uint64_t not_space = (low ^ (lanes * ' ')) + lanes * 0x7F;  // top bit set: not 32
  return ((from_9 & ~from_14) | ~not_space) & ~x & top_bits;
}

}  // namespace white_detail

/// The same, eight bytes a step in a 64-bit word (what `white_bits` does
/// where the processor has no 16-byte vectors).
inline uint64_t white_bits_in_words(const unsigned char* bytes, size_t count) {
  static_assert(std::endian::native == std::endian::little, "eight bytes are read as one word, the first lowest");
  if (count < 64) return white_bits_plain(bytes, count);
  uint64_t bits = 0;
  for (size_t k = 0; k < 64; k += 8) {
    uint64_t word;
    std::memcpy(&word, bytes + k, sizeof word);
    // The eight top bits, gathered into bits 0 to 7 (byte k's into bit k).
    bits |= (((white_detail::white_lanes(word) >> 7) * 0x0102040810204080) >> 56) << k;
  }
  return bits;
}

/// The same, 16 bytes a step where the processor has SSE2 (and the build
/// does not ask for the portable way with GBTOOLS_NO_SSE2).
inline uint64_t white_bits(const unsigned char* bytes, size_t count) {
#if GBTOOLS_WHITE_SSE2
  if (count < 64) return white_bits_plain(bytes, count);
  // White is 32, or 9 to 13: a byte plus 119 that is below -123 as a
  // signed byte (9 to 13 go to -128 to -124).
  const __m128i space = _mm_set1_epi8(' ');
  const __m128i shift = _mm_set1_epi8(119);
  const __m128i limit = _mm_set1_epi8(-123);
  uint64_t bits = 0;
  for (size_t k = 0; k < 64; k += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + k));
    const __m128i control = _mm_cmplt_epi8(_mm_add_epi8(x, shift), limit);
    const __m128i white = _mm_or_si128(control, _mm_cmpeq_epi8(x, space));
    bits |= uint64_t(uint32_t(_mm_movemask_epi8(white))) << k;
  }
  return bits;
#else
  return white_bits_in_words(bytes, count);
#endif
}

/// The edges of the words in a text, 64 bytes at a time: the positions
/// where a word begins (its first byte) and where one ends (the white byte
/// after it), in the order they come. Starts and ends alternate, so the
/// caller knows which is which.
class WordEdges {
 public:
  /// Starts over on a new text; `in_word` when the text before it ended
  /// inside a word (its first edge is then that word's end).
  void reset(std::string_view text, bool in_word) {
    text_ = text;
    base_ = 0;
    load(in_word ? 0 : 1);
  }
  /// The next edge, if the text holds one.
  bool next(size_t& at) {
    while (edges_ == 0) {
      if (base_ + 64 >= text_.size()) return false;
      base_ += 64;
      load(white_ >> 63);
    }
    at = base_ + size_t(std::countr_zero(edges_));
    edges_ &= edges_ - 1;
    return true;
  }

  /// Where the reading stands, to go back to.
  struct Mark {
    size_t base;
    uint64_t white, edges;
  };
  Mark mark() const { return {base_, white_, edges_}; }
  void go_back(const Mark& mark) {
    base_ = mark.base;
    white_ = mark.white;
    edges_ = mark.edges;
  }

 private:
  // The block at base_; `before` is 1 when the byte before it is white
  // space (or the text begins there outside a word).
  void load(uint64_t before) {
    const size_t count = std::min<size_t>(64, text_.size() - base_);
    white_ = white_bits(reinterpret_cast<const unsigned char*>(text_.data()) + base_, count);
    edges_ = white_ ^ ((white_ << 1) | before);  // bit k: bytes k - 1 and k differ
    if (count < 64) edges_ &= (uint64_t(1) << count) - 1;
  }

  std::string_view text_;
  size_t base_ = 0;      // the position of the block at hand
  uint64_t white_ = 0;   // its white bits
  uint64_t edges_ = 0;   // its edges not yet taken
};

// Splits the text into words of up to `longest_word` bytes, across the
// reader's buffers.
class WordReader {
 public:
  explicit WordReader(dos::TextReader& reader) : reader_(reader) {}

  /// The next word; false when the text has ended or a word is too long.
  /// The word stays valid until the call after next: `keep`, a word
  /// returned before, is held apart when the buffer it lies in must be
  /// refilled.
  bool next(std::string_view& word, std::string_view* keep = nullptr) {
    if (too_long_) return false;
    keep_ = keep;
    size_t start, end;
    while (!edges_.next(start))  // white space to the buffer's end
      if (!fill(false)) return false;
    if (edges_.next(end)) {  // the whole word lies in this buffer
      word = text_.substr(start, end - start);
      return !is_too_long(word.size());
    }
    // The word goes on in the next buffer: gather it, up to the limit, so
    // that an endless word ends the reading promptly.
    std::string& gathered = gathered_[which_ ^= 1];
    gathered.assign(text_.substr(start));
    while (!is_too_long(gathered.size()) && fill(true)) {
      if (edges_.next(end)) {
        gathered.append(text_.substr(0, end));
        break;
      }
      gathered.append(text_);
    }
    word = gathered;
    return !is_too_long(gathered.size());
  }

  /// Hands `take` each pair of words (as `take(first, second)`) that lies
  /// whole in the buffer at hand (mostly they do), in order, while it
  /// returns true; the words are valid as ones from `next`, and
  /// `spare_bytes` can be read from the start of each, however short. Then
  /// `next` goes on from the first pair not taken.
  template <class Take>
  void pairs_in_buffer(Take take) {
    if (text_.size() < spare_bytes) return;
    const size_t last_value = text_.size() - spare_bytes;  // the last place a value may begin
    // A text no longer than the longest word holds no word too long.
    const bool check_lengths = text_.size() > longest_word;
    WordEdges edges = edges_;  // a copy of its own, to stay in registers
    for (;;) {
      const WordEdges::Mark mark = edges.mark();
      size_t a, b, c, d;
      if (!(edges.next(a) && edges.next(b) && edges.next(c) && edges.next(d)) || c > last_value ||
          (check_lengths && (b - a > longest_word || d - c > longest_word))) {
        edges.go_back(mark);
        break;
      }
      if (!take(std::string_view(text_.data() + a, b - a), std::string_view(text_.data() + c, d - c))) break;
    }
    edges_ = edges;
  }

  /// True when reading stopped at a word longer than `longest_word`.
  bool too_long() const { return too_long_; }

 private:
  bool is_too_long(size_t size) {
    if (size > longest_word) too_long_ = true;
    return too_long_;
  }

  // The next buffer; `in_word` when the last one ended inside a word.
  bool fill(bool in_word) {
    if (keep_ && keep_->data() >= text_.data() && keep_->data() < text_.data() + text_.size()) {
      std::string& held = gathered_[which_ ^= 1];
      held.assign(*keep_);
      *keep_ = held;
    }
    keep_ = nullptr;
    text_ = reader_.take();
    edges_.reset(text_, in_word);
    return !text_.empty();
  }

  dos::TextReader& reader_;
  std::string_view text_;
  WordEdges edges_;
  std::string_view* keep_ = nullptr;
  std::string gathered_[2];  // words that are not whole in one buffer
  int which_ = 0;
  bool too_long_ = false;
};


/// Splits the text into lines of up to `longest_word` bytes, without their
/// line feeds, across the reader's buffers.
class LineReader {
 public:
  explicit LineReader(dos::TextReader& reader) : reader_(reader) {}

  /// The next line; false when the text has ended or a line is too long. A
  /// last line without a line feed counts. The line stays valid until the
  /// next call.
  bool next(std::string_view& line);
  /// True when reading stopped at a line longer than `longest_word`.
  bool too_long() const { return too_long_; }
  /// The number of the line returned last, from 1.
  unsigned number() const { return number_; }

 private:
  dos::TextReader& reader_;
  std::string_view text_;
  std::string gathered_;
  unsigned number_ = 0;
  bool too_long_ = false;
};

/// One symbol of a linker's symbol file: `BB:AAAA NAME`, the bank and the
/// address in hexadecimal (the address in 4 digits). Other kinds of file
/// give a value's digits as the address, and no bank (empty).
struct SymbolLine {
  std::string_view bank, address, name;
};

enum class LineKind { symbol, blank, other };

/// Reads one line of a symbol file; anything from ';' on is a comment.
LineKind parse_symbol_line(std::string_view line, SymbolLine& symbol);
