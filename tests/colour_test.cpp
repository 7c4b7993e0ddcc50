// Colour mode below the command line: images drawn into 15-bit colours,
// the graphic control extension's transparent colour, and the characters
// made from the colour picture (sharing, mirroring, banks, refusals).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "colour_characters.hpp"
#include "colour_conversion.hpp"
#include "gif_reader.hpp"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint16_t white = 0x7FFF, black = 0x0000, red = 0x001F, green = 0x03E0, blue = 0x7C00;

// Indices handed over as they are given, row by row.
class GivenIndices : public ImagePixels {
 public:
  GivenIndices(Bytes indices, uint32_t width) : indices_(std::move(indices)), width_(width) {}
  void read(RowSink sink, void* context) override {
    for (size_t k = 0; width_ > 0 && k < indices_.size(); k += width_)
      sink(context, uint32_t(k / width_), 0, indices_.data() + k, std::min<size_t>(width_, indices_.size() - k));
  }
  void look_ahead(RowSink sink, void* context) override { read(sink, context); }

 private:
  Bytes indices_;
  uint32_t width_;
};

// An input of images given whole: indices with a table, or samples.
struct GivenImage {
  SourceImage image;
  Bytes table;    // 3 bytes a colour
  Bytes indices;  // when `samples` is empty
  Bytes samples;
};

class GivenInput : public PictureInput {
 public:
  explicit GivenInput(std::vector<GivenImage> images) : images_(std::move(images)) {}
  const char* format_name() const override { return "given"; }
  uint16_t width() const override { return 0; }
  uint16_t height() const override { return 0; }
  InputFindings read_images(ImageSink& sink) override {
    for (GivenImage& given : images_) {
      SourceImage image = given.image;
      if (!given.samples.empty()) {
        image.samples = given.samples.data();
        sink.take_image(image, nullptr);
      } else {
        image.colours = ColourTable{given.table.data(), given.table.size(), given.table.size() / 3};
        GivenIndices pixels(given.indices, image.rect.width);
        sink.take_image(image, &pixels);
      }
    }
    return InputFindings{uint32_t(images_.size()), false};
  }

 private:
  std::vector<GivenImage> images_;
};

GivenImage indexed(ImageRect rect, Bytes table, Bytes indices) {
  GivenImage given;
  given.image.rect = rect;
  given.table = std::move(table);
  given.indices = std::move(indices);
  return given;
}

std::vector<uint16_t> draw(uint16_t width, uint16_t height, std::vector<GivenImage> images, ColourFindings* out = nullptr) {
  ColourPicture picture = create_colour_picture(width, height);
  GivenInput input(std::move(images));
  const ColourFindings found = convert_colour_images(input, picture);
  if (out) *out = found;
  std::vector<uint16_t> colours;
  for (size_t y = 0; y < height; ++y)
    for (size_t x = 0; x < width; ++x) colours.push_back(picture.colour_at(x, y));
  return colours;
}

const Bytes rgb_table{255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0};  // red, green, blue, black

TEST(ColourConversion, ImagesDrawOverEachOtherAndTheClearIndexLeavesThePixelBelow) {
  GivenImage second = indexed({1, 0, 2, 1}, rgb_table, {2, 3});
  second.image.clear.set(3);
  const std::vector<uint16_t> got = draw(4, 2, {indexed({0, 0, 3, 1}, rgb_table, {0, 1, 1}), second});
  EXPECT_EQ(got, (std::vector<uint16_t>{red, blue, green, white, white, white, white, white}));
}

TEST(ColourConversion, RowsClippingAndIndicesPastTheTable) {
  // 2 x 5: the image reaches past the picture's bottom and its last column
  // lies outside; pixels past its last row are dropped.
  const Bytes table{255, 0, 0, 0, 255};  // one whole colour, then bytes cut short
  const std::vector<uint16_t> got =
      draw(1, 4, {indexed({0, 0, 2, 5}, table, {0, 0, 1, 0, 0, 1, 0, 0, 1, 1, 1, 1})});
  // Row 0 red (index 0), row 1 black (index 1 has no whole colour), rows 2
  // and 3 red, row 4 outside.
  EXPECT_EQ(got, (std::vector<uint16_t>{red, black, red, red}));
}

