#include "fit_stage.hpp"

#include <algorithm>
#include <limits>
#include <string>

#include "border_fit.hpp"
#include "colours_option.hpp"
#include "fitting.hpp"
#include "given_packing.hpp"

namespace {

// Distinct characters a fitted background may use: what the numbers hold
// from the base on (grey: within --max-characters), less the tileset's,
// which come first. Sprites and a screen file alone keep every character.
size_t character_budget(const PeltraRun& run, const Mode& mode) {
  if (mode.sprites) return 0;
  if (!mode.colour && !characters_wanted(run.options)) return 0;
  size_t room = run.hardware.character_room() - run.options.base;
  if (!mode.colour) room = std::min<size_t>(room, run.options.max_characters);
  const size_t taken = run.tileset.size() / mode.hardware.character_bytes();
  return room > taken ? room - taken : 0;
}

// The given palettes as the hardware holds them: a background's clear as
// white, an object palette's colour 0 clear.
std::vector<Palette> given_palettes(const std::vector<GivenPalette>& given, const Mode& mode) {
  return given_hardware_palettes(given, mode.sprites ? uint16_t(0) : ColourPicture::white, mode.sprites);
}

// --colours for the fit, once the picture's own colours are read: in
// colour mode the palettes kept as given; in grey mode the colours values
// 0 to 3 stand for, each pixel taking the nearest. `lightest` gives the
// fit's own order (lightest first) and so nothing to keep. False, told,
// when the fit cannot take them.
bool take_fit_colours(const PeltraRun& run, const Mode& mode, FitSettings& settings, std::FILE* messages) {
  const GivenColours& given = run.given;
  if (!given.given() || given.kind == GivenColours::Kind::lightest) return true;
  if (mode.colour) {
    std::vector<GivenPalette> palettes = given.palettes;
    // None, or too many: refused after the picture, as without --fit.
    std::string why;
    if (given.kind == GivenColours::Kind::embedded && !embedded_palettes(run, palettes, why)) return true;
    for (const Palette& palette : given_palettes(palettes, mode))
      settings.given.emplace_back(palette.colours.begin(), palette.colours.begin() + palette.count);
    return true;
  }
  // A grey picture's indices are the values only as they stand: the fit
  // makes new pixels, which have none.
  if (given.kind == GivenColours::Kind::embedded) {
    std::fprintf(messages, "--colours=embedded cannot go with --fit without --cgb: give the colours of values 0 to 3\n");
    std::fprintf(messages, "nothing written\n");
    return false;
  }
  const GivenPalette& palette = given.palettes.front();
  bool drawable = false;
  for (uint8_t k = 0; k < palette.count; ++k) {
    settings.grey_colours.push_back(palette.colours[k].colour);
    if (palette.colours[k].clear && settings.grey_clear_value < 0) settings.grey_clear_value = k;
    drawable |= !palette.colours[k].clear && (settings.grey_values >> k & 1);
  }
  if (drawable) return true;
  std::fprintf(messages, "--colours gives --fit no colour to draw with: %s\n",
               run.hardware.bits_per_pixel == 1 ? "values 0 and 1 are clear" : "every one is clear");
  std::fprintf(messages, "nothing written\n");
  return false;
}

}  // namespace

bool fits_as_it_stands(const ColourPicture& picture, const PeltraOptions& options, std::span<const uint8_t> tileset,
                       const Mode& mode, const std::vector<GivenPalette>& given) {
  if (mode.sprites) {
    SpriteOptions sprite = sprite_options(options, tileset, mode.hardware);
    sprite.given_palettes = given;
    using Status = Sprites::Status;
    const Status status = make_colour_sprites(picture, sprite).status;
    return status != Status::too_many_colours && status != Status::too_many_palettes &&
           status != Status::too_many_characters;
  }
  const ColourCharacters made = make_colour_characters(
      picture, ColourCharacterOptions{options.max_palettes, options.base, options.flip, tileset, &mode.hardware},
      given_palettes(given, mode));
  return made.status == ColourCharacters::Status::made;
}

namespace {

// Distinct colours over the palettes.
template <class PaletteType>
unsigned colours_in(const std::vector<PaletteType>& palettes) {
  std::vector<uint16_t> colours;
  for (const PaletteType& palette : palettes) colours.insert(colours.end(), palette.colours.begin(), palette.colours.begin() + palette.count);
  std::sort(colours.begin(), colours.end());
  return unsigned(std::unique(colours.begin(), colours.end()) - colours.begin());
}

}  // namespace

