#include "palette_packing.hpp"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <limits>
#include <type_traits>
#include <unordered_map>

#include "colour15.hpp"
#include "mirroring.hpp"

#if defined(__SSE2__) && !defined(GBTOOLS_NO_SSE2)
#include <emmintrin.h>
#endif

// The search works on the picture's distinct colours numbered densely
// (0 to C - 1) and on the distinct sets that lie inside no larger one: a
// palette that holds those holds every cell. Sets are placed largest first
// into palettes that stay within their colours; at each node the set with the
// fewest palettes it can still join goes next (one that can join none opens
// a palette), a set already inside an open palette is placed there for
// free, and only one new palette is ever tried for a set, since empty
// palettes are interchangeable. A node is cut off when the open palettes,
// plus those that the sets able to join none still need, reach the best
// packing found. The search starts from the better of two greedy packings
// and ends when it reaches the floor found at the start.

namespace {

#if defined(__SSE2__) && !defined(GBTOOLS_NO_SSE2)
constexpr std::array<uint8_t, 256> reversed_byte = [] {
  std::array<uint8_t, 256> table{};
  for (unsigned v = 0; v < 256; ++v) table[v] = reversed_bits(uint8_t(v));
  return table;
}();
#endif

constexpr uint32_t none = std::numeric_limits<uint32_t>::max();

/// Steps taken against the budget, shared by every phase.
struct Steps {
  uint64_t taken = 0;
  uint64_t budget = 0;
  bool spent() const { return taken >= budget; }
};

/// Colours (dense numbers) in ascending order, the first `n` in use.
template <uint32_t Room>
struct GroupOf {
  std::array<uint16_t, Room> c{};
  uint8_t n = 0;
};

template <uint32_t Room>
uint32_t union_size(const GroupOf<Room>& a, const GroupOf<Room>& b) {
  uint32_t common = 0;
  for (uint8_t i = 0; i < a.n; ++i)
    for (uint8_t j = 0; j < b.n; ++j) common += a.c[i] == b.c[j];
  return a.n + b.n - common;
}

template <uint32_t Room>
bool holds(const GroupOf<Room>& outer, const GroupOf<Room>& inner) { return union_size(outer, inner) == outer.n; }

template <uint32_t Room>
void sort_small(GroupOf<Room>& g) {
  for (uint8_t i = 1; i < g.n; ++i)
    for (uint8_t j = i; j > 0 && g.c[j] < g.c[j - 1]; --j) std::swap(g.c[j], g.c[j - 1]);
}

// The union of two groups whose union fits a palette.
template <uint32_t Room>
GroupOf<Room> merged(const GroupOf<Room>& a, const GroupOf<Room>& b) {
  GroupOf<Room> out;
  uint8_t i = 0, j = 0;
  while (i < a.n || j < b.n) {
    uint16_t next;
    if (j == b.n || (i < a.n && a.c[i] < b.c[j])) {
      next = a.c[i++];
    } else if (i == a.n || b.c[j] < a.c[i]) {
      next = b.c[j++];
    } else {
      next = a.c[i++];
      ++j;
    }
    out.c[out.n++] = next;
  }
  return out;
}

template <uint32_t Room>
bool lower_colours(const PaletteOf<Room>& a, const PaletteOf<Room>& b) {
  return std::lexicographical_compare(a.colours.begin(), a.colours.begin() + a.count, b.colours.begin(),
                                      b.colours.begin() + b.count);
}

template <uint32_t Room>
ColourSetOf<Room> normalised(const ColourSetOf<Room>& set) {
  ColourSetOf<Room> out;
  const uint8_t count = std::min<uint8_t>(set.count, Room);
  for (uint8_t i = 0; i < count; ++i) out.colours[i] = uint16_t(set.colours[i] & 0x7FFF);
  std::sort(out.colours.begin(), out.colours.begin() + count);
  out.count = uint8_t(std::unique(out.colours.begin(), out.colours.begin() + count) - out.colours.begin());
  for (uint8_t i = out.count; i < Room; ++i) out.colours[i] = 0;
  return out;
}

// A set's key for finding repeats: its colours packed in a number while
// they fit one, else the colours and the count.
template <uint32_t Room>
auto key_of(const ColourSetOf<Room>& set) {
  if constexpr (Room <= 4) {
    uint64_t key = uint64_t(set.count) << 60;
    for (uint8_t i = 0; i < set.count; ++i) key |= uint64_t(set.colours[i]) << (15 * i);
    return key;
  } else {
    std::array<uint16_t, Room + 1> key{};
    std::copy(set.colours.begin(), set.colours.end(), key.begin());
    key[Room] = set.count;
    return key;
  }
}

// The hash of a key of colours: mixed in turn. (A number is its own.)
struct ColoursHash {
  template <size_t N>
  size_t operator()(const std::array<uint16_t, N>& key) const {
    uint64_t h = 0x9E3779B97F4A7C15u;
    for (uint16_t c : key) h = (h ^ c) * 0xC2B2AE3D27D4EB4Fu;
    return size_t(h ^ h >> 29);
  }
};

// Places groups first-fit in the order given: each joins the first palette
// that stays within its colours (once the budget is spent, a palette of its
// own).
template <uint32_t Room>
std::vector<GroupOf<Room>> first_fit(const std::vector<GroupOf<Room>>& sets, uint32_t capacity, Steps& steps) {
  std::vector<GroupOf<Room>> palettes;
  for (const GroupOf<Room>& s : sets) {
    if (s.n == 0) continue;
    bool placed = false;
    for (GroupOf<Room>& p : palettes) {
      if (steps.spent()) break;
      ++steps.taken;
      if (union_size(p, s) <= capacity) {
        p = merged(p, s);
        placed = true;
        break;
      }
    }
    if (!placed) palettes.push_back(s);
  }
  return palettes;
}

// Places groups in the order given into the palette that gains the fewest
// colours (the first of equals), or a new one (as first-fit, once the
// budget is spent).
template <uint32_t Room>
std::vector<GroupOf<Room>> best_fit(const std::vector<GroupOf<Room>>& sets, uint32_t capacity, Steps& steps) {
  std::vector<GroupOf<Room>> palettes;
  for (const GroupOf<Room>& s : sets) {
    size_t best = palettes.size();
    uint32_t best_gain = capacity + 1;
    for (size_t p = 0; p < palettes.size() && !steps.spent(); ++p) {
      ++steps.taken;
      const uint32_t u = union_size(palettes[p], s);
      if (u <= capacity && u - palettes[p].n < best_gain) {
        best = p;
        best_gain = u - palettes[p].n;
      }
    }
    if (best == palettes.size())
      palettes.push_back(s);
    else
      palettes[best] = merged(palettes[best], s);
  }
  return palettes;
}

template <uint32_t Room>
class Search {
  using Group = GroupOf<Room>;

