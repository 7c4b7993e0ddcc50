// Starts a Game Boy ROM the way a player's emulator does: mGBA finds the
// core by the file's contents (mCoreFind, which looks for the boot logo in
// the header), runs it headless for a number of frames and writes the last
// frame as a binary PGM: one brightness byte a pixel (Rec. 601 luma).
//   gb_boots ROM FRAMES OUT.pgm
// Exit status 3 when no core takes the file, 1 on any other failure.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

extern "C" {
#include <mgba/core/config.h>
#include <mgba/core/core.h>
#include <mgba/core/log.h>
}

namespace {

void quiet(struct mLogger*, int, enum mLogLevel, const char*, va_list) {}

constexpr int not_a_rom = 3;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: gb_boots ROM FRAMES OUT.pgm\n");
    return 2;
  }
  static mLogger logger = {quiet, nullptr};
  mLogSetDefaultLogger(&logger);
  mCore* core = mCoreFind(argv[1]);
  if (!core) {
    std::fprintf(stderr, "gb_boots: no core takes %s\n", argv[1]);
    return not_a_rom;
  }
  if (!core->init(core) || core->platform(core) != mPLATFORM_GB) {
    std::fprintf(stderr, "gb_boots: %s is not taken as a Game Boy ROM\n", argv[1]);
    return not_a_rom;
  }
  mCoreInitConfig(core, nullptr);
  mCoreConfigSetDefaultIntValue(&core->config, "sgb.borders", 0);
  // The original Game Boy whatever the header's colour and Super Game Boy
  // flags say: the picture is drawn through its palette register alone.
  for (const char* key : {"gb.model", "sgb.model", "cgb.model", "cgb.hybridModel", "cgb.sgbModel"})
    mCoreConfigSetDefaultValue(&core->config, key, "DMG");
  mCoreLoadConfig(core);
  // Room for the largest picture the core draws (a Super Game Boy border);
  // a Game Boy frame is its top left 160 x 144 pixels.
  constexpr unsigned stride = 256, rows = 224, width = 160, height = 144;
  std::vector<color_t> frame(size_t(stride) * rows);
  core->setVideoBuffer(core, frame.data(), stride);
  if (!mCoreLoadFile(core, argv[1])) {
    std::fprintf(stderr, "gb_boots: cannot load %s\n", argv[1]);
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
