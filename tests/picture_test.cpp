#include "picture.hpp"

#include "placement_model.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace {

// A picture of exactly the program's size, so that the sanitizers see
// a write one byte past it; `bytes` is a copy taken for comparing.
struct Canvas {
  uint16_t width, height;
  Picture buffer;
  std::vector<uint8_t> bytes;
  Canvas(uint16_t w, uint16_t h) : width(w), height(h), buffer(create_picture(w, h)) {}
  uint8_t* data() { return buffer.bytes.get(); }
  const std::vector<uint8_t>& snapshot() {
    bytes.assign(data(), data() + buffer.size);
    return bytes;
  }
};

struct Image {
  ImageRect rect;
};

Image image_at(uint32_t left, uint32_t top, uint32_t width, uint32_t height) {
  return Image{ImageRect{left, top, width, height}};
}

// Hands pixels that come row after row to the walk as runs of rows, as an
// input does, split at each row's end; `k` counts the pixels handed.
struct RowFeed {
  uint32_t width;
  size_t k = 0;
  void feed(RasterWalk& walk, const uint8_t* pixels, size_t count) {
    while (width > 0 && count > 0) {
      const size_t run = std::min<size_t>(count, width - k % width);
      put_pixels(&walk, uint32_t(k / width), uint32_t(k % width), pixels, run);
      k += run;
      pixels += run;
      count -= run;
    }
  }
};

TEST(Picture, SizeCoversEveryCharacterColumn) {
  EXPECT_EQ(picture_size(160, 144), 5760u);
  EXPECT_EQ(picture_size(256, 256), 16384u);  // past 32,767 pixels
  EXPECT_EQ(picture_size(150, 140), 19u * 2 * 140);  // partial column kept
  EXPECT_EQ(picture_size(65535, 65535), 8192u * 2 * 65535);
  EXPECT_EQ(picture_size(0, 144), 0u);
}

// One pixel placed alone, as an image of 1 x 1 at (column, row).
void put_at(Canvas& s, uint32_t column, uint32_t row, uint8_t value) {
  RasterWalk walk;
  start_walk(walk, s.buffer, ImageRect{column, row, 1, 1});
  put_pixels(&walk, 0, 0, &value, 1);
  end_walk(walk);
}

TEST(Picture, PixelSetsBothPlanes) {
  Canvas s(160, 144);
  put_at(s, 0, 0, 3);
  EXPECT_EQ(s.snapshot()[0], 0x80);
  EXPECT_EQ(s.bytes[1], 0x80);
}

TEST(Picture, PixelFindsColumnAndRow) {
  Canvas s(16, 16);
  put_at(s, 9, 3, 2);
  EXPECT_EQ(s.snapshot()[38], 0x00);
  EXPECT_EQ(s.bytes[39], 0x40);
}

TEST(Picture, PixelsCombineAndLargeValuesAndOutsideAreNotDrawn) {
  Canvas s(16, 16);
  put_at(s, 5, 5, 1);
  put_at(s, 5, 5, 2);
  put_at(s, 5, 5, 0);
  EXPECT_EQ(s.snapshot()[10], 0x04);
  EXPECT_EQ(s.bytes[11], 0x04);
  std::vector<uint8_t> before = s.bytes;
  for (int v = 4; v < 256; ++v) put_at(s, 1, 1, uint8_t(v));
  put_at(s, 16, 0, 3);
  put_at(s, 0, 16, 3);
  put_at(s, 65536, 0, 3);  // no 16-bit wrap to column 0
  EXPECT_EQ(s.snapshot(), before);
}

// Feeds `count` pixels, the k-th being 1, as one string through the walk,
// or through the plain model.
std::vector<uint8_t> place(Canvas& s, const Image& image, size_t count, size_t lit, bool model) {
  std::vector<uint8_t> pixels(count, 0);
  if (lit < count) pixels[lit] = 1;
  if (model) {
    place_alone(s.buffer, image.rect, false, nullptr, pixels);
  } else {
    RasterWalk walk;
    start_walk(walk, s.buffer, image.rect);
    RowFeed{image.rect.width}.feed(walk, pixels.data(), pixels.size());
    end_walk(walk);
  }
  return s.snapshot();
}

