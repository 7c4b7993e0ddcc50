#include "shades.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct TableCase {
  const char* name;
  std::vector<uint8_t> rgb;  // 3 bytes a colour
  size_t entries;
  std::vector<uint8_t> want;  // the shades of the first entries
};

const TableCase kTables[] = {
    {"greys_in_shade_order", {255, 255, 255, 170, 170, 170, 85, 85, 85, 0, 0, 0}, 4, {0, 1, 2, 3}},
    {"greys_reordered", {85, 85, 85, 255, 255, 255, 0, 0, 0, 170, 170, 170}, 4, {2, 0, 3, 1}},
    {"ranked_not_levelled", {200, 0, 0, 0, 200, 0, 0, 0, 200, 30, 30, 30}, 4, {1, 0, 3, 2}},
    {"two_colours_far_apart", {10, 10, 10, 60, 60, 60}, 2, {3, 0}},
    {"three_middle_near_light", {250, 250, 250, 200, 200, 200, 0, 0, 0, 0, 0, 0}, 4, {0, 1, 3, 3}},
    {"three_middle_near_dark", {250, 250, 250, 50, 50, 50, 0, 0, 0, 250, 250, 250}, 4, {0, 2, 3, 0}},
    {"three_middle_halfway_is_light", {200, 200, 200, 100, 100, 100, 0, 0, 0, 0, 0, 0}, 4, {0, 1, 3, 3}},
    // One brightness alone is not ranked: it keeps its nearest level.
    {"one_colour_keeps_its_level", {9, 9, 9, 9, 9, 9}, 2, {3, 3}},
    {"large_table_nearest_level", {255, 255, 255, 128, 128, 128, 127, 127, 127, 43, 43, 43, 42, 42, 42,
                                   0, 0, 255, 0, 255, 0, 255, 0, 0},
     8, {0, 1, 2, 2, 3, 3, 1, 2}},
    {"missing_bytes_are_black", {255, 255, 255}, 4, {0, 3, 3, 3}},
};

class Tables : public testing::TestWithParam<TableCase> {};

// Every colour of the table used.
TEST_P(Tables, GiveShades) {
  const TableCase& c = GetParam();
  std::array<uint8_t, 256> used{};
  for (size_t i = 0; i < c.entries; ++i) used[i] = 1;
  size_t distinct = 0;
  const ShadeTable shades = shades_from_used_colours(c.rgb.data(), c.rgb.size(), c.entries, used.data(), distinct);
  EXPECT_EQ(std::vector<uint8_t>(shades.begin(), shades.begin() + c.want.size()), c.want);
  for (size_t i = c.entries; i < shades.size(); ++i) ASSERT_EQ(shades[i], no_shade) << "index " << i;
}

INSTANTIATE_TEST_SUITE_P(Shades, Tables, testing::ValuesIn(kTables),
                         [](const testing::TestParamInfo<TableCase>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

struct UsedCase {
  const char* name;
  std::vector<uint8_t> rgb;   // 3 bytes a colour
  std::vector<uint8_t> used;  // the indices that pixels use
  std::vector<uint8_t> want;  // the shades of those indices, in that order
  size_t distinct;
};

// Eight greys: 255, 192, 128, 64, 0, then three more.
const std::vector<uint8_t> kGreys8{255, 255, 255, 192, 192, 192, 128, 128, 128, 64, 64, 64,
                                   0,   0,   0,   10,  10,  10,  20,  20,  20,  30, 30, 30};

const UsedCase kUsed[] = {
    // Three used of eight are ranked: nearest levels would merge 192 and 128.
    {"ThreeUsedOfEightAreRanked", kGreys8, {0, 1, 2}, {0, 1, 3}, 3},
    {"FourUsedOfEightAreRanked", kGreys8, {0, 1, 2, 3}, {0, 1, 2, 3}, 4},
    {"TwoUsedAreLightestAndDarkest", kGreys8, {2, 3}, {0, 3}, 2},
    // Five used: each to its nearest level, 192 and 128 to 1.
    {"FiveUsedGoToNearestLevels", kGreys8, {0, 1, 2, 3, 4}, {0, 1, 1, 2, 3}, 5},
    // One colour alone keeps its nearest level: black stays black.
    {"OneUsedKeepsItsLevel", kGreys8, {4}, {3}, 1},
    // Equal brightness is one colour used.
    {"EqualBrightnessCountsOnce", {255, 255, 255, 0, 0, 0, 0, 0, 0, 128, 128, 128}, {0, 1, 2}, {0, 3, 3}, 2},
};

class UsedColours : public testing::TestWithParam<UsedCase> {};

TEST_P(UsedColours, GiveShades) {
  const UsedCase& c = GetParam();
  std::array<uint8_t, 256> used{};
  for (uint8_t i : c.used) used[i] = 1;
  size_t distinct = 0;
  const ShadeTable shades = shades_from_used_colours(c.rgb.data(), c.rgb.size(), c.rgb.size() / 3, used.data(), distinct);
  std::vector<uint8_t> got;
  for (uint8_t i : c.used) got.push_back(shades[i]);
  EXPECT_EQ(got, c.want);
  EXPECT_EQ(distinct, c.distinct);
  for (size_t i = c.rgb.size() / 3; i < shades.size(); ++i) ASSERT_EQ(shades[i], no_shade) << "index " << i;
}

INSTANTIATE_TEST_SUITE_P(Shades, UsedColours, testing::ValuesIn(kUsed),
                         [](const testing::TestParamInfo<UsedCase>& info) { return std::string(info.param.name); });

// The ranking of brightnesses from pixels: the same rules, and a count of
// every distinct brightness however many there are.
TEST(Shades, UsedBrightnessesCountAndRank) {
  UsedBrightnesses sepia;
  for (auto [r, g, b] : {std::array<uint8_t, 3>{250, 240, 225}, {215, 185, 140}, {175, 140, 100}, {70, 50, 30}})
    sepia.add(brightness(r, g, b));
  sepia.add(brightness(250, 240, 225));  // again: no new brightness
  sepia.rank();
  EXPECT_EQ(sepia.distinct(), 4u);
  EXPECT_EQ(sepia.shade(brightness(250, 240, 225)), 0);
  EXPECT_EQ(sepia.shade(brightness(215, 185, 140)), 1);
  EXPECT_EQ(sepia.shade(brightness(175, 140, 100)), 2);
  EXPECT_EQ(sepia.shade(brightness(70, 50, 30)), 3);

  UsedBrightnesses many;
  for (uint32_t v = 0; v <= 255; ++v) many.add(brightness(uint8_t(v), uint8_t(v), uint8_t(v)));
  many.add(0);
  many.add(brightest);
  many.rank();
  EXPECT_EQ(many.distinct(), 256u);
  EXPECT_EQ(many.shade(brightness(128, 128, 128)), 1);
  EXPECT_EQ(many.shade(brightness(127, 127, 127)), 2);
}

}  // namespace
