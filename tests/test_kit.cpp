/*
 * Builds small binary inputs for tests and moves bytes between memory, streams and disk, reporting
 * most failures to GoogleTest as non-fatal ones, so the calling test runs on. Paths pass through
 * TempFolder, whose write() goes by way of write_file, while read_text wraps read_file. The
 * recorder and the folder each own a resource from constructor to destructor, so anything read
 * from them must be taken while they live.
 */
#include "test_kit.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <system_error>

namespace kit {

Bytes gif_header(const char* signature, uint16_t width, uint16_t height, uint8_t packed) {
  // GIF stores sizes low byte first: a width of 300 (0x012C) becomes 0x2C, 0x01.
  return Bytes{uint8_t(signature[0]), uint8_t(signature[1]), uint8_t(signature[2]), '8', '9', 'a',
               uint8_t(width), uint8_t(width >> 8), uint8_t(height), uint8_t(height >> 8), packed, 0, 0};
}

Bytes png_chunk(const char* type, const Bytes& data) {
  const uint32_t length = uint32_t(data.size());
  Bytes chunk{uint8_t(length >> 24), uint8_t(length >> 16), uint8_t(length >> 8), uint8_t(length)};
  for (int k = 0; k < 4; ++k) chunk.push_back(uint8_t(type[k]));
  chunk.insert(chunk.end(), data.begin(), data.end());
  uint32_t crc = 0xFFFFFFFF;  // reflected CRC-32, polynomial 0xEDB88320
  // Starts at 4 because the CRC leaves out the length field but covers the type.
  for (size_t k = 4; k < chunk.size(); ++k) {
    crc ^= chunk[k];
    // The subtraction gives an all-ones mask when the low bit is set and zero otherwise, so the
    // polynomial is applied without a branch.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  crc ^= 0xFFFFFFFF;
  for (int shift = 24; shift >= 0; shift -= 8) chunk.push_back(uint8_t(crc >> shift));
  return chunk;
}

std::string text_of(std::FILE* stream) {
  std::fflush(stream);
  // The current position serves as the length, so the stream must stand at its end on entry.
  std::string text(size_t(std::ftell(stream)), '\0');
  std::rewind(stream);
  EXPECT_EQ(std::fread(text.data(), 1, text.size(), stream), text.size());
  return text;
}

MessageRecorder::MessageRecorder() : stream_(std::tmpfile()) {
  if (!stream_) ADD_FAILURE() << "no temporary file for the messages";
}

MessageRecorder::~MessageRecorder() {
  if (stream_) std::fclose(stream_);
}

Bytes read_file(const std::filesystem::path& path) {
  Bytes bytes;
  std::FILE* f = std::fopen(path.string().c_str(), "rb");
  if (!f) return bytes;
  uint8_t buffer[65536];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
  std::fclose(f);
  return bytes;
}

std::string read_text(const std::filesystem::path& path) {
  const Bytes bytes = read_file(path);
  return std::string(bytes.begin(), bytes.end());
}

void write_file(const std::filesystem::path& path, const Bytes& bytes) {
  std::FILE* f = std::fopen(path.string().c_str(), "wb");
  if (!f) {
    ADD_FAILURE() << "cannot write " << path.string();
    return;
  }
  // An empty vector skips the write, yet opening with "wb" has already created or emptied the
  // file.
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())
    ADD_FAILURE() << "cannot write " << path.string();
  // Buffered bytes may reach the disk only here, so a late write error shows up in the close.
  if (std::fclose(f) != 0) ADD_FAILURE() << "cannot write " << path.string();
}

TempFolder::TempFolder(const std::string& stem) {
  // The test's name keeps folders apart within a run, a random part apart
  // from other runs (another build's tests at the same time).
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = stem;
  if (test) name += std::string("_") + test->name();
  // Parameterized test names contain '/', which would otherwise split the path: "Reads/0" becomes
  // "Reads_0".
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') c = '_';
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    path_ = std::filesystem::temp_directory_path() / (name + "_" + std::to_string(random()));
    std::error_code error;
    // An existing directory yields false, so a name already taken leads to another random number
    // rather than a shared folder.
    if (std::filesystem::create_directory(path_, error)) return;
  }
  ADD_FAILURE() << "no temporary folder for " << name;
}

TempFolder::~TempFolder() {
  std::error_code error;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, error);
}

std::string TempFolder::write(const std::string& name, const Bytes& bytes) const {
  const std::string written = file(name);
  write_file(written, bytes);
  return written;
}

}  // namespace kit
