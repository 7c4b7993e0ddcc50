// Reads a symbol list as DOS text: as words separated by white space, or as
// the lines of a linker's symbol file.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dos.hpp"

/// The longest word (or symbol file line) that a symbol list may hold, in
/// bytes; a longer one is a read error.
constexpr size_t longest_word = 65536;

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

/// Bit k tells whether byte k of the 64 from `bytes` on is white space;
/// only the first `count` (at most 64) are read, the others count as not.
uint64_t white_bits(const unsigned char* bytes, size_t count);

/// The same, eight bytes a step in a 64-bit word (what `white_bits` does
/// where the processor has no 16-byte vectors).
uint64_t white_bits_in_words(const unsigned char* bytes, size_t count);

/// The same, a byte at a time.
uint64_t white_bits_plain(const unsigned char* bytes, size_t count);

/// Finds word boundaries in a text through its white bits, 64 bytes at a
/// time, each block's bits worked out once.
class WhiteMap {
 public:
  /// Starts over on a new text.
  void reset(std::string_view text) {
    text_ = text;
    block_ = SIZE_MAX;
  }
  /// The word from `from` on, as [start, end): true when it begins and
  /// ends within the text (white space follows it).
  bool find_word(size_t from, size_t& start, size_t& end) {
    start = find(from, false);
    if (start >= text_.size()) return false;
    // The bits of start's block are at hand.
    const uint64_t rest = bits_ & (~uint64_t(1) << (start % 64));
    end = rest ? (start & ~size_t(63)) + size_t(std::countr_zero(rest)) : find(start, true);
    return end < text_.size();
  }

  /// The first position from `from` on whose byte is white space when
  /// `white`, else the first whose byte is not; the text's size when there
  /// is none.
  size_t find(size_t from, bool white) {
    const size_t size = text_.size();
    if (from >= size) return size;
    size_t block = from / 64;
    uint64_t found = bits_of(block, white) & (~uint64_t(0) << (from % 64));
    while (found == 0) {
      if (++block * 64 >= size) return size;
      found = bits_of(block, white);
    }
    return std::min(size, block * 64 + size_t(std::countr_zero(found)));
  }

 private:
  uint64_t bits_of(size_t block, bool white) {
    if (block != block_) {
      block_ = block;
      const size_t start = block * 64;
      bits_ = white_bits(reinterpret_cast<const unsigned char*>(text_.data()) + start,
                         std::min<size_t>(64, text_.size() - start));
    }
    return white ? bits_ : ~bits_;
  }

  std::string_view text_;
  size_t block_ = SIZE_MAX;
  uint64_t bits_ = 0;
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
    // Passing over white space.
    for (;;) {
      pos_ = skip(pos_, true);
      if (pos_ < text_.size()) break;
      if (!fill()) return false;
    }
    const size_t start = pos_;
    pos_ = skip(pos_, false);
    if (pos_ < text_.size()) {  // the whole word lies in this buffer
      word = text_.substr(start, pos_ - start);
      return !is_too_long(word.size());
    }
    // The word goes on in the next buffer: gather it, up to the limit, so
    // that an endless word ends the reading promptly.
    std::string& gathered = gathered_[which_ ^= 1];
    gathered.assign(text_.substr(start));
    while (!is_too_long(gathered.size()) && fill()) {
      pos_ = skip(pos_, false);
      gathered.append(text_.substr(0, pos_));
      if (pos_ < text_.size()) break;
    }
    word = gathered;
    return !is_too_long(gathered.size());
  }

  /// The next word when it lies whole in the buffer at hand (mostly it
  /// does), valid as one from `next`; false when `next` must look further.
  bool next_in_buffer(std::string_view& word) {
    size_t first, end;
    if (!map_.find_word(pos_, first, end) || end - first > longest_word) return false;
    pos_ = end;
    word = std::string_view(text_.data() + first, end - first);
    return true;
  }

  /// True when reading stopped at a word longer than `longest_word`.
  bool too_long() const { return too_long_; }

 private:
  bool is_too_long(size_t size) {
    if (size > longest_word) too_long_ = true;
    return too_long_;
  }

  // The first position from `from` on whose byte is not (white) white space.
  size_t skip(size_t from, bool white) {
    return map_.find(from, !white);
  }

  bool fill() {
    if (keep_ && keep_->data() >= text_.data() && keep_->data() < text_.data() + text_.size()) {
      std::string& held = gathered_[which_ ^= 1];
      held.assign(*keep_);
      *keep_ = held;
    }
    keep_ = nullptr;
    text_ = reader_.take();
    map_.reset(text_);
    pos_ = 0;
    return !text_.empty();
  }

  dos::TextReader& reader_;
  std::string_view text_;
  WhiteMap map_;
  size_t pos_ = 0;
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
