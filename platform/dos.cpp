#include "dos.hpp"

#include <algorithm>
#include <cstring>

namespace dos {

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (to_upper(a[i]) != to_upper(b[i])) return false;
  return true;
}

namespace {

constexpr uint64_t ones = 0x0101010101010101;

// True when one of the eight bytes of `word` is CR.
bool holds_cr(uint64_t word) {
  // The XOR turns a CR into a zero byte, whose top bit the subtraction then sets: 0 - 1 = 0xFF. A
  // byte 0x8D becomes 0x80, which ~x masks out.
  const uint64_t x = word ^ (ones * '\r');
  return ((x - ones) & ~x & (ones * 0x80)) != 0;
}

// Removes the CR bytes of bytes[0, n) in place; returns the new length.
size_t drop_cr(unsigned char* bytes, size_t n) {
  unsigned char* first = static_cast<unsigned char*>(std::memchr(bytes, '\r', n));
  if (!first) return n;
  unsigned char* out = first;
  const unsigned char* in = first;
  const unsigned char* const end = bytes + n;
  while (in < end) {
    uint64_t word;
    // Going through `word` keeps memcpy legal when source and target overlap, as they do after
    // fewer than eight dropped bytes.
    if (end - in >= 8 && (std::memcpy(&word, in, 8), !holds_cr(word))) {
      std::memcpy(out, &word, 8);  // eight bytes without CR at once
      in += 8;
      out += 8;
      continue;
    }
    const unsigned char* stop = std::min(in + 8, end);
    for (; in < stop; ++in)
      if (*in != '\r') *out++ = *in;
  }
  return size_t(out - bytes);
}

}  // namespace

bool TextReader::refill() {
  // A chunk of nothing but CR leaves no bytes yet is not the end, so another is read.
  for (;;) {
    if (ended_ || failed_) return false;
    size_t n = std::fread(buffer_.data(), 1, buffer_.size(), file_);
    if (n == 0) {
      if (std::ferror(file_)) failed_ = true;
      ended_ = true;
      return false;
    }
    // Ctrl-Z ends a DOS text file; nothing after it is read.
    if (const void* z = std::memchr(buffer_.data(), 0x1A, n)) {
      n = size_t(static_cast<const unsigned char*>(z) - buffer_.data());
      ended_ = true;
    }
    n = drop_cr(buffer_.data(), n);
    pos_ = 0;
    end_ = n;
    if (n > 0) return true;
  }
}

}  // namespace dos
