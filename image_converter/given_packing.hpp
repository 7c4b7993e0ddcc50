// Cells packed into palettes given by the developer first: a cell whose
// colours all lie in a given palette takes the lowest such, and the cells
// that fit none are packed by the exact search into palettes numbered after
// the given ones. Knows nothing of the picture or the messages.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "given_colours.hpp"
#include "palette_packing.hpp"

/// The given palettes as the hardware holds them, colours in the given
/// order; a `clear` colour becomes `clear_as`. With `first_clear` (object
/// palettes) colour 0 of each is clear whatever was given there.
std::vector<Palette> given_hardware_palettes(std::span<const GivenPalette> given, uint16_t clear_as,
                                             bool first_clear);

/// Packs the cells' colour sets (as `pack_palettes` takes them) into the
/// `given` palettes first, then the rest into new palettes after them, at
/// most `max_palettes` in all. Cells past the limit are told in
/// `past_limit` by their places in `cells`, as `pack_palettes` does;
/// `lower_bound` and `proven` are those of the new palettes' search.
PalettePacking pack_after_given(const std::vector<ColourSet>& cells, std::span<const Palette> given,
                                uint32_t max_palettes, uint32_t colours_per_palette,
                                uint64_t budget = palette_search_budget);
