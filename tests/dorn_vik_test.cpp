#include "dorn_vik.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

TEST(DornVik, BanksForSizeCodes) {
  const int32_t expected[] = {2, 4, 8, 16, 32, 64, 128, 256, 512, 0, 0};
  for (uint8_t code = 0; code <= 10; ++code) EXPECT_EQ(banks_for_size_code(code), expected[code]);
  EXPECT_EQ(banks_for_size_code(31), 0);
  EXPECT_EQ(banks_for_size_code(32), 0);
  EXPECT_EQ(banks_for_size_code(255), 0);
}

class DornVikFiles : public testing::Test {
 protected:
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("dorn_vik_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                               testing::UnitTest::GetInstance()->current_test_info()->name());
  void SetUp() override { std::filesystem::create_directories(dir); }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string write(const char* name, const std::vector<uint8_t>& bytes) {
    std::string path = (dir / name).string();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
  }
};

TEST_F(DornVikFiles, WorkedExample) {
  std::vector<uint8_t> image(32768, 0xFF);
  image[0x148] = 0;
  auto run = std::make_unique<ChecksumRun>();
  ASSERT_TRUE(analyse_image(*run, write("game.gb", image)));
  EXPECT_FALSE(run->has_header);
  EXPECT_EQ(run->bank_count, 2);
  EXPECT_EQ(run->new_crc, 0x7D03);
  EXPECT_EQ(run->new_complement, 0xB4);
  EXPECT_EQ(run->old_crc, 0xFFFF);
  EXPECT_EQ(run->old_complement, 0xFF);
}

// The text written to a stream so far.
std::string text_of(std::FILE* stream) {
  std::fflush(stream);
  std::string text(size_t(std::ftell(stream)), '\0');
  std::rewind(stream);
  EXPECT_EQ(std::fread(text.data(), 1, text.size(), stream), text.size());
  return text;
}

TEST_F(DornVikFiles, MissingFileAndFolderAreReported) {
  auto run = std::make_unique<ChecksumRun>();
  std::FILE* sink = std::tmpfile();
  run->messages = sink;
  const std::string absent = (dir / "absent.gb").string();
  EXPECT_FALSE(analyse_image(*run, absent));
  EXPECT_EQ(text_of(sink), "Error opening " + absent + "\n");
  std::fclose(sink);

  sink = std::tmpfile();
  run->messages = sink;
  EXPECT_FALSE(analyse_image(*run, dir.string()));  // opens, then fails to read
  EXPECT_EQ(text_of(sink), "Error reading " + dir.string() + "\n");
  std::fclose(sink);
}

// A stream that cannot tell its size is read to its end and counted: the
// values are those of the same bytes in a regular file, for the leading
// header rule too.
TEST_F(DornVikFiles, StreamGivesWhatTheFileGives) {
  for (size_t size : {size_t(0), size_t(400), size_t(512), size_t(33280), size_t(40000), size_t(3 * 8192 + 512)}) {
    std::vector<uint8_t> bytes(size);
    for (size_t k = 0; k < size; ++k) bytes[k] = uint8_t(k * 7 + 3);
    if (size >= 2) bytes[0] = uint8_t((size - 512) / 8192), bytes[1] = 0;  // headered when 512 or more
    if (size > 512 + 0x148) bytes[512 + 0x148] = 1;
    auto from_file = std::make_unique<ChecksumRun>();
    ASSERT_TRUE(analyse_image(*from_file, write("game.gb", bytes)));
    auto from_stream = std::make_unique<ChecksumRun>();
    static uint8_t nothing = 0;
    std::FILE* stream = size ? fmemopen(bytes.data(), size, "rb") : fmemopen(&nothing, 0, "rb");
    ASSERT_TRUE(stream);
    ASSERT_TRUE(read_image(*from_stream, stream));
    std::fclose(stream);
    EXPECT_EQ(from_stream->has_header, from_file->has_header) << size;
    EXPECT_EQ(from_stream->has_header, size >= 512) << size;
    EXPECT_EQ(from_stream->bank_count, from_file->bank_count) << size;
    EXPECT_EQ(from_stream->new_crc, from_file->new_crc) << size;
    EXPECT_EQ(from_stream->old_crc, from_file->old_crc) << size;
    EXPECT_TRUE(from_stream->image == from_file->image) << size;
  }
}

// A regular input copied while it is read gives the copy and the values
// that the same bytes give when held whole (as a pipe's are), for images
// with and without a copier header, short and long ones.
TEST_F(DornVikFiles, StreamedCopyEqualsHeldCopy) {
  uint32_t seed = 99;
  auto next = [&seed](uint32_t n) { seed = seed * 1103515245u + 12345u; return (seed >> 8) % n; };
  for (int round = 0; round < 40; ++round) {
    std::vector<uint8_t> image(next(5) == 0 ? next(700) : next(200000));
    for (auto& b : image) b = uint8_t(next(256));
    if (image.size() > 0x148) image[0x148] = uint8_t(next(4) == 0 ? next(256) : next(4));
    std::vector<uint8_t> file = image;
    if (next(2) == 0) {  // behind a copier header whose count fits
      file.assign(leading_header_size, 0x55);
      file[0] = uint8_t(image.size() / 8192);
      file[1] = uint8_t(image.size() / 8192 >> 8);
      file.insert(file.end(), image.begin(), image.end());
    }
    const std::string in = write("in.gb", file);

    auto held = std::make_unique<ChecksumRun>();
    static uint8_t nothing = 0;
    std::FILE* stream = file.empty() ? fmemopen(&nothing, 0, "rb") : fmemopen(file.data(), file.size(), "rb");
    ASSERT_TRUE(read_image(*held, stream));
    std::fclose(stream);
    ASSERT_FALSE(held->streamed);
    std::FILE* held_copy = std::tmpfile();
    ASSERT_TRUE(write_copy(*held, held_copy));

    auto streamed = std::make_unique<ChecksumRun>();
    std::FILE* input = std::fopen(in.c_str(), "rb");
    std::FILE* copy = std::tmpfile();
    ASSERT_TRUE(read_image(*streamed, input, copy));
    std::fclose(input);
    EXPECT_TRUE(streamed->streamed);
    ASSERT_TRUE(write_copy(*streamed, copy));

    EXPECT_EQ(streamed->has_header, held->has_header) << round;
    EXPECT_EQ(streamed->bank_count, held->bank_count) << round;
    EXPECT_EQ(streamed->new_crc, held->new_crc) << round;
    EXPECT_EQ(streamed->new_complement, held->new_complement) << round;
    EXPECT_EQ(streamed->old_crc, held->old_crc) << round;
    EXPECT_EQ(streamed->old_complement, held->old_complement) << round;
    std::vector<uint8_t> a(held->image.size() + 1), b(held->image.size() + 1);
    std::rewind(held_copy);
    std::rewind(copy);
    EXPECT_EQ(std::fread(a.data(), 1, a.size(), held_copy), held->image.size());
    EXPECT_EQ(std::fread(b.data(), 1, b.size(), copy), held->image.size()) << round;
    EXPECT_TRUE(a == b) << round;
    std::fclose(held_copy);
    std::fclose(copy);
  }
}

std::vector<uint8_t> read_all(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  std::vector<uint8_t> bytes;
  if (!f) return bytes;
  uint8_t buffer[65536];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
  std::fclose(f);
  return bytes;
}

std::string run_program(const std::vector<std::string>& arguments) {
  std::FILE* out = std::tmpfile();
  EXPECT_EQ(run_dorn_vik(arguments, out), 0);
  std::string text = text_of(out);
  std::fclose(out);
  return text;
}

// Size codes 6, 7 and 8 (2, 4 and 8 MiB) are summed and copied whole.
class LargeImages : public DornVikFiles, public testing::WithParamInterface<uint8_t> {};

TEST_P(LargeImages, AreSummedAndCopiedWhole) {
  const uint8_t code = GetParam();
  const size_t size = size_t(bank_size) << (code + 1);
  std::vector<uint8_t> image(size);
  for (size_t k = 0; k < size; ++k) image[k] = uint8_t(k * 131 + (k >> 14));
  image[0x148] = code;
  uint16_t sum = 0;
  for (size_t k = 0; k < size; ++k)
    if (k != 0x14E && k != 0x14F) sum = uint16_t(sum + image[k]);
  const std::string in = write("big.gb", image);
  const std::string out = (dir / "out.gb").string();
  char expected[80];
  std::snprintf(expected, sizeof expected, "new CRC:%.4X", unsigned(sum));
  std::string report = run_program({"dorn_vik", in, out});
  EXPECT_EQ(report.substr(0, 12), expected);
  EXPECT_NE(report.find("CRC patched !"), std::string::npos);

  std::vector<uint8_t> copy = read_all(out);
  ASSERT_EQ(copy.size(), size);
  EXPECT_EQ(copy[0x14E], uint8_t(sum >> 8));
  EXPECT_EQ(copy[0x14F], uint8_t(sum));
  copy[0x14E] = image[0x14E];
  copy[0x14F] = image[0x14F];
  EXPECT_TRUE(copy == image);
  EXPECT_TRUE(read_all(in) == image);  // the input is never changed

  // The copy's stored checksum is the one computed for it.
  std::string again = run_program({"dorn_vik", out});
  EXPECT_EQ(again.substr(8, 4), again.substr(again.find("old CRC:") + 8, 4)) << again;
}

INSTANTIATE_TEST_SUITE_P(DornVik, LargeImages, testing::Values(uint8_t{6}, uint8_t{7}, uint8_t{8}));

}  // namespace
