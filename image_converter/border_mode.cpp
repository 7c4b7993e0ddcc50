// Super Game Boy borders (--sgb-border): a 256 x 224 picture in 3 palettes
// of 15 colours and clear, up to 256 tiles of 4 bits a pixel, and the
// PCT_TRN block. Nothing is written unless the whole border fits.
#include <string_view>

#include "modes.hpp"
#include "run_messages.hpp"

namespace {

// The one place this mode takes its limits from, so the messages quote the same numbers that
// make_border works with.
const HardwareTarget& hardware_of() { return hardware::sgb_border; }

// What a border cannot take, a line each; true when there was one.
bool refuse(const PeltraOptions& options, std::FILE* messages) {
  bool refused = false;
  // Notes the refusal and carries on, so a single run names every option that clashes.
  const auto cannot = [&](bool given, const char* what) {
    if (!given) return;
    std::fprintf(messages, "%s cannot go with --sgb-border !\n", what);
    refused = true;
  };
  // Looks for the option's name among those given, not at its value, so giving one with its
  // default value is refused too.
  const auto given = [&](const char* name) {
    for (const GivenOption& option : options.given)
      if (std::string_view(option.name) == name) return true;
    return false;
  };
  cannot(options.output(Output::screen).given(), "-p");
  cannot(options.output(Output::attributes).given(), "--attributes");
  cannot(options.colour, "--cgb");
  cannot(given("max-palettes"), "--max-palettes");
  cannot(given("base"), "--base");
  cannot(options.sprites(), "--sprites");
  cannot(options.metatiles(), "--metatiles");
  cannot(!options.tilesets.empty(), "--tileset");
  cannot(given("depth"), "--depth");
  cannot(given("max-characters"), "--max-characters");
  cannot(given("order"), "--order");
  cannot(given("keep-duplicates"), "--keep-duplicates");
  cannot(given("colours"), "--colours");
  // The size must match exactly: make_border steps through the pixels by border::width and reads
  // all 32 x 28 cells, whatever the picture's own size.
  if (options.picture_width != border::width || options.picture_height != border::height) {
    std::fprintf(messages, "a Super Game Boy border is %u x %u pixels, not %u x %u !\n", unsigned(border::width),
                 unsigned(border::height), unsigned(options.picture_width), unsigned(options.picture_height));
    refused = true;
  }
  return refused;
}

void tell_nothing(const PeltraRun&, std::FILE*) {}

// Why the border could not be made, or its palettes and tiles; true when
// the outputs can be written.
bool tell_border(const Border& made, const PeltraOptions& options, std::FILE* messages) {
  using Status = Border::Status;
  const unsigned palettes = hardware_of().palettes;
  // This status is set before any palette is packed, so it returns ahead of tell_palettes. The
  // crowded list may be cut short, while crowded_count covers every such cell.
  if (made.status == Status::too_many_colours) {
    tell_list(made.crowded, made.crowded_count, "cells", messages, [&](const CrowdedCell& cell) {
      tell_cell(cell.place, messages);
      std::fprintf(messages, " has %u colours, a border tile shows %u !\n", unsigned(cell.colours),
                   unsigned(hardware_of().colours_per_cell()));
    });
    return false;
  }
  if (made.status == Status::no_memory) {
    std::fprintf(messages, "not enough memory !\n");
    return false;
  }
  // Told before the palette and tile checks, so the palettes are described even when the border is
  // then refused for either reason.
  const unsigned found = tell_palettes(made.packing, messages);
  if (made.status == Status::too_many_palettes) {
    std::fprintf(messages, "the border needs %u palettes, %u are allowed !\n", found, palettes);
    // Cells are numbered row by row, 32 to a row: cell 33 is column 1, row 1, counting from 0.
    tell_list(made.packing.past_limit, made.packing.past_limit.size(), "cells", messages, [&](size_t cell) {
      tell_cell(cell_place(cell, border::columns), messages);
      std::fprintf(messages, " needs a palette past the %u allowed\n", palettes);
    });
    return false;
  }
  // needed_tiles counts the tiles left after equal and mirrored ones were shared, with the clear
  // tile included if a cell needs it.
  if (made.status == Status::too_many_tiles) {
    std::fprintf(messages, "the border needs %lu tiles, %u fit !\n", static_cast<unsigned long>(made.needed_tiles),
                 unsigned(hardware_of().character_room()));
    return false;
  }
  // The font's length is in bytes, 32 a tile: 3200 bytes are 100 tiles.
  if (characters_wanted(options))
    std::fprintf(messages, "optimized using %u tiles\n",
                 unsigned(made.characters.font_length / hardware_of().character_bytes()));
  // Only a warning: the border is still written with these pixels drawn.
  if (made.covering > 0)
    std::fprintf(messages, "%u pixels in the Game Boy screen's place cover the game\n", unsigned(made.covering));
  return true;
}

// The border is kept in the run, refused or not, because finished later hands out pointers into
// it.
Made make(PeltraRun& run, std::FILE* messages) {
  run.border = make_border(run.colour_picture);
  return tell_border(run.border, run.options, messages) ? Made::ready : Made::refused;
}

// The characters and palettes are passed as pointers into run.border, so the run must outlive the
// result and its border must stay unchanged meanwhile.
Finished finished(const PeltraRun& run, const OutputTarget& target) {
  Finished out{target, run.options, hardware_of(), nullptr, &run.border.characters, nullptr, nullptr, nullptr};
  out.border_palettes = &run.border.packing.palettes;
  return out;
}

}  // namespace

// A constexpr at namespace scope has internal linkage by default; extern lets other source files
// refer to this mode.
extern constexpr Mode sgb_border_mode{.colour = true,
                                      .sprites = false,
                                      .word = ModeWord::sgb_border,
                                      .hardware = hardware::sgb_border,
                                      .syntax_error_stops = true,
                                      .refuse = refuse,
                                      .tell_picture = tell_nothing,
                                      .make = make,
                                      .finished = finished,
                                      .border = true};
