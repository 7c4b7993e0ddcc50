// Grey backgrounds, the converter's first mode: the picture's values as
// Game Boy characters, a screen file of them, or its distinct characters
// (at most 256) with a map.
#include <algorithm>

#include "background_metatiles.hpp"
#include "modes.hpp"
#include "run_messages.hpp"

namespace {

// The modes whose characters would hold a picture of `distinct` that a
// grey font cannot.
void tell_ways_out(size_t distinct, std::FILE* messages) {
  const uint32_t colour_room = colour_background_mode.hardware.character_room();
  if (distinct <= colour_room) std::fprintf(messages, "--cgb holds %u\n", unsigned(colour_room));
}

// A block map numbers its blocks' characters in a byte each.
bool refuse(const PeltraOptions& options, std::FILE* messages) {
  if (!options.metatiles() || options.max_characters <= 256) return false;
  std::fprintf(messages, "--max-characters=%u cannot go with --metatiles !\n", unsigned(options.max_characters));
  return true;
}

// The characters the font may hold: --max-characters of them, numbered
// from the base within what a map entry holds; a font written without a
// map (or block map) keeps every cell when asked to, however many.
size_t font_room(const PeltraRun& run) {
  const PeltraOptions& options = run.options;
  const size_t numbers = run.hardware.character_room() - options.base;
  if (options.keep_duplicates && !options.wants(Output::map))
    return run.tileset.size() / character_size + map_size_for(run.picture.width, run.picture.height);
  return std::min<size_t>(options.max_characters, numbers);
}

void tell_picture(const PeltraRun& run, std::FILE* messages) {
  if (characters_wanted(run.options) && has_partial_cells(run.options)) tell_partial_cells(run.options, messages);
}

// The characters when a map or font asks for them; told, as the spoken
// outcome of the optimisation. Too many characters still lets the outputs
// that need none be written.
Made make(PeltraRun& run, std::FILE* messages) {
  if (!characters_wanted(run.options)) return Made::ready;
  const PeltraOptions& options = run.options;
  const CellNumbering numbering{options.rows_first(), options.keep_duplicates, options.base,
                                run.hardware.map_entry_bytes == 2};
  run.characters = make_characters(run.picture, run.tileset, font_room(run), numbering);
  switch (run.characters.status) {
    case Characters::Status::not_made: return Made::ready;
    case Characters::Status::no_memory: std::fprintf(messages, "not enough memory !\n"); return Made::partly;
    case Characters::Status::too_many:
      std::fprintf(messages, "gif too komplex to optimize it !\n");
      std::fprintf(messages, "the picture has %lu distinct characters; a font holds %lu\n",
                   static_cast<unsigned long>(run.characters.distinct),
                   static_cast<unsigned long>(options.max_characters));
      tell_ways_out(run.characters.distinct, messages);
      return Made::partly;
    case Characters::Status::made: break;
  }
  run.metatiles = metatiles_of(run.options, run.characters, false);
  const bool told = tell_background_characters(run.options, run.characters, run.metatiles, character_size, messages);
  if (run.hardware.map_entry_bytes == 2 && options.wants(Output::map))
    std::fprintf(messages, "up to %u characters: the map takes 2 bytes a cell, little-endian\n",
                 unsigned(options.max_characters));
  return told ? Made::ready : Made::partly;
}

Finished finished(const PeltraRun& run, const OutputTarget& target) {
  return Finished{target, run.options, run.hardware, &run.picture, &run.characters, nullptr,
                  &run.metatiles, nullptr};
}

}  // namespace

extern constexpr Mode grey_background_mode{.colour = false,
                                           .sprites = false,
                                           .word = ModeWord::none,
                                           .hardware = hardware::grey_background,
                                           .syntax_error_stops = false,
                                           .refuse = refuse,
                                           .tell_picture = tell_picture,
                                           .make = make,
                                           .finished = finished};
