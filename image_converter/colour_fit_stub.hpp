// Stand-in for the colour palette choice (colour_fit.hpp, built beside this
// work) with the same interface, until that lands: each block's colours
// fitted in a few palettes by a plain clustering. Deleted on merging.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "hardware.hpp"

/// A block of pixels (a cell or an object) in ColourPicture's held form.
struct FitBlock {
  const uint16_t* first;
  size_t stride;
  uint8_t width, height;
};

/// Palettes of 15-bit colours and, for each block, the palette it uses.
struct ColourFit {
  std::vector<std::vector<uint16_t>> palettes;
  std::vector<uint32_t> block_palette;
};

/// The error the fit minimises, between 15-bit colours.
uint32_t fit_error(uint16_t a, uint16_t b);

/// The colour of `palette` nearest `colour` in the fit's error (with
/// colour 0 clear: the nearest from its second colour on).
uint8_t nearest_colour(const std::vector<uint16_t>& palette, uint16_t colour, bool colour_0_clear);

ColourFit fit_colours(const std::vector<FitBlock>& blocks, const HardwareTarget& hardware, uint32_t max_palettes,
                      const std::vector<std::vector<uint16_t>>& given = {});
