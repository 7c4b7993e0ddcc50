// Grey sprites in two object palettes: the palette's place in an attribute
// byte, the marks of drawn pixels that tell a drawn white from clear, and
// the objects' palettes and registers made from them.
#include <gtest/gtest.h>

#include <vector>

#include "conversion.hpp"
#include "hardware.hpp"
#include "picture.hpp"
#include "sprites.hpp"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(AttributeBits, PaletteNumberAtItsPlace) {
  struct Row {
    AttributeBits bits;
    uint32_t number;
    uint8_t byte;
  };
  // The first two rows put the number in the low bits, while grey objects have one bit for it,
  // 0x10, so number 1 becomes 0x10 and number 0 leaves the byte clear. A grey background has no
  // place for a number, so even number 1 gives 0x00.
  for (const Row& row : {Row{hardware::colour_objects.attributes, 5, 0x05},
                         Row{hardware::colour_background.attributes, 7, 0x07},
                         Row{hardware::grey_objects.attributes, 1, 0x10},
                         Row{hardware::grey_objects.attributes, 0, 0x00},
                         Row{hardware::grey_background.attributes, 1, 0x00}}) {
    EXPECT_EQ(row.bits.palette_bits(row.number), row.byte);
    // A layout without a palette field loses the number, so there is nothing to read back.
    if (row.bits.palette) {
      // 0x60 sets two bits outside both palette fields, so the reading has to mask them off: 0x65
      // must still give 5, and 0x70 must give 1.
      EXPECT_EQ(row.bits.palette_number(uint8_t(row.byte | 0x60)), row.number);
    }
  }
}

// Indices handed over row by row.
class GivenIndices : public ImagePixels {
 public:
  // The width must not be 0, or the loop in read would never advance. The indices should fill
  // whole rows, since read hands out a full width each time.
  GivenIndices(Bytes indices, uint32_t width) : indices_(std::move(indices)), width_(width) {}
  void read(RowSink sink, void* context) override {
    for (size_t k = 0; k < indices_.size(); k += width_) sink(context, uint32_t(k / width_), 0, &indices_[k], width_);
  }
  // Reading uses nothing up, so looking ahead can hand over the same rows and a later read starts
  // again at row 0.
  void look_ahead(RowSink sink, void* context) override { read(sink, context); }

 private:
  Bytes indices_;
  uint32_t width_;
};

// One image of indices, 8 pixels wide, with a clear index.
class OneImage : public PictureInput {
 public:
  // A negative clear index means that the image has none. Height comes from the indices, so they
  // should be a multiple of 8.
  OneImage(Bytes indices, Bytes table, int clear) : indices_(std::move(indices)), table_(std::move(table)), clear_(clear) {}
  const char* format_name() const override { return "given"; }
  uint16_t width() const override { return 8; }
  uint16_t height() const override { return uint16_t(indices_.size() / 8); }
  InputFindings read_images(ImageSink& sink) override {
    SourceImage image;
    image.rect = {0, 0, 8, uint32_t(indices_.size() / 8)};
    // The table is lent as a pointer into table_ with three bytes to a colour: the 15 bytes of
    // greys give 5 colours.
    image.colours = ColourTable{table_.data(), table_.size(), table_.size() / 3};
    if (clear_ >= 0) image.clear.set(size_t(clear_));
    // The pixels live on the stack until this method returns, so the sink has to read them within
    // take_image.
    GivenIndices pixels(indices_, 8);
    sink.take_image(image, &pixels);
    return InputFindings{1, false};
  }

 private:
  Bytes indices_, table_;
  int clear_;
};

unsigned value_at(const Picture& picture, uint32_t x, uint32_t y) {
  // Bytes run down a column of characters before the next column starts, two to a row, the low
  // plane first. In a picture 8 high, pixel (9, 3) is at byte 1 * 16 + 6 = 22, under bit 0x40.
  const uint8_t* row = picture.bytes.get() + (x / 8) * 2 * size_t(picture.height) + 2 * y;
  const uint8_t bit = uint8_t(0x80 >> (x % 8));
  return ((row[0] & bit) ? 1u : 0u) | ((row[1] & bit) ? 2u : 0u);
}

