#include "gif_reader.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A stream holding `bytes`, positioned at its start.
struct Stream {
  std::FILE* file;
  explicit Stream(const Bytes& bytes) : file(std::tmpfile()) {
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::rewind(file);
  }
  ~Stream() { std::fclose(file); }
};

Bytes header(const char* signature, uint16_t w, uint16_t h, uint8_t packed) {
  return Bytes{uint8_t(signature[0]), uint8_t(signature[1]), uint8_t(signature[2]), '8', '9', 'a',
               uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8), packed, 0, 0};
}

struct SignatureCase {
  const char* signature;
  bool accepted;
};

class Signatures : public testing::TestWithParam<SignatureCase> {};

TEST_P(Signatures, CompareWithoutCase) {
  auto run = std::make_unique<PeltraRun>();
  Stream s(header(GetParam().signature, 1, 1, 0));
  run->input_file = s.file;
  EXPECT_EQ(read_screen_descriptor(*run), GetParam().accepted);
}

INSTANTIATE_TEST_SUITE_P(GifReader, Signatures,
                         testing::Values(SignatureCase{"GIF", true}, SignatureCase{"gif", true},
                                         SignatureCase{"Gif", true}, SignatureCase{"gIF", true},
                                         SignatureCase{"GIX", false}, SignatureCase{"\xC7IF", false}));

TEST(GifReader, ShortHeaderIsNoGif) {
  auto run = std::make_unique<PeltraRun>();
  Bytes h = header("GIF", 8, 8, 0);
  h.pop_back();
  Stream s(h);
  run->input_file = s.file;
  EXPECT_FALSE(read_screen_descriptor(*run));
}

TEST(GifReader, ColourMaskFollowsPackedByteWithOrWithoutTable) {
  auto run = std::make_unique<PeltraRun>();
  Stream a(header("GIF", 150, 140, 0x01));
  run->input_file = a.file;
  ASSERT_TRUE(read_screen_descriptor(*run));
  EXPECT_EQ(run->colour_mask, 3);
  EXPECT_EQ(run->screen.width, 150);
  EXPECT_EQ(run->screen.height, 140);
  EXPECT_EQ(std::ftell(a.file), 13);

  Bytes b = header("GIF", 1, 1, 0x87);
  b.resize(b.size() + 768, 0x21);
  b.push_back(0x3B);
  Stream sb(b);
  run->input_file = sb.file;
  ASSERT_TRUE(read_screen_descriptor(*run));
  EXPECT_EQ(run->colour_mask, 255);
  EXPECT_EQ(std::ftell(sb.file), 13 + 768);
}

TEST(GifReader, GatherJoinsSubBlocks) {
  Bytes chain;
  for (uint8_t size : {255, 255, 10}) {
    chain.push_back(size);
    for (int k = 0; k < size; ++k) chain.push_back(uint8_t(k));
  }
  chain.push_back(0);
  chain.push_back(0x3B);
  Stream s(chain);
  ImageData data = gather_image_data(s.file);
  ASSERT_TRUE(data.allocated);
  ASSERT_EQ(data.length, 520u);
  EXPECT_EQ(data.bytes[255], 0);
  EXPECT_EQ(data.bytes[519], 9);
  EXPECT_EQ(std::getc(s.file), 0x3B);  // right after the terminating zero
}

TEST(GifReader, GatherOfEmptyChainAndOfCutChain) {
  Stream empty(Bytes{0, 0x3B});
  ImageData data = gather_image_data(empty.file);
  EXPECT_TRUE(data.allocated);
  EXPECT_EQ(data.length, 0u);

  Stream cut(Bytes{3, 1, 2, 3, 200, 4, 5});  // the second sub-block is cut short
  data = gather_image_data(cut.file);
  ASSERT_EQ(data.length, 5u);
  EXPECT_EQ(data.bytes[4], 5);
}

