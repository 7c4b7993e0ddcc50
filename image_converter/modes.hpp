// The converter's modes: grey backgrounds, colour backgrounds, grey and
// colour sprites, Super Game Boy borders. Each is a row that says which options choose it, the
// hardware it writes for, how it checks its options, what it tells of the
// picture and how it makes and tells its result; the run's stages
// (peltra.cpp) are the same for every mode. A new mode is one file beside
// these and one row in `modes` (modes.cpp).
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "border.hpp"
#include "char_optimiser.hpp"
#include "colour_characters.hpp"
#include "colour_conversion.hpp"
#include "conversion.hpp"
#include "given_colours.hpp"
#include "fitting.hpp"
#include "hardware.hpp"
#include "metatiles.hpp"
#include "options.hpp"
#include "outputs.hpp"
#include "picture.hpp"
#include "sprites.hpp"

/// Everything one run of the converter holds.
struct PeltraRun {
  std::string input_name;
  std::vector<uint8_t> input;  // the whole input file, until its images are placed
  PeltraOptions options;
  std::vector<uint8_t> tileset;  // --tileset's characters
  // The picture: grey values or colours, as the mode takes it.
  Picture picture;
  ConversionFindings found;
  ColourPicture colour_picture;
  ColourFindings colour_found;
  // The result, as the mode makes it.
  Characters characters;
  ColourCharacters colour_characters;
  Metatiles metatiles;
  Sprites sprites;
  // --colours: the colours and palettes given, read before the picture.
  GivenColours given;
  /// The mode's hardware as the options make it (1 bit a pixel, 2 bytes a
  /// map entry): what the writers are given.
  HardwareTarget hardware;
  // --fit: how close the fitted picture came to the source.
  FitOutcome fit;
  Border border;  // --sgb-border
};

/// How making a mode's result went.
enum class Made {
  ready,    // every output can be written
  partly,   // told failed, but what was made is still written (status 1)
  refused,  // nothing more is written (status 1)
};

struct Mode {
  bool colour;   // chosen by --cgb: a picture of colours rather than grey values
  bool sprites;  // chosen by --sprites
  ModeWord word;  // what "%s cannot go with %s !" names for it
  const HardwareTarget& hardware;
  /// A rejected option stops the run before anything is written.
  bool syntax_error_stops;
  /// Its own refusals beyond the tables', told; true when there was one.
  bool (*refuse)(const PeltraOptions& options, std::FILE* messages);
  /// What it tells of the picture before the first output.
  void (*tell_picture)(const PeltraRun& run, std::FILE* messages);
  /// Makes the result from the picture, and tells it.
  Made (*make)(PeltraRun& run, std::FILE* messages);
  /// What the writers are given of the result.
  Finished (*finished)(const PeltraRun& run, const OutputTarget& target);
  /// Chosen by --sgb-border, whatever else is given.
  bool border = false;
};

extern const Mode grey_background_mode, colour_background_mode, grey_sprites_mode, colour_sprites_mode,
    sgb_border_mode;

/// The options that choose sprites, as given, for a run of sprites on
/// `hardware`.
SpriteOptions sprite_options(const PeltraOptions& options, std::span<const uint8_t> tileset,
                             const HardwareTarget& hardware);

/// The run's grey picture, clear, of the options' size; for sprites with
/// marks of the pixels drawn, so that a drawn white is told from clear.
/// False, told, when memory runs out.
bool create_grey_picture(PeltraRun& run, const Mode& mode, std::FILE* messages);

/// The mode that `options` choose.
const Mode& mode_for(const PeltraOptions& options);

/// The mode's hardware with what the options change in it: the bits a
/// pixel (--depth) and, for a grey font of more than 256 characters, 2 bytes
/// a map entry numbering up to 65,536.
HardwareTarget hardware_for(const Mode& mode, const PeltraOptions& options);
