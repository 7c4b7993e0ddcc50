// The byte-level rules of DOS that the tools keep on every system: ASCII-only
// case folding, and DOS text mode (CR LF line ends, Ctrl-Z as end of file)
// done here over binary streams, so no C library adds or drops a byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

namespace dos {

/// Folds A to Z to a to z; every other byte is left as it is.
constexpr char to_lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
/// Folds a to z to A to Z; every other byte is left as it is.
constexpr char to_upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

/// Equal when both have the same length and differ only in the case of a to z.
bool equal_ignoring_case(std::string_view a, std::string_view b);

constexpr int end_of_text = -1;

/// Reads a stream opened in binary mode as a DOS text file: every CR is
/// dropped and a Ctrl-Z byte ends the text.
class TextReader {
 public:
  explicit TextReader(std::FILE* file) : file_(file), buffer_(1 << 16) {}

  /// The next byte of the text, or end_of_text.
  int get() {
    if (pos_ == end_ && !refill()) return end_of_text;
    return buffer_[pos_++];
  }
  /// All text bytes at hand (at least one), or an empty view at the end.
  std::string_view take() {
    if (pos_ == end_ && !refill()) return {};
    std::string_view text(reinterpret_cast<const char*>(buffer_.data()) + pos_, end_ - pos_);
    pos_ = end_;
    return text;
  }
  /// True when a read of the stream failed (as opposed to ending).
  bool failed() const { return failed_; }

 private:
  bool refill();

  std::FILE* file_;
  std::vector<unsigned char> buffer_;
  size_t pos_ = 0, end_ = 0;
  bool ended_ = false;
  bool failed_ = false;
};

}  // namespace dos
