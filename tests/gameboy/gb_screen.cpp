// Runs a Game Boy ROM headless in mGBA's core for a number of frames and
// writes the last frame: a binary PGM, one brightness byte a pixel (Rec. 601
// luma of the emulated colour), or with --rgb a binary PPM of the colours.
//   gb_screen [--find] [--rgb] [--sgb] ROM FRAMES OUT
// Without --find the Game Boy core itself loads the ROM: finding one by the
// file would ask for the boot logo's bytes in the header, which the
// converter's test ROMs do not carry. The core then takes the model from the
// header: byte 0x143 with bit 7 set (0x80, 0xC0) starts a Game Boy Color.
// With --find the ROM is started the way a player's emulator does:
// mCoreFind picks the core by the file's contents (it looks for the boot
// logo), as the original Game Boy whatever the header's colour and Super
// Game Boy flags say (with --rgb, a colour header starts a Game Boy Color);
// exit status 3 when no core takes the file. 1 on any other failure.
//
// With --sgb the ROM runs on a Super Game Boy (the configuration's
// "sgb.model" SGB, borders shown) and the PPM is the whole 256 x 224
// picture it draws, border and all; the model, and so the picture's size,
// is settled at reset, so the video buffer is given again after it.
//
// A Game Boy Color colour is 15 bits (red bits 0-4, green 5-9, blue 10-14);
// the core draws each 5-bit component v as the 8-bit (v << 3) | (v >> 2)
// (mColorFrom555), so the PPM's bytes give the 15 bits back as byte >> 3.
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
  bool find = false, rgb = false, sgb = false;
  for (; argc > 1 && argv[1][0] == '-' && argv[1][1] == '-'; --argc, ++argv) {
    if (std::strcmp(argv[1], "--find") == 0) {
      find = true;
    } else if (std::strcmp(argv[1], "--rgb") == 0) {
      rgb = true;
    } else if (std::strcmp(argv[1], "--sgb") == 0) {
      sgb = rgb = true;
    } else {
      break;
    }
  }
  if (argc != 4) {
    std::fprintf(stderr, "usage: gb_screen [--find] [--rgb] [--sgb] ROM FRAMES OUT\n");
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
  mCoreConfigSetDefaultIntValue(&core->config, "sgb.borders", sgb ? 1 : 0);
  if (sgb)
    for (const char* key : {"gb.model", "sgb.model"}) mCoreConfigSetDefaultValue(&core->config, key, "SGB");
  // The picture is drawn through the original Game Boy's palette register.
  if (find && !sgb)
    for (const char* key : {"gb.model", "sgb.model", "cgb.model", "cgb.hybridModel", "cgb.sgbModel"})
      mCoreConfigSetDefaultValue(&core->config, key, "DMG");
  // A header that asks for colour gets the Game Boy Color itself.
  if (rgb && !sgb)
    for (const char* key : {"cgb.model", "cgb.hybridModel", "cgb.sgbModel"})
      mCoreConfigSetDefaultValue(&core->config, key, "CGB");
  mCoreLoadConfig(core);
  // Room for the largest picture the core draws (a Super Game Boy border);
  // a Game Boy frame is its top left 160 x 144 pixels.
  constexpr unsigned stride = 256, rows = 224;
  const unsigned width = sgb ? 256 : 160, height = sgb ? 224 : 144;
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
  if (sgb) core->setVideoBuffer(core, frame.data(), stride);
  const long frames = std::strtol(argv[2], nullptr, 10);
  for (long k = 0; k < frames; ++k) core->runFrame(core);

  std::FILE* out = std::fopen(argv[3], "wb");
  if (!out) return 1;
  std::fprintf(out, "%s\n%u %u\n255\n", rgb ? "P6" : "P5", width, height);
  for (unsigned y = 0; y < height; ++y) {
    for (unsigned x = 0; x < width; ++x) {
      // 32-bit colour: red in the low byte, then green, then blue.
      const color_t c = frame[size_t(y) * stride + x];
      const unsigned r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
      if (rgb) {
        std::fputc(int(r), out);
        std::fputc(int(g), out);
        std::fputc(int(b), out);
      } else {
        std::fputc(int((299 * r + 587 * g + 114 * b + 500) / 1000), out);
      }
    }
  }
  const bool written = std::fclose(out) == 0;
  core->deinit(core);
  return written ? 0 : 1;
}
