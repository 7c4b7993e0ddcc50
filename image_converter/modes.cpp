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
