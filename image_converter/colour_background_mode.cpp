// Colour backgrounds (--cgb): each cell's colours in the fewest palettes,
// its character of palette indices, a map and an attribute map. Nothing is
// written unless every cell has its palette and character.
#include "background_metatiles.hpp"
#include "modes.hpp"
#include "run_messages.hpp"

namespace {

const HardwareTarget& hardware_of() { return colour_background_mode.hardware; }

void tell_picture(const PeltraRun& run, std::FILE* messages) {
  if (has_partial_cells(run.options)) tell_partial_cells(run.options, messages);
}

// Why colour characters could not be made, or the palettes found; true
// when the outputs can be written.
bool tell_colour_characters(const ColourCharacters& made, size_t columns, const PeltraOptions& options,
                            std::FILE* messages) {
  using Status = ColourCharacters::Status;
  // Tested first, since crowded cells end the conversion before any palette is packed and the
  // packing below would be empty.
  if (made.status == Status::too_many_colours) {
    // crowded keeps at most cells_named places while crowded_count counts every such cell, so the
    // two can differ.
    tell_list(made.crowded, made.crowded_count, "cells", messages, [&](const CrowdedCell& cell) {
      tell_cell(cell.place, messages);
      std::fprintf(messages, " has %u colours, a character shows %u !\n", unsigned(cell.colours),
                   unsigned(hardware_of().colours_per_cell()));
    });
    return false;
  }
  if (made.status == Status::no_memory) {
    std::fprintf(messages, "not enough memory !\n");
    return false;
  }
  const PalettePacking& packing = made.packing;
  // Palettes are told for a refused packing too, and the count returned is the number that the
  // refusal gives as needed.
  const unsigned found = tell_palettes(packing, messages);
  if (made.status == Status::too_many_palettes) {
    std::fprintf(messages, "the picture needs %u palettes, %u are allowed !\n", found, unsigned(options.max_palettes));
    // past_limit holds cells as row-by-row indices, so the width in cells is needed to place them:
    // with 20 columns, cell 45 is column 5, row 2.
    tell_list(packing.past_limit, packing.past_limit.size(), "cells", messages, [&](size_t cell) {
      tell_cell(cell_place(cell, columns), messages);
      std::fprintf(messages, " needs a palette past the %u allowed\n", unsigned(options.max_palettes));
    });
    return false;
  }
  if (made.status == Status::too_many_characters) {
    // needed_characters includes the tileset's characters, and numbers below the base are not
    // available: with a room of 512 and base 128, 384 fit.
    std::fprintf(messages, "the picture needs %lu characters, %u fit !\n",
                 static_cast<unsigned long>(made.needed_characters),
                 unsigned(hardware_of().character_room() - options.base));
    return false;
  }
  // Only made is left here; a status added without a branch above would pass as success.
  return true;
}

Made make(PeltraRun& run, std::FILE* messages) {
  const PeltraOptions& options = run.options;
  run.colour_characters = make_colour_characters(
      run.colour_picture,
      ColourCharacterOptions{options.max_palettes, options.base, options.flip, run.tileset, &hardware_of(),
                             options.rows_first(), options.keep_duplicates});
  // This must be the same width in cells that make_colour_characters divides by, or refused cells
  // are named at wrong places.
  if (!tell_colour_characters(run.colour_characters, run.colour_picture.width / 8, options, messages))
    return Made::refused;
  run.metatiles = metatiles_of(options, run.colour_characters.characters, true);
  return tell_background_characters(options, run.colour_characters.characters, run.metatiles,
                                    hardware_of().character_bytes(), messages)
             ? Made::ready
             : Made::partly;
}

// The result points into run, so run must outlive it and keep its characters, palettes and
// metatiles unchanged.
Finished finished(const PeltraRun& run, const OutputTarget& target) {
  return Finished{target,          run.options, hardware_of(), nullptr, &run.colour_characters.characters,
                  &run.colour_characters.packing.palettes, &run.metatiles, nullptr};
}

}  // namespace

// extern keeps external linkage, where a constexpr constant at namespace scope would by itself be
// internal to this file.
extern constexpr Mode colour_background_mode{.colour = true,
                                             .sprites = false,
                                             .word = ModeWord::cgb,
                                             .hardware = hardware::colour_background,
                                             .syntax_error_stops = true,
                                             .refuse = nullptr,
                                             .tell_picture = tell_picture,
                                             .make = make,
                                             .finished = finished};
