// Runs the whole converter with --cgb on a file, with every output of the
// colour mode asked for, in a folder of the process's own (its messages
// gathered in memory), and checks what
// it did against the colour picture of the input (cgb_colours.hpp):
// - written outputs draw each whole cell exactly (mirror bits, bank, base,
//   palette), with palettes in their order, each cell on the lowest palette
//   that holds its colours, numbered as the cells meet them, no more
//   palettes than allowed nor than a plain greedy packing needs (and,
//   among few colour sets, exactly the fewest), and characters numbered
//   as the cells meet them column by column, mirrors found as the rule
//   says; the preview shows the picture;
// - a refusal has its reason: a cell of more than 4 colours (the lines
//   list them), more palettes than allowed (the fewest by brute force
//   among few colour sets; the cells past the limit are those of a run
//   that allows 8), more characters than fit (a run from character 0
//   counts as many); and nothing is written then.
// A check returns what went wrong in words, empty when all held.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <dirent.h>
#include <unistd.h>
#include <vector>

#include "cgb_colours.hpp"
#include "peltra.hpp"

namespace cgb_check {

using cgb_model::ColourPicture;
using Bytes = std::vector<uint8_t>;

/// The command line's colour options, as the target chooses them.
struct Options {
  uint32_t max_palettes = 8;  // 1 to 8
  bool flip = true;
  uint32_t base = 0;  // 0 to 255
  bool preview = false;
  bool large = false;     // the picture may be up to 256 x 256 pixels, not 128 x 128
  bool set_size = false;  // -s=width,height
  uint32_t width = 0, height = 0;
};

/// What a run did: its status, its messages, and each output it left.
struct Outputs {
  int status = 0;
  std::string messages;
  std::optional<Bytes> map, attributes, font, palettes, preview;
  std::vector<std::string> left;  // the folder's names after the run, sorted
};

// ------------------------------------------------------------ the runs

inline bool read_file(const std::string& name, Bytes& bytes) {
  std::FILE* file = std::fopen(name.c_str(), "rb");
  if (!file) return false;
  bytes.clear();
  uint8_t block[1 << 14];
  for (size_t got; (got = std::fread(block, 1, sizeof block, file)) > 0;) bytes.insert(bytes.end(), block, block + got);
  std::fclose(file);
  return true;
}

inline bool write_file(const std::string& name, const uint8_t* bytes, size_t size) {
  std::FILE* file = std::fopen(name.c_str(), "wb");
  if (!file) return false;
  const bool written = size == 0 || std::fwrite(bytes, 1, size, file) == size;
  return std::fclose(file) == 0 && written;
}

/// A folder of the process's own (under /dev/shm, else /tmp), made once and
/// removed at its end, with the input and the outputs in it.
class Runner {
 public:
  Runner() {
    for (const char* base : {"/dev/shm", "/tmp"}) {
      std::string pattern = std::string(base) + "/fuzz_cgb.XXXXXX";
      if (mkdtemp(pattern.data())) {
        path_ = pattern;
        return;
      }
    }
    std::fprintf(stderr, "no temporary folder\n");
    std::abort();
  }
  ~Runner() {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
  }
  Runner(const Runner&) = delete;
  Runner& operator=(const Runner&) = delete;

  std::string name(const char* file) const { return path_ + "/" + file; }

  /// Puts the input in the folder under `file` (its extension names nothing).
  bool put_input(const char* file, const uint8_t* bytes, size_t size) {
    input_ = file;
    return write_file(name(file), bytes, size);
  }

  Outputs run(const Options& options) const {
    static const char* const outputs[] = {"out.m", "out.atr", "out.f", "out.pal", "out.png"};
    // The folder held the last run's names and nothing else (a check fails
    // on any other): its outputs go, the input stays.
    for (const std::string& file : left_)
      if (file.compare(0, 4, "out.") == 0) std::remove(name(file.c_str()).c_str());
    std::vector<std::string> arguments{"PELTRA", name(input_.c_str()), "--cgb"};
    arguments.push_back("--max-palettes=" + std::to_string(options.max_palettes));
    if (options.flip) arguments.push_back("--flip");
    if (options.base != 0) arguments.push_back("--base=" + std::to_string(options.base));
    if (options.set_size) arguments.push_back("-s=" + std::to_string(options.width) + "," + std::to_string(options.height));
    arguments.push_back("-m=" + name("out.m"));
    arguments.push_back("-f=" + name("out.f"));
    arguments.push_back("--attributes=" + name("out.atr"));
    arguments.push_back("--palettes=" + name("out.pal"));
    if (options.preview) arguments.push_back("-v=" + name("out.png"));

    Outputs out;
    // The messages are gathered in memory, as a stream of no file.
    char* text = nullptr;
    size_t length = 0;
    std::FILE* messages = open_memstream(&text, &length);
    if (!messages) std::abort();
    out.status = run_peltra(arguments, messages);
    std::fclose(messages);
    out.messages.assign(text, length);
    std::free(text);
    std::optional<Bytes>* slots[] = {&out.map, &out.attributes, &out.font, &out.palettes, &out.preview};
    for (size_t k = 0; k < 5; ++k) {
      Bytes bytes;
      if (read_file(name(outputs[k]), bytes)) *slots[k] = std::move(bytes);
    }
    DIR* folder = opendir(path_.c_str());
    if (!folder) std::abort();
    while (const dirent* entry = readdir(folder))
      if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
        out.left.emplace_back(entry->d_name);
    closedir(folder);
    std::sort(out.left.begin(), out.left.end());
    left_ = out.left;
    return out;
  }