// The four greys at indices 0 to 3, magenta at 4.
const Bytes greys{255, 255, 255, 170, 170, 170, 85, 85, 85, 0, 0, 0, 255, 0, 255};

TEST(DrawnMarks, TheClearIndexIsUnmarkedAndDrawsNothingWithOrWithoutShades) {
  const Bytes indices{0, 1, 2, 3, 4, 4, 0, 3};
  // The colours are listed from white to black, so an index and the shade of its colour are the
  // same number, and one expectation serves both ways of converting.
  for (bool shades : {false, true}) {
    SCOPED_TRACE(shades ? "-c" : "indices");
    Picture picture = create_picture(8, 1);
    // The marks must be there before the conversion, which fills them in as it draws.
    ASSERT_TRUE(add_drawn_marks(picture));
    OneImage input(indices, greys, 4);
    convert_images(input, shades, picture);
    EXPECT_TRUE(picture.has_clear);
    for (uint32_t x = 0; x < 8; ++x) {
      // Index 0 and clear index 4 both end as value 0, so only the mark separates pixel 0 from
      // pixel 4.
      EXPECT_EQ(picture.drawn_at(x, 0), indices[x] != 4) << x;
      EXPECT_EQ(value_at(picture, x, 0), indices[x] == 4 ? 0u : indices[x]) << x;
    }
  }
}

TEST(DrawnMarks, WithoutAClearIndexEveryPixelIsDrawnAndNoneIsClear) {
  Picture picture = create_picture(8, 1);
  ASSERT_TRUE(add_drawn_marks(picture));
  OneImage input({0, 1, 2, 3, 0, 0, 0, 0}, greys, -1);
  convert_images(input, false, picture);
  EXPECT_FALSE(picture.has_clear);
  for (uint32_t x = 0; x < 8; ++x) EXPECT_TRUE(picture.drawn_at(x, 0));
}

TEST(DrawnMarks, ABackgroundKeepsTheClearIndexAsItsValue) {
  // Without marks (a background) nothing changes: index 2 clear is value 2.
  Picture picture = create_picture(8, 1);
  OneImage input({2, 2, 1, 0, 0, 0, 0, 0}, greys, 2);
  convert_images(input, false, picture);
  EXPECT_EQ(value_at(picture, 0, 0), 2u);
  EXPECT_FALSE(picture.has_clear);
}

// A grey picture of W x 8 with marks: `values` row by row, 4 clear.
Picture marked(uint16_t width, const std::vector<uint8_t>& values) {
  // Both planes and the marks have to start at zero, because the loop only sets bits. A clear
  // pixel is then simply skipped, and a drawn white gets its mark but no plane bit.
  Picture picture = create_picture(width, 8);
  // An ASSERT would not compile in a function that returns a value, hence EXPECT.
  EXPECT_TRUE(add_drawn_marks(picture));
  for (uint32_t y = 0; y < 8; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t v = values[y * width + x];
      if (v == 4) {
        picture.has_clear = true;
        continue;
      }
      uint8_t* row = picture.bytes.get() + (x / 8) * 16 + 2 * y;
      const uint8_t bit = uint8_t(0x80 >> (x % 8));
      if (v & 1) row[0] |= bit;
      if (v & 2) row[1] |= bit;
      // Marks run row by row over the full width, unlike the character columns of the bytes: pixel
      // (9, 2) has its mark in byte 2 * drawn_row_bytes + 1.
      picture.drawn[y * picture.drawn_row_bytes + x / 8] |= bit;
    }
  return picture;
}

// Cells of 8 x 8, each a row of its `shades` then clear.
std::vector<uint8_t> cells(const std::vector<std::vector<uint8_t>>& shades) {
  const size_t width = 8 * shades.size();
  std::vector<uint8_t> values(width * 8, 4);
  // Only the top row of a cell is filled, so a list may hold at most 8 shades. {{1, 3}, {2}} sets
  // values 0, 1 and 8, and the rest stays 4.
  for (size_t c = 0; c < shades.size(); ++c)
    for (size_t k = 0; k < shades[c].size(); ++k) values[8 * c + k] = shades[c][k];
  return values;
}

