// Palettes for any picture: chooses a target's palettes of 15-bit colours
// and each block's palette so that every pixel, shown as the nearest colour
// of its block's palette, is as close to the picture as the fit finds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "hardware.hpp"

/// One cell (8 x 8) or object (8 x 8, 8 x 16) of the picture.
struct FitBlock {
  const uint16_t* first;  // its first pixel in ColourPicture's held form (0 clear, else colour ^ 0x7FFF | 0x8000)
  size_t stride;          // pixels between rows
  uint8_t width, height;  // 8 x 8 or 8 x 16
};

struct ColourFit {
  /// 15-bit colours, distinct within a palette, 1 to colours_per_palette of
  /// them (fewer when the blocks show fewer); colour 0 is the clear one
  /// (held as 0) when the target's is. At least one palette.
  std::vector<std::vector<uint16_t>> palettes;
  std::vector<uint32_t> block_palette;  // each block's palette
};

/// The error between two 15-bit colours that the fit minimises: shared by
/// the nearest-colour mapping and dithering.
uint32_t fit_error(uint16_t a, uint16_t b);

/// The nearest colour of `palette` to `colour` by fit_error (ties: the
/// lower index), skipping colour 0 when clear.
uint8_t nearest_colour(const std::vector<uint16_t>& palette, uint16_t colour, bool colour_0_clear);

/// Palettes of the target's colours, at most `max_palettes` of them (at
/// least one, and never fewer than `given`), the first `given.size()` kept
/// as given, chosen to minimise the summed fit_error of every drawn pixel
/// mapped to the nearest colour of its block's palette. On a background a
/// clear pixel counts as white; on objects it stays clear and costs nothing.
/// Deterministic. The work is a fixed number of passes over each block's
/// distinct colours for each palette, so linear in the pixels.
ColourFit fit_colours(const std::vector<FitBlock>& blocks, const HardwareTarget& hardware, uint32_t max_palettes,
                      const std::vector<std::vector<uint16_t>>& given = {});