 private:
  std::string path_;
  std::string input_ = "in";
  mutable std::vector<std::string> left_;  // the folder's names after the last run
};

// ------------------------------------------------------ the cells' colours

/// Brightness of a 15-bit colour, from the 8-bit components it is shown as.
inline uint32_t brightness(uint16_t c) {
  using cgb_model::eight_bits;
  return 299u * eight_bits(c & 31u) + 587u * eight_bits(c >> 5 & 31u) + 114u * eight_bits(c >> 10 & 31u);
}

using ColourSet = std::vector<uint16_t>;  // ascending, distinct

struct Cells {
  uint32_t columns = 0, rows = 0;
  std::vector<ColourSet> sets;  // row by row
  size_t count() const { return sets.size(); }
};

inline Cells cells_of(const ColourPicture& picture) {
  Cells cells;
  cells.columns = picture.width / 8;
  cells.rows = picture.height / 8;
  cells.sets.reserve(size_t(cells.columns) * cells.rows);
  for (uint32_t j = 0; j < cells.rows; ++j)
    for (uint32_t i = 0; i < cells.columns; ++i) {
      std::array<uint16_t, 64> c{};
      for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x) c[8 * y + x] = picture.at(8 * i + x, 8 * j + y);
      std::sort(c.begin(), c.end());
      cells.sets.emplace_back(c.begin(), std::unique(c.begin(), c.end()));
    }
  return cells;
}

/// The distinct sets, in the order the cells (row by row) first show them.
inline std::vector<ColourSet> distinct_sets(const Cells& cells) {
  std::vector<ColourSet> sets;
  std::map<ColourSet, bool> seen;
  for (const ColourSet& s : cells.sets)
    if (seen.emplace(s, true).second) sets.push_back(s);
  return sets;
}

inline bool holds(const ColourSet& big, const ColourSet& small) {
  return std::includes(big.begin(), big.end(), small.begin(), small.end());
}

/// The greedy packing's count: sets largest first (ties in the cells'
/// order), each into the first palette whose union stays within 4 colours.
inline size_t greedy_palettes(std::vector<ColourSet> sets) {
  std::stable_sort(sets.begin(), sets.end(), [](const ColourSet& a, const ColourSet& b) { return a.size() > b.size(); });
  std::vector<ColourSet> palettes;
  for (const ColourSet& s : sets) {
    bool placed = false;
    for (ColourSet& p : palettes) {
      ColourSet u;
      std::set_union(p.begin(), p.end(), s.begin(), s.end(), std::back_inserter(u));
      if (u.size() <= 4) {
        p = u;
        placed = true;
        break;
      }
    }
    if (!placed) palettes.push_back(s);
  }
  return palettes.size();
}

/// The sets that no other set holds: the fewest palettes depend on these alone.
inline std::vector<ColourSet> maximal_sets(const std::vector<ColourSet>& sets) {
  std::vector<ColourSet> out;
  for (size_t a = 0; a < sets.size(); ++a) {
    bool inside = false;
    for (size_t b = 0; b < sets.size() && !inside; ++b) inside = b != a && holds(sets[b], sets[a]);
    if (!inside) out.push_back(sets[a]);
  }
  return out;
}

/// Tries every packing of `masks` into at most `k` palettes of 4 colours.
inline bool packs_into(const std::vector<uint64_t>& masks, size_t next, std::vector<uint64_t>& palettes, size_t k) {
  if (next == masks.size()) return true;
  for (size_t p = 0; p < palettes.size(); ++p) {
    const uint64_t u = palettes[p] | masks[next];
    if (std::popcount(u) > 4) continue;
    const uint64_t before = palettes[p];
    palettes[p] = u;
    if (packs_into(masks, next + 1, palettes, k)) return true;
    palettes[p] = before;
  }
  if (palettes.size() < k) {
    palettes.push_back(masks[next]);
    if (packs_into(masks, next + 1, palettes, k)) return true;
    palettes.pop_back();
  }
  return false;
}