 public:
  Search(const std::vector<Group>& sets, size_t colours, uint32_t capacity, Steps& steps)
      : sets_(sets), capacity_(capacity), steps_(steps), palette_of_(sets.size(), none), marks_(colours, 0) {}

  /// Pairwise-clashing sets (no two fit one palette) found greedily from a
  /// few starts, or the colours over a palette's: no packing has fewer
  /// palettes.
  uint32_t floor(size_t colours) {
    uint32_t best = uint32_t((colours + capacity_ - 1) / capacity_);
    std::vector<uint32_t> clique;
    const size_t starts = std::min<size_t>(sets_.size(), 16);
    for (size_t start = 0; start < starts && !steps_.spent(); ++start) {
      clique.assign(1, uint32_t(start));
      for (size_t k = 1; k < sets_.size() && !steps_.spent(); ++k) {
        const uint32_t s = uint32_t((start + k) % sets_.size());
        if (clashes_with_all(s, clique)) clique.push_back(s);
      }
      best = std::max(best, uint32_t(clique.size()));
    }
    return best;
  }

  /// Searches for a packing of fewer palettes than `best`, down to `floor`.
  /// True when the search ended within the budget.
  bool run(std::vector<Group>& best, uint32_t floor) {
    best_ = &best;
    floor_ = floor;
    if (best.size() <= floor_) return true;
    enter_node();
    while (!frames_.empty()) {
      const size_t f = frames_.size() - 1;
      if (frames_[f].applied != none) undo(f);
      if (stopped_ || frames_[f].next == frames_[f].choice_end || frames_[f].bound >= best_->size()) {
        while (trail_.size() > frames_[f].trail_begin) {
          palette_of_[trail_.back()] = none;
          trail_.pop_back();
        }
        choices_.resize(frames_[f].choice_begin);
        frames_.pop_back();
        continue;
      }
      const uint32_t choice = choices_[frames_[f].next++];
      if (choice == none && open_.size() + 1 >= best_->size()) continue;
      apply(f, choice);
      ++steps_.taken;
      enter_node();
      if (best_->size() <= floor_) stopped_ = true;
    }
    return !exhausted_;
  }

