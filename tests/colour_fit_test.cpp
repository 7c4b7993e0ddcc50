#include "colour_fit.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "colour15.hpp"

namespace {

constexpr uint16_t held(uint16_t colour) { return uint16_t(((colour ^ 0x7FFF) & 0x7FFF) | 0x8000); }
constexpr uint16_t colour_of(uint16_t h) { return uint16_t((h & 0x7FFF) ^ 0x7FFF); }

// A picture in the held form, cut into blocks of 8 x `block_height`.
struct Picture {
  size_t width, height;
  uint8_t block_height = 8;
  std::vector<uint16_t> pixels;

  Picture(size_t w, size_t h, const std::function<uint16_t(size_t, size_t)>& held_at, uint8_t bh = 8)
      : width(w), height(h), block_height(bh), pixels(w * h) {
    for (size_t y = 0; y < h; ++y)
      for (size_t x = 0; x < w; ++x) pixels[y * w + x] = held_at(x, y);
  }
  std::vector<FitBlock> blocks() const {
    std::vector<FitBlock> out;
    for (size_t y = 0; y + block_height <= height; y += block_height)
      for (size_t x = 0; x + 8 <= width; x += 8) out.push_back({&pixels[y * width + x], width, 8, block_height});
    return out;
  }
};

// A fixed stream of numbers, so that every run sees the same pictures.
struct Lcg {
  uint32_t state;
  uint32_t next() { return (state = state * 1664525u + 1013904223u) >> 8; }
};

// The summed error of every drawn pixel shown by its block's palette; on a
// background a clear pixel is white.
uint64_t shown_error(const Picture& picture, const ColourFit& fit, const HardwareTarget& hw) {
  const std::vector<FitBlock> blocks = picture.blocks();
  uint64_t sum = 0;
  for (size_t b = 0; b < blocks.size(); ++b) {
    const std::vector<uint16_t>& palette = fit.palettes.at(fit.block_palette.at(b));
    for (size_t y = 0; y < blocks[b].height; ++y)
      for (size_t x = 0; x < 8; ++x) {
        const uint16_t h = blocks[b].first[y * blocks[b].stride + x];
        if (h == 0 && hw.colour_0_clear) continue;
        const uint16_t c = colour_of(h);
        sum += fit_error(c, palette.at(nearest_colour(palette, c, hw.colour_0_clear)));
      }
  }
  return sum;
}

// Every limit a fit keeps, checked from its result alone.
void check_limits(const ColourFit& fit, size_t blocks, const HardwareTarget& hw, uint32_t max_palettes,
                  const std::vector<std::vector<uint16_t>>& given = {}) {
  ASSERT_GE(fit.palettes.size(), 1u);
  ASSERT_LE(fit.palettes.size(), std::max<size_t>({1, max_palettes, given.size()}));
  ASSERT_EQ(fit.block_palette.size(), blocks);
  for (uint32_t p : fit.block_palette) ASSERT_LT(p, fit.palettes.size());
  for (size_t p = 0; p < given.size(); ++p) EXPECT_EQ(fit.palettes[p], given[p]) << "given palette " << p;
  for (size_t p = given.size(); p < fit.palettes.size(); ++p) {
    const std::vector<uint16_t>& palette = fit.palettes[p];
    const size_t first = hw.colour_0_clear ? 1 : 0;
    ASSERT_GT(palette.size(), first) << "palette " << p << " draws nothing";
    ASSERT_LE(palette.size(), hw.colours_per_palette) << "palette " << p;
    if (hw.colour_0_clear) {
      EXPECT_EQ(palette[0], 0) << "palette " << p;
    }
    std::set<uint16_t> distinct;
    for (size_t k = first; k < palette.size(); ++k) {
      EXPECT_LE(palette[k], 0x7FFF) << "palette " << p;
      distinct.insert(palette[k]);
    }
    EXPECT_EQ(distinct.size(), palette.size() - first) << "palette " << p << " repeats a colour";
  }
}

const HardwareTarget& background = hardware::colour_background;
const HardwareTarget& objects = hardware::colour_objects;

TEST(FitError, IsADistanceOfTheColourAlone) {
  EXPECT_EQ(fit_error(0x1234, 0x1234), 0u);
  EXPECT_EQ(fit_error(0x1234, 0x1234 | 0x8000), 0u);  // bit 15 is not colour
  EXPECT_EQ(fit_error(0x001F, 0x7C00), fit_error(0x7C00, 0x001F));
  EXPECT_GT(fit_error(0x0000, 0x7FFF), fit_error(0x0000, 0x0421));
  // Black to white stays within 32 bits with room for a dithering sum.
  EXPECT_LT(fit_error(0x0000, 0x7FFF), 1u << 28);
}

TEST(NearestColour, TakesTheLowerIndexOnTiesAndSkipsClearColour0) {
  const std::vector<uint16_t> palette = {0x7FFF, 0x001F, 0x001F, 0x0000};
  EXPECT_EQ(nearest_colour(palette, 0x001E, false), 1);
  EXPECT_EQ(nearest_colour(palette, 0x7FFF, false), 0);
  EXPECT_EQ(nearest_colour(palette, 0x7FFF, true), 1);  // colour 0 is clear: never a drawn pixel's
  EXPECT_EQ(nearest_colour({0x0000, 0x7FFF}, 0x0000, true), 1);
}

// Pictures of many colours, on backgrounds and objects, with few and many
// palettes: every limit holds and a second run gives the same fit.
TEST(FitColours, KeepsTheLimitsAndIsDeterministic) {
  struct Case {
    const char* name;
    const HardwareTarget* hw;
    uint32_t max_palettes;
    uint8_t block_height;
    bool with_clear;
  };
  const Case cases[] = {{"background_8", &background, 8, 8, false}, {"background_3", &background, 3, 8, true},
                        {"background_1", &background, 1, 8, false}, {"objects_8", &objects, 8, 16, true},
                        {"objects_2", &objects, 2, 8, true},         {"grey_shaped", &hardware::grey_background, 1, 8, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Lcg rng{7};
    const Picture picture(48, 32, [&](size_t x, size_t y) {
      if (c.with_clear && (x + y) % 7 == 0) return uint16_t(0);
      const uint32_t r = rng.next();
      return held(uint16_t(((x * 31 / 48) | (y * 31 / 32) << 5 | (r % 32) << 10) ^ (r & 0x0C63)));
    }, c.block_height);
    const ColourFit fit = fit_colours(picture.blocks(), *c.hw, c.max_palettes);
    check_limits(fit, picture.blocks().size(), *c.hw, c.max_palettes);
    const ColourFit again = fit_colours(picture.blocks(), *c.hw, c.max_palettes);
    EXPECT_EQ(fit.palettes, again.palettes);
    EXPECT_EQ(fit.block_palette, again.block_palette);
  }
}

// More palettes never show the picture worse than fewer.
TEST(FitColours, MorePalettesShowThePictureNoWorse) {
  const Picture picture(64, 64, [](size_t x, size_t y) {
    return held(uint16_t((x / 2) | ((y / 2) << 5) | (((x + y) / 4 % 32) << 10)));
  });
  uint64_t last = UINT64_MAX;
  for (uint32_t palettes : {1u, 2u, 4u, 8u}) {
    const uint64_t error = shown_error(picture, fit_colours(picture.blocks(), background, palettes), background);
    EXPECT_LE(error, last) << palettes << " palettes";
    last = error;
  }
  EXPECT_GT(last, 0u);
}

// Pictures whose blocks already lie in few enough palettes come back
// exactly: a block of 4 colours (3 and clear on objects) from one of K
// palettes, K up to the limit.
TEST(FitColours, PicturesThatFitComeBackExactly) {
  struct Case {
    const char* name;
    const HardwareTarget* hw;
    uint32_t palettes;
  };
  for (const Case& c : {Case{"background_8", &background, 8}, Case{"background_2", &background, 2},
                        Case{"objects_8", &objects, 8}}) {
    SCOPED_TRACE(c.name);
    Lcg rng{11};
    std::vector<std::vector<uint16_t>> sets(c.palettes);
    for (auto& set : sets)
      for (uint32_t k = 0; k < c.hw->colours_per_cell(); ++k) set.push_back(uint16_t(rng.next() & 0x7FFF));
    std::vector<uint32_t> choice(64);
    for (uint32_t& p : choice) p = rng.next() % c.palettes;
    const Picture picture(64, 64, [&](size_t x, size_t y) {
      const std::vector<uint16_t>& set = sets[choice[(y / 8) * 8 + x / 8]];
      if (c.hw->colour_0_clear && (x * 3 + y) % 5 == 0) return uint16_t(0);
      return held(set[(x * 7 + y * 3 + x * y) % set.size()]);
    });
    const ColourFit fit = fit_colours(picture.blocks(), *c.hw, 8);
    check_limits(fit, picture.blocks().size(), *c.hw, 8);
    EXPECT_EQ(shown_error(picture, fit, *c.hw), 0u);
  }
}

TEST(FitColours, PictureOfOneColour) {
  const Picture picture(32, 16, [](size_t, size_t) { return held(0x2D6B); });
  for (const HardwareTarget* hw : {&background, &objects}) {
    const ColourFit fit = fit_colours(picture.blocks(), *hw, 8);
    check_limits(fit, picture.blocks().size(), *hw, 8);
    EXPECT_EQ(shown_error(picture, fit, *hw), 0u);
  }
}

// All clear: objects keep a palette that draws something; a background
// shows the clear pixels white.
TEST(FitColours, PictureAllClear) {
  const Picture picture(32, 16, [](size_t, size_t) { return uint16_t(0); });
  for (const HardwareTarget* hw : {&background, &objects}) {
    const ColourFit fit = fit_colours(picture.blocks(), *hw, 8);
    check_limits(fit, picture.blocks().size(), *hw, 8);
    EXPECT_EQ(shown_error(picture, fit, *hw), 0u);
  }
  const ColourFit none = fit_colours({}, background, 8);
  check_limits(none, 0, background, 8);
}

// Given palettes stay as given, first, and the rest are fitted around them;
// with no room left the given ones are all there is.
TEST(FitColours, KeepsGivenPalettes) {
  Lcg rng{3};
  const Picture picture(64, 32, [&](size_t x, size_t y) { return held(uint16_t((x * 997 + y * 31 + rng.next() % 5) & 0x7FFF)); });
  const std::vector<std::vector<uint16_t>> given = {{0x7FFF, 0x56B5, 0x294A, 0x0000}, {0x001F, 0x03E0}};
  for (uint32_t max_palettes : {1u, 2u, 5u, 8u}) {
    SCOPED_TRACE(max_palettes);
    const ColourFit fit = fit_colours(picture.blocks(), background, max_palettes, given);
    check_limits(fit, picture.blocks().size(), background, max_palettes, given);
    EXPECT_EQ(fit.palettes.size(), std::max<size_t>(max_palettes, given.size()));
  }
  // A block whose colours a given palette holds is shown by it exactly.
  const Picture grey(8, 8, [](size_t x, size_t y) { return held((x + y) % 2 ? 0x56B5 : 0x294A); });
  const ColourFit fit = fit_colours(grey.blocks(), background, 4, given);
  EXPECT_EQ(shown_error(grey, fit, background), 0u);
}

// No room for palettes at all still gives one.
TEST(FitColours, NoPalettesAskedGivesOne) {
  const Picture picture(16, 8, [](size_t x, size_t) { return held(uint16_t(x * 1000)); });
  const ColourFit fit = fit_colours(picture.blocks(), background, 0);
  check_limits(fit, picture.blocks().size(), background, 1);
}

}  // namespace
