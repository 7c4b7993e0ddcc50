#include "gif_reader.hpp"
#include "input_formats.hpp"

#include "conversion.hpp"
#include "options.hpp"
#include "test_kit.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <memory>
#include <vector>
#include <string_view>

namespace {

using Bytes = std::vector<uint8_t>;

// A GIF's 13 opening bytes: signature, version, screen size, packed byte.
const auto header = kit::gif_header;

struct SignatureCase {
  const char* signature;
  bool accepted;
};

class Signatures : public testing::TestWithParam<SignatureCase> {};

TEST_P(Signatures, CompareWithoutCase) {
  ScreenDescriptor logical_screen;
  size_t position = 0;
  EXPECT_EQ(read_screen_descriptor(header(GetParam().signature, 1, 1, 0), logical_screen, position), GetParam().accepted);
}

// A readable name for each signature: its bytes, letters as they are and
// any other byte in hex.
std::string signature_name(const testing::TestParamInfo<SignatureCase>& info) {
  std::string name;
  for (const char* p = info.param.signature; *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
      name += char(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "x%02X", unsigned(c));
      name += hex;
    }
  }
  return name + (info.param.accepted ? "_Accepted" : "_Refused");
}

INSTANTIATE_TEST_SUITE_P(GifReader, Signatures,
                         testing::Values(SignatureCase{"GIF", true}, SignatureCase{"gif", true},
                                         SignatureCase{"Gif", true}, SignatureCase{"gIF", true},
                                         SignatureCase{"GIX", false}, SignatureCase{"\xC7IF", false}),
                         signature_name);

TEST(GifReader, ShortHeaderIsNoGif) {
  Bytes h = header("GIF", 8, 8, 0);
  h.pop_back();
  ScreenDescriptor logical_screen;
  size_t position = 0;
  EXPECT_FALSE(read_screen_descriptor(h, logical_screen, position));
}

TEST(GifReader, ColourMaskFollowsPackedByteWithOrWithoutTable) {
  ScreenDescriptor logical_screen;
  size_t position = 0;
  ASSERT_TRUE(read_screen_descriptor(header("GIF", 150, 140, 0x01), logical_screen, position));
  EXPECT_EQ(logical_screen.colour_mask, 3);
  EXPECT_EQ(logical_screen.width, 150);
  EXPECT_EQ(logical_screen.height, 140);
  EXPECT_EQ(position, 13u);

  Bytes b = header("GIF", 1, 1, 0x87);
  b.resize(b.size() + 768, 0x21);
  b.push_back(0x3B);
  ASSERT_TRUE(read_screen_descriptor(b, logical_screen, position));
  EXPECT_EQ(logical_screen.colour_mask, 255);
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

  ScreenDescriptor logical_screen;
  size_t position = 0;
  ASSERT_TRUE(read_screen_descriptor(gif, logical_screen, position));
  Recorder recorder;
  scan_blocks(gif, position, logical_screen, recorder);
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
  ScreenDescriptor logical_screen;
  size_t position = 0;
  ASSERT_TRUE(read_screen_descriptor(gif, logical_screen, position));
  Recorder recorder;
  scan_blocks(gif, position, logical_screen, recorder);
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
  bool complete = false;
  const std::span<const uint8_t> data = join_image_data(chain, position, complete);
  EXPECT_TRUE(complete);
  ASSERT_EQ(data.size(), 520u);
  for (size_t k = 0; k < data.size(); ++k) ASSERT_EQ(data[k], uint8_t(k < 510 ? k % 255 : k - 510)) << k;
  EXPECT_EQ(chain[position], 0x3B);  // right after the terminating zero
}

TEST(GifReader, JoinOfEmptyChainAndOfCutChain) {
  size_t position = 0;
  bool complete = false;
  Bytes empty{0, 0x3B};
  EXPECT_TRUE(join_image_data(empty, position, complete).empty());
  EXPECT_TRUE(complete);
  EXPECT_EQ(position, 1u);

  Bytes cut{3, 1, 2, 3, 200, 4, 5};  // the second sub-block is cut short
  position = 0;
  const std::span<const uint8_t> data = join_image_data(cut, position, complete);
  EXPECT_EQ(Bytes(data.begin(), data.end()), (Bytes{1, 2, 3, 4, 5}));
  EXPECT_EQ(position, cut.size());
  EXPECT_FALSE(complete);

  Bytes no_zero{2, 1, 2};  // whole sub-blocks, but the terminating zero is missing
  position = 0;
  EXPECT_EQ(join_image_data(no_zero, position, complete).size(), 2u);
  EXPECT_FALSE(complete);
}