// An image of no pixels is still read: a GIF's decoder carries its tables
// on to the next image.
class WatchedPixels : public ImagePixels {
 public:
  bool was_read = false;
  void read(RowSink sink, void* context) override {
    was_read = true;
    const uint8_t indices[4] = {1, 1, 1, 1};
    sink(context, 0, 0, indices, sizeof indices);  // past the image: dropped
  }
  void look_ahead(RowSink, void*) override {}
};

class EmptyImageInput : public PictureInput {
 public:
  WatchedPixels pixels;
  const char* format_name() const override { return "empty"; }
  uint16_t width() const override { return 0; }
  uint16_t height() const override { return 0; }
  InputFindings read_images(ImageSink& sink) override {
    SourceImage image;
    image.rect = {0, 0, 0, 4};
    image.colours = ColourTable{rgb_table.data(), rgb_table.size(), 4};
    sink.take_image(image, &pixels);
    return InputFindings{1, false};
  }
};

TEST(ColourConversion, ImageOfNoPixelsIsReadAndDrawsNothing) {
  EmptyImageInput input;
  ColourPicture picture = create_colour_picture(2, 2);
  convert_colour_images(input, picture);
  EXPECT_TRUE(input.pixels.was_read);
  EXPECT_EQ(picture.colour_at(0, 0), white);
}

TEST(ColourConversion, ImageWithoutColoursDrawsNothingAndIsCounted) {
  ColourFindings found;
  GivenImage none = indexed({0, 0, 3, 1}, {}, {1, 2, 3});
  const std::vector<uint16_t> got = draw(2, 1, {none}, &found);
  EXPECT_EQ(got, (std::vector<uint16_t>{white, white}));
  EXPECT_EQ(found.uncoloured, 2u);  // the third pixel is outside the picture
}

TEST(ColourConversion, SamplesTakeTheirColoursAndAlphaZeroIsWhite) {
  GivenImage rgba;
  rgba.image.rect = {0, 0, 3, 1};
  rgba.image.channels = 4;
  rgba.samples = {10, 20, 30, 0, 255, 0, 0, 1, 0, 0, 255, 255};
  GivenImage grey;
  grey.image.rect = {1, 1, 2, 1};
  grey.image.channels = 1;
  grey.samples = {0, 128};
  const uint16_t grey128 = uint16_t(16 | 16 << 5 | 16 << 10);  // (128 * 31 + 127) / 255 = 16
  EXPECT_EQ(draw(3, 2, {rgba, grey}), (std::vector<uint16_t>{white, red, blue, white, black, grey128}));
}

// A GIF's graphic control extension gives the next image its transparent
// colour, and only that one.
TEST(ColourConversion, GraphicControlExtensionAppliesToTheNextImageOnly) {
  Bytes gif{'G', 'I', 'F', '8', '9', 'a', 2, 0, 1, 0, 0x80, 0, 0, 255, 0, 0, 0, 0, 255};  // red, blue
  const Bytes image{0x2C, 0, 0, 0, 0, 2, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0};  // 2 x 1 pixels
  const Bytes gce_clear_1{0x21, 0xF9, 4, 0x01, 0, 0, 1, 0};
  const Bytes gce_no_flag{0x21, 0xF9, 4, 0x00, 0, 0, 0, 0};
  const auto append = [&](const Bytes& b) { gif.insert(gif.end(), b.begin(), b.end()); };
  append(gce_clear_1);
  append(image);
  append(image);
  append(gce_no_flag);
  append(image);
  gif.push_back(0x3B);
  struct Record : GifImageSink {
    std::vector<std::pair<bool, uint8_t>> seen;
    void take_image(const ImageDescriptor& image, uint8_t, const ColourTable&, const uint8_t*, size_t) override {
      seen.emplace_back(image.transparent, image.transparent_index);
    }
  } record;
  ScreenDescriptor screen;
  size_t position = 0;
  ASSERT_TRUE(read_screen_descriptor(gif, screen, position));
  scan_blocks(gif, position, screen, record);
  ASSERT_EQ(record.seen.size(), 3u);
  EXPECT_EQ(record.seen[0], std::make_pair(true, uint8_t(1)));
  EXPECT_FALSE(record.seen[1].first);
  EXPECT_FALSE(record.seen[2].first);

  // A cut-short extension gives no transparent colour.
  uint8_t index = 9;
  EXPECT_FALSE(read_transparent_index(Bytes{0xF9, 4, 0x01, 0, 0}, 0, index));
  EXPECT_TRUE(read_transparent_index(Bytes{0xF9, 4, 0x01, 0, 0, 7}, 0, index));
  EXPECT_EQ(index, 7);
}

