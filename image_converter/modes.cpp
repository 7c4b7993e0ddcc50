#include "modes.hpp"

namespace {

// Every mode; the options choose one by --sgb-border, else by --cgb and
// --sprites.
const Mode* const modes[] = {&sgb_border_mode, &grey_background_mode, &colour_background_mode, &grey_sprites_mode,
                             &colour_sprites_mode};

}  // namespace

const Mode& mode_for(const PeltraOptions& options) {
  for (const Mode* mode : modes)
    if (mode->border ? options.sgb_border
                     : !options.sgb_border && mode->colour == options.colour && mode->sprites == options.sprites())
      return *mode;
  return grey_background_mode;
}

HardwareTarget hardware_for(const Mode& mode, const PeltraOptions& options) {
  HardwareTarget hardware = mode.hardware;
  // --depth chooses between the Game Boy's 1 and 2 bits a pixel; a border's
  // 4 are its own.
  if (hardware.bits_per_pixel == 2) hardware.bits_per_pixel = uint8_t(options.depth);
  if (options.max_characters > 256 && hardware.banks == 1) {
    hardware.map_entry_bytes = 2;
    hardware.characters_per_bank = 65536;
  }
  return hardware;
}

bool create_grey_picture(PeltraRun& run, const Mode& mode, std::FILE* messages) {
  run.picture = create_picture(run.options.picture_width, run.options.picture_height);
  if (!run.picture.bytes || (mode.sprites && !add_drawn_marks(run.picture))) {
    std::fprintf(messages, "not enough memory !\n");
    return false;
  }
  return true;
}