/// The fewest palettes, by trying every packing: for a dozen sets at most
/// (after those inside others are left out); 0 when there are more.
inline size_t fewest_palettes(const std::vector<ColourSet>& sets) {
  std::vector<ColourSet> top = maximal_sets(sets);
  if (top.size() > 12) return 0;
  std::sort(top.begin(), top.end(), [](const ColourSet& a, const ColourSet& b) { return a.size() > b.size(); });
  std::vector<uint16_t> colours;
  for (const ColourSet& s : top) colours.insert(colours.end(), s.begin(), s.end());
  std::sort(colours.begin(), colours.end());
  colours.erase(std::unique(colours.begin(), colours.end()), colours.end());
  std::vector<uint64_t> masks;
  for (const ColourSet& s : top) {
    uint64_t m = 0;
    for (uint16_t c : s) m |= uint64_t(1) << (std::lower_bound(colours.begin(), colours.end(), c) - colours.begin());
    masks.push_back(m);
  }
  // Each palette holds 4 of the colours: fewer cannot be tried.
  for (size_t k = (colours.size() + 3) / 4; k <= masks.size(); ++k) {
    std::vector<uint64_t> palettes;
    if (packs_into(masks, 0, palettes, k)) return k;
  }
  return masks.size();
}

// ------------------------------------------------------------ the messages

inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

inline std::string format(const char* pattern, unsigned a = 0, unsigned b = 0, unsigned c = 0, unsigned d = 0,
                          unsigned e = 0, unsigned f = 0, unsigned g = 0) {
  char text[256];
  std::snprintf(text, sizeof text, pattern, a, b, c, d, e, f, g);
  return text;
}

/// The place of the first line that starts with `prefix`, or -1.
inline long find_line(const std::vector<std::string>& lines, const std::string& prefix, size_t from = 0) {
  for (size_t k = from; k < lines.size(); ++k)
    if (lines[k].compare(0, prefix.size(), prefix) == 0) return long(k);
  return -1;
}

inline bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

/// The lines for a list of cells (row-by-row places), up to 10, then how
/// many more.
inline std::vector<std::string> cell_lines(const std::vector<size_t>& places,
                                           const std::function<std::string(size_t)>& line) {
  std::vector<std::string> out;
  for (size_t k = 0; k < places.size() && k < 10; ++k) out.push_back(line(places[k]));
  if (places.size() > 10) out.push_back(format("... and %u more cells", unsigned(places.size() - 10)));
  return out;
}

inline std::string cell_head(const Cells& cells, size_t place) {
  const unsigned i = unsigned(place % cells.columns), j = unsigned(place / cells.columns);
  return format("cell %u,%u (pixels %u,%u to %u,%u)", i, j, 8 * i, 8 * j, 8 * i + 7, 8 * j + 7);
}

/// True when `expected` stand in `lines` one after another, from `at`.
inline bool lines_at(const std::vector<std::string>& lines, long at, const std::vector<std::string>& expected) {
  if (at < 0 || size_t(at) + expected.size() > lines.size()) return false;
  return std::equal(expected.begin(), expected.end(), lines.begin() + at);
}

// ------------------------------------------------------------ characters

using Character = std::array<uint8_t, 16>;

inline uint8_t reversed(uint8_t b) {
  uint8_t r = 0;
  for (int k = 0; k < 8; ++k) r = uint8_t(r | ((b >> k & 1) << (7 - k)));
  return r;
}

/// The character mirrored: left-right (0x20), top-bottom (0x40) or both.
inline Character mirrored(const Character& c, uint8_t mirror) {
  Character out{};
  for (int y = 0; y < 8; ++y) {
    const int from = (mirror & 0x40) ? 7 - y : y;
    for (int plane = 0; plane < 2; ++plane) {
      const uint8_t b = c[size_t(2 * from + plane)];
      out[size_t(2 * y + plane)] = (mirror & 0x20) ? reversed(b) : b;
    }
  }
  return out;
}

inline uint8_t value_at(const uint8_t* character, uint32_t x, uint32_t y) {
  const uint8_t bit = uint8_t(0x80 >> x);
  return uint8_t(((character[2 * y] & bit) ? 1 : 0) | ((character[2 * y + 1] & bit) ? 2 : 0));
}

