#include "overdump.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>
#if !defined(_WIN32)
#include <sys/types.h>
#include <unistd.h>
#endif

namespace {

// The rest of a file is read in blocks of this size: large enough that the
// system calls cost little beside the comparing.
constexpr size_t rest_block_size = size_t(1) << 18;

}  // namespace

void RepetitionCheck::add(const uint8_t* bytes, size_t count) {
  count_ += count;
  while (repeats_ && count > 0) {
    const size_t n = std::min(count, length_ - at_);
    if (std::memcmp(bytes, kept_ + at_, n) != 0) {
      repeats_ = false;
      break;
    }
    bytes += n;
    count -= n;
    at_ += n;
    if (at_ == length_) at_ = 0;
  }
}

// True when the `count` kept bytes from offset `from` on, going round to
// the start at the end, are all zero.
bool RepetitionCheck::zero_range(size_t from, uint64_t count) {
  if (count >= length_) {
    // Every kept byte is in the range: looked at once, however many holes.
    if (kept_is_zero_ < 0) kept_is_zero_ = std::all_of(kept_, kept_ + length_, [](uint8_t b) { return b == 0; });
    return kept_is_zero_ == 1;
  }
  const size_t n = size_t(count);
  const size_t first = std::min(n, length_ - from);
  const auto zero = [](uint8_t b) { return b == 0; };
  return std::all_of(kept_ + from, kept_ + from + first, zero) && std::all_of(kept_, kept_ + (n - first), zero);
}

void RepetitionCheck::add_zeros(uint64_t count) {
  count_ += count;
  if (!repeats_ || count == 0) return;
  if (!zero_range(at_, count)) {
    repeats_ = false;
    return;
  }
  at_ = size_t((at_ + count % length_) % length_);
}

bool check_rest_of_file(std::FILE* file, uint64_t from, uint64_t to, RepetitionCheck& check) {
  std::vector<uint8_t> block(size_t(std::min<uint64_t>(rest_block_size, to > from ? to - from : 0)));
  uint64_t at = from;
#if defined(_WIN32)
  while (at < to && check.repeats()) {
    const size_t n = size_t(std::min<uint64_t>(block.size(), to - at));
    const size_t got = std::fread(block.data(), 1, n, file);
    check.add(block.data(), got);
    at += got;
    if (got < n) return !std::ferror(file);
  }
  return true;
#else
  // Read by offset, beside the stream: its buffer may hold bytes ahead.
  const int fd = fileno(file);
  while (at < to && check.repeats()) {
    uint64_t data_end = to;
#if defined(SEEK_DATA) && defined(SEEK_HOLE)
    // A hole reads as zeros: taken as such, it costs nothing to read.
    // A file system that cannot tell (EINVAL) is read whole.
    const off_t data = ::lseek(fd, off_t(at), SEEK_DATA);
    if (data < 0 && errno == ENXIO) {  // nothing but a hole up to the end
      check.add_zeros(to - at);
      return true;
    }
    if (data > off_t(at)) {
      const uint64_t zeros = std::min<uint64_t>(uint64_t(data), to) - at;
      check.add_zeros(zeros);
      at += zeros;
      continue;
    }
    if (data == off_t(at)) {
      const off_t hole = ::lseek(fd, off_t(at), SEEK_HOLE);
      if (hole > off_t(at)) data_end = std::min<uint64_t>(uint64_t(hole), to);
    }
#endif
    while (at < data_end && check.repeats()) {
      const size_t n = size_t(std::min<uint64_t>(block.size(), data_end - at));
      const ssize_t got = ::pread(fd, block.data(), n, off_t(at));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return false;
      if (got == 0) return true;  // the file was cut while it was read
      check.add(block.data(), size_t(got));
      at += uint64_t(got);
    }
  }
  return true;
#endif
}
