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

}  // namespace