using Palette = std::array<uint16_t, 4>;

/// A palette's colours without the black that may fill its end.
inline ColourSet colours_without_fill(const Palette& p) {
  size_t n = 4;
  while (n > 0 && p[n - 1] == cgb_model::black) --n;
  ColourSet s(p.begin(), p.begin() + std::ptrdiff_t(n));
  std::sort(s.begin(), s.end());
  return s;
}

inline ColourSet colours_of(const Palette& p) {
  ColourSet s(p.begin(), p.end());
  std::sort(s.begin(), s.end());
  s.erase(std::unique(s.begin(), s.end()), s.end());
  return s;
}

// ------------------------------------------------------------ the check

using Rerun = std::function<Outputs(const Options&)>;

class Check {
 public:
  Check(const ColourPicture& picture, const Cells& cells, const Options& options, const Outputs& out)
      : picture_(picture), options_(options), out_(out), cells_(cells), lines_(lines_of(out.messages)) {}

  /// Empty when every property held; `rerun` runs the converter again
  /// with other options (null: no further run, as in a run made for a check).
  std::string run(const Rerun& rerun) {
    std::string fault = check(rerun);
    if (!fault.empty()) fault += "\n-- messages (status " + std::to_string(out_.status) + "):\n" + out_.messages;
    return fault;
  }

 private:
  bool nothing_written() const {
    return !out_.map && !out_.attributes && !out_.font && !out_.palettes && !out_.preview;
  }

  // No temporary file or other stray name is left in the folder.
  std::string check_left() const {
    for (const std::string& name : out_.left)
      if (name != "in" && name.compare(0, 4, "out.") != 0) return "left in the folder: " + name;
    return {};
  }

  // A refusal: status 1, nothing written, no characters line; the palettes
  // line comes before it only where `palettes_line` allows it (the palettes
  // found are told before a refusal for characters, and before one for
  // palettes when the search ran out of its budget).
  std::string refused(const char* why, const std::string& palettes_line = "") const {
    if (out_.status != 1) return std::string(why) + ": status " + std::to_string(out_.status) + ", not 1";
    if (!nothing_written()) return std::string(why) + ": yet outputs were written";
    const long told = find_line(lines_, "palettes: ");
    if (told >= 0 && lines_[size_t(told)] != palettes_line) return std::string(why) + ": yet the line " + lines_[size_t(told)];
    if (find_line(lines_, "optimized using ") >= 0) return std::string(why) + ": yet a characters line";
    return {};
  }

  std::string check(const Rerun& rerun) {
    if (std::string left = check_left(); !left.empty()) return left;
    const std::string converting =
        format("with the size %u*%u", unsigned(picture_.width), unsigned(picture_.height));
    const long size_line = find_line(lines_, "converting ");
    if (size_line < 0 || !ends_with(lines_[size_t(size_line)], converting)) return "no size line ending \"" + converting + "\"";
    // The findings: pixels that no colour table draws, and cells left out.
    const std::string uncoloured_line =
        std::to_string(picture_.uncoloured) + " pixels not drawn: their image has no colour table";
    const bool told_uncoloured = std::find(lines_.begin(), lines_.end(), uncoloured_line) != lines_.end();
    if ((picture_.uncoloured > 0) != told_uncoloured ||
        std::any_of(lines_.begin(), lines_.end(), [&](const std::string& l) {
          return ends_with(l, " pixels not drawn: their image has no colour table") && l != uncoloured_line;
        }))
      return "expected the line \"" + uncoloured_line + "\" exactly when a pixel is left so";
    const std::string partial = format("the last %u columns and %u rows are no whole characters: left out of the map and font",
                                       picture_.width % 8, picture_.height % 8);
    const bool told_partial = std::find(lines_.begin(), lines_.end(), partial) != lines_.end();
    if (told_partial != (picture_.width % 8 != 0 || picture_.height % 8 != 0))
      return "the line \"" + partial + "\" is told " + (told_partial ? "" : "not ") + "on a picture of " + converting.substr(14);

    // Cells of more than 4 colours.
    std::vector<size_t> colourful;
    for (size_t k = 0; k < cells_.count(); ++k)
      if (cells_.sets[k].size() > 4) colourful.push_back(k);
    const long colour_line = find_line(lines_, "cell ");
    if (!colourful.empty()) {
      const std::vector<std::string> expected = cell_lines(colourful, [&](size_t k) {
        return cell_head(cells_, k) + format(" has %u colours, a character shows 4 !", unsigned(cells_.sets[k].size()));
      });
      if (!lines_at(lines_, colour_line, expected))
        return "cells of more than 4 colours, expected first: " + expected.front();
      return refused("cells of more than 4 colours");
    }
    for (const std::string& line : lines_)
      if (ends_with(line, "a character shows 4 !")) return "a cell refused, but none has more than 4 colours";

    const std::vector<ColourSet> sets = distinct_sets(cells_);
    const size_t greedy = greedy_palettes(sets);
    const size_t fewest = fewest_palettes(sets);

    // More palettes than allowed.
    const long palette_refusal = find_line(lines_, "the picture needs ");
    unsigned needed = 0, allowed = 0;
    if (palette_refusal >= 0 &&
        std::sscanf(lines_[size_t(palette_refusal)].c_str(), "the picture needs %u palettes, %u are allowed !", &needed,
                    &allowed) == 2 &&
        ends_with(lines_[size_t(palette_refusal)], " are allowed !"))
      return check_palette_refusal(rerun, size_t(palette_refusal), needed, allowed, greedy, fewest);

    // More characters than fit.
    unsigned characters = 0, fit = 0;
    if (palette_refusal >= 0 &&
        std::sscanf(lines_[size_t(palette_refusal)].c_str(), "the picture needs %u characters, %u fit !", &characters,
                    &fit) == 2 &&
        ends_with(lines_[size_t(palette_refusal)], " fit !"))
      return check_character_refusal(rerun, characters, fit);
    if (palette_refusal >= 0) return "an unknown line: " + lines_[size_t(palette_refusal)];

    return check_outputs(greedy, fewest);
  }

