#include "gif_reader.hpp"

#include "peltra.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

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
  ScreenDescriptor screen;
  size_t position = 0;
  EXPECT_EQ(read_screen_descriptor(header(GetParam().signature, 1, 1, 0), screen, position), GetParam().accepted);
}

INSTANTIATE_TEST_SUITE_P(GifReader, Signatures,
                         testing::Values(SignatureCase{"GIF", true}, SignatureCase{"gif", true},
                                         SignatureCase{"Gif", true}, SignatureCase{"gIF", true},
                                         SignatureCase{"GIX", false}, SignatureCase{"\xC7IF", false}));

TEST(GifReader, ShortHeaderIsNoGif) {
  Bytes h = header("GIF", 8, 8, 0);
  h.pop_back();
  ScreenDescriptor screen;
  size_t position = 0;
  EXPECT_FALSE(read_screen_descriptor(h, screen, position));
}

TEST(GifReader, ColourMaskFollowsPackedByteWithOrWithoutTable) {
  ScreenDescriptor screen;
  size_t position = 0;
  ASSERT_TRUE(read_screen_descriptor(header("GIF", 150, 140, 0x01), screen, position));
  EXPECT_EQ(screen.colour_mask, 3);
  EXPECT_EQ(screen.width, 150);
  EXPECT_EQ(screen.height, 140);
  EXPECT_EQ(position, 13u);

  Bytes b = header("GIF", 1, 1, 0x87);
  b.resize(b.size() + 768, 0x21);
  b.push_back(0x3B);
  ASSERT_TRUE(read_screen_descriptor(b, screen, position));
  EXPECT_EQ(screen.colour_mask, 255);
  EXPECT_EQ(position, 13u + 768);
}

// Records what the reader hands over.
struct RecordedImage {
  ImageDescriptor image;
  uint8_t colour_mask;
  Bytes colours;
  size_t colour_entries;
  Bytes data;
};
class Recorder : public GifImageSink {
 public:
  std::vector<RecordedImage> images;
  void take_image(const ImageDescriptor& image, uint8_t colour_mask, const ColourTable& colours,
                  const uint8_t* data, size_t length) override {
    images.push_back({image, colour_mask, Bytes(colours.rgb, colours.rgb + colours.size), colours.entries,
                      Bytes(data, data + length)});
  }
};

TEST(GifReader, ImagesReachTheSinkInFileOrderWithTheirMasksAndTables) {
  Bytes gif = header("GIF", 16, 16, 0x81);
  const Bytes global_table{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};  // 4 entries
  gif.insert(gif.end(), global_table.begin(), global_table.end());
  gif.insert(gif.end(), {0x21, 0xFE, 2, 'h', 'i', 0});  // a comment, passed over
  gif.insert(gif.end(), {0x2C, 1, 0, 2, 0, 3, 0, 4, 0, 0x40, 2, 2, 0xAA, 0xBB, 0});
  gif.push_back(0x00);  // a stray byte between blocks
  gif.insert(gif.end(), {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0x82});  // a local table of 8 entries
  gif.resize(gif.size() + 24, 0x21);
  gif.insert(gif.end(), {3, 1, 0xCC, 0});
  gif.push_back(0x3B);
  gif.insert(gif.end(), {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 1, 0xDD, 0});  // after the trailer

  ScreenDescriptor screen;
  size_t position = 0;
  ASSERT_TRUE(read_screen_descriptor(gif, screen, position));
  Recorder recorder;
  scan_blocks(gif, position, screen, recorder);
  ASSERT_EQ(recorder.images.size(), 2u);
  const RecordedImage& a = recorder.images[0];
  EXPECT_EQ(a.image.left, 1);
  EXPECT_EQ(a.image.top, 2);
  EXPECT_EQ(a.image.width, 3);
  EXPECT_EQ(a.image.height, 4);
  EXPECT_TRUE(a.image.interlaced);
  EXPECT_EQ(a.image.min_code_size, 2);
  EXPECT_EQ(a.colour_mask, 3);
  EXPECT_EQ(a.data, (Bytes{0xAA, 0xBB}));
  EXPECT_EQ(a.colours, global_table);
  EXPECT_EQ(a.colour_entries, 4u);
  const RecordedImage& b = recorder.images[1];
  EXPECT_EQ(b.colour_mask, 7);
  EXPECT_EQ(b.colours, Bytes(24, 0x21));
  EXPECT_EQ(b.colour_entries, 8u);
  EXPECT_EQ(b.image.min_code_size, 3);
  EXPECT_EQ(b.data, (Bytes{0xCC}));
}

