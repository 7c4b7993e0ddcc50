#include "png_sums.hpp"
#include "stb_codecs.hpp"

#include <gtest/gtest.h>

#include <algorithm>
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
  const size_t n = data.size();
  std::vector<uint8_t> z{0x78, 0x01, 0x01, uint8_t(n), uint8_t(n >> 8), uint8_t(~n), uint8_t(~n >> 8)};
  z.resize(7 + n + 4);
  std::copy(data.begin(), data.end(), z.begin() + 7);
  const uint32_t sum = adler32(data.data(), n);
  for (int k = 0; k < 4; ++k) z[7 + n + size_t(k)] = uint8_t(sum >> (24 - 8 * k));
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

#include <stb_image.h>

#include <string>

#include "png_reader.hpp"

namespace {

// A PNG built chunk by chunk, every CRC right.
struct PngBuilder {
  std::vector<uint8_t> bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  PngBuilder& chunk(const char* type, const std::vector<uint8_t>& data) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(uint8_t(data.size() >> shift));
    const size_t start = bytes.size();
    bytes.insert(bytes.end(), type, type + 4);
    bytes.insert(bytes.end(), data.begin(), data.end());
    const uint32_t crc = crc32(&bytes[start], bytes.size() - start);
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(uint8_t(crc >> shift));
    return *this;
  }
  PngBuilder& header(uint32_t width, uint32_t height, uint8_t colour_type) {
    std::vector<uint8_t> h;
    for (uint32_t v : {width, height})
      for (int shift = 24; shift >= 0; shift -= 8) h.push_back(uint8_t(v >> shift));
    h.insert(h.end(), {8, colour_type, 0, 0, 0});
    return chunk("IHDR", h);
  }
};

// One chunk of a case: its type and, for IDAT, the part [from, to) of the
// picture's zlib stream (to of 0: the rest), or none of it.
struct CaseChunk {
  const char* type;
  size_t from = 0, to = 0;
  bool empty = false;
};

struct ChunkOrderCase {
  const char* name;
  uint8_t colour_type;  // 0 grey, 2 RGB, 3 indexed
  std::vector<CaseChunk> chunks;
  uint32_t width = 5, height = 3;
};

// A picture's rows, each a filter byte (sub, up, average and Paeth in
// turn for colours; none for indices, which must stay within the palette)
// and its samples.
std::vector<uint8_t> filtered_rows(uint8_t colour_type, uint32_t width, uint32_t height) {
  const size_t samples = colour_type == 2 ? 3 : 1;
  std::vector<uint8_t> rows;
  for (uint32_t y = 0; y < height; ++y) {
    rows.push_back(colour_type == 3 ? 0 : uint8_t(1 + y % 4));
    for (size_t x = 0; x < width * samples; ++x)
      rows.push_back(colour_type == 3 ? uint8_t((x + y) % 3) : uint8_t(x * 37 + y * 11));
  }
  return rows;
}

// A zlib stream of stored blocks of at most 65,535 bytes holding `data`.
std::vector<uint8_t> stored_blocks(const std::vector<uint8_t>& data) {
  std::vector<uint8_t> z{0x78, 0x01};
  for (size_t done = 0; done < data.size();) {
    const size_t n = std::min<size_t>(data.size() - done, 65535);
    const bool final = done + n == data.size();
    z.insert(z.end(), {uint8_t(final), uint8_t(n), uint8_t(n >> 8), uint8_t(~n), uint8_t(~n >> 8)});
    z.insert(z.end(), data.begin() + std::ptrdiff_t(done), data.begin() + std::ptrdiff_t(done + n));
    done += n;
  }
  const uint32_t sum = adler32(data.data(), data.size());
  for (int shift = 24; shift >= 0; shift -= 8) z.push_back(uint8_t(sum >> shift));
  return z;
}