  std::string check_palette_refusal(const Rerun& rerun, size_t at, unsigned needed, unsigned allowed, size_t greedy,
                                    size_t fewest) {
    if (std::string r = refused("palettes refused", format("palettes: %u found, fewest not proven within the search budget", needed));
        !r.empty())
      return r;
    if (allowed != options_.max_palettes) return format("palettes refused: %u allowed, asked for %u", allowed, options_.max_palettes);
    if (needed <= allowed) return format("palettes refused: %u needed, %u allowed", needed, allowed);
    if (needed > greedy) return format("palettes refused: %u needed, a greedy packing takes %u", needed, unsigned(greedy));
    if (fewest != 0 && needed != fewest) return format("palettes refused: %u needed, the fewest are %u", needed, unsigned(fewest));
    // The cells past the limit, as a run that allows 8 numbers them (not
    // when the search ran out of its budget, which the run would again).
    if (needed > 8 || !rerun || find_line(lines_, "palettes: ") >= 0) return {};
    Options all = options_;
    all.max_palettes = 8;
    const Outputs wide = rerun(all);
    if (std::string fault = Check(picture_, cells_, all, wide).run(nullptr); !fault.empty()) return "with 8 palettes allowed: " + fault;
    if (!wide.attributes || !wide.palettes) return {};  // refused for characters: no numbering to compare
    if (wide.palettes->size() / 8 != needed)
      return format("palettes refused: %u needed, %u with 8 allowed", needed, unsigned(wide.palettes->size() / 8));
    std::vector<size_t> past;
    for (size_t k = 0; k < cells_.count(); ++k)
      if (((*wide.attributes)[k] & 7u) >= options_.max_palettes) past.push_back(k);
    const std::vector<std::string> expected = cell_lines(past, [&](size_t k) {
      return cell_head(cells_, k) + format(" needs a palette past the %u allowed", options_.max_palettes);
    });
    if (!lines_at(lines_, long(at) + 1, expected))
      return "the cells past the palette limit, expected first: " + (expected.empty() ? std::string("none") : expected.front());
    return {};
  }

  std::string check_character_refusal(const Rerun& rerun, unsigned characters, unsigned fit) {
    const long told = find_line(lines_, "palettes: ");
    unsigned count = 0;
    if (told >= 0 && std::sscanf(lines_[size_t(told)].c_str(), "palettes: %u", &count) == 1 && count > options_.max_palettes)
      return "characters refused, yet palettes past the limit: " + lines_[size_t(told)];
    const std::string palettes_line = told >= 0 && ends_with(lines_[size_t(told)], "the fewest")
                                          ? format("palettes: %u, the fewest", count)
                                          : format("palettes: %u found, fewest not proven within the search budget", count);
    if (std::string r = refused("characters refused", palettes_line); !r.empty()) return r;
    if (fit != 512 - options_.base) return format("characters refused: %u fit from %u", fit, options_.base);
    if (characters <= fit) return format("characters refused: %u needed, %u fit", characters, fit);
    if (characters > cells_.count()) return format("characters refused: %u needed, for %u cells", characters, unsigned(cells_.count()));
    if (options_.base == 0 || !rerun) return {};
    Options from_0 = options_;
    from_0.base = 0;
    const Outputs again = rerun(from_0);
    if (std::string fault = Check(picture_, cells_, from_0, again).run(nullptr); !fault.empty()) return "from character 0: " + fault;
    if (again.font) {
      if (again.font->size() / 16 != characters)
        return format("characters refused: %u needed, %u from character 0", characters, unsigned(again.font->size() / 16));
    } else if (find_line(lines_of(again.messages), format("the picture needs %u characters, 512 fit !", characters)) < 0) {
      return "characters refused: another count from character 0";
    }
    return {};
  }