TEST(GifReader, ImagesWithoutAnyTableGetNoColours) {
  Bytes gif = header("GIF", 8, 8, 0x01);
  gif.insert(gif.end(), {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 1, 0x44, 0, 0x3B});
  ScreenDescriptor screen;
  size_t position = 0;
  ASSERT_TRUE(read_screen_descriptor(gif, screen, position));
  Recorder recorder;
  scan_blocks(gif, position, screen, recorder);
  ASSERT_EQ(recorder.images.size(), 1u);
  EXPECT_EQ(recorder.images[0].colour_entries, 0u);
  EXPECT_EQ(recorder.images[0].colour_mask, 3);
}

TEST(GifReader, JoinPutsSubBlocksEndToEnd) {
  Bytes chain;
  for (uint8_t size : {255, 255, 10}) {
    chain.push_back(size);
    for (int k = 0; k < size; ++k) chain.push_back(uint8_t(k));
  }
  chain.push_back(0);
  chain.push_back(0x3B);
  size_t position = 0;
  const std::span<const uint8_t> data = join_image_data(chain, position);
  ASSERT_EQ(data.size(), 520u);
  for (size_t k = 0; k < data.size(); ++k) ASSERT_EQ(data[k], uint8_t(k < 510 ? k % 255 : k - 510)) << k;
  EXPECT_EQ(chain[position], 0x3B);  // right after the terminating zero
}

TEST(GifReader, JoinOfEmptyChainAndOfCutChain) {
  size_t position = 0;
  Bytes empty{0, 0x3B};
  EXPECT_TRUE(join_image_data(empty, position).empty());
  EXPECT_EQ(position, 1u);

  Bytes cut{3, 1, 2, 3, 200, 4, 5};  // the second sub-block is cut short
  position = 0;
  const std::span<const uint8_t> data = join_image_data(cut, position);
  EXPECT_EQ(Bytes(data.begin(), data.end()), (Bytes{1, 2, 3, 4, 5}));
  EXPECT_EQ(position, cut.size());
}

TEST(GifReader, DescriptorPassesOverLocalColourTable) {
  Bytes d{1, 0, 2, 0, 3, 0, 4, 0, 0xC1};  // interlaced, local table of 4 entries
  d.resize(d.size() + 12, 0xEE);
  d.push_back(2);  // minimum code size
  ImageDescriptor image;
  size_t position = 0;
  ASSERT_TRUE(read_image_descriptor(d, position, image));
  EXPECT_EQ(position, d.size());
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
  ImageDescriptor image;
  size_t position = 0;
  EXPECT_FALSE(read_image_descriptor(Bytes{1, 0, 2, 0, 3, 0, 4, 0, 0x00}, position, image));
}

// Decodes `bytes` as a whole file into a screen buffer of exactly the
// program's size for the file's logical screen, so that the sanitizers see
// any write past it.
void decode_all(const Bytes& bytes) {
  auto run = std::make_unique<PeltraRun>();
  run->input = bytes;
  if (!read_screen_descriptor(run->input, run->screen_descriptor, run->first_block)) return;
  run->screen = create_screen_buffer(round_up_to_8(run->screen_descriptor.width),
                                     round_up_to_8(run->screen_descriptor.height));
  ASSERT_TRUE(run->screen.bytes);
  convert_gif(*run);
}

// Every prefix of a small file, and damaged bytes in it, must decode without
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
      decode_all(damaged);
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
