#include "fit_stage.hpp"

#include <algorithm>
#include <limits>

#include "border_fit.hpp"
#include "fitting.hpp"

namespace {

// Distinct characters a fitted background may use: what the banks hold
// from the base on, less the tileset's, which come first. Sprites and a
// screen file alone keep every character.
size_t character_budget(const PeltraRun& run, const Mode& mode) {
  if (mode.sprites) return 0;
  if (!mode.colour && !characters_wanted(run.options)) return 0;
  const size_t room = mode.hardware.character_room() - run.options.base;
  const size_t taken = run.tileset.size() / mode.hardware.character_bytes();
  return room > taken ? room - taken : 0;
}

}  // namespace

bool fits_as_it_stands(const ColourPicture& picture, const PeltraOptions& options, std::span<const uint8_t> tileset,
                       const Mode& mode) {
  if (mode.sprites) {
    SpriteOptions sprite;
    sprite.hardware = &mode.hardware;
    sprite.frame_width = options.frame_width;
    sprite.frame_height = options.frame_height;
    sprite.tall = options.tall_objects;
    sprite.pivot_x = options.pivot_x;
    sprite.pivot_y = options.pivot_y;
    sprite.flip = options.flip;
    sprite.base = options.base;
    sprite.max_palettes = options.max_palettes;
    sprite.tileset = tileset;
    using Status = Sprites::Status;
    const Status status = make_colour_sprites(picture, sprite).status;
    return status != Status::too_many_colours && status != Status::too_many_palettes &&
           status != Status::too_many_characters;
  }
  const ColourCharacters made = make_colour_characters(
      picture, ColourCharacterOptions{options.max_palettes, options.base, options.flip, tileset, &mode.hardware});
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
  if (mode.colour) {
    if (fits_as_it_stands(run.colour_picture, options, run.tileset, mode)) {
      run.fit.exact = true;
      run.fit.psnr = std::numeric_limits<double>::infinity();
      return true;
    }
    run.fit = fit_colour(run.colour_picture, settings);
    return true;
  }
  run.picture = create_picture(options.picture_width, options.picture_height);
  if (!run.picture.bytes) {
    std::fprintf(messages, "not enough memory !\n");
    return false;
  }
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
