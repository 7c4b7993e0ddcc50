/*
 * Checks the --colours option in two steps, one before the picture is read and one after. The
 * first parses the option's text into run.given; the second needs run.colour_found or run.found,
 * which the conversion fills. A false result means the reason is already printed, except from
 * embedded_palettes, which hands it back so that its caller can print it or, as the fit does, drop
 * it.
 */
#include "colours_option.hpp"

#include <string>

#include "run_messages.hpp"

namespace {

bool refuse(const std::string& line, std::FILE* messages) {
  std::fprintf(messages, "%s\nnothing written\n", line.c_str());
  return false;
}

}  // namespace

bool take_given_colours(PeltraRun& run, const Mode& mode, std::FILE* messages) {
  const PeltraOptions& options = run.options;
  if (options.colours_text.empty()) return true;
  std::string why;
  if (!read_given_colours(options.colours_text, run.given, why)) return refuse(why, messages);
  const size_t count = run.given.palettes.size();
  if (!mode.colour && count > 1)
    return refuse("--colours takes one palette of up to 4 colours without --cgb, not " + std::to_string(count) +
                      " palettes",
                  messages);
  if (mode.colour && count > options.max_palettes)
    return refuse("--colours takes up to " + std::to_string(options.max_palettes) +
                      " palettes (--max-palettes), not " + std::to_string(count),
                  messages);
  if (mode.sprites)
    for (size_t p = 0; p < count; ++p)
      for (size_t k = 1; k < run.given.palettes[p].count; ++k)
        if (run.given.palettes[p].colours[k].clear)
          return refuse("--colours takes clear as colour 0 of an object palette, not colour " + std::to_string(k) +
                            " of palette " + std::to_string(p),
                        messages);
  return true;
}

bool embedded_palettes(const PeltraRun& run, std::vector<GivenPalette>& palettes, std::string& why) {
  const std::vector<uint8_t>& own = run.colour_found.own_colours;
  if (own.empty()) {
    why = "--colours=embedded takes a picture with a colour table: " + run.input_name + " has none";
    return false;
  }
  // Three bytes an entry, so 48 bytes are 16 colours. The caller's vector is overwritten before
  // the limit is checked, so after a false it can hold too many palettes.
  palettes = palettes_of_table(own.data(), own.size() / 3, run.colour_found.own_clear);
  if (palettes.size() > run.options.max_palettes) {
    why = "--colours=embedded takes a colour table of up to " + std::to_string(run.options.max_palettes) +
          " palettes of 4 (--max-palettes): " + run.input_name + " has " + std::to_string(palettes.size());
    return false;
  }
  return true;
}

bool settle_given_colours(PeltraRun& run, const Mode& mode, std::FILE* messages) {
  if (!run.given.given()) return true;
  if (mode.colour) {
    if (run.given.kind != GivenColours::Kind::embedded) return true;
    std::string why;
    // The output lies inside run itself, which works because embedded_palettes reads only other
    // members of it.
    return embedded_palettes(run, run.given.palettes, why) || refuse(why, messages);
  }
  const ConversionFindings& found = run.found;
  if (found.unmatched_count == 0) return true;
  // The list holds just the first such pixels, so the full count is passed beside it.
  tell_list(found.unmatched, size_t(found.unmatched_count), "pixels", messages, [&](const UnmatchedPixel& pixel) {
    // Exactly fits "#RRGGBB" and its terminating zero.
    char colour[8] = "clear";
    if (!pixel.clear)
      std::snprintf(colour, sizeof colour, "#%02X%02X%02X", unsigned(pixel.rgb[0]), unsigned(pixel.rgb[1]),
                    unsigned(pixel.rgb[2]));
    std::fprintf(messages, "pixel %u,%u is %s, which no given colour is !\n", unsigned(pixel.x), unsigned(pixel.y),
                 colour);
  });
  std::fprintf(messages, "nothing written\n");
  return false;
}

unsigned tell_palettes_after_given(const PalettePacking& packing, size_t given, std::FILE* messages) {
  if (given == 0) return tell_palettes(packing, messages);
  const unsigned found = unsigned(packing.palettes.size());
  // Needs at least `given` palettes in the packing, or the unsigned difference wraps: 5 with 2
  // given makes 3 added.
  const unsigned added = found - unsigned(given);
  // A proven packing that does not fit prints nothing here, yet its count is still returned.
  if (!packing.proven)
    std::fprintf(messages, "palettes: %u given, %u added, fewest not proven within the search budget\n",
                 unsigned(given), added);
  else if (packing.fits())
    std::fprintf(messages, "palettes: %u given, %u added\n", unsigned(given), added);
  return found;
}
