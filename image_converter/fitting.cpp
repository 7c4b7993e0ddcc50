#include "fitting.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "character_budget.hpp"
#include "colour15.hpp"
#include "colour_characters.hpp"
#include "colour_fit.hpp"
#include "object_shades.hpp"

namespace {

struct Rgb {
  int32_t r = 0, g = 0, b = 0;
};

// The 8-bit components that a 15-bit colour stands for.
Rgb rgb_of(uint16_t colour) {
  return {component8(colour & 0x1F), component8((colour >> 5) & 0x1F), component8((colour >> 10) & 0x1F)};
}

// The grey a value shows: 255, 170, 85, 0.
constexpr int32_t grey_of(unsigned value) { return int32_t(255 - 85 * value); }

// The greys of the four values as 15 bits hold them.
constexpr uint16_t grey15(unsigned value) {
  return colour15(uint8_t(255 - 85 * value), uint8_t(255 - 85 * value), uint8_t(255 - 85 * value));
}

// The luma of a colour as the grey fit reads it, 0 to 255 (the brightness
// grey pictures rank colours by): a shade's grey, as 15 bits hold it,
// counts as the shade itself.
float grey_luma(uint16_t colour) {
  for (unsigned v = 0; v < 4; ++v)
    if (colour == grey15(v)) return float(grey_of(v));
  return float(colour15_brightness(colour)) / 1000.0f;
}

// The 8 x 8 threshold matrix of ordered dithering, 0 to 63.
constexpr uint8_t bayer[64] = {0,  32, 8,  40, 2,  34, 10, 42, 48, 16, 56, 24, 50, 18, 58, 26,
                               12, 44, 4,  36, 14, 46, 6,  38, 60, 28, 52, 20, 62, 30, 54, 22,
                               3,  35, 11, 43, 1,  33, 9,  41, 51, 19, 59, 27, 49, 17, 57, 25,
                               15, 47, 7,  39, 13, 45, 5,  37, 63, 31, 55, 23, 61, 29, 53, 21};

// An offset of ordered dithering, strictly inside -1/2 to 1/2, so that a
// colour of the palette itself is never moved to another.
float threshold(uint32_t x, uint32_t y) { return (float(bayer[(y & 7) * 8 + (x & 7)]) + 0.5f) / 64.0f - 0.5f; }

// The picture's pixels each as an index of its block's palette, chosen by
// `choose(x, y, r, g, b)` from the source colour (moved by the dithering),
// shown as `shown(x, y, index)`. Clear pixels (with colour 0 clear) are
// index 0 and take no error. Error diffusion is Floyd-Steinberg in 8-bit
// RGB (grey: the luma).
template <class Choose, class Shown, class Spread>
std::vector<uint8_t> quantise(const ColourPicture& source, bool clear_0, bool luma, FitDither dither, Choose choose,
                              Shown shown, Spread spread) {
  const uint32_t width = source.width, height = source.height;
  std::vector<uint8_t> index(size_t(width) * height, 0);
  std::vector<float> here(size_t(width + 2) * 3, 0.0f), below(size_t(width + 2) * 3, 0.0f);
  // Every row left to right: on the pictures measured this repeats more
  // characters than going back and forth, so fewer are merged.
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const size_t at = size_t(y) * width + x;
      const uint16_t held = source.pixels[at];
      if (clear_0 && held == 0) continue;
      const Rgb c = rgb_of(ColourPicture::colour(held));
      float r = float(c.r), g = float(c.g), b = float(c.b);
      if (luma) r = g = b = grey_luma(ColourPicture::colour(held));
      if (dither == FitDither::ordered) {
        const float t = threshold(x, y) * spread(x, y);
        r += t, g += t, b += t;
      } else if (dither == FitDither::diffusion) {
        const float* e = &here[size_t(x + 1) * 3];
        r += e[0], g += e[1], b += e[2];
      }
      r = std::clamp(r, 0.0f, 255.0f), g = std::clamp(g, 0.0f, 255.0f), b = std::clamp(b, 0.0f, 255.0f);
      const uint8_t k = choose(x, y, r, g, b);
      index[at] = k;
      if (dither != FitDither::diffusion) continue;
      const Rgb s = shown(x, y, k);
      const float error[3] = {r - float(s.r), g - float(s.g), b - float(s.b)};
      // 7/16 to the right, 3/16 below left, 5/16 below, 1/16 below right.
      const auto spread_to = [&](std::vector<float>& row, long dx, float share) {
        const long to = long(x) + 1 + dx;
        for (size_t ch = 0; ch < 3; ++ch) row[size_t(to) * 3 + ch] += error[ch] * share;
      };
      spread_to(here, 1, 7.0f / 16);
      spread_to(below, -1, 3.0f / 16);
      spread_to(below, 0, 5.0f / 16);
      spread_to(below, 1, 1.0f / 16);
    }
    if (dither == FitDither::diffusion) {
      here.swap(below);
      std::fill(below.begin(), below.end(), 0.0f);
    }
  }
  return index;
}

