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
    {"one_colour", {9, 9, 9, 9, 9, 9}, 2, {0, 0}},
    {"large_table_nearest_level", {255, 255, 255, 128, 128, 128, 127, 127, 127, 43, 43, 43, 42, 42, 42,
                                   0, 0, 255, 0, 255, 0, 255, 0, 0},
     8, {0, 1, 2, 2, 3, 3, 1, 2}},
    {"missing_bytes_are_black", {255, 255, 255}, 4, {0, 3, 3, 3}},
};

class Tables : public testing::TestWithParam<TableCase> {};

TEST_P(Tables, GiveShades) {
  const TableCase& c = GetParam();
  const ShadeTable shades = shades_from_colours(c.rgb.data(), c.rgb.size(), c.entries);
  EXPECT_EQ(std::vector<uint8_t>(shades.begin(), shades.begin() + c.want.size()), c.want);
  for (size_t i = c.entries; i < shades.size(); ++i) ASSERT_EQ(shades[i], no_shade) << "index " << i;
}

INSTANTIATE_TEST_SUITE_P(Shades, Tables, testing::ValuesIn(kTables),
                         [](const testing::TestParamInfo<TableCase>& info) { return std::string(info.param.name); });

}  // namespace
