// Runs a Game Boy ROM headless in mGBA's core for a number of frames and
// writes the last frame as a binary PGM: one brightness byte a pixel
// (Rec. 601 luma of the emulated colour).
//   gb_screen [--find] ROM FRAMES OUT.pgm
// Without --find the Game Boy core itself loads the ROM: finding one by the
// file would ask for the boot logo's bytes in the header, which the
// converter's test ROMs do not carry. With --find the ROM is started the
// way a player's emulator does: mCoreFind picks the core by the file's
// contents (it looks for the boot logo), as the original Game Boy whatever
// the header's colour and Super Game Boy flags say; exit status 3 when no
// core takes the file. 1 on any other failure.
#include <cstdarg>
#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" {
#include <mgba/core/core.h>
#include <mgba/core/config.h>
#include <mgba/core/log.h>
#include <mgba/gb/core.h>
#include <mgba-util/vfs.h>
}

namespace {

void quiet(struct mLogger*, int, enum mLogLevel, const char*, va_list) {}

constexpr int not_a_rom = 3;

}  // namespace

int main(int argc, char** argv) {
  const bool find = argc > 1 && std::strcmp(argv[1], "--find") == 0;
  if (find) {
    --argc;
    ++argv;
  }
  if (argc != 4) {
    std::fprintf(stderr, "usage: gb_screen [--find] ROM FRAMES OUT.pgm\n");
    return 2;
  }
  static mLogger logger = {quiet, nullptr};
  mLogSetDefaultLogger(&logger);
  mCore* core = find ? mCoreFind(argv[1]) : GBCoreCreate();
  if (find && !core) {
    std::fprintf(stderr, "gb_screen: no core takes %s\n", argv[1]);
    return not_a_rom;
  }
  if (!core || !core->init(core)) {
    std::fprintf(stderr, "gb_screen: no core for %s\n", argv[1]);
    return 1;
  }
  if (find && core->platform(core) != mPLATFORM_GB) {
    std::fprintf(stderr, "gb_screen: %s is not taken as a Game Boy ROM\n", argv[1]);
    return not_a_rom;
  }
  mCoreInitConfig(core, nullptr);
  mCoreConfigSetDefaultIntValue(&core->config, "sgb.borders", 0);
  // The picture is drawn through the original Game Boy's palette register.
  if (find)
    for (const char* key : {"gb.model", "sgb.model", "cgb.model", "cgb.hybridModel", "cgb.sgbModel"})
      mCoreConfigSetDefaultValue(&core->config, key, "DMG");
  mCoreLoadConfig(core);
  // Room for the largest picture the core draws (a Super Game Boy border);
  // a Game Boy frame is its top left 160 x 144 pixels.
  constexpr unsigned stride = 256, rows = 224, width = 160, height = 144;
  std::vector<color_t> frame(size_t(stride) * rows);
  core->setVideoBuffer(core, frame.data(), stride);
  bool loaded;
  if (find) {
    loaded = mCoreLoadFile(core, argv[1]);
  } else {
    VFile* rom = VFileOpen(argv[1], O_RDONLY);
    loaded = rom && core->loadROM(core, rom);
  }
  if (!loaded) {
    std::fprintf(stderr, "gb_screen: cannot load %s\n", argv[1]);
    return 1;
  }
  core->reset(core);
  const long frames = std::strtol(argv[2], nullptr, 10);
  for (long k = 0; k < frames; ++k) core->runFrame(core);

  std::FILE* out = std::fopen(argv[3], "wb");
  if (!out) return 1;
  std::fprintf(out, "P5\n%u %u\n255\n", width, height);
  for (unsigned y = 0; y < height; ++y) {
    for (unsigned x = 0; x < width; ++x) {
      // 32-bit colour: red in the low byte, then green, then blue.
      const color_t c = frame[size_t(y) * stride + x];
      const unsigned r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
      std::fputc(int((299 * r + 587 * g + 114 * b + 500) / 1000), out);
    }
  }
  const bool written = std::fclose(out) == 0;
  core->deinit(core);
  return written ? 0 : 1;
}
