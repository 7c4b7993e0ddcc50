// Wall time of the converter's whole run (decode, place, optimise, write)
// beside giflib's decode alone of the same file, in one process; and the
// character search beside a plain linear one.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "char_optimiser.hpp"
#include "peltra.hpp"

namespace {

std::string folder() {
  const char* f = std::getenv("BENCH_DIR");
  return f ? f : ".";
}

void peltra_whole_run(benchmark::State& state, const char* file) {
  const std::string in = folder() + "/" + file;
  const std::string out = folder() + "/out";
  std::FILE* messages = std::fopen("/dev/null", "w");
  for (auto _ : state)
    run_peltra({"PELTRA", in, "-p=" + out + ".p", "-m=" + out + ".m", "-f=" + out + ".f"}, messages);
  std::fclose(messages);
}

void giflib_slurp(benchmark::State& state, const char* file) {
  const std::string in = folder() + "/" + file;
  for (auto _ : state) {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(in.c_str(), &error);
    if (!gif || DGifSlurp(gif) != GIF_OK) state.SkipWithError("giflib failed");
    benchmark::DoNotOptimize(gif);
    if (gif) DGifCloseFile(gif, &error);
  }
}

// A picture of 1,048,576 cells (8,192 x 8,192) whose 256 distinct
// characters come round again and again, each cell unlike the one before:
// the search cannot take the shortcut of the last character found.
struct ManyCells {
  static constexpr uint16_t size = 8192;
  std::vector<uint8_t> bytes = std::vector<uint8_t>(size_t(size) / 8 * 2 * size);
  ManyCells() {
    size_t n = 0;
    for (size_t i = 0; i < size / 8; ++i)
      for (size_t j = 0; j < size / 8; ++j, ++n) {
        uint8_t* cell = bytes.data() + i * 2 * size + 16 * j;
        const size_t k = (n * 37) % 256;
        cell[k % 16] = uint8_t(k + 1);
        cell[15 - k % 16] ^= uint8_t(k >> 4);
      }
  }
};

void character_search(benchmark::State& state) {
  static const ManyCells picture;
  std::vector<MapEntry> map(map_size_for(ManyCells::size, ManyCells::size));
  std::vector<uint8_t> font(font_buffer_size);
  for (auto _ : state) {
    uint16_t font_length = 0;
    benchmark::DoNotOptimize(
        optimise_chars(picture.bytes.data(), ManyCells::size, ManyCells::size, map.data(), font.data(), font_length));
  }
}

// The same search as a plain scan over the stored characters, for scale.
void character_search_linear(benchmark::State& state) {
  static const ManyCells picture;
  std::vector<uint8_t> font(font_buffer_size);
  for (auto _ : state) {
    size_t stored = 0;
    for (size_t i = 0; i < ManyCells::size / 8; ++i)
      for (size_t j = 0; j < ManyCells::size / 8; ++j) {
        const uint8_t* cell = picture.bytes.data() + i * 2 * ManyCells::size + 16 * j;
        size_t k = 0;
        while (k < stored && std::memcmp(font.data() + 16 * k, cell, 16) != 0) ++k;
        if (k == stored && stored < 256) std::memcpy(font.data() + 16 * stored++, cell, 16);
        benchmark::DoNotOptimize(k);
      }
  }
}

BENCHMARK(character_search)->Unit(benchmark::kMillisecond);
BENCHMARK(character_search_linear)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(peltra_whole_run, noise, "noise.gif")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(giflib_slurp, noise, "noise.gif")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(peltra_whole_run, drawing, "drawing.gif")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(giflib_slurp, drawing, "drawing.gif")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
