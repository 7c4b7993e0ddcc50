// Gathers the include file's bytes in one large block and hands each full
// block to the stream in a single write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>

class BlockWriter {
 public:
  /// The bytes handed over at once: a whole number of the file system's
  /// pages, so that the stream writes them straight through.
  static constexpr size_t block = size_t(1) << 20;
  /// Bytes past a reservation that a line's stores may spill into (and the
  /// next line's bytes then cover).
  static constexpr size_t slack = 64;

  explicit BlockWriter(std::FILE* file)
      : file_(file), buffer_(new char[block + slack]), next_(buffer_.get()), end_(buffer_.get() + block) {}
  ~BlockWriter() { flush(); }
  BlockWriter(const BlockWriter&) = delete;
  BlockWriter& operator=(const BlockWriter&) = delete;

  /// Room for `count` bytes (at most `block`), and `slack` more that may be
  /// written over; `commit` then says where the bytes end.
  char* room(size_t count) {
    if (count > size_t(end_ - next_)) flush();
    return next_;
  }
  void commit(char* end) { next_ = end; }

  /// Writes DOS text: every "\n" reaches the file as CR LF.
  void write_text(std::string_view text);
  /// Hands the gathered bytes to the stream; false once any write has failed.
  bool flush();
  /// Bytes handed to the stream so far.
  uint64_t written() const { return written_; }

 private:
  std::FILE* file_;
  std::unique_ptr<char[]> buffer_;
  char* next_;       // where the next byte goes
  char* const end_;  // the end of the block (the spare room lies past it)
  uint64_t written_ = 0;
  bool failed_ = false;
};