void add_error(uint64_t& sum, uint16_t a, uint16_t b) {
  const Rgb x = rgb_of(a), y = rgb_of(b);
  sum += uint64_t((x.r - y.r) * (x.r - y.r) + (x.g - y.g) * (x.g - y.g) + (x.b - y.b) * (x.b - y.b));
}

FitOutcome outcome_of(double squared_error, uint64_t pixels) {
  FitOutcome outcome;
  outcome.exact = squared_error < 1e-9;
  outcome.psnr = outcome.exact ? std::numeric_limits<double>::infinity()
                               : 10.0 * std::log10(255.0 * 255.0 * 3.0 * double(pixels) / squared_error);
  return outcome;
}

// The whole cells of a picture's indices, row by row, each with the colours
// of its palette; and back.
std::vector<BudgetCell> whole_cells(const std::vector<uint8_t>& index, uint32_t width, uint32_t height,
                                    const auto& palette_colours) {
  std::vector<BudgetCell> cells;
  cells.reserve(size_t(width / 8) * (height / 8));
  for (uint32_t cy = 0; cy < height / 8; ++cy)
    for (uint32_t cx = 0; cx < width / 8; ++cx) {
      BudgetCell cell;
      for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x) cell.indices[y * 8 + x] = index[size_t(cy * 8 + y) * width + cx * 8 + x];
      cell.palette_colours = palette_colours(cx * 8, cy * 8);
      cells.push_back(cell);
    }
  return cells;
}

void put_cells(const std::vector<BudgetCell>& cells, std::vector<uint8_t>& index, uint32_t width, uint32_t height) {
  size_t c = 0;
  for (uint32_t cy = 0; cy < height / 8; ++cy)
    for (uint32_t cx = 0; cx < width / 8; ++cx, ++c)
      for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x) index[size_t(cy * 8 + y) * width + cx * 8 + x] = cells[c].indices[y * 8 + x];
}

// Holds the budget over the whole cells of `index`; false when it cannot.
bool hold_budget(std::vector<uint8_t>& index, uint32_t width, uint32_t height, const FitSettings& settings,
                 const auto& palette_colours, const std::vector<std::array<uint8_t, 64>>* sources = nullptr) {
  if (settings.character_budget == 0) return true;
  std::vector<BudgetCell> cells = whole_cells(index, width, height, palette_colours);
  const bool held = hold_character_budget(cells, settings.character_budget, settings.flip, sources);
  put_cells(cells, index, width, height);
  return held;
}

// A value's two bits set in a picture of character columns.
void set_value(Picture& picture, uint32_t x, uint32_t y, uint8_t value) {
  uint8_t* byte = picture.bytes.get() + size_t(x / 8) * 2 * picture.height + 2 * size_t(y);
  const uint8_t bit = uint8_t(0x80 >> (x % 8));
  if (value & 1) byte[0] |= bit;
  if (value & 2) byte[1] |= bit;
}

}  // namespace

FitOutcome fit_outcome(const std::vector<uint16_t>& source, const ColourPicture& fitted, bool clear_0) {
  uint64_t error = 0;
  for (size_t at = 0; at < source.size(); ++at)
    if (!(clear_0 && source[at] == 0)) add_error(error, ColourPicture::colour(source[at]), ColourPicture::colour(fitted.pixels[at]));
  return outcome_of(double(error), source.size());
}