TEST(GreySprites, DrawnWhiteTakesThePalettesAndEachObjectItsRegister) {
  const Picture picture = marked(24, cells({{0, 1, 2}, {1, 2, 3}, {3}}));
  SpriteOptions options;
  const Sprites sprites = make_grey_sprites(picture, options);
  ASSERT_EQ(sprites.status, Sprites::Status::made);
  // Two bits for each index, lowest first: 0x90 gives index 1 shade 0, index 2 shade 1 and index 3
  // shade 2.
  EXPECT_EQ(sprites.registers[0], 0x90);  // clear, white, light, dark
  EXPECT_EQ(sprites.registers[1], 0xE4);  // clear, light, dark, black
  ASSERT_EQ(sprites.frames.size(), 3u);
  // Black is only in the second palette, so the third cell takes 0x10 like the second.
  const uint8_t attributes[3] = {0x00, 0x10, 0x10};
  for (size_t k = 0; k < 3; ++k) EXPECT_EQ(sprites.frames[k].objects.at(0).attributes, attributes[k]) << k;
  // The first two are indices 1, 2, 3 in their rows: one character.
  EXPECT_EQ(sprites.characters, 2u);
  EXPECT_EQ(sprites.font[0], 0xA0);  // plane 0: indices 1 and 3
  EXPECT_EQ(sprites.font[1], 0x60);  // plane 1: indices 2 and 3
}

TEST(GreySprites, NoWhiteKeepsTheValuesAndOBP0) {
  const Picture picture = marked(16, cells({{1, 3}, {2}}));
  const Sprites sprites = make_grey_sprites(picture, SpriteOptions{});
  ASSERT_EQ(sprites.status, Sprites::Status::made);
  EXPECT_TRUE(sprites.packing.palettes.empty());
  // 0xE4 maps each value to the shade of the same number. With no white drawn, value 0 is free to
  // mean clear and no palette has to be made.
  EXPECT_EQ(sprites.registers[0], 0xE4);
  EXPECT_EQ(sprites.registers[1], 0xE4);
  EXPECT_EQ(sprites.font[0], 0xC0);  // values 1 and 3 as they are
  EXPECT_EQ(sprites.font[1], 0x40);
  EXPECT_EQ(sprites.frames[1].objects.at(0).attributes, 0x00);
}

TEST(GreySprites, MoreThanTwoPalettesOrFourShadesAreRefused) {
  // Clear takes one of the four indices, which leaves three shades to a palette. Each cell here
  // fills one with a different three, so none can share, and the third cell, at x 16, is past the
  // limit.
  const Sprites three = make_grey_sprites(marked(24, cells({{0, 1, 2}, {0, 1, 3}, {1, 2, 3}})), SpriteOptions{});
  ASSERT_EQ(three.status, Sprites::Status::too_many_palettes);
  EXPECT_EQ(three.packing.palettes.size(), 3u);
  ASSERT_EQ(three.past_limit.size(), 1u);
  EXPECT_EQ(three.past_limit[0].left, 16u);
  // Four drawn shades and clear cannot fit one object, whatever the number of palettes. The second
  // cell, at x 8, is the one named.
  const Sprites four = make_grey_sprites(marked(16, cells({{0, 1}, {0, 1, 2, 3}})), SpriteOptions{});
  ASSERT_EQ(four.status, Sprites::Status::too_many_colours);
  ASSERT_EQ(four.crowded_count, 1u);
  EXPECT_EQ(four.crowded[0].left, 8u);
  EXPECT_EQ(four.crowded[0].colours, 4u);
}

TEST(GreySprites, WithNothingClearValue0IsClear) {
  // Marks, but no clear pixel: value 0 stays clear, as in an opaque sheet.
  std::vector<uint8_t> values(16 * 8, 0);
  // Value 9 is pixel (9, 0), in the second cell. The first cell is all 0 and so gives no object,
  // which leaves one.
  values[9] = 2;
  Picture picture = marked(16, values);
  ASSERT_FALSE(picture.has_clear);
  const Sprites sprites = make_grey_sprites(picture, SpriteOptions{});
  ASSERT_EQ(sprites.status, Sprites::Status::made);
  EXPECT_EQ(sprites.objects, 1u);
  EXPECT_TRUE(sprites.packing.palettes.empty());
}

}  // namespace
