// What the unit tests share: a GIF's opening bytes and a PNG's chunks, messages caught in a
// stream and read back, whole files read and written, and temporary
// folders that remove themselves.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace kit {

using Bytes = std::vector<uint8_t>;

/// The 13 bytes that open a GIF file: `signature` (three bytes, "GIF" or
/// any other), version 89a, the logical screen's size and packed byte, then
/// background and aspect 0. The colour table and blocks follow.
Bytes gif_header(const char* signature, uint16_t width, uint16_t height, uint8_t packed);

/// A PNG chunk: its length, `type` (four letters), `data` and the CRC-32
/// of type and data.
Bytes png_chunk(const char* type, const Bytes& data);

/// Everything written to `stream` so far; the stream stays at its end, so
/// later writes add to the text.
std::string text_of(std::FILE* stream);

/// A stream for a run's messages, whose text the test reads back.
class MessageRecorder {
 public:
  MessageRecorder();
  ~MessageRecorder();
  MessageRecorder(const MessageRecorder&) = delete;
  MessageRecorder& operator=(const MessageRecorder&) = delete;
  std::FILE* stream() const { return stream_; }
  std::string text() const { return text_of(stream_); }

 private:
  std::FILE* stream_;
};

/// The file's bytes; none when it cannot be read.
Bytes read_file(const std::filesystem::path& path);
/// The file's bytes as text.
std::string read_text(const std::filesystem::path& path);
/// Writes `bytes` as the whole file (a test failure when it cannot).
void write_file(const std::filesystem::path& path, const Bytes& bytes);

/// A folder of its own under the system's temporary folder, named after
/// `stem` and the running test, removed with all it holds at the end.
class TempFolder {
 public:
  explicit TempFolder(const std::string& stem);
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }
  /// The name of `name` in the folder.
  std::string file(const std::string& name) const { return (path_ / name).string(); }
  /// Writes the file `name` in the folder; its name.
  std::string write(const std::string& name, const Bytes& bytes) const;

 private:
  std::filesystem::path path_;
};

}  // namespace kit
