#include "files.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

std::FILE* file_holding(const Bytes& bytes) {
  std::FILE* f = std::tmpfile();
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::rewind(f);
  return f;
}

Bytes counting(size_t n) {
  Bytes bytes(n);
  for (size_t k = 0; k < n; ++k) bytes[k] = uint8_t(k * 5 + 1);
  return bytes;
}

// A regular file and a stream that cannot tell its size are read alike, to
// the last byte, and the limit keeps the one byte more that shows the rest.
TEST(Files, ReadToEndOfFileAndOfStream) {
  for (size_t size : {size_t(0), size_t(1), size_t(13), size_t(14), size_t(65536), size_t(200001)}) {
    const Bytes bytes = counting(size);
    std::FILE* regular = file_holding(bytes);
    EXPECT_EQ(files::regular_file_size(regular), int64_t(size));
    Bytes from_file;
    EXPECT_EQ(files::read_to_end(regular, from_file, SIZE_MAX), files::ReadStatus::complete);
    EXPECT_EQ(from_file, bytes) << size;
    std::fclose(regular);

    Bytes copy = bytes;
    static uint8_t nothing = 0;
    std::FILE* stream = size ? fmemopen(copy.data(), size, "rb") : fmemopen(&nothing, 0, "rb");
    EXPECT_EQ(files::regular_file_size(stream), -1);
    Bytes head;
    const files::ReadStatus status = files::read_to_end(stream, head, 13);
    EXPECT_EQ(status, size > 13 ? files::ReadStatus::too_large : files::ReadStatus::complete) << size;
    EXPECT_EQ(head.size(), std::min<size_t>(size, 14)) << size;
    EXPECT_EQ(files::read_to_end(stream, head, SIZE_MAX), files::ReadStatus::complete);
    EXPECT_EQ(head, bytes) << size;
    std::fclose(stream);
  }
}

TEST(Files, FolderFailsToRead) {
  std::FILE* folder = std::fopen(testing::TempDir().c_str(), "rb");
  ASSERT_TRUE(folder);  // a folder opens on POSIX systems
  EXPECT_EQ(files::regular_file_size(folder), -1);
  Bytes bytes;
  EXPECT_EQ(files::read_to_end(folder, bytes, SIZE_MAX), files::ReadStatus::failed);
  std::fclose(folder);
}

TEST(Files, FileNameStartsAfterTheLastSeparator) {
  EXPECT_EQ(files::file_name_start("my.assets/title"), 10u);
  EXPECT_EQ(files::file_name_start("title"), 0u);
  EXPECT_EQ(files::file_name_start("a/b/"), 4u);
#if defined(_WIN32)
  EXPECT_EQ(files::file_name_start("C:pic"), 2u);
  EXPECT_EQ(files::file_name_start("a.b\\pic"), 4u);
#else
  EXPECT_EQ(files::file_name_start("a.b\\pic"), 0u);
#endif
}

Bytes contents_of(const std::string& name) {
  Bytes bytes;
  std::FILE* f = std::fopen(name.c_str(), "rb");
  if (!f) return bytes;
  files::read_to_end(f, bytes, SIZE_MAX);
  std::fclose(f);
  return bytes;
}

void write_output(const std::string& name, const Bytes& bytes) {
  std::FILE* f = files::open_output(name);
  ASSERT_TRUE(f) << name;
  if (!bytes.empty()) {
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
  }
  EXPECT_TRUE(files::close_output(f, bytes.size())) << name;
}

// Written over in place, a file holds exactly the new bytes whether the old
// one was missing, shorter, as long or longer; and it is the same file.
TEST(Files, OutputIsWrittenOverInPlaceAndCut) {
  const std::string name = testing::TempDir() + "/output_in_place.bin";
  std::remove(name.c_str());
  for (size_t size : {size_t(100), size_t(70000), size_t(70000), size_t(3), size_t(0), size_t(5000)}) {
    const Bytes bytes = counting(size);
    write_output(name, bytes);
    EXPECT_EQ(contents_of(name), bytes) << size;
  }
  std::remove(name.c_str());
}

// A stream with no length, such as a FIFO or a device, is written as "wb"
// writes it.
TEST(Files, OutputToDeviceIsNotCut) {
#if defined(_WIN32)
  GTEST_SKIP() << "no /dev/null on Windows";
#else
  write_output("/dev/null", counting(1000));
#endif
}

TEST(Files, OutputInMissingFolderFailsToOpen) {
  EXPECT_EQ(files::open_output(testing::TempDir() + "/no such folder/out.bin"), nullptr);
}

}  // namespace