FitOutcome fit_grey(const ColourPicture& source, Picture& picture, const FitSettings& settings) {
  const bool clear_0 = settings.hardware->colour_0_clear;
  const uint32_t width = source.width, height = source.height;
  const size_t count = size_t(width) * height;
  // Objects draw white only where clear is kept apart from it: when the
  // picture leaves some pixel clear (else value 0 is read as clear).
  bool any_clear = false;
  for (size_t at = 0; clear_0 && at < count && !any_clear; ++at) any_clear = source.pixels[at] == 0;
  const bool given = !settings.grey_colours.empty();
  // The choices a pixel has, lightest first (so that rank distance stands
  // for brightness distance in the budget): each a value and the luma of
  // what it stands for, the shade's grey or the colour given for it.
  struct Choice {
    float luma;
    uint16_t colour;
    uint8_t value;
  };
  std::vector<Choice> choices;
  if (given) {
    for (size_t k = 0; k < settings.grey_colours.size(); ++k)
      if (int(k) != settings.grey_clear_value && (settings.grey_values >> k & 1))
        choices.push_back({grey_luma(settings.grey_colours[k]), settings.grey_colours[k], uint8_t(k)});
    std::stable_sort(choices.begin(), choices.end(), [](const Choice& a, const Choice& b) { return a.luma > b.luma; });
  } else {
    for (unsigned v = clear_0 && !any_clear ? 1 : 0; v < 4; ++v)
      if (settings.grey_values >> v & 1) choices.push_back({float(grey_of(v)), grey15(v), uint8_t(v)});
  }
  // Given colours that are all clear draw nothing (the run refuses them):
  // white stands in.
  if (choices.empty()) choices.push_back({255.0f, grey15(0), 0});
  const uint8_t every = uint8_t((1u << choices.size()) - 1);
  // Objects: each takes 3 of the shades, its sets among the object
  // palettes' (OBP0, OBP1) as the shade sets that cost least.
  const uint32_t block_height = settings.tall ? 16 : 8, columns = (width + 7) / 8;
  std::vector<uint8_t> block_mask;
  if (clear_0 && !given && choices.size() > 3)
    block_mask = object_shade_sets(source, settings.hardware->palettes, block_height,
                                   [&](uint16_t colour, unsigned shade) {
                                     const float d = grey_luma(colour) - choices[shade].luma;
                                     return double(d) * d;
                                   });
  const auto mask_at = [&](uint32_t x, uint32_t y) {
    return block_mask.empty() ? every : block_mask[size_t(y / block_height) * columns + x / 8];
  };
  // The nearest choice to the luma (which stands in every component).
  const auto choose = [&](uint32_t x, uint32_t y, float mean, float, float) {
    const uint8_t mask = mask_at(x, y);
    unsigned best = 0;
    float least = std::numeric_limits<float>::max();
    for (unsigned k = 0; k < choices.size(); ++k) {
      if (!(mask >> k & 1)) continue;
      const float d = std::fabs(mean - choices[k].luma);
      if (d < least) least = d, best = k;
    }
    return uint8_t(best);
  };
  const auto shown = [&](uint32_t, uint32_t, uint8_t k) {
    const int32_t grey = int32_t(std::lround(choices[k].luma));
    return Rgb{grey, grey, grey};
  };
  const bool clear_apart = clear_0 || settings.grey_clear_value >= 0;
  std::vector<uint8_t> index = quantise(source, clear_apart, true, settings.dither, choose, shown,
                                        [](uint32_t, uint32_t) { return 85.0f; });
  // A clear pixel of a background takes the value given as clear: put
  // there as a rank of its own, past the others.
  const uint8_t clear_rank = uint8_t(choices.size());
  if (!clear_0 && settings.grey_clear_value >= 0)
    for (size_t at = 0; at < count; ++at)
      if (source.pixels[at] == 0) index[at] = clear_rank;
  // A luma as the budget weighs it, in steps of 85 a rank: between the
  // lumas of two choices as far as between their ranks (the shades' greys
  // are their own).
  const auto budget_luma = [&](float luma) {
    float rank = 0;
    if (luma <= choices.back().luma) {
      rank = float(choices.size() - 1);
    } else {
      for (size_t k = 1; k < choices.size(); ++k)
        if (luma > choices[k].luma) {
          const float span = choices[k - 1].luma - choices[k].luma;
          rank = float(k) - (span > 0 ? std::min(1.0f, (luma - choices[k].luma) / span) : 1.0f);
          break;
        }
    }
    return 255.0f - 85.0f * rank;
  };
  // The whole cells' lumas, for weighing what a replaced character costs.
  std::vector<std::array<uint8_t, 64>> sources;
  if (!clear_0 && settings.character_budget > 0) {
    sources.reserve(size_t(width / 8) * (height / 8));
    for (uint32_t cy = 0; cy < height / 8; ++cy)
      for (uint32_t cx = 0; cx < width / 8; ++cx) {
        std::array<uint8_t, 64> luma;
        for (uint32_t y = 0; y < 8; ++y)
          for (uint32_t x = 0; x < 8; ++x)
            luma[y * 8 + x] = uint8_t(std::lround(
                budget_luma(grey_luma(ColourPicture::colour(source.pixels[size_t(cy * 8 + y) * width + cx * 8 + x])))));
        sources.push_back(luma);
      }
  }
  // A cell takes the clear rank from another only where it shows clear.
  const auto ranks_at = [&](uint32_t x0, uint32_t y0) {
    uint8_t ranks = uint8_t(choices.size());
    for (uint32_t y = y0; y < y0 + 8 && ranks == choices.size() && settings.grey_clear_value >= 0; ++y)
      for (uint32_t x = x0; x < x0 + 8; ++x)
        if (index[size_t(y) * width + x] == clear_rank) ranks = uint8_t(clear_rank + 1);
    return ranks;
  };
  const std::vector<uint8_t> unlimited = index;
  const bool held = clear_0 || hold_budget(index, width, height, settings, ranks_at, &sources);
  // Diffused error chose the characters without their budget: within the
  // characters kept, the cells are dithered again (on the four shades,
  // where a rank is the value).
  const bool four_shades = !given && choices.size() == 4 && settings.grey_clear_value < 0;
  if (held && !clear_0 && four_shades && !settings.flip && settings.dither == FitDither::diffusion &&
      index != unlimited) {
    std::vector<float> lumas(count);
    for (size_t at = 0; at < count; ++at) lumas[at] = grey_luma(ColourPicture::colour(source.pixels[at]));
    redither_within_budget(index, unlimited, lumas, width, height);
  }
  double grey_error = 0;
  uint32_t used = 0;
  bool as_shades = true;  // every pixel one of the shades, as 15 bits hold them
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      const size_t at = size_t(y) * width + x;
      const uint16_t held_colour = source.pixels[at];
      if (clear_0 && held_colour == 0) {
        picture.has_clear = true;
        continue;
      }
      if (index[at] == clear_rank) {
        set_value(picture, x, y, uint8_t(settings.grey_clear_value));
        used |= 1u << settings.grey_clear_value;
        continue;
      }
      const Choice& choice = choices[index[at]];
      set_value(picture, x, y, choice.value);
      if (picture.drawn) picture.drawn[y * picture.drawn_row_bytes + x / 8] |= uint8_t(0x80 >> (x % 8));
      used |= 1u << choice.value;
      const uint16_t colour = ColourPicture::colour(held_colour);
      const double d = double(grey_luma(colour)) - choice.luma;
      grey_error += d * d;
      as_shades &= colour == choice.colour;
    }
  // One channel: the luma against the grey (or the given colour's luma),
  // each pixel counted three times over as the RGB sum would.
  FitOutcome outcome = outcome_of(as_shades ? 0 : grey_error * 3, count);
  outcome.over_budget = !held;
  outcome.shades = uint32_t(__builtin_popcount(used));
  return outcome;
}

