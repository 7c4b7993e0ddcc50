#include "lzw_decoder.hpp"

#include "lzw_model.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <random>
#include <utility>
#include <vector>

namespace {

void collect(void* context, const uint8_t* pixels, size_t count) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  out->insert(out->end(), pixels, pixels + count);
}

std::vector<uint8_t> decode(LzwDecoder& d, uint8_t m, uint8_t mask, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> pixels;
  init_decoder(d, m);
  decode_image_data(d, data.data(), data.size(), mask, collect, &pixels);
  return pixels;
}

// Packs codes of the given widths least significant bit first.
std::vector<uint8_t> pack(const std::vector<std::pair<uint32_t, int>>& codes) {
  std::vector<uint8_t> out;
  uint64_t bits = 0;
  int count = 0;
  for (auto [code, width] : codes) {
    bits |= uint64_t(code) << count;
    count += width;
    while (count >= 8) {
      out.push_back(uint8_t(bits));
      bits >>= 8;
      count -= 8;
    }
  }
  if (count > 0) out.push_back(uint8_t(bits));
  return out;
}

struct Case {
  const char* name;
  uint8_t min_code_size;
  uint8_t colour_mask;
  std::vector<uint8_t> data;
  std::vector<uint8_t> pixels;
};

// A failing case is shown by its name, not by its bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

const Case kCases[] = {
    {"FirstCodeIsEnd", 2, 3, {0x05}, {}},
    {"EmptyData", 2, 3, {}, {}},
    {"TableCodeBelowNextCode", 2, 3, {0x8C, 0x0B}, {1, 1, 1}},
    {"CodeAboveNextCode", 2, 3, {0xCC, 0x0B}, {1, 1, 1}},
    {"CodeAfterClearIsTakenAsRoot", 2, 3, {0x74, 0x01}, {2}},
    {"WidthGrowsAfterFourthCode", 2, 3, {0x44, 0x34, 0x05}, {0, 1, 2, 3}},
    // clear, 1, 1, 6 (3 bits), end (4 bits): with an 8-colour table codes 6
    // and 7 are still table codes, as the code size says.
    {"WideColourTableKeepsTableCodes", 2, 7, pack({{4, 3}, {1, 3}, {1, 3}, {6, 3}, {5, 4}}), {1, 1, 1, 1}},
    {"SecondClearClearsAgain", 2, 3, pack({{4, 3}, {4, 3}, {1, 3}, {5, 3}}), {1}},
    {"EndAfterClearEnds", 2, 3, pack({{4, 3}, {5, 3}, {1, 3}}), {}},
    {"DataWithoutClearStartsWithRoot", 2, 3, pack({{1, 3}, {2, 3}, {6, 3}, {5, 3}}), {1, 2, 1, 2}},
    {"FirstTableCodeWithoutClearIsMasked", 2, 3, pack({{6, 3}, {5, 3}}), {2}},
    // clear, 1, then code 3 whose last bit lies past the data: taken as 0.
    {"CutLastCodeIsDecoded", 2, 3, {0xCC}, {1, 3}},
    {"MinCodeSizeEight", 8, 255, pack({{256, 9}, {200, 9}, {258, 9}, {257, 9}}), {200, 200, 200}},
    {"RootsAboveColourMaskAreMasked", 8, 3, pack({{256, 9}, {6, 9}, {257, 9}}), {2}},
    // Entry 6 is the previous string (1) and the first pixel of this one (2).
    {"EntryIsPreviousStringAndFirstPixel", 2, 3, pack({{4, 3}, {1, 3}, {2, 3}, {6, 3}, {5, 4}}), {1, 2, 1, 2}},
    // m = 1: 2-bit codes, 3 bits once entry 4 is made.
    {"MinCodeSizeOneStartsAtTwoBits", 1, 1, pack({{2, 2}, {1, 2}, {0, 2}, {4, 3}, {3, 3}}), {1, 0, 1, 0}},
    // m = 11: 12-bit codes from the start; 2050 is the first free code.
    {"MinCodeSizeElevenStartsAtTwelveBits", 11, 255, pack({{2048, 12}, {5, 12}, {2050, 12}, {2049, 12}}),
     {5, 5, 5}},
};

class DecoderCases : public testing::TestWithParam<Case> {};

TEST_P(DecoderCases, YieldsPixels) {
  auto d = std::make_unique<LzwDecoder>();
  const Case& c = GetParam();
  EXPECT_EQ(decode(*d, c.min_code_size, c.colour_mask, c.data), c.pixels);
}

INSTANTIATE_TEST_SUITE_P(LzwDecoder, DecoderCases, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LzwDecoder, TablesCarryOverToTheNextImage) {
  auto d = std::make_unique<LzwDecoder>();
  decode(*d, 2, 3, {0x8C, 0x0B});  // entry 6 = 1, 1
  // With m = 3 and colour mask 3, code 6 is neither a root nor an entry of
  // this image: it reads the earlier image's entry.
  EXPECT_EQ(decode(*d, 3, 3, pack({{8, 4}, {2, 4}, {6, 4}, {9, 4}})), (std::vector<uint8_t>{2, 1, 1}));
}