TEST(GifReader, DescriptorPassesOverLocalColourTable) {
  Bytes d{1, 0, 2, 0, 3, 0, 4, 0, 0xC1};  // interlaced, local table of 4 entries
  d.resize(d.size() + 12, 0xEE);
  d.push_back(2);  // minimum code size
  Stream s(d);
  ImageDescriptor image;
  ASSERT_TRUE(read_image_descriptor(s.file, image));
  EXPECT_EQ(image.left, 1);
  EXPECT_EQ(image.top, 2);
  EXPECT_EQ(image.width, 3);
  EXPECT_EQ(image.height, 4);
  EXPECT_TRUE(image.interlaced);
  EXPECT_TRUE(image.local_colour_table);
  EXPECT_EQ(image.local_colour_bits, 2);
  EXPECT_EQ(image.min_code_size, 2);
}

TEST(GifReader, DescriptorCutShortIsRefused) {
  Stream s(Bytes{1, 0, 2, 0, 3, 0, 4, 0, 0x00});
  ImageDescriptor image;
  EXPECT_FALSE(read_image_descriptor(s.file, image));
}

// Every prefix of a real file, and damaged bytes in it, must decode without
// fault; run under the sanitizers this checks every read and write.
TEST(GifReader, EveryTruncationAndDamageIsSafe) {
  // 8 x 8, four colours, image at (0, 0) of 8 x 8, data: clear, 1, 6, end.
  Bytes gif = header("GIF", 8, 8, 0x81);
  gif.insert(gif.end(), {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3});
  gif.insert(gif.end(), {0x21, 0xF9, 4, 0, 0, 0, 0, 0});
  gif.insert(gif.end(), {0x2C, 0, 0, 0, 0, 8, 0, 8, 0, 0x40, 2, 2, 0x8C, 0x0B, 0, 0x3B});
  for (size_t n = 0; n <= gif.size(); ++n) {
    for (int flip = -1; flip < int(n); ++flip) {
      Bytes damaged(gif.begin(), gif.begin() + long(n));
      if (flip >= 0) damaged[size_t(flip)] ^= 0xFF;
      auto run = std::make_unique<PeltraRun>();
      Stream s(damaged);
      run->input_file = s.file;
      if (!read_screen_descriptor(*run)) continue;
      run->screen_width = 8;
      run->screen_height = 8;
      run->screen_buffer = allocate_zeroed(16);
      EXPECT_TRUE(scan_blocks(*run));
    }
  }
}

Bytes read_file(const std::filesystem::path& path) {
  std::FILE* f = std::fopen(path.string().c_str(), "rb");
  Bytes bytes;
  for (int c; f && (c = std::getc(f)) != EOF;) bytes.push_back(uint8_t(c));
  if (f) std::fclose(f);
  return bytes;
}

// Decodes `bytes` as a whole file into a screen of the file's own size.
void decode_all(const Bytes& bytes) {
  auto run = std::make_unique<PeltraRun>();
  Stream s(bytes);
  run->input_file = s.file;
  if (!read_screen_descriptor(*run)) return;
  run->screen_width = uint16_t((run->screen.width + 7u) & ~7u);
  run->screen_height = uint16_t((run->screen.height + 7u) & ~7u);
  run->screen_buffer = allocate_zeroed(size_t(run->screen_width / 8 + 1) * 2 * run->screen_height);
  EXPECT_TRUE(scan_blocks(*run));
}

// The files of real encoders, cut at every byte and with bytes damaged.
TEST(GifReader, RealFilesCutAndDamagedAreSafe) {
  const std::filesystem::path cases = GBTOOLS_CASES_DIR "/peltra";
  int files = 0;
  for (const char* name : {"gif_animation/files/animation.gif", "gif_interlaced/files/interlaced.gif",
                           "gif_two_colours/files/two_colours.gif", "gif_wide_table/files/wide_table.gif"}) {
    const Bytes gif = read_file(cases / name);
    ASSERT_FALSE(gif.empty()) << name;
    ++files;
    for (size_t n = 0; n < gif.size(); ++n) decode_all(Bytes(gif.begin(), gif.begin() + long(n)));
    uint32_t seed = 7;
    for (int round = 0; round < 300; ++round) {
      Bytes damaged = gif;
      for (int k = 0; k < 3; ++k) {
        seed = seed * 1103515245u + 12345u;
        damaged[13 + (seed >> 8) % (damaged.size() - 13)] = uint8_t(seed >> 3);
      }
      decode_all(damaged);
    }
  }
  EXPECT_EQ(files, 4);
}

}  // namespace
