// The fit as a stage of the run: with --fit the picture is made from the
// input's colours, fitted to the mode's hardware (unless it already fits
// as it stands) and handed to the mode's exact conversion, which then
// makes its outputs from it unchanged; after that the run tells how close
// the fit came.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

#include "modes.hpp"
#include "picture_input.hpp"

/// Refuses, told, a picture past what the fit takes; true then.
bool refuse_fit_size(const PeltraOptions& options, std::FILE* messages);

/// Whether the colour mode's exact conversion takes `picture` as it
/// stands (its palettes, after the `given` ones, and characters fit): the
/// fit then leaves it so.
bool fits_as_it_stands(const ColourPicture& picture, const PeltraOptions& options, std::span<const uint8_t> tileset,
                       const Mode& mode, const std::vector<GivenPalette>& given = {});

/// Makes the run's picture for `mode` from every image of `input`, fitted;
/// false, told, when memory runs out.
bool make_fitted_picture(PeltraRun& run, const Mode& mode, PictureInput& input, std::FILE* messages);

/// The line after the conversion: the PSNR, the shades or colours and
/// palettes, the characters.
void tell_fit(const PeltraRun& run, const Mode& mode, std::FILE* messages);