 private:
  struct Frame {
    uint32_t set = none;  // the set that this node places
    uint32_t bound = 0;   // palettes that every packing below needs
    size_t trail_begin = 0;
    size_t choice_begin = 0, choice_end = 0, next = 0;
    uint32_t applied = none;  // the palette of the choice in force (`none`: none)
    bool opened = false;      // the choice in force opened a palette
    Group saved;              // that palette before the choice
  };

  bool clashes_with_all(uint32_t s, const std::vector<uint32_t>& group) {
    for (uint32_t q : group) {
      ++steps_.taken;
      if (union_size(sets_[s], sets_[q]) <= capacity_) return false;
    }
    return true;
  }

  void apply(size_t f, uint32_t choice) {
    Frame& frame = frames_[f];
    if (choice == none) {
      open_.push_back(sets_[frame.set]);
      frame.applied = uint32_t(open_.size() - 1);
      frame.opened = true;
    } else {
      frame.saved = open_[choice];
      open_[choice] = merged(open_[choice], sets_[frame.set]);
      frame.applied = choice;
      frame.opened = false;
    }
    palette_of_[frame.set] = frame.applied;
  }

  void undo(size_t f) {
    Frame& frame = frames_[f];
    if (frame.opened)
      open_.pop_back();
    else
      open_[frame.applied] = frame.saved;
    palette_of_[frame.set] = none;
    frame.applied = none;
  }

  // Places the sets that lie in an open palette, records a full packing,
  // or pushes the choices for the set with the fewest (a node with none
  // when it is cut off).
  void enter_node() {
    Frame frame;
    frame.trail_begin = trail_.size();
    frame.choice_begin = frame.choice_end = frame.next = choices_.size();
    uint32_t fewest = none;
    stranded_.clear();
    for (uint32_t s = 0; s < sets_.size(); ++s) {
      if (steps_.spent()) {
        // Out of budget in the middle of a node: nothing below it is known.
        exhausted_ = stopped_ = true;
        frames_.push_back(frame);
        return;
      }
      ++steps_.taken;
      if (palette_of_[s] != none) continue;
      uint32_t options = 0;
      bool inside = false;
      for (uint32_t p = 0; p < open_.size(); ++p) {
        ++steps_.taken;
        const uint32_t u = union_size(open_[p], sets_[s]);
        if (u == open_[p].n) {
          palette_of_[s] = p;
          trail_.push_back(s);
          inside = true;
          break;
        }
        if (u <= capacity_) ++options;
      }
      if (inside) continue;
      if (options == 0) stranded_.push_back(s);
      if (options < fewest) {
        fewest = options;
        frame.set = s;
      }
    }
    if (frame.set == none) {
      if (open_.size() < best_->size()) *best_ = open_;
      frames_.push_back(frame);
      return;
    }
    frame.bound = uint32_t(open_.size()) + stranded_need();
    if (frame.bound < best_->size()) {
      const size_t first = choices_.size();
      for (uint32_t p = 0; p < open_.size(); ++p)
        if (union_size(open_[p], sets_[frame.set]) <= capacity_) choices_.push_back(p);
      // Fewest new colours first, so that good packings come early.
      std::stable_sort(choices_.begin() + std::ptrdiff_t(first), choices_.end(), [&](uint32_t a, uint32_t b) {
        return union_size(open_[a], sets_[frame.set]) - open_[a].n <
               union_size(open_[b], sets_[frame.set]) - open_[b].n;
      });
      steps_.taken += choices_.size() - first;
      if (open_.size() + 1 < best_->size()) choices_.push_back(none);
      frame.choice_end = choices_.size();
    }
    frames_.push_back(frame);
    if (steps_.spent()) exhausted_ = stopped_ = true;
  }