TEST(LzwDecoder, FullTableStaysTwelveBitsWide) {
  auto d = std::make_unique<LzwDecoder>();
  // clear, then root 0 over and over: every code makes an entry, until the
  // table is full; the widths follow the encoder's rule.
  std::vector<std::pair<uint32_t, int>> codes{{4, 3}, {0, 3}};
  uint32_t next = 6;
  int width = 3;
  while (next < 4096) {
    codes.push_back({0, width});
    ++next;
    if (next >= (1u << width) && width < 12) ++width;
  }
  codes.push_back({4095, 12});
  codes.push_back({1, 12});
  codes.push_back({5, 12});
  const std::vector<uint8_t> data = pack(codes);
  std::vector<uint8_t> pixels = decode(*d, 2, 3, data);
  EXPECT_EQ(d->prefix_table[4095], 0);
  EXPECT_EQ(d->suffix_table[4095], 0);
  // Every entry is 0, 0: the roots, entry 4095 as two pixels, then the root
  // 1, read 12 bits wide as the encoder wrote it, and the end code.
  ASSERT_EQ(pixels.size(), 1u + (4096 - 6) + 2 + 1);
  EXPECT_EQ(pixels.back(), 1);  // code 1 after the full table is still the root 1
}

TEST(LzwDecoder, LoopingPrefixChainEnds) {
  auto d = std::make_unique<LzwDecoder>();
  // clear, 1, 7, 7 makes entry 7 its own prefix; the next 7 (4 bits wide)
  // walks that loop until the stack is full.
  std::vector<uint8_t> pixels = decode(*d, 2, 3, pack({{4, 3}, {1, 3}, {7, 3}, {7, 3}, {7, 4}, {5, 4}}));
  EXPECT_EQ(d->prefix_table[7], 7);
  EXPECT_EQ(pixels.size(), 1u + 2u + 3u + output_stack_size);
}

// A code stream that an encoder might write (each code at most the next
// free one, clears when the table is full) or, now and then, anything:
// codes past the table, codes between the roots and the first free one,
// no clear at the start, long runs of one string.
std::vector<uint8_t> random_stream(std::mt19937& random, uint8_t m, size_t codes) {
  std::vector<std::pair<uint32_t, int>> out;
  const uint32_t clear = 1u << m, first_free = clear + 2;
  uint32_t next = first_free;
  int width = m + 1;
  const bool wild = random() % 3 == 0;
  const bool runs = random() % 3 == 0;  // the newest entry again and again: strings hundreds long
  if (random() % 4) out.push_back({clear, width});
  for (size_t k = 0; k < codes; ++k) {
    uint32_t code;
    const uint32_t r = random() % 100;
    if (wild && r < 8) code = random() % (1u << width);
    else if (r < (runs ? 90 : 40) && next > first_free)
      code = next - 1 - random() % std::min<uint32_t>(next - first_free, runs ? 1 : 8);
    else if (r < (runs ? 95 : 45)) code = next;  // the string not in the table yet
    else code = random() % clear;
    if (code == clear || (code == clear + 1 && !(wild && r < 2))) code = 0;
    out.push_back({code, width});
    if (code == clear) {
      next = first_free;
      width = m + 1;
      continue;
    }
    if (next < 4096) ++next;
    if (next >= (1u << width) && width < 12) ++width;
    if (next == 4096 && random() % 2) {
      out.push_back({clear, width});
      next = first_free;
      width = m + 1;
    }
  }
  if (random() % 2) out.push_back({clear + 1, width});
  std::vector<uint8_t> data = pack(out);
  if (random() % 4 == 0 && !data.empty()) data.resize(random() % data.size());  // cut short
  return data;
}

// The decoder that writes strings from its length tables gives the pixels
// and leaves the tables that a plain walk of every string does, image after
// image, with tables carried over between images of other code sizes and
// colour masks.
TEST(LzwDecoder, FastStringsMatchThePlainWalk) {
  std::mt19937 random(2024);
  for (int run = 0; run < 60; ++run) {
    auto fast = std::make_unique<LzwDecoder>();
    auto plain = std::make_unique<LzwModel>();
    for (int image = 0; image < 6; ++image) {
      const uint8_t m = uint8_t(random() % 4 == 0 ? random() % 12 : 2 + random() % 7);
      const uint8_t mask = uint8_t((1u << (1 + random() % 8)) - 1);
      const std::vector<uint8_t> data = random_stream(random, m, random() % 3 ? 500 : 20000);
      std::vector<uint8_t> a;
      init_decoder(*fast, m);
      decode_image_data(*fast, data.data(), data.size(), mask, collect, &a);
      ASSERT_EQ(a, plain->decode(m, mask, data.data(), data.size())) << "run " << run << " image " << image;
      ASSERT_EQ(fast->prefix_table, plain->prefix);
      ASSERT_EQ(fast->suffix_table, plain->suffix);
    }
  }
}

}  // namespace
