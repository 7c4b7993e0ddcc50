#include "block_writer.hpp"

#include <algorithm>
#include <cstring>

void BlockWriter::write_text(std::string_view text) {
  while (!text.empty()) {
    // A run without a line feed, as much of it as the block holds.
    const size_t run = std::min(text.find('\n'), text.size());
    const size_t n = std::min(run, block / 2);
    char* p = room(n + 2);
    std::memcpy(p, text.data(), n);
    p += n;
    text.remove_prefix(n);
    if (n == run && !text.empty()) {  // a line end
      std::memcpy(p, "\r\n", 2);
      p += 2;
      text.remove_prefix(1);
    }
    commit(p);
  }
}

bool BlockWriter::flush() {
  const size_t used = size_t(next_ - buffer_.get());
  if (used > 0 && !failed_) {
    if (std::fwrite(buffer_.get(), 1, used, file_) != used) failed_ = true;
    written_ += used;
  }
  next_ = buffer_.get();
  return !failed_;
}
