// Sprites (--sprites=WxH), grey or colour: the picture cut into frames of
// objects, their characters and, in colour, their object palettes.
#include "modes.hpp"
#include "colours_option.hpp"
#include "run_messages.hpp"

namespace {

// What 8 x 16 objects cannot take, told; true when something was.
bool refuse(const PeltraOptions& options, std::FILE* messages) {
  // Both checks run before the return, so a user who breaks both rules reads both messages at
  // once.
  bool refused = false;
  // A height of 24 leaves 24 % 16 = 8 rows that no 8x16 object could cover; for_each_cell would
  // cut one row of objects and drop the rest.
  if (options.tall_objects && options.frame_height % 16 != 0) {
    std::fprintf(messages, "--sprites=%ux%u: 8x16 objects need a height that is a multiple of 16 !\n",
                 unsigned(options.frame_width), unsigned(options.frame_height));
    refused = true;
  }
  // The hardware ignores the lowest bit of a tall object's character number, so each pair has to
  // begin at an even one. An even base keeps the pairs even.
  if (options.tall_objects && options.base % 2 != 0) {
    std::fprintf(messages, "--base=%u: 8x16 objects start at even characters !\n", unsigned(options.base));
    refused = true;
  }
  return refused;
}

// Fills the tell_picture slot of both modes, which have nothing to say about the picture at that
// step.
void tell_nothing(const PeltraRun&, std::FILE*) {}


// How making the sprites went; true when the outputs can be written.
bool tell_sprites(const Sprites& sprites, const PeltraOptions& options, const HardwareTarget& hardware,
                  size_t given, std::FILE* messages) {
  using Status = Sprites::Status;
  // The same whole division as in for_each_cell: a picture 100 wide with frames 16 wide gives 6
  // frames and 4 columns left. A frame size of zero would divide by zero here.
  const unsigned left_columns = options.picture_width % options.frame_width;
  const unsigned left_rows = options.picture_height % options.frame_height;
  if (left_columns != 0 || left_rows != 0)
    std::fprintf(messages, "the last %u columns and %u rows of pixels are no whole frames of %u*%u: left out\n",
                 left_columns, left_rows, unsigned(options.frame_width), unsigned(options.frame_height));
  // The makers stop at crowded objects before they pack palettes, so this comes before any palette
  // is told. The crowded list keeps at most 10 places, while crowded_count counts them all.
  if (sprites.status == Status::too_many_colours) {
    tell_list(sprites.crowded, sprites.crowded_count, "objects", messages, [&](const ObjectPlace& place) {
      tell_object(place, messages);
      std::fprintf(messages, " has %u colours, an object shows %u !\n", unsigned(place.colours),
                   unsigned(hardware.colours_per_cell()));
    });
    return false;
  }
  // Grey sprites pack their palettes only when they draw white.
  if (options.colour || !sprites.packing.palettes.empty()) {
    // The limit told must be the one the maker packed with: max_palettes in colour, the hardware's
    // own number in grey.
    const unsigned allowed = options.colour ? unsigned(options.max_palettes) : unsigned(hardware.palettes);
    const unsigned found = tell_palettes_after_given(sprites.packing, given, messages);
    if (sprites.status == Status::too_many_palettes) {
      std::fprintf(messages, "the sprites need %u palettes, %u are allowed !\n", found, allowed);
      // Unlike crowded, past_limit holds every object concerned, so its size is also the count.
      tell_list(sprites.past_limit, sprites.past_limit.size(), "objects", messages, [&](const ObjectPlace& place) {
        tell_object(place, messages);
        std::fprintf(messages, " needs a palette past the %u allowed\n", allowed);
      });
      return false;
    }
  }
  switch (sprites.status) {
    // With the pivot at 0, a cell 128 pixels from the frame's left edge gives 128, one more than a
    // signed byte holds.
    case Status::too_far:
      std::fprintf(messages, "frame %u: an object lies %d,%d from the pivot, past what a signed byte holds !\n",
                   unsigned(sprites.frame), int(sprites.far_dx), int(sprites.far_dy));
      return false;
    // Placing stops at the 256th object of a frame, so the full number is not known and only the
    // limit is told.
    case Status::too_many_objects:
      std::fprintf(messages, "frame %u has more than %lu objects, its count byte holds no more !\n",
                   unsigned(sprites.frame), static_cast<unsigned long>(most_frame_objects));
      return false;
    // Found once every object is placed, so the number needed covers the whole font, the tileset
    // included. The room is already less by the base.
    case Status::too_many_characters:
      std::fprintf(messages, "the sprites need %lu characters, %lu fit !\n",
                   static_cast<unsigned long>(sprites.needed_characters), static_cast<unsigned long>(sprites.room));
      return false;
    default: break;
  }
  std::fprintf(messages, "optimized using %lu chars\n", static_cast<unsigned long>(sprites.characters));
  // Frames with nothing drawn are counted too, though they hold no objects.
  std::fprintf(messages, "%lu objects in %lu frames\n", static_cast<unsigned long>(sprites.objects),
               static_cast<unsigned long>(sprites.frames.size()));
  // These two are notes and refuse nothing. A fully drawn 48x64 frame of 8x8 objects has 48, over
  // the 40 of OAM; a fully drawn row 96 pixels wide puts 12 on a line.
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

// The result is kept in the run, even when refused, because finished_grey later points into it.
Made make_grey(PeltraRun& run, std::FILE* messages) {
  run.sprites = make_grey_sprites(run.picture, sprite_options(run.options, run.tileset, grey_sprites_mode.hardware));
  return tell_sprites(run.sprites, run.options, grey_sprites_mode.hardware, 0, messages) ? Made::ready
                                                                                       : Made::refused;
}

Made make_colour(PeltraRun& run, std::FILE* messages) {
  SpriteOptions options = sprite_options(run.options, run.tileset, colour_sprites_mode.hardware);
  // sprite_options leaves the given palettes empty. This is a view, so run.given has to stay
  // unchanged while the sprites are made.
  options.given_palettes = run.given.palettes;
  run.sprites = make_colour_sprites(run.colour_picture, options);
  return tell_sprites(run.sprites, run.options, colour_sprites_mode.hardware, run.given.palettes.size(), messages)
             ? Made::ready
             : Made::refused;
}

// The result points at run.sprites, so the run must outlive it. The registers go along because
// grey palettes are shades: one drawing shades 0 and 3 gives 3 << 4 = 0x30.
Finished finished_grey(const PeltraRun& run, const OutputTarget& target) {
  return Finished{target,  run.options, grey_sprites_mode.hardware, nullptr, nullptr, nullptr, nullptr, &run.sprites,
                  run.sprites.registers};
}

// Colour passes the packed palettes in place of registers; they too are pointed at, not copied.
Finished finished_colour(const PeltraRun& run, const OutputTarget& target) {
  return Finished{target,  run.options, colour_sprites_mode.hardware, nullptr, nullptr, &run.sprites.packing.palettes,
                  nullptr, &run.sprites};
}

}  // namespace

SpriteOptions sprite_options(const PeltraOptions& options, std::span<const uint8_t> tileset,
                             const HardwareTarget& hardware) {
  SpriteOptions sprite;
  // Only the address is kept, so the hardware must outlive the options; both callers pass that of
  // a mode constant.
  sprite.hardware = &hardware;
  sprite.frame_width = options.frame_width;
  sprite.frame_height = options.frame_height;
  sprite.tall = options.tall_objects;
  sprite.pivot_x = options.pivot_x;
  sprite.pivot_y = options.pivot_y;
  sprite.flip = options.flip;
  sprite.base = options.base;
  // Read by the colour maker only; the grey one packs to the hardware's number.
  sprite.max_palettes = options.max_palettes;
  sprite.tileset = tileset;
  sprite.keep_duplicates = options.keep_duplicates;
  return sprite;
}

// The functions above already use this constant through its declaration, and extern keeps it
// visible to other sources.
extern constexpr Mode grey_sprites_mode{.colour = false,
                                        .sprites = true,
                                        .word = ModeWord::sprites,
                                        .hardware = hardware::grey_objects,
                                        .syntax_error_stops = false,
                                        .refuse = refuse,
                                        .tell_picture = tell_nothing,
                                        .make = make_grey,
                                        .finished = finished_grey};
// Shares refuse and tell_nothing with the grey mode, but has its own hardware, maker and finisher,
// and sets syntax_error_stops.
extern constexpr Mode colour_sprites_mode{.colour = true,
                                          .sprites = true,
                                          .word = ModeWord::sprites,
                                          .hardware = hardware::colour_objects,
                                          .syntax_error_stops = true,
                                          .refuse = refuse,
                                          .tell_picture = tell_nothing,
                                          .make = make_colour,
                                          .finished = finished_colour};