bool refuse_fit_size(const PeltraOptions& options, std::FILE* messages) {
  if (!options.fit || uint64_t(options.picture_width) * options.picture_height <= most_fit_pixels) return false;
  std::fprintf(messages, "--fit takes pictures of up to %llu pixels, not %u*%u !\n",
               static_cast<unsigned long long>(most_fit_pixels), unsigned(options.picture_width),
               unsigned(options.picture_height));
  std::fprintf(messages, "nothing written\n");
  return true;
}

bool make_fitted_picture(PeltraRun& run, const Mode& mode, PictureInput& input, std::FILE* messages) {
  const PeltraOptions& options = run.options;
  run.colour_picture = create_colour_picture(options.picture_width, options.picture_height);
  if (!run.colour_picture.pixels) {
    std::fprintf(messages, "not enough memory !\n");
    return false;
  }
  run.colour_found = convert_colour_images(input, run.colour_picture);
  FitSettings settings;
  settings.hardware = &mode.hardware;
  settings.dither = options.dither;
  settings.max_palettes = options.max_palettes;
  settings.flip = options.flip;
  settings.character_budget = character_budget(run, mode);
  settings.tall = options.tall_objects;
  if (mode.border) {
    if (border_fits_as_it_stands(run.colour_picture)) {
      run.fit.exact = true;
      run.fit.psnr = std::numeric_limits<double>::infinity();
      return true;
    }
    run.fit = fit_border(run.colour_picture, options.dither);
    return true;
  }
  // 1 bit a pixel: the two values a character holds, white and light grey
  // as the files show them.
  if (run.hardware.bits_per_pixel == 1) settings.grey_values = 0b11;
  if (!take_fit_colours(run, mode, settings, messages)) return false;
  if (mode.colour) {
    const std::vector<GivenPalette> none;
    const bool as_given = !settings.given.empty();
    if (fits_as_it_stands(run.colour_picture, options, run.tileset, mode, as_given ? run.given.palettes : none)) {
      run.fit.exact = true;
      run.fit.psnr = std::numeric_limits<double>::infinity();
      return true;
    }
    run.fit = fit_colour(run.colour_picture, settings);
    return true;
  }
  if (!create_grey_picture(run, mode, messages)) return false;
  run.found.input = run.colour_found.input;
  run.fit = fit_grey(run.colour_picture, run.picture, settings);
  run.colour_picture = ColourPicture();
  return true;
}

void tell_fit(const PeltraRun& run, const Mode& mode, std::FILE* messages) {
  // A picture shown as it stands has an infinite PSNR, printed "inf".
  const double psnr = run.fit.exact ? std::numeric_limits<double>::infinity() : run.fit.psnr;
  size_t characters = 0;
  if (mode.border) {
    // A border's tiles are its characters.
    std::fprintf(messages, "fit: PSNR %.2f dB, %u colours in %u palettes, %u characters\n", psnr,
                 colours_in(run.border.packing.palettes), unsigned(run.border.packing.palettes.size()),
                 unsigned(run.border.characters.font_length / mode.hardware.character_bytes()));
    return;
  }
  if (mode.sprites)
    characters = run.sprites.characters;
  else if (mode.colour)
    characters = run.colour_characters.characters.font_length / mode.hardware.character_bytes();
  else if (run.characters.status == Characters::Status::made)
    characters = run.characters.font_length / mode.hardware.character_bytes();
  else
    characters = count_distinct_chars(run.picture.bytes.get(), run.picture.width, run.picture.height);
  if (!mode.colour) {
    std::fprintf(messages, "fit: PSNR %.2f dB, %u shades, %u characters\n", psnr, unsigned(run.fit.shades),
                 unsigned(characters));
    return;
  }
  const std::vector<Palette>& palettes =
      mode.sprites ? run.sprites.packing.palettes : run.colour_characters.packing.palettes;
  std::fprintf(messages, "fit: PSNR %.2f dB, %u colours in %u palettes, %u characters\n", psnr,
               colours_in(palettes), unsigned(palettes.size()), unsigned(characters));
}
