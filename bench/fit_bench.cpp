// Fits a raw RGBA picture to Game Boy Color background palettes (8 of 4,
// one a cell) and writes the picture as the fit shows it, raw RGBA again;
// prints the fit's time. Alpha under 128 is clear.
// Usage: fit_bench in.rgba W H out.rgba [max_palettes]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "colour15.hpp"
#include "colour_fit.hpp"

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: fit_bench in.rgba W H out.rgba [max_palettes]\n");
    return 2;
  }
  const size_t w = std::strtoul(argv[2], nullptr, 10), h = std::strtoul(argv[3], nullptr, 10);
  const uint32_t max_palettes = argc > 5 ? uint32_t(std::strtoul(argv[5], nullptr, 10)) : 8;
  std::vector<uint8_t> rgba(w * h * 4);
  FILE* in = std::fopen(argv[1], "rb");
  // Only a file that is too short is refused; bytes past W x H x 4 are left unread.
  if (!in || std::fread(rgba.data(), 1, rgba.size(), in) != rgba.size()) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  std::fclose(in);
  std::vector<uint16_t> held(w * h);
  for (size_t i = 0; i < w * h; ++i) {
    const uint8_t* p = &rgba[i * 4];
    // Held this way, 0 can only mean clear: the top bit marks a shown pixel and the 15 colour bits
    // are inverted, so a colour of 0x7FFF is held as 0x8000.
    held[i] = p[3] < 128 ? 0 : uint16_t((colour15(p[0], p[1], p[2]) ^ 0x7FFF) | 0x8000);
  }
  const auto start = std::chrono::steady_clock::now();
  std::vector<FitBlock> blocks;
  // Cells are taken row by row, whole ones only: with W = 20, x takes 0 and 8, and columns 16 to
  // 19 belong to no block. The blocks point into held, so it must not be resized while they are in
  // use.
  for (size_t y = 0; y + 8 <= h; y += 8)
    for (size_t x = 0; x + 8 <= w; x += 8) blocks.push_back({&held[y * w + x], w, 8, 8});
  const HardwareTarget& hardware = hardware::colour_background;
  const ColourFit fit = fit_colours(blocks, hardware, max_palettes);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::vector<uint8_t> out(w * h * 4, 0);
  // Counts cells in the order in which they were pushed, so that block_palette[b] belongs to the
  // cell at x, y; both pairs of loops must keep the same bounds.
  size_t b = 0;
  for (size_t y = 0; y + 8 <= h; y += 8)
    for (size_t x = 0; x + 8 <= w; x += 8, ++b) {
      const std::vector<uint16_t>& palette = fit.palettes[fit.block_palette[b]];
      for (size_t yy = y; yy < y + 8; ++yy)
        for (size_t xx = x; xx < x + 8; ++xx) {
          // Undoes the inversion: 0x8000 gives 0x7FFF again.
          const uint16_t c = uint16_t((held[yy * w + xx] & 0x7FFF) ^ 0x7FFF);
          const uint16_t shown = palette[nearest_colour(palette, c, hardware.colour_0_clear)];
          uint8_t* p = &out[(yy * w + xx) * 4];
          p[0] = component8(shown & 0x1F), p[1] = component8((shown >> 5) & 0x1F);
          p[2] = component8((shown >> 10) & 0x1F), p[3] = 255;
        }
    }
  FILE* o = std::fopen(argv[4], "wb");
  // Closing flushes the buffered bytes, so a full disk may show only here.
  if (!o || std::fwrite(out.data(), 1, out.size(), o) != out.size() || std::fclose(o) != 0) {
    std::fprintf(stderr, "cannot write %s\n", argv[4]);
    return 1;
  }
  std::printf("{\"ms\": %.3f, \"palettes\": %zu}\n", ms, fit.palettes.size());
  return 0;
}
