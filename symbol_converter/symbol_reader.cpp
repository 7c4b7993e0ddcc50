/*
 * Cuts buffered text into lines and parses a line into the parts of a symbol. A line that lies
 * whole in the reader's buffer is returned as a view of it, while one that spans buffers is first
 * joined in `gathered_`. The parser strips the comment and outer white space, then takes bank,
 * address and name from the front in turn. Its results are views of the line passed in, so they
 * last no longer than that text.
 */
#include "symbol_reader.hpp"

#include <cstring>

namespace {

constexpr auto white = is_white_char;

}  // namespace

uint64_t white_bits_plain(const unsigned char* bytes, size_t count) {
  uint64_t bits = 0;
  for (size_t k = 0; k < count; ++k) bits |= uint64_t(is_white(bytes[k])) << k;
  return bits;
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
    // Checked before the copy, so `gathered_` never grows past the limit and a line without an end
    // stops the reading.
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
  // Exactly four: a fifth digit, as in `01:40000 Main`, makes the run 5 and the line `other`, with
  // `bank` already set.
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

