// The lines every mode tells alike: whether the input was whole, the
// cells left out, lists of cells or objects with the count after them,
// and how the palettes were packed.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "colour_characters.hpp"
#include "options.hpp"
#include "palette_packing.hpp"
#include "picture_input.hpp"
#include "sprites.hpp"

/// Whether the input's images were all there, told; true when the picture
/// is whole.
bool tell_input(const std::string& input_name, const InputFindings& input, std::FILE* messages);

bool has_partial_cells(const PeltraOptions& options);

/// The columns and rows of pixels past the last whole cell.
void tell_partial_cells(const PeltraOptions& options, std::FILE* messages);

/// A cell as the refusals name it: its place, then its pixels.
void tell_cell(const CellPlace& place, std::FILE* messages);

/// An object as the refusals name it: its pixels.
void tell_object(const ObjectPlace& place, std::FILE* messages);

/// The first `cells_named` of `items` each told by `tell_one`, then how
/// many more of `count` there are ("... and 5 more cells").
template <typename Item, typename Tell>
void tell_list(const std::vector<Item>& items, size_t count, const char* what, std::FILE* messages, Tell tell_one) {
  const size_t named = std::min(items.size(), cells_named);
  for (size_t k = 0; k < named; ++k) tell_one(items[k]);
  if (count > named)
    std::fprintf(messages, "... and %lu more %s\n", static_cast<unsigned long>(count - named), what);
}

/// How many palettes the packing found, and whether they are proven the
/// fewest (told only of a packing that fits, or one not proven); returns
/// the count.
template <uint32_t Room>
unsigned tell_palettes(const PalettePackingOf<Room>& packing, std::FILE* messages) {
  const unsigned found = unsigned(packing.palettes.size());
  if (!packing.proven)
    std::fprintf(messages, "palettes: %u found, fewest not proven within the search budget\n", found);
  else if (packing.fits())
    std::fprintf(messages, "palettes: %u, the fewest\n", found);
  return found;
}