  // New palettes that the sets able to join no open palette need: as many
  // as the largest clique of them found, and their colours over a palette's.
  uint32_t stranded_need() {
    if (stranded_.empty()) return 0;
    clique_.clear();
    for (uint32_t s : stranded_) {
      if (steps_.spent()) break;  // a part of a clique is still a floor
      if (clashes_with_all(s, clique_)) clique_.push_back(s);
    }
    size_t colours = 0;
    for (uint32_t s : stranded_)
      for (uint8_t i = 0; i < sets_[s].n; ++i)
        if (!marks_[sets_[s].c[i]]) {
          marks_[sets_[s].c[i]] = 1;
          ++colours;
        }
    for (uint32_t s : stranded_)
      for (uint8_t i = 0; i < sets_[s].n; ++i) marks_[sets_[s].c[i]] = 0;
    steps_.taken += stranded_.size();
    return std::max(uint32_t(clique_.size()), uint32_t((colours + capacity_ - 1) / capacity_));
  }

  const std::vector<Group>& sets_;
  uint32_t capacity_;  // colours a palette holds
  Steps& steps_;
  bool stopped_ = false, exhausted_ = false;
  uint32_t floor_ = 0;
  std::vector<Group>* best_ = nullptr;
  std::vector<uint32_t> palette_of_;  // each set's open palette, or `none`
  std::vector<Group> open_;
  std::vector<uint32_t> trail_;    // sets placed for free, node by node
  std::vector<uint32_t> choices_;  // every node's choices; `none` opens a palette
  std::vector<Frame> frames_;
  std::vector<uint32_t> stranded_, clique_;
  std::vector<uint8_t> marks_;  // a flag for each colour, all clear between uses
};

// The pixels of a row of 8 that have `colour`, bit 7 the leftmost.
uint8_t pixels_of(const uint16_t* row, uint16_t colour) {
#if defined(__SSE2__) && !defined(GBTOOLS_NO_SSE2)
  const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row));
  const __m128i equal = _mm_cmpeq_epi16(pixels, _mm_set1_epi16(short(colour)));
  // One bit a pixel, the leftmost in bit 0: reversed into bit 7.
  const unsigned mask = unsigned(_mm_movemask_epi8(_mm_packs_epi16(equal, _mm_setzero_si128())));
  return reversed_byte[mask & 0xFF];
#else
  uint8_t same = 0;
  for (size_t x = 0; x < 8; ++x) same |= uint8_t((row[x] == colour) << (7 - x));
  return same;
#endif
}

}  // namespace

CellColours cell_colours(const uint16_t* first, size_t stride) {
  // Colours in order of first sight, and each pixel's place among them as
  // two bit planes while there are at most 4.
  std::array<uint16_t, 64> seen{};
  uint32_t distinct = 0;
  CellColours out;
  for (size_t y = 0; y < 8; ++y) {
    // A row a colour at a time: the leftmost pixel not yet placed gives
    // the colour, and one comparison of the whole row finds its pixels.
    const uint16_t* row = first + y * stride;
    uint8_t low = 0, high = 0;
    for (unsigned unplaced = 0xFF; unplaced != 0;) {
      const uint16_t colour = row[std::countl_zero(uint8_t(unplaced))];
      const uint8_t same = pixels_of(row, colour);
      uint32_t k = 0;
      while (k < distinct && seen[k] != colour) ++k;
      if (k == distinct) seen[distinct++] = colour;
      if (k & 1) low |= same;
      if (k & 2) high |= same;
      unplaced &= ~unsigned(same);
    }
    out.planes[2 * y] = low;
    out.planes[2 * y + 1] = high;
  }
  out.distinct = distinct;
  if (distinct > 4) return out;
  // The set in ascending value; the planes renumbered to match.
  std::array<uint8_t, 4> place{};
  for (uint32_t k = 0; k < distinct; ++k) {
    uint8_t below = 0;
    for (uint32_t j = 0; j < distinct; ++j) below += seen[j] < seen[k];
    place[k] = below;
    out.set.colours[below] = seen[k];
  }
  out.set.count = uint8_t(distinct);
  out.planes = renumbered(out.planes, place);
  return out;
}

