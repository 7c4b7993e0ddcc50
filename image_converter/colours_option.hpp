// --colours in a run: the colours given read before the picture and
// checked against the mode, then, once the picture is made, the picture's
// own table taken for `embedded` and the grey pixels that no given colour
// is told. Each refusal is a line naming the option, and nothing is written.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "modes.hpp"
#include "palette_packing.hpp"

/// Reads --colours, when given, into `run.given` and checks it against the
/// mode; false, told, when it is refused.
bool take_given_colours(PeltraRun& run, const Mode& mode, std::FILE* messages);

/// `embedded`'s palettes, from the picture's own colour table; false, with
/// the line that says why in `why`, when it has none or more palettes than
/// --max-palettes allows.
bool embedded_palettes(const PeltraRun& run, std::vector<GivenPalette>& palettes, std::string& why);

/// After the picture: in colour mode, `embedded` palettes from the
/// picture's own colour table; in grey mode, the pixels that no given
/// colour is. False, told, when the run stops here.
bool settle_given_colours(PeltraRun& run, const Mode& mode, std::FILE* messages);

/// As `tell_palettes`, for a packing whose first `given` palettes were
/// given (--colours): how many were given and how many added; with none
/// given, `tell_palettes` itself.
unsigned tell_palettes_after_given(const PalettePacking& packing, size_t given, std::FILE* messages);