// ---- characters ----

// A picture of cells, each given as 64 colours row by row, cells left to
// right in one row.
ColourPicture picture_of(const std::vector<std::vector<uint16_t>>& cells, size_t rows = 1) {
  const size_t columns = cells.size() / rows;
  ColourPicture picture = create_colour_picture(uint16_t(8 * columns), uint16_t(8 * rows));
  for (size_t c = 0; c < cells.size(); ++c)
    for (size_t p = 0; p < 64; ++p) {
      const size_t x = 8 * (c % columns) + p % 8, y = 8 * (c / columns) + p / 8;
      picture.pixels[y * picture.width + x] = ColourPicture::held(cells[c][p]);
    }
  return picture;
}

// A cell whose pixel (x, y) has colour `f(x, y)`.
template <typename F>
std::vector<uint16_t> cell(F f) {
  std::vector<uint16_t> out;
  for (unsigned y = 0; y < 8; ++y)
    for (unsigned x = 0; x < 8; ++x) out.push_back(f(x, y));
  return out;
}

Bytes font_of(const ColourCharacters& made) {
  return Bytes(made.characters.font.get(), made.characters.font.get() + made.characters.font_length);
}

TEST(ColourCharacters, PatternsAreSharedAcrossPalettesAndIndexedLightestFirst) {
  // The same pattern in white/red/blue and in yellow/green/black, six
  // colours: two palettes, one character. The lightest is index 0, the
  // darkest (in column 0) index 2.
  constexpr uint16_t yellow = red | green;
  const auto a = cell([](unsigned x, unsigned) { return x == 0 ? blue : x == 1 ? red : white; });
  const auto b = cell([](unsigned x, unsigned) { return x == 0 ? black : x == 1 ? green : yellow; });
  const ColourCharacters made = make_colour_characters(picture_of({a, b, a}), {});
  ASSERT_EQ(made.status, ColourCharacters::Status::made);
  ASSERT_EQ(made.packing.palettes.size(), 2u);
  EXPECT_EQ(made.packing.palettes[0].colours, (std::array<uint16_t, 4>{white, red, blue, black}));
  EXPECT_EQ(made.packing.palettes[1].colours, (std::array<uint16_t, 4>{yellow, green, black, black}));
  Bytes rows;
  for (int y = 0; y < 8; ++y) rows.insert(rows.end(), {0x40, 0x80});
  EXPECT_EQ(font_of(made), rows);
  const MapEntry* map = made.characters.map.get();
  EXPECT_EQ(map[0].character, 0);
  EXPECT_EQ(map[1].character, 0);
  EXPECT_EQ(map[0].attributes, 0);
  EXPECT_EQ(map[1].attributes, 1);
  EXPECT_EQ(map[2].attributes, 0);
}

TEST(ColourCharacters, FlipFindsEachMirrorInTurn) {
  // One pixel in a corner of a red cell: top left is the character; the
  // others are its mirrors.
  const auto corner = [](unsigned cx, unsigned cy) {
    return cell([=](unsigned x, unsigned y) { return x == cx && y == cy ? black : red; });
  };
  const std::vector<std::vector<uint16_t>> cells{corner(0, 0), corner(7, 0), corner(0, 7), corner(7, 7)};
  ColourCharacterOptions flip;
  flip.flip = true;
  const ColourCharacters made = make_colour_characters(picture_of(cells), flip);
  ASSERT_EQ(made.status, ColourCharacters::Status::made);
  EXPECT_EQ(made.characters.font_length, 16u);
  const MapEntry* map = made.characters.map.get();
  EXPECT_EQ(map[0].attributes, 0);
  EXPECT_EQ(map[1].attributes, map_attribute::mirrored_x);
  EXPECT_EQ(map[2].attributes, map_attribute::mirrored_y);
  EXPECT_EQ(map[3].attributes, map_attribute::mirrored_x | map_attribute::mirrored_y);
  // A symmetric cell matches itself unmirrored.
  const ColourCharacters plain = make_colour_characters(picture_of(cells), {});
  EXPECT_EQ(plain.characters.font_length, 64u);
}

