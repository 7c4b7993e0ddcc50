// The shade sets of fitted grey objects: which sets of 3 shades the
// object palettes hold, and which each object takes.
#include "object_shades.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Shades as colours: 0 white to 3 black, each a grey in 15 bits.
constexpr uint16_t grey(unsigned shade) {
  const uint16_t c = uint16_t(31 - shade * 31 / 3);
  return uint16_t(c | c << 5 | c << 10);
}

// Squared distance between a colour's shade and `shade`.
double cost(uint16_t colour, unsigned shade) {
  for (unsigned s = 0; s < 4; ++s)
    if (colour == grey(s)) return double((int(s) - int(shade)) * (int(s) - int(shade)));
  return 100.0;
}

// A picture of objects side by side, each drawn from a string of 8 x
// `height` characters ('0' to '3' a shade, '.' clear), repeated.
ColourPicture objects(const std::vector<std::string>& shapes, uint32_t height) {
  ColourPicture picture = create_colour_picture(uint16_t(8 * shapes.size()), uint16_t(height));
  for (size_t k = 0; k < shapes.size(); ++k)
    for (uint32_t y = 0; y < height; ++y)
      for (uint32_t x = 0; x < 8; ++x) {
        const char c = shapes[k][(y * 8 + x) % shapes[k].size()];
        picture.pixels[size_t(y) * picture.width + 8 * k + x] =
            c == '.' ? uint16_t(0) : ColourPicture::held(grey(unsigned(c - '0')));
      }
  return picture;
}

struct SetsCase {
  const char* name;
  std::vector<std::string> shapes;
  uint32_t palettes, height;
  std::vector<uint8_t> want;
};

class ObjectShadeSets : public testing::TestWithParam<SetsCase> {};

TEST_P(ObjectShadeSets, EachObjectTakesTheBetterOfTheLeastCostlySets) {
  const SetsCase& c = GetParam();
  const ColourPicture picture = objects(c.shapes, c.height);
  EXPECT_EQ(object_shade_sets(picture, c.palettes, c.height, cost), c.want);
}

INSTANTIATE_TEST_SUITE_P(
    Sets, ObjectShadeSets,
    testing::Values(
        // White and black objects: two palettes hold both exactly.
        SetsCase{"two_palettes", {"0012", "1233"}, 2, 8, {0b0111, 0b1110}},
        // One palette: the set that costs least over both (dropping the
        // shade used least).
        SetsCase{"one_palette", {"0001", "0002"}, 1, 8, {0b0111, 0b0111}},
        // Clear costs nothing; an object all clear takes the first set.
        SetsCase{"clear_free", {"0.1.2.", "....", "3.2."}, 2, 8, {0b0111, 0b1110, 0b1110}},
        // Equal costs: the three darker, as before white could be drawn.
        SetsCase{"ties_darker", {"123"}, 2, 8, {0b1110}},
        // Objects of 8 x 16: one set for the whole height.
        SetsCase{"tall", {"0000000000000000000000000000000000000000000000000000000000000000"
                          "1111111111111111111111111111111111111111111111111111111111111112"},
                 2, 16, {0b0111}}),
    [](const testing::TestParamInfo<SetsCase>& info) { return std::string(info.param.name); });

}  // namespace