  std::string check_outputs(size_t greedy, size_t fewest) {
    // A GIF cut short or holding no image is told, with status 1, and
    // converted all the same.
    const bool findings = std::any_of(lines_.begin(), lines_.end(), [](const std::string& l) {
      return l.find(" ends inside image ") != std::string::npos || ends_with(l, " holds no image !");
    });
    if (out_.status != 0 && !findings) return "no refusal, yet status " + std::to_string(out_.status);
    if (!out_.map || !out_.attributes || !out_.font || !out_.palettes || (options_.preview && !out_.preview))
      return "no refusal, yet an output is missing";
    const Bytes& map = *out_.map;
    const Bytes& attributes = *out_.attributes;
    const Bytes& font = *out_.font;
    const Bytes& palette_bytes = *out_.palettes;
    const size_t cells = cells_.count();
    if (map.size() != cells || attributes.size() != cells)
      return format("map of %u and attributes of %u bytes for %u cells", unsigned(map.size()), unsigned(attributes.size()), unsigned(cells));
    if (font.size() % 16 != 0 || palette_bytes.size() % 8 != 0) return "a font or palettes file of a wrong length";
    const size_t characters = font.size() / 16, count = palette_bytes.size() / 8;
    if (characters > 512 - options_.base) return format("%u characters from %u", unsigned(characters), options_.base);

    // The lines, in order.
    const long optimized = find_line(lines_, "optimized using ");
    if (optimized < 0 || lines_[size_t(optimized)] != format("optimized using %u chars", unsigned(characters)))
      return format("no line \"optimized using %u chars\"", unsigned(characters));
    const long palettes_line = find_line(lines_, "palettes: ");
    const std::string proven = format("palettes: %u, the fewest", unsigned(count));
    const std::string unproven = format("palettes: %u found, fewest not proven within the search budget", unsigned(count));
    if (palettes_line < 0 || (lines_[size_t(palettes_line)] != proven && lines_[size_t(palettes_line)] != unproven))
      return "no line \"" + proven + "\"";
    if (palettes_line > optimized) return "the palettes line after the characters line";
    long last = optimized;
    for (const char* what : {"map", "attributes", "font", "palettes", "preview"}) {
      if (std::string(what) == "preview" && !options_.preview) continue;
      const long at = find_line(lines_, std::string("writing ") + what + " ");
      if (at <= last) return std::string("the writing line of the ") + what + " is missing or out of order";
      last = at;
    }

    // The palettes.
    if (count > options_.max_palettes) return format("%u palettes, %u allowed", unsigned(count), options_.max_palettes);
    if (cells > 0 && count == 0) return "no palette";
    if (count > greedy) return format("%u palettes, a greedy packing takes %u", unsigned(count), unsigned(greedy));
    if (fewest != 0 && count < fewest) return format("%u palettes, the fewest are %u", unsigned(count), unsigned(fewest));
    if (fewest != 0 && lines_[size_t(palettes_line)] == proven && count != fewest)
      return format("%u palettes told as the fewest, the fewest are %u", unsigned(count), unsigned(fewest));
    std::vector<Palette> palettes(count);
    for (size_t p = 0; p < count; ++p) {
      for (size_t k = 0; k < 4; ++k) {
        const uint16_t c = uint16_t(palette_bytes[8 * p + 2 * k] | palette_bytes[8 * p + 2 * k + 1] << 8);
        if (c & 0x8000) return format("palette %u: colour %u has bit 15 set", unsigned(p), unsigned(k));
        palettes[p][k] = c;
      }
      for (size_t k = 0; k + 1 < 4; ++k) {
        const uint16_t a = palettes[p][k], b = palettes[p][k + 1];
        if (a == cgb_model::black && b == cgb_model::black) continue;  // the black that fills the end
        const uint32_t la = brightness(a), lb = brightness(b);
        if (!(la > lb || (la == lb && a < b)))
          return format("palette %u: colours %.4X, %.4X not lightest first", unsigned(p), a, b);
      }
    }

    // Each cell: its palette and character draw it exactly.
    std::vector<uint8_t> palette_used(count, 0);
    uint32_t numbered = 0;  // palettes met so far, row by row
    std::vector<ColourSet> palette_sets;
    for (size_t q = 0; q < count; ++q) palette_sets.push_back(colours_without_fill(palettes[q]));
    for (size_t k = 0; k < cells; ++k) {
      const uint8_t a = attributes[k];
      // The cell named only for a fault, as most cells hold.
      const auto where = [&] { return cell_head(cells_, k); };
      if (a & 0x90) return where() + format(": attributes %.2X use bit 4 or 7", a);
      if (!options_.flip && (a & 0x60)) return where() + format(": attributes %.2X mirror without --flip", a);
      const uint32_t p = a & 7u;
      if (p >= count) return where() + format(": palette %u of %u", p, unsigned(count));
      const uint32_t number = (a & 8u ? 256u : 0u) + map[k];
      if (number < options_.base || number - options_.base >= characters)
        return where() + format(": character %u, the font holds %u from %u", number, unsigned(characters), options_.base);
      const uint8_t* character = &font[16 * size_t(number - options_.base)];
      const uint32_t i = uint32_t(k % cells_.columns), j = uint32_t(k / cells_.columns);
      for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x) {
          const uint32_t cx = (a & 0x20) ? 7 - x : x, cy = (a & 0x40) ? 7 - y : y;
          const uint16_t shown = palettes[p][value_at(character, cx, cy)];
          const uint16_t colour = picture_.at(8 * i + x, 8 * j + y);
          if (shown != colour)
            return where() + format(": pixel %u,%u shows %.4X, the picture has %.4X", 8 * i + x, 8 * j + y, shown, colour);
        }
      // The lowest palette that holds its colours; palettes numbered as
      // the cells meet them.
      for (uint32_t q = 0; q < p; ++q)
        if (holds(palette_sets[q], cells_.sets[k]))
          return where() + format(": palette %u, yet palette %u holds its colours", p, q);
      if (p > numbered) return where() + format(": palette %u before palette %u is met", p, numbered);
      if (p == numbered) ++numbered;
      palette_used[p] = 1;
    }
    for (size_t p = 0; p < count; ++p)
      if (!palette_used[p]) return format("palette %u is used by no cell", unsigned(p));

