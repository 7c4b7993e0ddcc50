#include "png_sums.hpp"
#include "stb_codecs.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace {

const uint8_t* bytes_of(std::string_view text) { return reinterpret_cast<const uint8_t*>(text.data()); }

// The sums' published check values, and those zlib's crc32 and adler32 give
// (Python's zlib module) for a longer run of bytes.
TEST(PngSums, GiveTheKnownValues) {
  EXPECT_EQ(crc32(bytes_of("123456789"), 9), 0xCBF43926u);
  EXPECT_EQ(crc32(nullptr, 0), 0u);
  EXPECT_EQ(adler32(bytes_of("Wikipedia"), 9), 0x11E60398u);
  EXPECT_EQ(adler32(nullptr, 0), 1u);
  // zlib.crc32(bytes(i * 7 % 256 for i in range(100000))) and zlib.adler32 of the same.
  std::vector<uint8_t> run(100000);
  for (size_t i = 0; i < run.size(); ++i) run[i] = uint8_t(i * 7 % 256);
  EXPECT_EQ(crc32(run.data(), run.size()), 0x0EAF0153u);
  EXPECT_EQ(adler32(run.data(), run.size()), 0x6A10942Fu);
  // All 0xFF: the Adler-32 sums come nearest to overflowing between reductions.
  const std::vector<uint8_t> ones(20000, 0xFF);
  EXPECT_EQ(adler32(ones.data(), ones.size()), 0x9F51D664u);
}

// A sum goes on from the sum of the bytes before, whatever the split.
TEST(PngSums, GoOnAcrossPieces) {
  std::vector<uint8_t> run(1000);
  for (size_t i = 0; i < run.size(); ++i) run[i] = uint8_t(i * 31 + (i >> 3));
  const uint32_t crc = crc32(run.data(), run.size()), adler = adler32(run.data(), run.size());
  for (size_t split : {size_t(0), size_t(1), size_t(7), size_t(8), size_t(9), size_t(500), size_t(999)}) {
    EXPECT_EQ(crc32(run.data() + split, run.size() - split, crc32(run.data(), split)), crc) << split;
    EXPECT_EQ(adler32(run.data() + split, run.size() - split, adler32(run.data(), split)), adler) << split;
  }
}

}  // namespace

namespace {

// A zlib stream of one stored block holding `data`, its Adler-32 after it.
std::vector<uint8_t> stored_stream(const std::vector<uint8_t>& data) {
  std::vector<uint8_t> z{0x78, 0x01, 0x01, uint8_t(data.size()), uint8_t(data.size() >> 8), uint8_t(~data.size()),
                         uint8_t(~data.size() >> 8)};
  z.insert(z.end(), data.begin(), data.end());
  const uint32_t sum = adler32(data.data(), data.size());
  for (int shift = 24; shift >= 0; shift -= 8) z.push_back(uint8_t(sum >> shift));
  return z;
}

// The sum is read right after the deflate data: bytes after it are let be,
// a sum cut short or wrong makes the stream damaged.
TEST(PngSums, InflatedStreamsSumIsChecked) {
  const std::vector<uint8_t> data{'p', 'i', 'x', 'e', 'l', 's'};
  const std::vector<uint8_t> z = stored_stream(data);
  EXPECT_EQ(check_inflated_sum(z.data(), z.size(), data.size()), InflateCheck::sound);
  EXPECT_EQ(check_inflated_sum(z.data(), z.size(), 1), InflateCheck::sound);  // the guess of its size too small
  std::vector<uint8_t> more = z;
  more.insert(more.end(), {0, 1, 2});
  EXPECT_EQ(check_inflated_sum(more.data(), more.size(), data.size()), InflateCheck::sound);
  EXPECT_EQ(check_inflated_sum(z.data(), z.size() - 1, data.size()), InflateCheck::damaged);
  EXPECT_EQ(check_inflated_sum(z.data(), z.size() - 4, data.size()), InflateCheck::damaged);
  std::vector<uint8_t> wrong = z;
  wrong.back() ^= 0x10;
  EXPECT_EQ(check_inflated_sum(wrong.data(), wrong.size(), data.size()), InflateCheck::damaged);
  std::vector<uint8_t> bad_block = z;
  bad_block[5] ^= 0x01;  // the block's length and its complement disagree
  EXPECT_EQ(check_inflated_sum(bad_block.data(), bad_block.size(), data.size()), InflateCheck::damaged);
}

}  // namespace
