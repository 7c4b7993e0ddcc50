#include "dos.hpp"

#include <cstring>

namespace dos {

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (to_upper(a[i]) != to_upper(b[i])) return false;
  return true;
}

bool TextReader::refill() {
  if (ended_ || failed_) return false;
  size_t n = std::fread(buffer_.data(), 1, buffer_.size(), file_);
  if (n == 0) {
    if (std::ferror(file_)) failed_ = true;
    ended_ = true;
    return false;
  }
  pos_ = 0;
  end_ = n;
  return true;
}

void TextWriter::write(std::string_view text) {
  while (!text.empty()) {
    const void* lf = std::memchr(text.data(), '\n', text.size());
    size_t run = lf ? size_t(static_cast<const char*>(lf) - text.data()) : text.size();
    buffer_.insert(buffer_.end(), text.data(), text.data() + run);
    if (lf) {
      buffer_.push_back('\r');
      buffer_.push_back('\n');
      ++run;
    }
    text.remove_prefix(run);
    if (buffer_.size() >= capacity) flush();
  }
}

bool TextWriter::flush() {
  if (!buffer_.empty() && !failed_) {
    if (std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) failed_ = true;
  }
  buffer_.clear();
  return !failed_;
}

}  // namespace dos