    // The characters as the rule makes them: cells column by column, each
    // pattern (then its mirrors, with --flip) looked for among those stored.
    Bytes expected_font, expected_map(cells), expected_attributes(cells);
    std::map<Character, uint32_t> stored;
    for (uint32_t i = 0; i < cells_.columns; ++i)
      for (uint32_t j = 0; j < cells_.rows; ++j) {
        const size_t k = size_t(j) * cells_.columns + i;
        const uint32_t p = attributes[k] & 7u;
        Character pattern{};
        for (uint32_t y = 0; y < 8; ++y)
          for (uint32_t x = 0; x < 8; ++x) {
            const uint16_t colour = picture_.at(8 * i + x, 8 * j + y);
            const uint32_t v = uint32_t(std::find(palettes[p].begin(), palettes[p].end(), colour) - palettes[p].begin());
            if (v & 1) pattern[2 * y] = uint8_t(pattern[2 * y] | 0x80 >> x);
            if (v & 2) pattern[2 * y + 1] = uint8_t(pattern[2 * y + 1] | 0x80 >> x);
          }
        uint32_t number = 0;
        uint8_t mirror = 0;
        bool found = false;
        for (uint8_t m : {uint8_t(0), uint8_t(0x20), uint8_t(0x40), uint8_t(0x60)}) {
          if (m != 0 && !options_.flip) break;
          const auto at = stored.find(mirrored(pattern, m));
          if (at != stored.end()) {
            number = at->second;
            mirror = m;
            found = true;
            break;
          }
        }
        if (!found) {
          number = uint32_t(stored.size());
          stored.emplace(pattern, number);
          expected_font.insert(expected_font.end(), pattern.begin(), pattern.end());
        }
        const uint32_t n = options_.base + number;
        expected_map[k] = uint8_t(n % 256);
        expected_attributes[k] = uint8_t(p | (n / 256 & 1) << 3 | mirror);
      }
    if (font != expected_font)
      return format("the font holds %u characters, the rule makes %u (or others)", unsigned(characters),
                    unsigned(expected_font.size() / 16));
    for (size_t k = 0; k < cells; ++k)
      if (map[k] != expected_map[k] || attributes[k] != expected_attributes[k])
        return cell_head(cells_, k) + format(": map %.2X attributes %.2X, the rule gives %.2X %.2X", map[k],
                                             attributes[k], expected_map[k], expected_attributes[k]);

