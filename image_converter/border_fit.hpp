// Fitting a Super Game Boy border: the picture's colours brought within 3
// palettes of 15 and clear (dithered if asked), then its tiles within 256
// by showing the tiles that cost least as their nearest others, each tile
// left then made the closest to all the cells that show it. The exact
// border conversion then takes the fitted picture as it stands.
#pragma once

#include "colour_conversion.hpp"
#include "fitting.hpp"

/// Whether the exact border conversion takes `picture` as it stands.
bool border_fits_as_it_stands(const ColourPicture& picture);

/// Fits the 256 x 224 `picture` in place; clear pixels stay clear, and no
/// merge of tiles ever draws or clears a pixel. `over_budget` when the
/// tiles could not be brought within 256 that way (the exact conversion
/// then tells how many it needs). Work: at most 896 cells, each compared
/// with each distinct tile once, so bounded whatever the colours.
FitOutcome fit_border(ColourPicture& picture, FitDither dither);