// The position in the picture of every pixel of the stream; -1 when dropped.
std::vector<std::pair<int, int>> positions(uint16_t w, uint16_t h, const Image& image,
                                           size_t count, bool model) {
  std::vector<std::pair<int, int>> out;
  for (size_t k = 0; k < count; ++k) {
    Canvas s(w, h);
    std::vector<uint8_t> bytes = place(s, image, count, k, model);
    std::pair<int, int> at{-1, -1};
    for (int c = 0; c < w; ++c)
      for (int r = 0; r < h; ++r)
        if (bytes[size_t(c / 8) * 2 * h + 2 * r] & (0x80 >> (c % 8))) at = {c, r};
    out.push_back(at);
  }
  return out;
}

struct WalkCase {
  const char* name;
  Image image;
  size_t pixels;
  std::vector<std::pair<int, int>> expected;
};

std::vector<std::pair<int, int>> column_zero(std::vector<int> rows) {
  std::vector<std::pair<int, int>> out;
  for (int r : rows) out.push_back(r < 0 ? std::pair{-1, -1} : std::pair{0, r});
  return out;
}

const WalkCase kWalks[] = {
    {"RowsLeftToRight", image_at(2, 1, 3, 2), 7, {{2, 1}, {3, 1}, {4, 1}, {2, 2}, {3, 2}, {4, 2}, {-1, -1}}},
    {"OneColumnPastTheLastRow", image_at(0, 0, 1, 5), 6, column_zero({0, 1, 2, 3, 4, -1})},
    {"ClippedAtRightEdge", image_at(12, 0, 6, 1), 7, {{12, 0}, {13, 0}, {14, 0}, {15, 0}, {-1, -1}, {-1, -1}, {-1, -1}}},
    {"WidthZero", image_at(0, 0, 0, 4), 3, {{-1, -1}, {-1, -1}, {-1, -1}}},
    {"HeightZero", image_at(0, 0, 4, 0), 3, {{-1, -1}, {-1, -1}, {-1, -1}}},
    // left + x passes 65,535: such pixels lie outside, never at column 0.
    {"NoWrapPastColumn65535", image_at(65534, 0, 4, 1), 4, {{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}}},
    {"NoWrapPastRow65535", image_at(0, 65535, 1, 3), 3, {{-1, -1}, {-1, -1}, {-1, -1}}},
};

class Walks : public testing::TestWithParam<WalkCase> {};

TEST_P(Walks, PlacePixelsInOrder) {
  const WalkCase& c = GetParam();
  EXPECT_EQ(positions(16, 16, c.image, c.pixels, false), c.expected) << "as one string";
  EXPECT_EQ(positions(16, 16, c.image, c.pixels, true), c.expected) << "by the model";
}

INSTANTIATE_TEST_SUITE_P(RasterWalk, Walks, testing::ValuesIn(kWalks),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RasterWalk, ImageEightWideAtColumn156KeepsFourColumns) {
  Canvas s(160, 8);
  RasterWalk walk;
  const Image image = image_at(156, 0, 8, 2);
  start_walk(walk, s.buffer, image.rect);
  std::vector<uint8_t> pixels(16, 3);
  RowFeed{image.rect.width}.feed(walk, pixels.data(), pixels.size());
  end_walk(walk);
  s.snapshot();
  const size_t column = 19 * 2 * 8;
  EXPECT_EQ(s.bytes[column + 0], 0x0F);
  EXPECT_EQ(s.bytes[column + 1], 0x0F);
  EXPECT_EQ(s.bytes[column + 2], 0x0F);
  EXPECT_EQ(s.bytes[column + 3], 0x0F);
  EXPECT_EQ(s.bytes[column + 4], 0x00);
}

}  // namespace

