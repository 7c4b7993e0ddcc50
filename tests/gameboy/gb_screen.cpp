// Runs a Game Boy ROM headless in mGBA's core for a number of frames and
// writes the last frame as a binary PGM: one brightness byte a pixel
// (Rec. 601 luma of the emulated colour).
//   gb_screen ROM FRAMES OUT.pgm
#include <cstdarg>
#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: gb_screen ROM FRAMES OUT.pgm\n");
    return 2;
  }
  static mLogger logger = {quiet, nullptr};
  mLogSetDefaultLogger(&logger);
  // The Game Boy core itself: finding one by the file would ask for the
  // boot logo's bytes in the header, which the test ROMs do not carry.
  mCore* core = GBCoreCreate();
  if (!core || !core->init(core)) {
    std::fprintf(stderr, "gb_screen: no core for %s\n", argv[1]);
    return 1;
  }
  mCoreInitConfig(core, nullptr);
  mCoreConfigSetDefaultIntValue(&core->config, "sgb.borders", 0);
  mCoreLoadConfig(core);
  // Room for the largest picture the core draws (a Super Game Boy border);
  // a Game Boy frame is its top left 160 x 144 pixels.
  constexpr unsigned stride = 256, rows = 224, width = 160, height = 144;
  std::vector<color_t> frame(size_t(stride) * rows);
  core->setVideoBuffer(core, frame.data(), stride);
  VFile* rom = VFileOpen(argv[1], O_RDONLY);
  if (!rom || !core->loadROM(core, rom)) {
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