// The picture data is read once here and handed to the decoder ready, its
// IDAT chunks put together: the pixels and refusals must be those of the
// decoder reading the file alone, whatever the order of the chunks around
// and between the IDAT chunks (an empty one included, which the decoder
// does not count as data).
TEST(PngReader, DecodesAsTheDecoderAloneWhateverTheChunkOrder) {
  const std::vector<ChunkOrderCase> cases = {
      {"one_data_chunk", 2, {{"IDAT"}}},
      {"data_in_three_chunks", 2, {{"IDAT", 0, 3}, {"IDAT", 3, 3}, {"tEXt"}, {"IDAT", 3, 20}, {"IDAT", 20, 0}}},
      {"empty_data_chunk_then_transparency", 0, {{"IDAT", 0, 0, true}, {"tRNS"}, {"IDAT"}}},
      {"transparency_between_data_chunks", 0, {{"IDAT", 0, 4}, {"tRNS"}, {"IDAT", 4, 0}}},
      {"unknown_critical_chunk_between", 2, {{"IDAT", 0, 4}, {"ABCD"}, {"IDAT", 4, 0}}},
      {"second_header_between", 2, {{"IDAT", 0, 4}, {"IHDR"}, {"IDAT", 4, 0}}},
      {"indexed_palette_after_data", 3, {{"PLTE"}, {"IDAT", 0, 5}, {"PLTE"}, {"IDAT", 5, 0}}},
      {"indexed_empty_data_before_palette", 3, {{"IDAT", 0, 0, true}, {"PLTE"}, {"IDAT"}}},
      {"no_data", 2, {{"tEXt"}}},
      // More than one stored block's worth (72,120 bytes), the chunks split inside a block.
      {"data_past_one_stored_block", 2, {{"IDAT", 0, 40000}, {"IDAT", 40000, 0}}, 200, 120},
  };
  const std::vector<uint8_t> text{'a', 0, 'b'};
  for (const ChunkOrderCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> stream = stored_blocks(filtered_rows(c.colour_type, c.width, c.height));
    PngBuilder png;
    png.header(c.width, c.height, c.colour_type);
    int palettes = 0;
    for (const CaseChunk& part : c.chunks) {
      const std::string type = part.type;
      if (type == "IDAT") {
        const size_t to = part.to ? part.to : stream.size();
        png.chunk("IDAT", part.empty ? std::vector<uint8_t>{}
                                : std::vector<uint8_t>(stream.begin() + std::ptrdiff_t(part.from),
                                                       stream.begin() + std::ptrdiff_t(to)));
      } else if (type == "PLTE") {
        const uint8_t shift = uint8_t(palettes++ * 50);
        png.chunk("PLTE", {uint8_t(10 + shift), 20, 30, 40, uint8_t(50 + shift), 60, 70, 80, uint8_t(90 + shift)});
      } else if (type == "tRNS") {
        png.chunk("tRNS", {0, 11});
      } else if (type == "IHDR") {
        png.chunk("IHDR", {0, 0, 0, 5, 0, 0, 0, 3, 8, c.colour_type, 0, 0, 0});
      } else {
        png.chunk(part.type, text);
      }
    }
    png.chunk("IEND", {});

    DecodedPng decoded;
    ASSERT_EQ(read_png_header(png.bytes, decoded.header), PngStatus::read);
    std::vector<uint8_t> bytes = png.bytes;
    const PngStatus status = decode_png(bytes, decoded);
    int width = 0, height = 0, channels = 0;
    const int wanted = c.colour_type == 3 ? 3 : decoded.channels ? decoded.channels : 1;
    std::unique_ptr<uint8_t[], FreePixels> alone(
        stbi_load_from_memory(png.bytes.data(), int(png.bytes.size()), &width, &height, &channels, wanted));
    ASSERT_EQ(status == PngStatus::read, alone != nullptr);
    if (!alone) continue;
    ASSERT_EQ(uint32_t(width), c.width);
    ASSERT_EQ(uint32_t(height), c.height);
    for (size_t i = 0; i < size_t(c.width) * c.height; ++i) {
      for (int k = 0; k < wanted; ++k) {
        const uint8_t got = c.colour_type == 3 ? decoded.palette.at(3 * decoded.pixels[i] + size_t(k))
                                               : decoded.pixels[i * size_t(wanted) + size_t(k)];
        ASSERT_EQ(got, alone[i * size_t(wanted) + size_t(k)]) << "pixel " << i << " sample " << k;
      }
    }
  }
}

}  // namespace