// Cells of distinct patterns: cell k has the bits of k in its first row.
std::vector<std::vector<uint16_t>> distinct_cells(size_t count) {
  std::vector<std::vector<uint16_t>> cells;
  for (size_t k = 0; k < count; ++k)
    cells.push_back(cell([=](unsigned x, unsigned y) {
      const size_t bit = 8 * y + x;
      return bit < 16 && (k >> bit & 1) ? black : white;
    }));
  return cells;
}

TEST(ColourCharacters, NumbersRunFromTheBaseIntoBankOne) {
  ColourCharacterOptions options;
  options.base = 254;
  const ColourCharacters made = make_colour_characters(picture_of(distinct_cells(4)), options);
  ASSERT_EQ(made.status, ColourCharacters::Status::made);
  const MapEntry* map = made.characters.map.get();
  const uint8_t numbers[4] = {254, 255, 0, 1};
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(map[k].character, numbers[k]) << k;
    EXPECT_EQ(map[k].attributes & map_attribute::bank, k >= 2 ? map_attribute::bank : 0) << k;
  }
  EXPECT_EQ(made.characters.font_length, 64u);
}

TEST(ColourCharacters, MoreCharactersThanFitAreCountedWhole) {
  ColourCharacterOptions options;
  options.base = 255;
  const ColourCharacters fits = make_colour_characters(picture_of(distinct_cells(257), 1), options);
  EXPECT_EQ(fits.status, ColourCharacters::Status::made);
  const ColourCharacters over = make_colour_characters(picture_of(distinct_cells(258), 1), options);
  EXPECT_EQ(over.status, ColourCharacters::Status::too_many_characters);
  EXPECT_EQ(over.needed_characters, 258u);
}

TEST(ColourCharacters, CrowdedCellsAreNamedUpToTenAndCounted) {
  const auto five = cell([](unsigned x, unsigned) { return uint16_t(x % 5); });
  std::vector<std::vector<uint16_t>> cells(14, five);
  cells[0] = cell([](unsigned, unsigned) { return red; });
  cells[13] = cell([](unsigned x, unsigned y) { return uint16_t(8 * y + x); });  // 64 colours
  const ColourCharacters made = make_colour_characters(picture_of(cells, 2), {});
  ASSERT_EQ(made.status, ColourCharacters::Status::too_many_colours);
  EXPECT_EQ(made.crowded_count, 13u);
  ASSERT_EQ(made.crowded.size(), cells_named);
  EXPECT_EQ(made.crowded[0].place.column, 1u);
  EXPECT_EQ(made.crowded[0].colours, 5u);
  EXPECT_EQ(made.crowded[6].place.column, 0u);  // the second row of 7 cells
  EXPECT_EQ(made.crowded[6].place.row, 1u);
}

TEST(ColourCharacters, PalettesPastTheLimitRefuseTheCharacters) {
  const auto two = [](uint16_t a, uint16_t b) { return cell([=](unsigned x, unsigned) { return x < 4 ? a : b; }); };
  // {red, green, blue, black} fills one palette; white with red needs another.
  const ColourCharacters made = make_colour_characters(
      picture_of({cell([](unsigned x, unsigned) { return std::vector<uint16_t>{red, green, blue, black}[x % 4]; }),
                  two(white, red)}),
      ColourCharacterOptions{1, 0, false, {}});
  ASSERT_EQ(made.status, ColourCharacters::Status::too_many_palettes);
  EXPECT_EQ(made.packing.palettes.size(), 2u);
  EXPECT_EQ(made.packing.past_limit, (std::vector<size_t>{1}));
}

}  // namespace
