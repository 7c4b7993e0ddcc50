// Wall time of the converter's whole run (decode, place, optimise, write)
// beside giflib's decode alone of the same file, in one process.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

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

BENCHMARK_CAPTURE(peltra_whole_run, noise, "noise.gif")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(giflib_slurp, noise, "noise.gif")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(peltra_whole_run, drawing, "drawing.gif")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(giflib_slurp, drawing, "drawing.gif")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
