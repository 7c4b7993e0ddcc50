// Re-dithering a grey picture within the characters its budget kept: the
// whole cells use no more distinct characters than before, pixels outside
// them stay as they are, the blurred error (measured here by a Gaussian of
// sigma 1 of its own) never grows and falls on dithered pictures, and the
// same input gives the same result.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "character_budget.hpp"

namespace {

// Smooth waves with a little texture, lumas 0 to 255 (255 white).
std::vector<float> lumas_of(uint32_t width, uint32_t height) {
  std::vector<float> lumas(size_t(width) * height);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      // The waves add up to at most 126 either side of 128, so the lumas run from 2 to 254 and the
      // clamp only guards the range if the amplitudes are changed.
      const double v = 128 + 80 * std::sin(x * 0.07 + y * 0.031) + 40 * std::cos(y * 0.11 - x * 0.013) +
                       6 * std::sin(x * 1.7 + y * 2.3);
      lumas[size_t(y) * width + x] = float(std::clamp(v, 0.0, 255.0));
    }
  return lumas;
}

// Floyd-Steinberg to the values 0 to 3 (3 darkest, grey 255 - 85 v).
std::vector<uint8_t> diffused(const std::vector<float>& lumas, uint32_t width, uint32_t height) {
  // Errors are pushed into this copy, so the caller's lumas stay as the target for measuring
  // later.
  std::vector<float> work(lumas);
  std::vector<uint8_t> out(work.size());
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      // Errors received from neighbours can carry a pixel past black or white. Clamping first
      // keeps the value below within 0 to 3.
      const float v = std::clamp(work[size_t(y) * width + x], 0.0f, 255.0f);
      const int value = int(std::lround((255.0f - v) / 85.0f));
      out[size_t(y) * width + x] = uint8_t(value);
      // A luma of 100 gives 155 / 85 = 1.82, so value 2, shown as grey 85; the error of 15 is
      // passed on, 6.5625 of it to the right.
      const float e = v - float(255 - 85 * value);
      const auto add = [&](int64_t dx, int64_t dy, float share) {
        const int64_t nx = int64_t(x) + dx, ny = int64_t(y) + dy;
        if (nx >= 0 && nx < int64_t(width) && ny < int64_t(height)) work[size_t(ny) * width + size_t(nx)] += e * share;
      };
      // The shares add up to 1 and go only to pixels the scan has yet to reach. Those falling
      // outside the picture are lost.
      add(1, 0, 7.0f / 16), add(-1, 1, 3.0f / 16), add(0, 1, 5.0f / 16), add(1, 1, 1.0f / 16);
    }
  return out;
}

// Squared blurred error of the values shown against the lumas, a direct
// 7 x 7 Gaussian of sigma 1 with nothing outside the picture.
double blurred_error(const std::vector<uint8_t>& values, const std::vector<float>& lumas, uint32_t width,
                     uint32_t height) {
  double w[7], total = 0;
  // Stores each weight and sums them in one step. The sum is that of one axis, hence the division
  // by its square below.
  for (int d = -3; d <= 3; ++d) total += w[d + 3] = std::exp(-0.5 * d * d);
  double sum = 0;
  for (int64_t y = 0; y < height; ++y)
    for (int64_t x = 0; x < width; ++x) {
      double e = 0;
      for (int64_t dy = -3; dy <= 3; ++dy)
        for (int64_t dx = -3; dx <= 3; ++dx) {
          const int64_t sx = x + dx, sy = y + dy;
          if (sx < 0 || sy < 0 || sx >= width || sy >= height) continue;
          const size_t at = size_t(sy) * width + size_t(sx);
          // The error keeps its sign, so a pixel too dark offsets a neighbour too light before
          // squaring. This is what lets a good dither score well.
          e += w[dy + 3] * w[dx + 3] / (total * total) * (255.0 - 85.0 * values[at] - lumas[at]);
        }
      sum += e * e;
    }
  return sum;
}

// The distinct characters among the whole cells. The divisions round down, so a 67 x 45 picture
// gives 8 x 5 cells and its last 3 columns and 5 rows are left out.
std::set<CellIndices> whole_cell_characters(const std::vector<uint8_t>& values, uint32_t width, uint32_t height) {
  std::set<CellIndices> found;
  for (uint32_t cy = 0; cy < height / 8; ++cy)
    for (uint32_t cx = 0; cx < width / 8; ++cx) {
      CellIndices c;
      for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x) c[y * 8 + x] = values[size_t(cy * 8 + y) * width + cx * 8 + x];
      found.insert(c);
    }
  return found;
}

