// Output files that appear whole or not at all. A regular file is written
// under a temporary name in its own folder and renamed over its name only
// when every byte is written and the file is closed: a run that fails or is
// killed leaves the file that had the name before as it was, and two runs
// writing one name leave one run's whole file. A device or a FIFO is
// written directly, since it has no file to replace.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace files {

enum class OutputStatus {
  opened,
  failed,       // the name cannot be written (no folder, no permission, a folder of that name)
  is_messages,  // the name leads to the file that the messages go to
};

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  /// An output never committed is discarded.
  ~OutputFile() { discard(); }

  /// Opens `name` for writing from its start. A symbolic link is followed:
  /// the file it leads to is replaced and the link stays. `messages` is the
  /// stream the messages go to; a name that leads to its file is refused
  /// (writing there would mix the output into the messages).
  OutputStatus open(const std::string& name, std::FILE* messages);

  /// The stream to write to, between `open` and `commit`.
  std::FILE* stream() const { return stream_; }
  /// True when the output goes to a temporary regular file, which can be
  /// sought in; false for a device or a FIFO written directly.
  bool replaces_file() const { return !temporary_.empty(); }

  /// Sets aside room for about `bytes` bytes in the temporary file, where
  /// the file system can: filling blocks set aside at once costs less than
  /// having each allocated as it is written, and the file replaced is
  /// then not flushed early. Room left unwritten is given back by `commit`;
  /// writing more than `bytes` is fine. Does nothing for a device or FIFO.
  void reserve(uint64_t bytes);

  /// Flushes and closes the stream and renames the temporary file over the
  /// name. False when any of that failed, or when a write to the stream had
  /// failed before: the temporary file is removed then.
  bool commit();
  /// Closes the stream and removes the temporary file: the name keeps what
  /// it had. Does nothing once committed.
  void discard();

 private:
  std::FILE* stream_ = nullptr;
  std::string target_;     // the file that the name leads to
  std::string temporary_;  // empty when the name is written directly
  bool reserved_ = false;  // room was set aside past what is written
};

/// Sets aside room for `bytes` bytes in a regular file open for writing,
/// where the file system can (see `OutputFile::reserve`); its length stays
/// what is written. Room that is not then written stays allocated until the
/// file is cut: `OutputFile::reserve` gives it back, a caller of this one
/// writes every byte it sets aside.
void set_aside(std::FILE* file, uint64_t bytes);

/// True when `name` leads to the file that `stream` is open on (the same
/// file under another name, a link, /dev/stdout, /dev/fd/N). False when
/// either cannot be looked at.
bool names_stream(const std::string& name, std::FILE* stream);

/// The name that stands for standard input.
inline bool is_standard_input(const std::string& name) { return name == "-"; }

/// Opens an input for reading in binary mode: "-" is standard input (put
/// in binary mode where the system has text mode). Null when it cannot be
/// opened.
std::FILE* open_input(const std::string& name);

/// Closes an input opened by `open_input`; standard input stays open.
void close_input(std::FILE* file);

}  // namespace files