std::array<uint8_t, 16> renumbered(const std::array<uint8_t, 16>& planes, const std::array<uint8_t, 4>& to) {
  std::array<uint8_t, 16> out;
  for (size_t row = 0; row < 8; ++row) {
    const uint8_t low = planes[2 * row], high = planes[2 * row + 1];
    // The pixels of each index, then their new index's bits.
    const uint8_t with[4] = {uint8_t(~low & ~high), uint8_t(low & ~high), uint8_t(~low & high), uint8_t(low & high)};
    uint8_t new_low = 0, new_high = 0;
    for (size_t k = 0; k < 4; ++k) {
      if (to[k] & 1) new_low |= with[k];
      if (to[k] & 2) new_high |= with[k];
    }
    out[2 * row] = new_low;
    out[2 * row + 1] = new_high;
  }
  return out;
}

template <uint32_t Room>
PalettePackingOf<Room> pack_palettes_of(const std::vector<ColourSetOf<Room>>& cells, uint32_t max_palettes,
                                        uint64_t budget, uint32_t colours_per_palette) {
  using Group = GroupOf<Room>;
  const uint32_t capacity = std::clamp<uint32_t>(colours_per_palette, 1, Room);
  // The distinct sets in order of first appearance, over dense colours.
  std::vector<uint32_t> cell_set(cells.size());
  std::vector<Group> distinct;
  std::vector<uint16_t> colour_of;  // dense number to 15-bit colour
  {
    using Key = decltype(key_of(ColourSetOf<Room>{}));
    std::unordered_map<Key, uint32_t, std::conditional_t<Room <= 4, std::hash<Key>, ColoursHash>> set_number;
    std::unordered_map<uint16_t, uint16_t> colour_number;
    for (size_t i = 0; i < cells.size(); ++i) {
      const ColourSetOf<Room> set = normalised(cells[i]);
      const auto [at, added] = set_number.try_emplace(key_of(set), uint32_t(distinct.size()));
      cell_set[i] = at->second;
      if (!added) continue;
      Group group;
      for (uint8_t k = 0; k < set.count; ++k) {
        const auto [c, new_colour] = colour_number.try_emplace(set.colours[k], uint16_t(colour_of.size()));
        if (new_colour) colour_of.push_back(set.colours[k]);
        group.c[group.n++] = c->second;
      }
      sort_small(group);
      distinct.push_back(group);
    }
  }

  // The sets that lie in no larger set, largest first, then by appearance.
  // A set is looked for among the sets that have its rarest colour.
  Steps steps{0, budget};
  std::vector<std::vector<uint32_t>> sets_with_colour(colour_of.size());
  for (uint32_t d = 0; d < distinct.size(); ++d)
    for (uint8_t k = 0; k < distinct[d].n; ++k) sets_with_colour[distinct[d].c[k]].push_back(d);
  auto rarest = [&](const Group& g) {
    uint16_t colour = g.c[0];
    for (uint8_t k = 1; k < g.n; ++k)
      if (sets_with_colour[g.c[k]].size() < sets_with_colour[colour].size()) colour = g.c[k];
    return colour;
  };
  std::vector<uint32_t> kept;
  for (uint32_t d = 0; d < distinct.size(); ++d) {
    if (distinct[d].n == 0) continue;
    bool inside = false;
    if (distinct[d].n < capacity) {
      for (uint32_t e : sets_with_colour[rarest(distinct[d])]) {
        if (steps.spent()) break;  // kept: harmless, the search places it for free
        ++steps.taken;
        if (distinct[e].n > distinct[d].n && holds(distinct[e], distinct[d])) {
          inside = true;
          break;
        }
      }
    }
    if (!inside) kept.push_back(d);
  }
  std::stable_sort(kept.begin(), kept.end(), [&](uint32_t a, uint32_t b) { return distinct[a].n > distinct[b].n; });
  std::vector<Group> sets;
  for (uint32_t d : kept) sets.push_back(distinct[d]);

  PalettePackingOf<Room> out;
  std::vector<Group> best = first_fit(distinct, capacity, steps);
  if (std::vector<Group> other = best_fit(sets, capacity, steps); other.size() < best.size()) best = std::move(other);
  Search<Room> search(sets, colour_of.size(), capacity, steps);
  out.lower_bound = search.floor(colour_of.size());
  out.proven = search.run(best, out.lower_bound);
  if (out.proven) out.lower_bound = uint32_t(best.size());
  out.steps = steps.taken;

  // Each palette's colours, lightest first, for numbering and output.
  std::vector<PaletteOf<Room>> found(best.size());
  std::vector<std::vector<uint32_t>> palettes_with_colour(colour_of.size());
  for (uint32_t p = 0; p < best.size(); ++p) {
    for (uint8_t k = 0; k < best[p].n; ++k) {
      found[p].colours[k] = colour_of[best[p].c[k]];
      palettes_with_colour[best[p].c[k]].push_back(p);
    }
    found[p].count = best[p].n;
    std::sort(found[p].colours.begin(), found[p].colours.begin() + found[p].count, lighter_first);
  }
  // Numbers in the order of the cells (the distinct sets in order of first
  // appearance give the same), looking only at the palettes that have a
  // set's rarest colour.
  std::vector<uint32_t> number_of(best.size(), none);
  uint32_t numbered = 0;
  std::vector<uint32_t> set_palette(distinct.size(), 0);
  for (uint32_t d = 0; d < distinct.size(); ++d) {
    if (distinct[d].n == 0) continue;  // takes palette 0
    const std::vector<uint32_t>* candidates = &palettes_with_colour[distinct[d].c[0]];
    for (uint8_t k = 1; k < distinct[d].n; ++k)
      if (palettes_with_colour[distinct[d].c[k]].size() < candidates->size())
        candidates = &palettes_with_colour[distinct[d].c[k]];
    uint32_t number = none, chosen = none;
    for (uint32_t p : *candidates) {
      if (!holds(best[p], distinct[d])) continue;
      if (number_of[p] != none)
        number = std::min(number, number_of[p]);
      else if (chosen == none || lower_colours(found[p], found[chosen]))
        chosen = p;
    }
    if (number == none) number_of[chosen] = number = numbered++;
    set_palette[d] = number;
  }
  // A palette that no cell takes is left out: every cell lies in another.
  out.palettes.resize(numbered);
  for (uint32_t p = 0; p < best.size(); ++p)
    if (number_of[p] != none) out.palettes[number_of[p]] = found[p];
  if (out.palettes.size() <= out.lower_bound) {
    out.proven = true;
    out.lower_bound = uint32_t(out.palettes.size());
  }
  out.cell_palette.resize(cells.size());
  for (size_t i = 0; i < cells.size(); ++i) {
    out.cell_palette[i] = set_palette[cell_set[i]];
    if (out.cell_palette[i] >= max_palettes) out.past_limit.push_back(i);
  }
  return out;
}

template PalettePackingOf<most_palette_colours> pack_palettes_of(const std::vector<ColourSetOf<most_palette_colours>>&,
                                                                 uint32_t, uint64_t, uint32_t);
template PalettePackingOf<most_border_colours> pack_palettes_of(const std::vector<ColourSetOf<most_border_colours>>&,
                                                                uint32_t, uint64_t, uint32_t);

PalettePacking pack_palettes(const std::vector<ColourSet>& cells, uint32_t max_palettes, uint64_t budget,
                             uint32_t colours_per_palette) {
  return pack_palettes_of<most_palette_colours>(cells, max_palettes, budget, colours_per_palette);
}