// The budget held over the whole cells, as the grey fit does.
std::vector<uint8_t> held(const std::vector<uint8_t>& values, uint32_t width, uint32_t height, size_t budget) {
  std::vector<BudgetCell> cells;
  for (uint32_t cy = 0; cy < height / 8; ++cy)
    for (uint32_t cx = 0; cx < width / 8; ++cx) {
      BudgetCell c;
      for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x) c.indices[y * 8 + x] = values[size_t(cy * 8 + y) * width + cx * 8 + x];
      cells.push_back(c);
    }
  // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns a
  // value.
  EXPECT_TRUE(hold_character_budget(cells, budget, false));
  // Starting from a copy keeps the pixels outside the whole cells. The loops below must visit
  // cells in the order they were collected, as k alone pairs them.
  std::vector<uint8_t> out = values;
  size_t k = 0;
  for (uint32_t cy = 0; cy < height / 8; ++cy)
    for (uint32_t cx = 0; cx < width / 8; ++cx, ++k)
      for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x) out[size_t(cy * 8 + y) * width + cx * 8 + x] = cells[k].indices[y * 8 + x];
  return out;
}

// One picture size and budget; the name becomes part of the test's name, so it must be unique and
// hold only letters, digits and underscores.
struct RedoCase {
  const char* name;
  uint32_t width, height;
  size_t budget;
  bool must_improve;  // a dithered picture well past its budget
};

class Redither : public ::testing::TestWithParam<RedoCase> {};

// Dithers freely, merges down to the budget, then redithers a copy of the merged picture, which
// stays at hand as the baseline for every check.
TEST_P(Redither, KeepsTheCharactersAndLessensTheBlurredError) {
  const RedoCase& c = GetParam();
  const std::vector<float> lumas = lumas_of(c.width, c.height);
  const std::vector<uint8_t> unlimited = diffused(lumas, c.width, c.height);
  const std::vector<uint8_t> merged = held(unlimited, c.width, c.height, c.budget);
  std::vector<uint8_t> values = merged;
  redither_within_budget(values, unlimited, lumas, c.width, c.height);

  EXPECT_LE(whole_cell_characters(values, c.width, c.height).size(),
            whole_cell_characters(merged, c.width, c.height).size());
  for (uint32_t y = 0; y < c.height; ++y)
    for (uint32_t x = 0; x < c.width; ++x) {
      const size_t at = size_t(y) * c.width + x;
      ASSERT_LT(values[at], 4);
      // Rounds down to whole cells: at 67 x 45, columns from 64 and rows from 40 must be
      // untouched.
      if (x >= c.width / 8 * 8 || y >= c.height / 8 * 8) {
        ASSERT_EQ(values[at], merged[at]) << x << "," << y;
      }
    }
  const double before = blurred_error(merged, lumas, c.width, c.height);
  const double after = blurred_error(values, lumas, c.width, c.height);
  // The slack of one part in 10,000 leaves room for rounding.
  EXPECT_LE(after, before * 1.0001);
  if (c.must_improve) {
    EXPECT_LT(after, before * 0.95);
  }

  std::vector<uint8_t> again = merged;
  redither_within_budget(again, unlimited, lumas, c.width, c.height);
  EXPECT_EQ(again, values);
}

// The first three cases have 360, 64 and 40 whole cells for budgets of 256, 8 and 12. At 7 pixels
// wide there is no whole cell, so the budget gets an empty list and every pixel must stay.
INSTANTIATE_TEST_SUITE_P(Fit, Redither,
                         ::testing::Values(RedoCase{"screen", 160, 144, 256, true},
                                           RedoCase{"few_characters", 64, 64, 8, true},
                                           RedoCase{"partial_cells", 67, 45, 12, true},
                                           RedoCase{"one_cell", 8, 8, 1, false},
                                           RedoCase{"one_character", 40, 24, 1, false},
                                           RedoCase{"no_whole_cell", 7, 30, 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// An unlimited picture of 3 values against 256 pixels must make the call return with nothing
// changed.
TEST(Redither, MismatchedSizesLeaveThePictureAlone) {
  const std::vector<float> lumas = lumas_of(16, 16);
  const std::vector<uint8_t> unlimited = diffused(lumas, 16, 16);
  std::vector<uint8_t> values = held(unlimited, 16, 16, 1);
  const std::vector<uint8_t> before = values;
  redither_within_budget(values, std::vector<uint8_t>(3), lumas, 16, 16);
  EXPECT_EQ(values, before);
}

}  // namespace