// Where the bytes end decides what the scan reports: before any image, no
// image; inside one (descriptor, local table, minimum code size, chain),
// that image cut short; after an image's terminating zero, a whole file,
// trailer or not.
TEST(GifReader, ScanTellsWhereTheBytesEnd) {
  Bytes gif = header("GIF", 8, 8, 0x01);                          // no global table: 13 bytes
  gif.insert(gif.end(), {0x21, 0xFE, 1, 'x', 0});                 // 13..17, a comment
  gif.insert(gif.end(), {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0x00, 2, 2, 0x44, 0x01, 0});  // 18..32
  gif.insert(gif.end(), {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0x80});    // 33..42, a local table of 2 colours
  gif.insert(gif.end(), {9, 9, 9, 8, 8, 8});                      // 43..48
  gif.insert(gif.end(), {2, 1, 0x44, 0, 0x3B});                   // 49..53
  for (size_t n = 0; n <= gif.size(); ++n) {
    Bytes cut(gif.begin(), gif.begin() + long(n));
    ScreenDescriptor logical_screen;
    size_t position = 0;
    if (!read_screen_descriptor(cut, logical_screen, position)) {
      EXPECT_LT(n, 13u);
      continue;
    }
    Recorder recorder;
    const GifScan scan = scan_blocks(cut, position, logical_screen, recorder);
    SCOPED_TRACE(n);
    if (n <= 18) {
      EXPECT_EQ(scan.images, 0u);
      EXPECT_FALSE(scan.cut_short);
    } else if (n < 33) {
      EXPECT_EQ(scan.images, 1u);
      EXPECT_TRUE(scan.cut_short);
      EXPECT_EQ(recorder.images.size(), n < 29 ? 0u : 1u);  // handed over once its minimum code size is there
    } else if (n == 33) {
      EXPECT_EQ(scan.images, 1u);
      EXPECT_FALSE(scan.cut_short);
    } else if (n < 53) {
      EXPECT_EQ(scan.images, 2u);
      EXPECT_TRUE(scan.cut_short);
    } else {
      EXPECT_EQ(scan.images, 2u);
      EXPECT_FALSE(scan.cut_short);
      EXPECT_EQ(recorder.images.size(), 2u);
    }
  }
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

// A GIF file's picture, decoded, and what reading its images found.
struct Decoded {
  Picture picture;
  InputFindings scan;
};

// Decodes `bytes` as a whole file, through the picture input, into a
// picture of exactly the program's size for the file's logical screen, so
// that the sanitizers see any write past it. Null when the bytes are no GIF.
std::unique_ptr<Decoded> decode_all(const Bytes& bytes) {
  Bytes copy = bytes;
  std::string refusal;
  const std::unique_ptr<PictureInput> input = open_gif(copy, refusal);
  if (!input) return nullptr;
  EXPECT_STREQ(input->format_name(), "gif");
  auto decoded = std::make_unique<Decoded>();
  decoded->picture = create_picture(round_up_to_8(input->width()), round_up_to_8(input->height()));
  if (!decoded->picture.bytes) return nullptr;
  decoded->scan = convert_images(*input, false, decoded->picture).input;
  return decoded;
}

Bytes screen_file_of(const Decoded& run) {
  Bytes screen_file(run.picture.bytes.get(), run.picture.bytes.get() + std::min<size_t>(run.picture.size, 4096));
  screen_file.resize(4096, 0);
  return screen_file;
}

// Every prefix of a small file, and damaged bytes in it, must decode without
// fault (run under the sanitizers this checks every read and write); each
// prefix is reported as what it is, and the whole file gives its pixels.
TEST(GifReader, EveryTruncationAndDamageIsSafe) {
  // 8 x 8, four colours, image at (0, 0) of 8 x 8, data: clear, 1, 6, end.
  Bytes gif = header("GIF", 8, 8, 0x81);
  gif.insert(gif.end(), {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3});
  gif.insert(gif.end(), {0x21, 0xF9, 4, 0, 0, 0, 0, 0});
  gif.insert(gif.end(), {0x2C, 0, 0, 0, 0, 8, 0, 8, 0, 0x40, 2, 2, 0x8C, 0x0B, 0, 0x3B});
  constexpr size_t image_start = 33, chain_end = 48;  // the 0x2C; the byte after the chain's zero
  for (size_t n = 0; n <= gif.size(); ++n) {
    const auto run = decode_all(Bytes(gif.begin(), gif.begin() + long(n)));
    SCOPED_TRACE(n);
    if (n < 13) {
      EXPECT_FALSE(run);
      continue;
    }
    ASSERT_TRUE(run);
    EXPECT_EQ(run->scan.images, n <= image_start ? 0u : 1u);
    EXPECT_EQ(run->scan.cut_short, n > image_start && n < chain_end);
    if (n >= chain_end) {
      // Pixels 1, 1, 1 at the left of row 0: plane 0 only.
      Bytes want(4096, 0);
      want[0] = 0xE0;
      EXPECT_EQ(screen_file_of(*run), want);
    }
    for (size_t flip = 0; flip < n; ++flip) {
      Bytes damaged(gif.begin(), gif.begin() + long(n));
      damaged[flip] ^= 0xFF;
      decode_all(damaged);
    }
  }
}

using kit::read_file;

struct RealFile {
  const char* name;  // the case folder under tests/cases/peltra, and the file's stem
  uint32_t images;
};

// The files of real encoders: whole, each gives the screen file that giflib's
// decoding gave its case; cut at every byte, each is told as having no image
// or as cut short inside an image whose number never goes down, except where
// the cut falls after a whole image; with bytes damaged, each is safe.
TEST(GifReader, RealFilesCutAndDamagedAreSafe) {
  const std::filesystem::path cases = GBTOOLS_CASES_DIR "/peltra";
  for (const RealFile& file : {RealFile{"animation", 3}, RealFile{"interlaced", 1}, RealFile{"two_colours", 1},
                               RealFile{"wide_table", 1}}) {
    SCOPED_TRACE(file.name);
    const std::string folder = std::string("gif_") + file.name;
    const Bytes gif = read_file(cases / folder / "files" / (std::string(file.name) + ".gif"));
    const Bytes want = read_file(cases / folder / "expect" / (std::string(file.name) + ".p"));
    ASSERT_FALSE(gif.empty());
    ASSERT_EQ(want.size(), 4096u);
    const auto whole = decode_all(gif);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->scan.images, file.images);
    EXPECT_FALSE(whole->scan.cut_short);
    EXPECT_EQ(screen_file_of(*whole), want);
    // The trailer alone missing: a whole file all the same.
    const auto no_trailer = decode_all(Bytes(gif.begin(), gif.end() - 1));
    ASSERT_TRUE(no_trailer);
    EXPECT_FALSE(no_trailer->scan.cut_short);
    EXPECT_EQ(screen_file_of(*no_trailer), want);

    uint32_t last_image = 0;
    size_t whole_cuts = 0;
    for (size_t n = 13; n + 1 < gif.size(); ++n) {
      const auto cut = decode_all(Bytes(gif.begin(), gif.begin() + long(n)));
      ASSERT_TRUE(cut) << n;
      EXPECT_GE(cut->scan.images, last_image) << n;
      EXPECT_LE(cut->scan.images, file.images) << n;
      if (cut->scan.images > 0 && !cut->scan.cut_short) ++whole_cuts;
      last_image = cut->scan.images;
    }
    // Only the cuts right after an image's terminating zero (and stray bytes
    // or extensions after it) hold every image they began.
    EXPECT_GE(whole_cuts, file.images - 1);
    EXPECT_LT(whole_cuts, gif.size() / 8);

    uint32_t seed = 7;
    for (int round = 0; round < 300; ++round) {
      Bytes damaged = gif;
      for (int k = 0; k < 3; ++k) {
        seed = seed * 1103515245u + 12345u;
        damaged[13 + (seed >> 8) % (damaged.size() - 13)] = uint8_t(seed >> 3);
      }
      const auto run = decode_all(damaged);
      ASSERT_TRUE(run);  // the header is never damaged
    }
  }
}

}  // namespace
namespace {

void collect(void* context, uint32_t, uint32_t, const uint8_t* pixels, size_t count) {
  auto& out = *static_cast<Bytes*>(context);
  out.insert(out.end(), pixels, pixels + count);
}

// Records what a picture input hands the converter: each image, its pixels
// by a look ahead and then by the one read.
class SeamRecorder : public ImageSink {
 public:
  struct Taken {
    SourceImage image;
    Bytes looked, read;
  };
  std::vector<Taken> images;
  void take_image(const SourceImage& image, ImagePixels* pixels) override {
    Taken taken{image, {}, {}};
    EXPECT_TRUE(pixels);
    if (!pixels) return;
    pixels->look_ahead(collect, &taken.looked);
    pixels->read(collect, &taken.read);
    images.push_back(taken);
  }
};

// Through the picture input a GIF's images come as indices with their
// rectangles, tables and the largest index any may hold; a look
// ahead leaves the decoder as it was; an image whose codes would pass 12
// bits is counted but not handed over.
TEST(GifReader, PictureInputHandsOverImagesOfIndices) {
  Bytes gif = header("GIF", 16, 8, 0x81);
  gif.insert(gif.end(), {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3});  // a global table of 4
  // 3 x 1 at (1, 2), interlaced: clear, 1, 6, end.
  gif.insert(gif.end(), {0x2C, 1, 0, 2, 0, 3, 0, 1, 0, 0x40, 2, 2, 0x8C, 0x0B, 0});
  gif.insert(gif.end(), {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0x00, 12, 1, 0x00, 0});  // codes of 13 bits
  // 2 x 1, a local table of 8: clear (8), 5, end (9), 4 bits each.
  gif.insert(gif.end(), {0x2C, 0, 0, 0, 0, 2, 0, 1, 0, 0x82});
  gif.resize(gif.size() + 24, 0x40);
  gif.insert(gif.end(), {3, 2, 0x58, 0x09, 0, 0x3B});
  std::string refusal;
  const std::unique_ptr<PictureInput> input = open_gif(gif, refusal);
  ASSERT_TRUE(input);
  EXPECT_EQ(input->width(), 16);
  EXPECT_EQ(input->height(), 8);
  SeamRecorder recorder;
  const InputFindings found = input->read_images(recorder);
  EXPECT_EQ(found.images, 3u);
  EXPECT_FALSE(found.cut_short);
  ASSERT_EQ(recorder.images.size(), 2u);
  const auto& a = recorder.images[0];
  EXPECT_EQ(a.image.rect.left, 1u);
  EXPECT_EQ(a.image.rect.top, 2u);
  EXPECT_EQ(a.image.rect.width, 3u);
  EXPECT_EQ(a.image.rect.height, 1u);
  EXPECT_EQ(a.image.colours.entries, 4u);
  EXPECT_EQ(a.image.largest_index, 3);
  EXPECT_EQ(a.image.samples, nullptr);
  EXPECT_EQ(a.read, (Bytes{1, 1, 1}));
  EXPECT_EQ(a.looked, a.read);
  const auto& b = recorder.images[1];
  EXPECT_EQ(b.image.colours.entries, 8u);
  EXPECT_EQ(b.image.largest_index, 7);
  EXPECT_EQ(b.read, (Bytes{5}));
  EXPECT_EQ(b.looked, b.read);
}

TEST(GifReader, PictureInputRefusesBytesThatAreNoGif) {
  Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I'};
  std::string refusal;
  EXPECT_FALSE(open_gif(png, refusal));
  EXPECT_EQ(refusal, " not a gif-file !\n");
  EXPECT_TRUE(starts_a_picture(png));  // a PNG's start is taken by its own format
  EXPECT_FALSE(starts_a_picture(Bytes{'G', 'I', 'X', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0}));
  EXPECT_TRUE(starts_a_picture(header("gif", 1, 1, 0)));
}

// The converter reads `longest_signature` bytes before it asks whether a
// file is a picture: each format must tell its files from that many bytes,
// and no fewer than its own signature's length may do.
TEST(InputFormats, EachFormatTellsItsFilesFromItsSignatureLength) {
  const Bytes png_start{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const Bytes gif_start = header("gif", 1, 1, 0);
  for (const InputFormat& format : input_formats) {
    SCOPED_TRACE(format.name);
    Bytes start = std::string_view(format.name) == "png" ? png_start : gif_start;
    ASSERT_EQ(start.size(), format.signature_length);
    EXPECT_LE(format.signature_length, longest_signature);
    EXPECT_TRUE(format.takes(start));
    start.pop_back();
    EXPECT_FALSE(format.takes(start));
  }
  static_assert(longest_signature == 13, "a GIF's whole header tells it");
}

}  // namespace

namespace {

// Each run a GifRows hands on: its row, its column and its pixels.
struct HandedRun {
  uint32_t row, column;
  Bytes pixels;
  bool operator==(const HandedRun&) const = default;
};

void record_run(void* context, uint32_t row, uint32_t column, const uint8_t* pixels, size_t count) {
  static_cast<std::vector<HandedRun>*>(context)->push_back({row, column, Bytes(pixels, pixels + count)});
}

// The runs a GifRows hands on for an image of width x height given
// `count` pixels 0, 1, 2, ... in the file's order, split into strings of
// `string` pixels as the decoder may hand them.
std::vector<HandedRun> rows_of(uint32_t width, uint32_t height, bool interlaced, size_t count, size_t string) {
  Bytes pixels(count);
  for (size_t k = 0; k < count; ++k) pixels[k] = uint8_t(k);
  std::vector<HandedRun> runs;
  std::vector<uint8_t> held{9, 9, 9};  // left from an image before
  GifRows rows(width, height, interlaced, record_run, &runs, held);
  for (size_t k = 0; k < count; k += string) GifRows::take(&rows, pixels.data() + k, std::min(string, count - k));
  rows.finish();
  return runs;
}

// The rows a one-column image's pixels land in, -1 for a pixel not handed.
std::vector<int> landing_rows(const std::vector<HandedRun>& runs, size_t count) {
  std::vector<int> rows(count, -1);
  for (const HandedRun& run : runs)
    for (uint8_t p : run.pixels) rows[p] = int(run.row);
  return rows;
}

struct InterlaceCase {
  const char* name;
  uint32_t height;
  size_t pixels;  // handed in, one column
  std::vector<int> rows;  // where each lands
};

const InterlaceCase kInterlaced[] = {
    {"Height10", 10, 10, {0, 8, 4, 2, 6, 1, 3, 5, 7, 9}},
    {"Height5PastTheEnd", 5, 6, {0, 4, 2, 1, 3, -1}},
    {"Height4", 4, 4, {0, 2, 1, 3}},
    {"Height3", 3, 3, {0, 2, 1}},
    {"Height2PastTheEnd", 2, 3, {0, 1, -1}},
    {"Height1PastTheEnd", 1, 2, {0, -1}},
    // The data ends in the first, the second, the third and the last pass.
    {"Height10CutInPass1", 10, 1, {0}},
    {"Height10CutInPass2", 10, 3, {0, 8, 4}},
    {"Height10CutInPass3", 10, 4, {0, 8, 4, 2}},
    {"Height10CutInPass4", 10, 7, {0, 8, 4, 2, 6, 1, 3}},
};

class InterlacedRows : public testing::TestWithParam<InterlaceCase> {};

// An interlaced image's rows are handed top to bottom, each once, whatever
// the strings the decoder hands; rows the data never reached are left out.
TEST_P(InterlacedRows, ComeTopToBottom) {
  const InterlaceCase& c = GetParam();
  for (size_t string : {size_t(1), size_t(2), size_t(64)}) {
    SCOPED_TRACE(string);
    const std::vector<HandedRun> runs = rows_of(1, c.height, true, c.pixels, string);
    EXPECT_EQ(landing_rows(runs, c.pixels), c.rows);
    for (size_t k = 1; k < runs.size(); ++k) EXPECT_LT(runs[k - 1].row, runs[k].row);
  }
}

INSTANTIATE_TEST_SUITE_P(GifRows, InterlacedRows, testing::ValuesIn(kInterlaced),
                         [](const auto& info) { return std::string(info.param.name); });

// Rows are split where a string crosses their end; a row cut short by the
// end of the data is handed as far as it goes; an image of no pixels hands
// none.
TEST(GifRows, RunsStopAtRowEndsAndPartRowsAreHanded) {
  EXPECT_EQ(rows_of(3, 2, false, 5, 4),
            (std::vector<HandedRun>{{0, 0, {0, 1, 2}}, {1, 0, {3}}, {1, 1, {4}}}));
  // 2 x 5 interlaced, cut inside row 2 (the third pass): rows 0 and 4
  // whole, row 2 in part, the odd rows not reached.
  EXPECT_EQ(rows_of(2, 5, true, 5, 3),
            (std::vector<HandedRun>{{0, 0, {0, 1}}, {2, 0, {4}}, {4, 0, {2, 3}}}));
  // Cut inside row 3 (the last pass): the even rows come whole, in order.
  EXPECT_EQ(rows_of(2, 5, true, 9, 9),
            (std::vector<HandedRun>{{0, 0, {0, 1}}, {1, 0, {6, 7}}, {2, 0, {4, 5}}, {3, 0, {8}}, {4, 0, {2, 3}}}));
  EXPECT_TRUE(rows_of(0, 4, true, 6, 3).empty());
  EXPECT_TRUE(rows_of(4, 0, false, 6, 3).empty());
}

}  // namespace
