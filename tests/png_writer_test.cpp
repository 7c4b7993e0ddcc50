// The fast deflate of the PNG writer, inflated by stb_image's decoder: the
// data back whole on the inputs that reach every kind of code (literals of
// 8 and 9 bits, the shortest and longest matches, the farthest distance,
// matches that overlap themselves), and the PNG file read by stb_image.
#include "png_writer.hpp"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> inflated(const std::vector<uint8_t>& stream) {
  int length = 0;
  char* out = stbi_zlib_decode_malloc(reinterpret_cast<const char*>(stream.data()), int(stream.size()), &length);
  if (!out) return {0xDE, 0xAD};  // no stream at all: never equal to the data
  std::vector<uint8_t> bytes(out, out + length);
  std::free(out);
  return bytes;
}

std::vector<uint8_t> random_bytes(size_t size, unsigned seed, unsigned range = 256) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> bytes(size);
  for (uint8_t& b : bytes) b = uint8_t(rng() % range);
  return bytes;
}

struct DeflateCase {
  const char* name;
  std::vector<uint8_t> data;
};

std::vector<DeflateCase> deflate_cases() {
  std::vector<DeflateCase> cases{
      {"empty", {}},
      {"one_byte", {0xFF}},
      {"two_bytes", {1, 2}},
      {"every_byte_once", {}},
      {"a_long_run", std::vector<uint8_t>(100000, 0x55)},
      {"noise", random_bytes(70000, 1)},
      {"few_values", random_bytes(70000, 2, 4)},
  };
  for (unsigned b = 0; b < 256; ++b) cases[3].data.push_back(uint8_t(b));
  // A block of noise repeated 32,768 bytes later: the farthest distance.
  std::vector<uint8_t> far = random_bytes(32768, 3);
  far.insert(far.end(), far.begin(), far.begin() + 1000);
  cases.push_back({"the_farthest_distance", far});
  // Every match length from 3 to 258 once, between bytes that match nothing.
  std::vector<uint8_t> lengths;
  const std::vector<uint8_t> noise = random_bytes(300, 4);
  for (size_t length = 3; length <= 258; ++length) {
    lengths.insert(lengths.end(), noise.begin(), noise.begin() + long(length));
    lengths.push_back(uint8_t(length));
    lengths.push_back(uint8_t(~length));
  }
  cases.push_back({"every_length", lengths});
  return cases;
}

class Deflate : public testing::TestWithParam<DeflateCase> {};

TEST_P(Deflate, InflatesToTheData) {
  const std::vector<uint8_t>& data = GetParam().data;
  EXPECT_EQ(inflated(zlib_compress(data.data(), data.size())), data);
}

INSTANTIATE_TEST_SUITE_P(PngWriter, Deflate, testing::ValuesIn(deflate_cases()),
                         [](const testing::TestParamInfo<DeflateCase>& info) { return std::string(info.param.name); });

TEST(PngWriter, RunsShrink) {
  const std::vector<uint8_t> run(100000, 0);
  EXPECT_LT(zlib_compress(run.data(), run.size()).size(), size_t(1000));
}

// 2-bit grey and 8-bit indexed files, read by stb_image as 8-bit samples.
TEST(PngWriter, FilesReadBack) {
  PngRows grey;
  grey.width = 8;
  grey.height = 2;
  grey.bit_depth = 2;
  grey.rows = {0, 0x1B, 0xE4, 0, 0xFF, 0x00};  // levels 0 1 2 3 3 2 1 0, then 3 x 4 and 0 x 4
  std::vector<uint8_t> png = encode_png(grey);
  int w = 0, h = 0, n = 0;
  uint8_t* pixels = stbi_load_from_memory(png.data(), int(png.size()), &w, &h, &n, 1);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + 16),
            (std::vector<uint8_t>{0, 85, 170, 255, 255, 170, 85, 0, 255, 255, 255, 255, 0, 0, 0, 0}));
  stbi_image_free(pixels);

  PngRows indexed;
  indexed.width = 3;
  indexed.height = 1;
  indexed.bit_depth = 8;
  indexed.colours = {255, 255, 255, 10, 20, 30};
  indexed.rows = {0, 1, 0, 1};
  png = encode_png(indexed);
  pixels = stbi_load_from_memory(png.data(), int(png.size()), &w, &h, &n, 3);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + 9), (std::vector<uint8_t>{10, 20, 30, 255, 255, 255, 10, 20, 30}));
  stbi_image_free(pixels);
}

}  // namespace
