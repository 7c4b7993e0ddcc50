// The bytes of a cartridge image past the banks that its size code gives.
// A copier that reads more than the cartridge holds repeats the banks (an
// overdump), which a copy cut to the banks loses nothing of; any other byte
// there is data that the copy would leave out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

/// Counts the bytes that follow the kept banks and tells whether they repeat
/// them: each must equal the kept byte at its offset modulo the kept length.
class RepetitionCheck {
 public:
  /// `kept` (the banks as the file holds them, `kept_length` > 0 bytes)
  /// must stay as it is while bytes are added.
  RepetitionCheck(const uint8_t* kept, size_t kept_length) : kept_(kept), length_(kept_length) {}

  /// The next `count` bytes past the kept ones; once one of them differs,
  /// the rest are only counted.
  void add(const uint8_t* bytes, size_t count);
  /// The next `count` bytes, all zero (a hole of a sparse file, which reads
  /// as zeros), without a buffer of them.
  void add_zeros(uint64_t count);

  uint64_t count() const { return count_; }
  bool repeats() const { return repeats_; }

 private:
  bool zero_range(size_t from, uint64_t count);

  const uint8_t* kept_;
  size_t length_;
  size_t at_ = 0;          // the kept offset that the next byte is compared with
  uint64_t count_ = 0;
  bool repeats_ = true;
  int kept_is_zero_ = -1;  // whether every kept byte is zero; -1 until looked at
};

/// Adds the bytes of the regular file `file` from offset `from` to `to` to
/// `check`, reading in blocks and only as long as they repeat the kept
/// ones. Where the system tells where a sparse file's holes lie, a hole is
/// added as zeros without being read. `file` must stand at `from`, and the
/// caller reads no more of it through the stream. False when a read fails.
bool check_rest_of_file(std::FILE* file, uint64_t from, uint64_t to, RepetitionCheck& check);