namespace {

// Strings of pixels are placed exactly as the plain model places the same
// pixels one at a time, for values of every kind, images partly outside the
// picture, and with or without a shade table; the pixels not drawn are
// counted alike.
TEST(RasterWalk, StringsMatchSinglePixels) {
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t n) { seed = seed * 1103515245u + 12345u; return (seed >> 8) % n; };
  for (int round = 0; round < 300; ++round) {
    // Rows long enough for the steps of 32 and 64 pixels.
    const uint16_t w = uint16_t(8 + next(200)), h = uint16_t(1 + next(30));
    const Image image = image_at(next(w + 8), next(h + 4), next(220), next(40));
    std::vector<uint8_t> pixels(next(6000));
    // Every third round without shades has values of 0 to 3 only, and says so.
    const bool below_4 = round % 6 == 4;
    for (auto& p : pixels) p = uint8_t(next(4) == 0 && !below_4 ? next(256) : next(4));
    std::array<uint8_t, 256> shades;
    for (auto& v : shades) v = uint8_t(next(6));
    const uint8_t* table = round % 2 ? shades.data() : nullptr;
    Canvas one(w, h), all(w, h);
    RasterWalk b;
    // Over an image placed before (every third round) the pixels are ORed in.
    if (round % 3 == 1) {
      const Image below = image_at(next(w), next(h), next(w) + 1, next(h) + 1);
      std::vector<uint8_t> values(size_t(below.rect.width) * below.rect.height);
      for (auto& v : values) v = uint8_t(next(4));
      place_alone(one.buffer, below.rect, false, nullptr, values);
      start_walk(b, all.buffer, below.rect);
      RowFeed{below.rect.width}.feed(b, values.data(), values.size());
      end_walk(b);
      b.undrawn = 0;
    }
    const uint64_t undrawn = place_alone(one.buffer, image.rect, false, table, pixels);
    start_walk(b, all.buffer, image.rect, table);
    b.below_4 = below_4;
    RowFeed feed{image.rect.width};
    for (size_t k = 0; k < pixels.size() && k < size_t(image.rect.width) * image.rect.height;) {
      // Now and then one long string, past the shaded stretch of 256.
      const size_t n = std::min<size_t>(pixels.size() - k, next(8) == 0 ? 600 : 1 + next(70));
      feed.feed(b, pixels.data() + k, std::min<size_t>(n, size_t(image.rect.width) * image.rect.height - k));
      k += n;
    }
    end_walk(b);
    ASSERT_EQ(one.snapshot(), all.snapshot()) << "round " << round;
    ASSERT_EQ(undrawn, b.undrawn) << "round " << round;
  }
}

}  // namespace

namespace {

// A survey flags each index that lands inside the picture and places
// nothing; flags go on being set beside a placing walk.
TEST(RasterWalk, SurveyFlagsIndicesInsideThePictureOnly) {
  Canvas canvas(16, 8);
  RasterWalk walk;
  std::array<uint8_t, 256> used{};
  start_walk(walk, canvas.buffer, ImageRect{12, 6, 6, 3});
  walk.used = used.data();
  walk.survey_only = true;
  // Rows 6 and 7 are inside, columns 12 to 15; row 8 and columns 16, 17 are not.
  const std::vector<uint8_t> pixels{1, 2, 3, 4, 200, 201, 5, 6, 7, 8, 202, 203, 250, 251, 252, 253, 254, 255};
  RowFeed{6}.feed(walk, pixels.data(), pixels.size());
  end_walk(walk);
  EXPECT_EQ(canvas.snapshot(), std::vector<uint8_t>(canvas.buffer.size, 0));
  EXPECT_EQ(walk.undrawn, 0u);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(used[size_t(i)], (i >= 1 && i <= 8) ? 1 : 0) << i;

  std::array<uint8_t, 256> placed{};
  start_walk(walk, canvas.buffer, ImageRect{0, 0, 2, 1});
  EXPECT_EQ(walk.used, nullptr);  // a new walk starts without flags
  walk.used = placed.data();
  const uint8_t two[] = {3, 9};
  put_pixels(&walk, 0, 0, two, 2);
  end_walk(walk);
  EXPECT_EQ(canvas.snapshot()[0], 0x80);
  EXPECT_EQ(walk.undrawn, 1u);
  EXPECT_EQ(placed[3] + placed[9], 2);
}

}  // namespace
