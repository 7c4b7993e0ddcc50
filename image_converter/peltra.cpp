#include "peltra.hpp"

#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include "colour_characters.hpp"
#include "colour_conversion.hpp"
#include "command_line.hpp"
#include "files.hpp"
#include "metatiles.hpp"
#include "output_file.hpp"
#include "outputs.hpp"
#include "input_formats.hpp"
#include "sprites.hpp"
#include "tileset.hpp"

namespace {

constexpr const char* usage_line = "PELTRA <file> [-s=w,h][-p[=<name>]][-m[=<name>]][-f[=<name>]]\n";
constexpr const char* help =
    "  <file>       the GIF or PNG picture to convert\n"
    "  -s=w,h       the picture's width and height in pixels (default: the GIF's\n"
    "               logical screen or the PNG's size, each rounded up to a\n"
    "               multiple of 8)\n"
    "  -c           shades from the colours' brightness, not from the indices\n"
    "  -p[=<name>]  write the screen file: the first 256 characters, 4,096 bytes\n"
    "               (default name: <file> up to its extension, plus .p)\n"
    "  -m[=<name>]  write the map file: a character number a cell (default .m)\n"
    "  -f[=<name>]  write the font file: the distinct characters (default .f)\n"
    "  -v[=<name>]  write a PNG of the picture as a Game Boy shows it\n"
    "               (default: <file> up to its extension, plus .preview.png)\n"
    "  --cgb        Game Boy Color: each pixel's own colour, the fewest palettes\n"
    "               of 4 colours, up to 512 characters in two VRAM banks; -c is\n"
    "               implied and -p cannot go with it; with --cgb only:\n"
    "  --max-palettes=N  at most N palettes, 1 to 8 (default 8)\n"
    "  --flip       a cell that mirrors a character uses it, with mirror bits\n"
    "  --base=N     number the first character N, 0 to 255 (default 0)\n"
    "  --attributes[=<name>]  write the attribute map: palette, bank and mirror\n"
    "               bits, a byte a cell (default .atr)\n"
    "  --palettes[=<name>]  write the palettes, 8 bytes each (default .pal)\n"
    "  --sprites=WxH  a sheet of frames of W x H pixels, each cut into objects\n"
    "               (8 x 8; --obj16: 8 x 16) placed from its --pivot=x,y\n"
    "               (default 0,0); --flip mirrors objects here too\n"
    "  --metasprites[=<name>]  write each frame's objects: a count, then dy,\n"
    "               dx, character, attributes (default .spr)\n"
    "  --metatiles=WxH  blocks of characters: -m writes the block map\n"
    "  --metatile-defs[=<name>]  write each block's characters (default .mtd)\n"
    "  --tileset=<font>  the characters of a font come first, with their numbers\n"
    "  --source=rgbasm|wla|sdas|c  beside each binary output its source, with\n"
    "               the picture's size constants\n"
    "  -            as <file>: read the picture from standard input; every\n"
    "               output then needs its =<name>\n"
    "  options start with - or /, in either case; -s with anything but =w,h\n"
    "  and an argument without - or / are syntax errors; other letters are\n"
    "  accepted and do nothing\n"
    "  --help       show this text;  --version  show the version\n";

enum class Input { read, cannot_open, read_failed, not_a_picture };

// Reads the input front to back, once, so that a pipe gives what the same
// bytes give as a file. The start comes first: a file that no format takes
// is not read further.
Input read_input(PeltraRun& run) {
  std::FILE* file = files::open_input(run.input_name);
  if (!file) return Input::cannot_open;
  files::ReadStatus status = files::read_to_end(file, run.input, longest_signature);
  if (status == files::ReadStatus::too_large) {
    if (!starts_a_picture(run.input)) {
      files::close_input(file);
      return Input::not_a_picture;
    }
    status = files::read_to_end(file, run.input, SIZE_MAX);
  }
  files::close_input(file);
  return status == files::ReadStatus::failed ? Input::read_failed : Input::read;
}

// Whether the input's images were all there, told; true when the picture
// is whole.
bool tell_input(const std::string& input_name, const InputFindings& input, std::FILE* messages) {
  if (input.cut_short) {
    std::fprintf(messages, "%s ends inside image %lu: the picture is incomplete !\n", input_name.c_str(),
                 static_cast<unsigned long>(input.images));
    return false;
  }
  if (input.images == 0) {
    std::fprintf(messages, "%s holds no image !\n", input_name.c_str());
    return false;
  }
  return true;
}

void tell_partial_cells(const PeltraOptions& options, std::FILE* messages) {
  std::fprintf(messages, "the last %u columns and %u rows are no whole characters: left out of the map and font\n",
               unsigned(options.picture_width % 8), unsigned(options.picture_height % 8));
}

bool has_partial_cells(const PeltraOptions& options) {
  return options.picture_width % 8 != 0 || options.picture_height % 8 != 0;
}

// What the conversion found, told before the first writing line; true when
// the picture is whole.
bool tell_findings(const PeltraRun& run, std::FILE* messages) {
  const ConversionFindings& found = run.found;
  const bool whole = tell_input(run.input_name, found.input, messages);
  if (found.undrawn > 0)
    std::fprintf(messages, "%llu pixels above colour 3 not drawn (-c takes shades from the colours)\n",
                 static_cast<unsigned long long>(found.undrawn));
  if (found.merged_colours > 0)
    std::fprintf(messages, "%u colours used, a Game Boy shows 4: shades merged\n", unsigned(found.merged_colours));
  if (found.colour_0_darkest) std::fprintf(messages, "hint: colour 0 is the darkest here; -c takes shades from the colours\n");
  if (characters_wanted(run.options) && has_partial_cells(run.options) && run.options.frame_width == 0)
    tell_partial_cells(run.options, messages);
  return whole;
}

// A cell as the refusals name it: its place, then its pixels.
void tell_cell(const CellPlace& place, std::FILE* messages) {
  std::fprintf(messages, "cell %u,%u (pixels %u,%u to %u,%u)", unsigned(place.column), unsigned(place.row),
               unsigned(8 * place.column), unsigned(8 * place.row), unsigned(8 * place.column + 7),
               unsigned(8 * place.row + 7));
}

// After a list of `named` of `count` cells or objects, how many more.
void tell_more(size_t named, size_t count, const char* what, std::FILE* messages) {
  if (count > named) std::fprintf(messages, "... and %lu more %s\n", static_cast<unsigned long>(count - named), what);
}

// How many palettes the packing found, and whether they are proven the
// fewest (told only of a packing that fits, or one not proven); returns
// the count.
unsigned tell_palettes(const PalettePacking& packing, std::FILE* messages) {
  const unsigned found = unsigned(packing.palettes.size());
  if (!packing.proven)
    std::fprintf(messages, "palettes: %u found, fewest not proven within the search budget\n", found);
  else if (packing.fits())
    std::fprintf(messages, "palettes: %u, the fewest\n", found);
  return found;
}

// Why colour characters could not be made, or the palettes found; true
// when the outputs can be written.
bool tell_colour_characters(const ColourCharacters& made, size_t columns, const PeltraOptions& options,
                            std::FILE* messages) {
  using Status = ColourCharacters::Status;
  if (made.status == Status::too_many_colours) {
    for (const CrowdedCell& cell : made.crowded) {
      tell_cell(cell.place, messages);
      std::fprintf(messages, " has %u colours, a character shows 4 !\n", unsigned(cell.colours));
    }
    tell_more(made.crowded.size(), made.crowded_count, "cells", messages);
    return false;
  }
  if (made.status == Status::no_memory) {
    std::fprintf(messages, "not enough memory !\n");
    return false;
  }
  const PalettePacking& packing = made.packing;
  const unsigned found = tell_palettes(packing, messages);
  if (made.status == Status::too_many_palettes) {
    std::fprintf(messages, "the picture needs %u palettes, %u are allowed !\n", found, unsigned(options.max_palettes));
    const size_t named = std::min(packing.past_limit.size(), cells_named);
    for (size_t k = 0; k < named; ++k) {
      tell_cell(cell_place(packing.past_limit[k], columns), messages);
      std::fprintf(messages, " needs a palette past the %u allowed\n", unsigned(options.max_palettes));
    }
    tell_more(named, packing.past_limit.size(), "cells", messages);
    return false;
  }
  if (made.status == Status::too_many_characters) {
    std::fprintf(messages, "the picture needs %lu characters, %u fit !\n",
                 static_cast<unsigned long>(made.needed_characters), unsigned(colour_character_room - options.base));
    return false;
  }
  return true;
}

// The tileset's characters, read when one is named (`most` of them fit);
// false, told, when it cannot be taken.
bool take_tileset(const std::string& input_name, const PeltraOptions& options, size_t most,
                  std::vector<uint8_t>& font, std::FILE* messages) {
  if (options.tileset_name.empty()) return true;
  if (files::is_standard_input(options.tileset_name) && files::is_standard_input(input_name)) {
    std::fprintf(messages, "give the tileset a name: standard input is the picture !\n");
    return false;
  }
  const TilesetStatus status = read_tileset(options.tileset_name, most, font);
  return tell_tileset(status, options.tileset_name, most, font.size(), messages);
}

// The blocks of the map, when --metatiles asks for them and the characters
// were made.
Metatiles metatiles_of(const PeltraOptions& options, const Characters& characters) {
  if (options.metatile_width == 0 || characters.status != Characters::Status::made) return Metatiles{};
  return make_metatiles(characters.map.get(), options.picture_width / 8, options.picture_height / 8,
                        options.metatile_width / 8u, options.metatile_height / 8u, options.colour);
}

// The options that choose sprites, as given, for the run's own.
SpriteOptions sprite_options(const PeltraOptions& options, std::span<const uint8_t> tileset) {
  SpriteOptions sprite;
  sprite.frame_width = options.frame_width;
  sprite.frame_height = options.frame_height;
  sprite.tall = options.tall_objects;
  sprite.pivot_x = options.pivot_x;
  sprite.pivot_y = options.pivot_y;
  sprite.flip = options.flip;
  sprite.base = options.base;
  sprite.max_palettes = options.max_palettes;
  sprite.tileset = tileset;
  return sprite;
}

void tell_object(const ObjectPlace& place, std::FILE* messages) {
  std::fprintf(messages, "object at pixels %u,%u to %u,%u", unsigned(place.left), unsigned(place.top),
               unsigned(place.left + place.width - 1), unsigned(place.top + place.height - 1));
}


// How making the sprites went; true when the outputs can be written.
bool tell_sprites(const Sprites& sprites, const PeltraOptions& options, bool colour, std::FILE* messages) {
  using Status = Sprites::Status;
  const unsigned left_columns = options.picture_width % options.frame_width;
  const unsigned left_rows = options.picture_height % options.frame_height;
  if (left_columns != 0 || left_rows != 0)
    std::fprintf(messages, "the last %u columns and %u rows of pixels are no whole frames of %u*%u: left out\n",
                 left_columns, left_rows, unsigned(options.frame_width), unsigned(options.frame_height));
  if (sprites.status == Status::too_many_colours) {
    for (const ObjectPlace& place : sprites.crowded) {
      tell_object(place, messages);
      std::fprintf(messages, " has %u colours, an object shows 3 !\n", unsigned(place.colours));
    }
    tell_more(sprites.crowded.size(), sprites.crowded_count, "objects", messages);
    return false;
  }
  if (colour) {
    const unsigned found = tell_palettes(sprites.packing, messages);
    if (sprites.status == Status::too_many_palettes) {
      std::fprintf(messages, "the sprites need %u palettes, %u are allowed !\n", found, unsigned(options.max_palettes));
      const size_t named = std::min(sprites.past_limit.size(), cells_named);
      for (size_t k = 0; k < named; ++k) {
        tell_object(sprites.past_limit[k], messages);
        std::fprintf(messages, " needs a palette past the %u allowed\n", unsigned(options.max_palettes));
      }
      tell_more(named, sprites.past_limit.size(), "objects", messages);
      return false;
    }
  }
  switch (sprites.status) {
    case Status::too_far:
      std::fprintf(messages, "frame %u: an object lies %d,%d from the pivot, past what a signed byte holds !\n",
                   unsigned(sprites.frame), int(sprites.far_dx), int(sprites.far_dy));
      return false;
    case Status::too_many_objects:
      std::fprintf(messages, "frame %u has more than %lu objects, its count byte holds no more !\n",
                   unsigned(sprites.frame), static_cast<unsigned long>(most_frame_objects));
      return false;
    case Status::too_many_characters:
      std::fprintf(messages, "the sprites need %lu characters, %lu fit !\n",
                   static_cast<unsigned long>(sprites.needed_characters), static_cast<unsigned long>(sprites.room));
      return false;
    default: break;
  }
  std::fprintf(messages, "optimized using %lu chars\n", static_cast<unsigned long>(sprites.characters));
  std::fprintf(messages, "%lu objects in %lu frames\n", static_cast<unsigned long>(sprites.objects),
               static_cast<unsigned long>(sprites.frames.size()));
  for (size_t k = 0; k < sprites.frames.size(); ++k) {
    const SpriteFrame& frame = sprites.frames[k];
    if (frame.objects.size() > 40)
      std::fprintf(messages, "frame %lu has %lu objects, OAM holds 40\n", static_cast<unsigned long>(k),
                   static_cast<unsigned long>(frame.objects.size()));
    if (frame.most_on_a_line > 10)
      std::fprintf(messages, "frame %lu has %u objects on one line, a line shows 10\n", static_cast<unsigned long>(k),
                   unsigned(frame.most_on_a_line));
  }
  return true;
}

// What cannot go with sprites, told; false when something was.
bool sprites_refuse(const PeltraOptions& options, std::FILE* messages) {
  const auto refuse = [&](bool given, const char* what) {
    if (given) std::fprintf(messages, "%s cannot go with --sprites !\n", what);
    return given;
  };
  bool refused = refuse(!options.screen_file_name.empty() || options.screen_file_unnamed, "-p");
  refused |= refuse(!options.map_name.empty() || options.map_unnamed, "-m");
  refused |= refuse(!options.attributes_name.empty() || options.attributes_unnamed, "--attributes");
  refused |= refuse(options.metatile_width != 0, "--metatiles");
  if (options.tall_objects && options.frame_height % 16 != 0) {
    std::fprintf(messages, "--sprites=%ux%u: 8x16 objects need a height that is a multiple of 16 !\n",
                 unsigned(options.frame_width), unsigned(options.frame_height));
    refused = true;
  }
  if (options.tall_objects && options.base % 2 != 0) {
    std::fprintf(messages, "--base=%u: 8x16 objects start at even characters !\n", unsigned(options.base));
    refused = true;
  }
  return refused;
}

// Colour mode, from the opened input on: nothing is written unless every
// cell has its palette and character.
int convert_colour(PeltraRun& run, std::unique_ptr<PictureInput> input, bool options_read, std::FILE* messages) {
  const PeltraOptions& options = run.options;
  if (!options.screen_file_name.empty() || options.screen_file_unnamed) {
    std::fprintf(messages, "-p cannot go with --cgb !\n");
    return 1;
  }
  if (!options_read) return 1;
  std::vector<uint8_t> tileset;
  if (!take_tileset(run.input_name, options, colour_character_room - options.base, tileset, messages)) return 1;
  ColourPicture picture = create_colour_picture(options.picture_width, options.picture_height);
  if (!picture.pixels) {
    std::fprintf(messages, "not enough memory !\n");
    return 1;
  }
  const ColourFindings found = convert_colour_images(*input, picture);
  input.reset();
  std::vector<uint8_t>().swap(run.input);
  const bool whole = tell_input(run.input_name, found.input, messages);
  if (found.uncoloured > 0)
    std::fprintf(messages, "%llu pixels not drawn: their image has no colour table\n",
                 static_cast<unsigned long long>(found.uncoloured));
  const OutputTarget target{run.input_name, messages};
  if (options.frame_width != 0) {
    const Sprites sprites = make_colour_sprites(picture, sprite_options(options, tileset));
    if (!tell_sprites(sprites, options, true, messages)) return 1;
    return write_sprite_outputs(target, options, sprites, &sprites.packing.palettes) && whole ? 0 : 1;
  }
  if (has_partial_cells(options)) tell_partial_cells(options, messages);

  const ColourCharacters made = make_colour_characters(
      picture, ColourCharacterOptions{options.max_palettes, options.base, options.flip, tileset});
  if (!tell_colour_characters(made, picture.width / 8, options, messages)) return 1;
  const Metatiles metatiles = metatiles_of(options, made.characters);
  const bool written = write_colour_outputs(target, options, made.characters, made.packing.palettes, metatiles);
  return whole && written ? 0 : 1;
}

int convert(const std::vector<std::string>& arguments, std::FILE* messages) {
  auto run_holder = std::make_unique<PeltraRun>();
  PeltraRun& run = *run_holder;
  run.input_name = arguments[1];
  switch (read_input(run)) {
    case Input::read: break;
    case Input::cannot_open:
      std::fprintf(messages, "Error opening %s !\n", run.input_name.c_str());
      return 1;
    case Input::read_failed:
      std::fprintf(messages, "Error reading %s !\n", run.input_name.c_str());
      return 1;
    case Input::not_a_picture:
      std::fprintf(messages, "%s%s", run.input_name.c_str(), no_format_refusal);
      return 1;
  }
  // The format decodes what it must here, so that bytes it refuses are
  // told before anything else.
  std::string refusal;
  std::unique_ptr<PictureInput> input = open_picture(run.input, refusal);
  if (!input) {
    std::fprintf(messages, "%s%s", run.input_name.c_str(), refusal.c_str());
    return 1;
  }

  run.options.picture_width = round_up_to_8(input->width());
  run.options.picture_height = round_up_to_8(input->height());
  const bool options_read = read_options(run.options, arguments, messages);
  std::fprintf(messages, "converting %s %s with the size %u*%u\n", input->format_name(), run.input_name.c_str(),
               unsigned(run.options.picture_width), unsigned(run.options.picture_height));
  if (!run.options.metatiles_only.empty() && run.options.metatile_width == 0) {
    std::fprintf(messages, "%s needs --metatiles !\n", run.options.metatiles_only.c_str());
    return 1;
  }
  if (!run.options.sprites_only.empty() && run.options.frame_width == 0) {
    std::fprintf(messages, "%s needs --sprites !\n", run.options.sprites_only.c_str());
    return 1;
  }
  if (!run.options.flip_given.empty() && !run.options.colour && run.options.frame_width == 0) {
    std::fprintf(messages, "%s needs --cgb or --sprites !\n", run.options.flip_given.c_str());
    return 1;
  }
  if (run.options.frame_width != 0 && sprites_refuse(run.options, messages)) return 1;
  if (run.options.long_option_refused) return 1;
  if (run.options.colour) return convert_colour(run, std::move(input), options_read, messages);
  if (!run.options.colour_only.empty()) {
    std::fprintf(messages, "%s needs --cgb !\n", run.options.colour_only.c_str());
    return 1;
  }
  std::vector<uint8_t> tileset;
  if (!take_tileset(run.input_name, run.options, font_buffer_size / character_size, tileset, messages)) return 1;

  run.picture = create_picture(run.options.picture_width, run.options.picture_height);
  if (!run.picture.bytes) {
    std::fprintf(messages, "not enough memory !\n");
    return 1;
  }
  run.found = convert_images(*input, run.options.shades_from_colours, run.picture);
  // Placed: the characters and outputs need the memory more.
  input.reset();
  std::vector<uint8_t>().swap(run.input);
  const bool whole = tell_findings(run, messages);
  if (run.options.frame_width != 0) {
    const Sprites sprites = make_grey_sprites(run.picture, sprite_options(run.options, tileset));
    if (!tell_sprites(sprites, run.options, false, messages)) return 1;
    const OutputTarget target{run.input_name, messages};
    return options_read && whole && write_sprite_outputs(target, run.options, sprites, nullptr) ? 0 : 1;
  }

  const Characters characters =
      characters_wanted(run.options) ? make_characters(run.picture, tileset) : Characters{};
  const Metatiles metatiles = metatiles_of(run.options, characters);
  const OutputTarget target{run.input_name, messages};
  const bool written = write_outputs(target, run.options, run.picture, characters, metatiles);
  return options_read && whole && written ? 0 : 1;
}

}  // namespace

int run_peltra(const std::vector<std::string>& arguments, std::FILE* messages) {
  if (command_line::answer_help_or_version({"PELTRA", usage_line, help}, arguments, messages)) return 0;
  if (arguments.size() < 2) {
    std::fputs(usage_line, messages);
    return 1;
  }
  return command_line::reporting_memory(messages, [&] { return convert(arguments, messages); });
}
