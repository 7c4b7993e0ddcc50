// The fit as a stage of the run: with --fit the picture is made from the
// input's colours, fitted to the mode's hardware (unless it already fits
// as it stands) and handed to the mode's exact conversion, which then
// makes its outputs from it unchanged; after that the run tells how close
// the fit came.
#pragma once

#include <cstdio>

#include "modes.hpp"
#include "picture_input.hpp"

/// Refuses, told, a picture past what the fit takes; true then.
bool refuse_fit_size(const PeltraOptions& options, std::FILE* messages);

/// Makes the run's picture for `mode` from every image of `input`, fitted;
/// false, told, when memory runs out.
bool make_fitted_picture(PeltraRun& run, const Mode& mode, PictureInput& input, std::FILE* messages);

/// The line after the conversion: the PSNR, the shades or colours and
/// palettes, the characters.
void tell_fit(const PeltraRun& run, const Mode& mode, std::FILE* messages);