FitOutcome fit_colour(ColourPicture& picture, const FitSettings& settings) {
  const HardwareTarget& hardware = *settings.hardware;
  const bool clear_0 = hardware.colour_0_clear;
  const uint32_t width = picture.width, height = picture.height;
  const std::vector<uint16_t> source(&picture.pixels[0], &picture.pixels[0] + size_t(width) * height);
  const uint32_t block_height = settings.tall ? 16 : 8;
  const uint32_t columns = (width + 7) / 8, rows = (height + block_height - 1) / block_height;
  std::vector<FitBlock> blocks;
  blocks.reserve(size_t(columns) * rows);
  for (uint32_t by = 0; by < rows; ++by)
    for (uint32_t bx = 0; bx < columns; ++bx)
      blocks.push_back(FitBlock{&picture.pixels[size_t(by) * block_height * width + bx * 8], width,
                                uint8_t(std::min<uint32_t>(8, width - bx * 8)),
                                uint8_t(std::min<uint32_t>(block_height, height - by * block_height))});
  ColourFit fit = fit_colours(blocks, hardware, settings.max_palettes, settings.given);
  // Each palette lightest first, as the exact conversion numbers its
  // colours; clear stays first where colour 0 is.
  std::vector<float> spreads;
  for (std::vector<uint16_t>& palette : fit.palettes) {
    const size_t skip = clear_0 && !palette.empty() ? 1 : 0;
    std::sort(palette.begin() + skip, palette.end(), lighter_first);
    palette.erase(std::unique(palette.begin() + skip, palette.end()), palette.end());
    // A palette with no colour to show (a block all clear, or an object
    // palette given as clear alone) still answers.
    if (palette.size() <= (clear_0 ? 1u : 0u)) palette.resize(clear_0 ? 2 : 1, ColourPicture::white);
    const auto first = palette.begin() + (clear_0 ? 1 : 0);  // after the resize, which may move the colours
    float spread = 0;
    size_t n = 0;
    for (auto a = first; a != palette.end(); ++a) {
      int32_t nearest = 255;
      for (auto b = first; b != palette.end(); ++b)
        if (a != b) {
          const Rgb x = rgb_of(*a), y = rgb_of(*b);
          nearest = std::min(nearest, std::max({std::abs(x.r - y.r), std::abs(x.g - y.g), std::abs(x.b - y.b)}));
        }
      spread += float(nearest == 255 && palette.end() - first == 1 ? 0 : nearest);
      ++n;
    }
    spreads.push_back(n ? spread / float(n) : 0.0f);
  }
  const auto palette_at = [&](uint32_t x, uint32_t y) -> uint32_t {
    return fit.block_palette[size_t(y / block_height) * columns + x / 8];
  };
  const auto choose = [&](uint32_t x, uint32_t y, float r, float g, float b) {
    const uint16_t c = colour15(uint8_t(std::lround(r)), uint8_t(std::lround(g)), uint8_t(std::lround(b)));
    return nearest_colour(fit.palettes[palette_at(x, y)], c, clear_0);
  };
  const auto shown = [&](uint32_t x, uint32_t y, uint8_t k) { return rgb_of(fit.palettes[palette_at(x, y)][k]); };
  const auto spread = [&](uint32_t x, uint32_t y) { return spreads[palette_at(x, y)]; };
  std::vector<uint8_t> index = quantise(picture, clear_0, false, settings.dither, choose, shown, spread);
  const bool held = clear_0 || hold_budget(index, width, height, settings, [&](uint32_t x, uint32_t y) {
                      return uint8_t(fit.palettes[palette_at(x, y)].size());
                    });
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      const size_t at = size_t(y) * width + x;
      if (clear_0 && picture.pixels[at] == 0) continue;
      picture.pixels[at] = ColourPicture::held(fit.palettes[palette_at(x, y)][index[at]]);
    }
  // The exact conversion packs and numbers the palettes itself, and a cell
  // whose colours lie in more than one may take another: its characters
  // are counted as it makes them, and merged again in its numbering, a few
  // rounds at most.
  bool within = held;
  // The given palettes come first there too, as they will in the run's.
  std::vector<Palette> given;
  for (const std::vector<uint16_t>& colours : settings.given) {
    Palette palette;
    for (uint16_t colour : colours)
      if (palette.count < palette.colours.size()) palette.colours[palette.count++] = colour;
    given.push_back(palette);
  }
  for (int round = 0; !clear_0 && settings.character_budget > 0; ++round) {
    const ColourCharacters made = make_colour_characters(
        picture, ColourCharacterOptions{settings.max_palettes, 0, settings.flip, {}, &hardware}, given);
    if (made.status != ColourCharacters::Status::made) break;
    within = made.characters.font_length / hardware.character_bytes() <= settings.character_budget;
    if (within || round == 4) break;
    const uint32_t cell_columns = width / 8;
    const auto exact_palette = [&](uint32_t x, uint32_t y) -> const Palette& {
      return made.packing.palettes[made.packing.cell_palette[size_t(y / 8) * cell_columns + x / 8]];
    };
    for (uint32_t y = 0; y < height / 8 * 8; ++y)
      for (uint32_t x = 0; x < cell_columns * 8; ++x) {
        const Palette& palette = exact_palette(x, y);
        const uint16_t colour = picture.colour_at(x, y);
        index[size_t(y) * width + x] =
            uint8_t(std::find(palette.colours.begin(), palette.colours.begin() + palette.count, colour) -
                    palette.colours.begin());
      }
    within = hold_budget(index, width, height, settings,
                         [&](uint32_t x, uint32_t y) { return exact_palette(x, y).count; });
    for (uint32_t y = 0; y < height / 8 * 8; ++y)
      for (uint32_t x = 0; x < cell_columns * 8; ++x)
        picture.pixels[size_t(y) * width + x] = ColourPicture::held(exact_palette(x, y).colours[index[size_t(y) * width + x]]);
  }
  FitOutcome outcome = fit_outcome(source, picture, clear_0);
  outcome.over_budget = !within;
  return outcome;
}
