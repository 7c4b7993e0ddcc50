// Grey backgrounds, the converter's first mode: the picture's values as
// Game Boy characters, a screen file of them, or its distinct characters
// (at most 256) with a map.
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

void tell_picture(const PeltraRun& run, std::FILE* messages) {
  if (characters_wanted(run.options) && has_partial_cells(run.options)) tell_partial_cells(run.options, messages);
}

// The characters when a map or font asks for them; told, as the spoken
// outcome of the optimisation. Too many characters still lets the outputs
// that need none be written.
Made make(PeltraRun& run, std::FILE* messages) {
  if (!characters_wanted(run.options)) return Made::ready;
  run.characters =
      make_characters(run.picture, run.tileset, grey_background_mode.hardware.character_room() - run.options.base);
  switch (run.characters.status) {
    case Characters::Status::not_made: return Made::ready;
    case Characters::Status::no_memory: std::fprintf(messages, "not enough memory !\n"); return Made::partly;
    case Characters::Status::too_many:
      std::fprintf(messages, "gif too komplex to optimize it !\n");
      std::fprintf(messages, "the picture has %lu distinct characters; a font holds %lu\n",
                   static_cast<unsigned long>(run.characters.distinct),
                   static_cast<unsigned long>(grey_background_mode.hardware.character_room()));
      tell_ways_out(run.characters.distinct, messages);
      return Made::partly;
    case Characters::Status::made: break;
  }
  run.metatiles = metatiles_of(run.options, run.characters, false);
  return tell_background_characters(run.options, run.characters, run.metatiles,
                                    grey_background_mode.hardware.character_bytes(), messages)
             ? Made::ready
             : Made::partly;
}

// BGP as the values are shown: value k is shade k.
constexpr uint8_t background_palette[1] = {0xE4};

Finished finished(const PeltraRun& run, const OutputTarget& target) {
  return Finished{target, run.options, grey_background_mode.hardware, &run.picture, &run.characters, nullptr,
                  &run.metatiles, nullptr, background_palette};
}

}  // namespace

extern constexpr Mode grey_background_mode{.colour = false,
                                           .sprites = false,
                                           .word = ModeWord::none,
                                           .hardware = hardware::grey_background,
                                           .syntax_error_stops = false,
                                           .refuse = nullptr,
                                           .tell_picture = tell_picture,
                                           .make = make,
                                           .finished = finished};
