// The palette search's time and steps on large colour pictures, beside a
// plain first-fit packing of the same cells (too slow past some thousand
// palettes, so not run there): small pictures the search proves, and
// pictures far past any palette limit where its budget bounds every phase.
// Each run's counters give the palettes found, first-fit's count, the
// proven floor, whether the result is proven, and the steps.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "palette_packing.hpp"
#include "palette_pictures.hpp"

namespace {

using namespace palette_pictures;

struct Run {
  std::string name;
  std::vector<ColourSet> cells;
  bool huge = false;  // too many palettes for first-fit's plain loops
};

// The pictures in a fixed order from one seed, so every run measures the
// same cells.
std::vector<Run> make_runs() {
  std::mt19937 rng(1);
  std::vector<Run> runs;
  for (size_t pool : {6, 8, 10, 16, 64}) {
    const std::string colours = ", pool of " + std::to_string(pool);
    runs.push_back({"360 cells, 2-3 colours" + colours, random_picture(rng, 360, pool)});
    runs.push_back({"1,024 cells, 2-3 colours" + colours, random_picture(rng, 1024, pool)});
    runs.push_back({"4,096 cells, 2-3 colours" + colours, random_picture(rng, 4096, pool)});
  }
  runs.push_back({"all triples of 8 colours", all_triples(rng, 8)});
  runs.push_back({"all triples of 9 colours", all_triples(rng, 9)});
  std::vector<ColourSet> four_random, white_and_two;
  for (size_t i = 0; i < 65'536; ++i) {
    four_random.push_back(draw(rng, colour_pool(rng, 4), 4));
    white_and_two.push_back(set_of({0x7FFF, uint16_t(rng() % 0x7FFF), uint16_t(rng() % 0x7FFF)}));
  }
  runs.push_back({"65,536 cells, 4 any", four_random, true});
  runs.push_back({"65,536 cells, white + 2", white_and_two, true});
  return runs;
}

// Every cell lies in the palette it is given; an error names the first
// that does not.
std::string packing_fault(const std::vector<ColourSet>& cells, const PalettePacking& r) {
  if (r.cell_palette.size() != cells.size()) return "a palette number for each cell is missing";
  for (size_t i = 0; i < cells.size(); ++i) {
    if (r.cell_palette[i] >= r.palettes.size()) return "cell " + std::to_string(i) + " has no palette";
    if (!inside(colours_of(cells[i]), colours_of(r.palettes[r.cell_palette[i]])))
      return "cell " + std::to_string(i) + " lies outside its palette";
  }
  return "";
}

void search(benchmark::State& state, const Run* run) {
  PalettePacking r;
  for (auto _ : state) {
    r = pack_palettes(run->cells, 8);
    benchmark::DoNotOptimize(r.palettes.data());
  }
  const std::string fault = packing_fault(run->cells, r);
  if (!fault.empty()) {
    state.SkipWithError(fault.c_str());
    return;
  }
  state.counters["palettes"] = double(r.palettes.size());
  if (!run->huge) {
    const size_t first_fit = greedy_palettes(run->cells);
    if (r.palettes.size() > first_fit) state.SkipWithError("more palettes than first-fit");
    state.counters["first_fit"] = double(first_fit);
  }
  state.counters["floor"] = double(r.lower_bound);
  state.counters["proven"] = r.proven ? 1 : 0;
  state.counters["steps"] = double(r.steps);
}

// The peer: first-fit on the same cells.
void first_fit(benchmark::State& state, const Run* run) {
  for (auto _ : state) benchmark::DoNotOptimize(greedy_palettes(run->cells));
}

}  // namespace

int main(int argc, char** argv) {
  static const std::vector<Run> runs = make_runs();
  for (const Run& run : runs) {
    benchmark::RegisterBenchmark(("search/" + run.name).c_str(), search, &run)->Unit(benchmark::kMillisecond);
    if (!run.huge)
      benchmark::RegisterBenchmark(("first_fit/" + run.name).c_str(), first_fit, &run)->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
