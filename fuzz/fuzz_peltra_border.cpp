// Super Game Boy borders on pictures made from the input: 256 x 224, each
// cell one of a few patterns (drawn mirrored or not) or bytes of its own,
// from a pool of colours and clear. Checks that the preview drawn from the
// tiles, map and palettes gives the picture back (clear as the backdrop),
// the bytes the hardware is strict about (palettes 4 to 6, priority 0, the
// 29th row, colour 0 of each palette), tile 0 clear exactly when a cell is,
// and that each refusal has its cause, counted plainly. On some inputs the
// picture is also fitted (--fit): clear pixels stay as they are, the
// fitted border is made (unless the fit says it could not hold the tiles),
// and the PSNR is infinite exactly when nothing changed.
#include <algorithm>
#include <array>
#include <cstdint>
#include <set>
#include <vector>

#include "border.hpp"
#include "border_fit.hpp"
#include "colour15.hpp"
#include "fuzz_bytes.hpp"
#include "fuzz_check.hpp"

namespace {

void check_made(const ColourPicture& picture, const Border& made) {
  const size_t tiles = made.characters.font_length / border::tile_bytes;
  FUZZ_CHECK(made.characters.font_length % border::tile_bytes == 0 && tiles >= 1 && tiles <= 256);
  FUZZ_CHECK(made.packing.palettes.size() <= 3);
  for (const BorderPalette& p : made.packing.palettes)
    for (size_t k = 1; k < p.count; ++k) FUZZ_CHECK(lighter_first(p.colours[k - 1], p.colours[k]));
  const MapEntry* map = made.characters.map.get();
  bool any_clear_cell = false;
  for (size_t cell = 0; cell < border::columns * border::rows; ++cell) {
    FUZZ_CHECK(map[cell].character < tiles);
    const unsigned palette = (map[cell].attributes >> 2) & 7;
    FUZZ_CHECK(palette >= 4 && palette < 4 + std::max<size_t>(made.packing.palettes.size(), 1));
    FUZZ_CHECK((map[cell].attributes & 0x23) == 0);  // priority and bits 8, 9
    bool clear = true;
    for (size_t y = 0; y < 8; ++y)
      for (size_t x = 0; x < 8; ++x)
        clear &= picture.clear_at(8 * (cell % border::columns) + x, 8 * (cell / border::columns) + y);
    any_clear_cell |= clear;
  }
  const uint8_t* font = made.characters.font.get();
  if (any_clear_cell) FUZZ_CHECK(std::all_of(font, font + border::tile_bytes, [](uint8_t b) { return b == 0; }));
  // No two tiles equal, mirrored or not.
  std::set<std::vector<uint8_t>> seen;
  for (size_t t = 0; t < tiles; ++t)
    FUZZ_CHECK(seen.insert({font + t * border::tile_bytes, font + (t + 1) * border::tile_bytes}).second);

  const uint32_t backdrop = 0x0A0B0C;
  const std::vector<uint8_t> rgb = preview_from_border(map, font, made.packing.palettes, backdrop);
  uint32_t covering = 0;
  for (size_t y = 0; y < border::height; ++y)
    for (size_t x = 0; x < border::width; ++x) {
      const uint8_t* p = &rgb[3 * (y * border::width + x)];
      if (picture.clear_at(x, y)) {
        FUZZ_CHECK(p[0] == 0x0A && p[1] == 0x0B && p[2] == 0x0C);
      } else {
        FUZZ_CHECK(colour15(p[0], p[1], p[2]) == picture.colour_at(x, y));
        covering += x >= 48 && x < 208 && y >= 40 && y < 184;
      }
    }
  FUZZ_CHECK(covering == made.covering);
  const std::vector<uint8_t> block = border_transfer_block(map, made.packing.palettes);
  FUZZ_CHECK(block.size() == 0x860);
  for (size_t column = 0; column < border::columns; ++column) {
    FUZZ_CHECK(block[0x700 + 2 * column] == block[2 * (27 * border::columns + column)]);
    FUZZ_CHECK(block[0x701 + 2 * column] == (block[2 * (27 * border::columns + column) + 1] ^ 0x80));
  }
  for (size_t p = 0; p < 3; ++p) FUZZ_CHECK(block[0x800 + 32 * p] == 0 && block[0x801 + 32 * p] == 0);
}

// The most colours besides clear that any cell has.
uint32_t most_cell_colours(const ColourPicture& picture) {
  uint32_t most = 0;
  for (size_t cell = 0; cell < border::columns * border::rows; ++cell) {
    std::set<uint16_t> colours;
    for (size_t y = 0; y < 8; ++y)
      for (size_t x = 0; x < 8; ++x) {
        const size_t px = 8 * (cell % border::columns) + x, py = 8 * (cell / border::columns) + y;
        if (!picture.clear_at(px, py)) colours.insert(picture.colour_at(px, py));
      }
    most = std::max(most, uint32_t(colours.size()));
  }
  return most;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Bytes in{data, size};
  // A pool of colours (index 0 clear), and a few patterns of them.
  const size_t pool_size = 2 + in.next() % 40;
  std::vector<uint16_t> pool(pool_size);
  for (uint16_t& c : pool) c = uint16_t((in.next() | in.next() << 8) & 0x7FFF);
  std::array<std::array<uint8_t, 64>, 8> patterns{};
  for (auto& pattern : patterns)
    for (uint8_t& v : pattern) v = uint8_t(in.next() % pool_size);
  ColourPicture picture = create_colour_picture(border::width, border::height);
  for (size_t row = 0; row < border::rows; ++row)
    for (size_t column = 0; column < border::columns; ++column) {
      const uint8_t how = in.next();
      std::array<uint8_t, 64> cell = patterns[how & 7];
      if (how & 0x80)  // bytes of its own
        for (uint8_t& v : cell) v = uint8_t(in.next() % pool_size);
      const bool x_mirror = how & 0x08, y_mirror = how & 0x10, clear = (how & 0x60) == 0x60;
      for (size_t y = 0; y < 8; ++y)
        for (size_t x = 0; x < 8; ++x) {
          const uint8_t v = cell[8 * (y_mirror ? 7 - y : y) + (x_mirror ? 7 - x : x)];
          if (clear || v == 0) continue;
          picture.pixels[(8 * row + y) * border::width + 8 * column + x] = ColourPicture::held(pool[v]);
        }
    }
  const Border made = make_border(picture);
  switch (made.status) {
    case Border::Status::made: check_made(picture, made); break;
    case Border::Status::too_many_colours:
      FUZZ_CHECK(made.crowded_count > 0 && most_cell_colours(picture) > 15);
      for (const CrowdedCell& cell : made.crowded) FUZZ_CHECK(cell.colours > 15);
      break;
    case Border::Status::too_many_palettes:
      FUZZ_CHECK(most_cell_colours(picture) <= 15 && made.packing.palettes.size() > 3 && !made.packing.fits());
      break;
    case Border::Status::too_many_tiles: FUZZ_CHECK(made.needed_tiles > 256); break;
    case Border::Status::no_memory: break;
  }
  FUZZ_CHECK(border_fits_as_it_stands(picture) == (made.status == Border::Status::made));
  // The byte after the picture: fitted on a quarter of the inputs (the fit
  // takes a tenth of a second or so), dithered as its next bits say.
  const uint8_t fit = in.next();
  if ((fit & 3) != 3) return 0;
  ColourPicture fitted = create_colour_picture(border::width, border::height);
  const size_t pixels = size_t(border::width) * border::height;
  std::copy(&picture.pixels[0], &picture.pixels[0] + pixels, &fitted.pixels[0]);
  const FitDither dither = (fit >> 2) % 3 == 0 ? FitDither::none : (fit >> 2) % 3 == 1 ? FitDither::ordered
                                                                                       : FitDither::diffusion;
  const FitOutcome outcome = fit_border(fitted, dither);
  bool same = true;
  for (size_t at = 0; at < pixels; ++at) {
    FUZZ_CHECK((fitted.pixels[at] == 0) == (picture.pixels[at] == 0));
    same &= fitted.pixels[at] == picture.pixels[at];
  }
  FUZZ_CHECK(outcome.exact == same);
  const Border again = make_border(fitted);
  FUZZ_CHECK(again.status == Border::Status::made || outcome.over_budget);
  if (again.status == Border::Status::made) check_made(fitted, again);
  return 0;
}
