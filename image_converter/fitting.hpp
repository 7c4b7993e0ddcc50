// Fitting: a picture of any colours made into the nearest one that the
// hardware shows — grey shades, or a few palettes of 4 colours, one a cell
// or object — dithered if asked, within the palette of each cell, and
// held within the characters' budget. The exact conversion then takes the
// fitted picture as it stands, so its outputs and preview show it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "colour_conversion.hpp"
#include "hardware.hpp"
#include "options.hpp"
#include "picture.hpp"

/// Pixels a fitted picture holds at most: the fit keeps an index and an
/// error for each, and its work grows with them.
constexpr uint64_t most_fit_pixels = uint64_t(1) << 26;

struct FitSettings {
  const HardwareTarget* hardware = &hardware::grey_background;
  FitDither dither = FitDither::none;
  uint32_t max_palettes = 8;
  bool flip = false;
  /// Distinct characters the whole cells may use; 0: no budget.
  size_t character_budget = 0;
  /// Objects of 8 x 16 pixels rather than 8 x 8 (the palette's block).
  bool tall = false;
  /// Colour: palettes kept as given (--colours), first; the rest are fitted
  /// around them. Colour 0 of an object palette is clear (held as 0).
  std::vector<std::vector<uint16_t>> given;
  /// Grey: the values a drawn pixel may take, a bit each (1 bit a pixel:
  /// values 0 and 1).
  uint8_t grey_values = 0xF;
  /// Grey: the 15-bit colours that values 0 to 3 stand for (--colours);
  /// each pixel then takes the value of the nearest, by fit_error. Empty:
  /// the shades.
  std::vector<uint16_t> grey_colours;
  /// Grey: the value given as clear (the clear pixels take it), or -1.
  int grey_clear_value = -1;
};

struct FitOutcome {
  /// Peak signal to noise ratio of the fitted picture against the source,
  /// in 15-bit RGB (each component as 8 bits), peak 255; `exact` when
  /// nothing differs.
  double psnr = 0;
  bool exact = false;
  /// The budget could not be held (told by the exact conversion after).
  bool over_budget = false;
  /// Grey: the shades used.
  uint32_t shades = 0;
};

/// How close `fitted` came to `source` (its pixels as they were, in
/// ColourPicture's held form): the PSNR over every pixel, a clear one
/// costing nothing where colour 0 is clear.
FitOutcome fit_outcome(const std::vector<uint16_t>& source, const ColourPicture& fitted, bool clear_0);

/// Fits the colours of `source` as grey values into `picture` (zeroed, of
/// the same size): the nearest of the four greys 255, 170, 85 and 0, or
/// with colour 0 clear (objects) clear pixels as value 0 and the others
/// the nearest of the three darker.
FitOutcome fit_grey(const ColourPicture& source, Picture& picture, const FitSettings& settings);

/// Fits `picture` in place into palettes of the hardware, each cell (or
/// object) of one palette; clear pixels stay clear where colour 0 is.
FitOutcome fit_colour(ColourPicture& picture, const FitSettings& settings);