    if (options_.preview) return check_preview();
    return {};
  }

  // The preview: 8-bit RGB, the picture's size, each whole cell's pixels
  // as their 15-bit colour shows, white past the last whole cell.
  std::string check_preview() const {
    const Bytes& png = *out_.preview;
    if (png.size() < 33 || png[24] != 8 || png[25] != 2) return "the preview is no 8-bit RGB PNG";
    int w = 0, h = 0, n = 0;
    std::unique_ptr<uint8_t, cgb_model::FreeStb> rgb(stbi_load_from_memory(png.data(), int(png.size()), &w, &h, &n, 3));
    if (!rgb) return "the preview does not decode";
    if (uint32_t(w) != picture_.width || uint32_t(h) != picture_.height)
      return format("the preview is %u*%u", unsigned(w), unsigned(h));
    for (uint32_t y = 0; y < picture_.height; ++y)
      for (uint32_t x = 0; x < picture_.width; ++x) {
        const bool inside = x < 8 * cells_.columns && y < 8 * cells_.rows;
        const uint16_t c = inside ? picture_.at(x, y) : cgb_model::white;
        const uint8_t* p = rgb.get() + 3 * (size_t(y) * uint32_t(w) + x);
        using cgb_model::eight_bits;
        if (p[0] != eight_bits(c & 31u) || p[1] != eight_bits(c >> 5 & 31u) || p[2] != eight_bits(c >> 10 & 31u))
          return format("preview pixel %u,%u is %u,%u,%u", x, y, p[0], p[1], p[2]);
      }
    return {};
  }

  const ColourPicture& picture_;
  Options options_;
  const Outputs& out_;
  const Cells& cells_;
  std::vector<std::string> lines_;
};

/// The colour options from a byte of the input: bits 0-2 the palettes
/// allowed less one, bit 3 clear for --flip, bits 4-5 the base (0, 255, 128
/// or 1), bit 7 a large picture (see `shrink`); a preview when bits 6-7
/// are 1 and bits 4-5 of `more` (another byte) are 0: one input in 16,
/// since encoding one costs more than all the rest.
inline Options options_from(uint8_t control, uint8_t more) {
  Options options;
  options.max_palettes = (control & 7u) + 1;
  options.flip = (control & 8) == 0;
  static constexpr uint32_t bases[4] = {0, 255, 128, 1};
  options.base = bases[control >> 4 & 3];
  options.preview = (control & 0xC0) == 0x40 && (more & 0x30) == 0;
  options.large = (control & 0x80) != 0;
  return options;
}

/// The largest pictures that a colour run converts: beyond them the target
/// asks for a smaller one with -s. Work grows with the picture, so most
/// pictures are small; a large one has room for more characters than both
/// banks hold.
constexpr uint64_t small_colour_picture = 1u << 14;  // 128 x 128 pixels
constexpr uint64_t large_colour_picture = 1u << 16;  // 256 x 256 pixels
constexpr uint64_t largest_preview = 1u << 10;       // 32 x 32 pixels

/// A size within the picture's limit, halving the height (then the width)
/// as needed; the preview is left out when the picture is empty or larger
/// than `largest_preview`.
inline void shrink(Options& options, uint32_t width, uint32_t height) {
  const uint64_t limit = options.large ? large_colour_picture : small_colour_picture;
  while (uint64_t(width) * height > limit) {
    if (height > 8) height /= 2;
    else width /= 2;
  }
  options.width = width;
  options.height = height;
  options.preview &= width > 0 && height > 0 && uint64_t(width) * height <= largest_preview;
}

/// Whether to convert `picture`: always, but for one input in eight
/// (`choice` 7) when its cells fit and more than a dozen of their colour
/// sets lie in no other. Their fewest palettes are not counted here, and
/// such pictures may keep the palette search busy for its whole budget,
/// seconds in an instrumented build.
inline bool colour_run_wanted(const Cells& cells, uint8_t choice) {
  if (choice == 7) return true;
  for (const ColourSet& s : cells.sets)
    if (s.size() > 4) return true;
  return maximal_sets(distinct_sets(cells)).size() <= 12;
}

/// Runs the converter as `options` say and checks it against `picture`
/// (whose cells are `cells`).
inline std::string run_and_check(const Runner& runner, const ColourPicture& picture, const Cells& cells,
                                 const Options& options) {
  const Outputs out = runner.run(options);
  return Check(picture, cells, options, out).run([&](const Options& other) { return runner.run(other); });
}

}  // namespace cgb_check
