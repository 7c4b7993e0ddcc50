// Colours and palettes given by the developer (--colours=COLOURS), in index
// order: an inline list, the words `lightest` and `embedded`, or a file
// whose extension says its kind. Each form is one row of a table in
// given_colours.cpp, so a new palette format is one row there. Colours are
// kept in 15 bits, as the hardware shows them and as pixels compare.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

/// The colours a palette holds at most.
constexpr size_t given_palette_room = 4;

/// One colour of a given palette: a 15-bit colour, or the word `clear`
/// (the picture's clear pixels).
struct GivenColour {
  uint16_t colour = 0;
  bool clear = false;
  bool operator==(const GivenColour&) const = default;
};

/// A palette as given: up to 4 colours in index order.
struct GivenPalette {
  std::array<GivenColour, given_palette_room> colours{};
  uint8_t count = 0;
  bool operator==(const GivenPalette&) const = default;
};

struct GivenColours {
  enum class Kind : uint8_t {
    none,      // --colours not given
    palettes,  // the palettes below, from a list or a file
    lightest,  // clear first, then the colours used, lightest first
    embedded,  // the picture's own colour table, in its order
  };
  Kind kind = Kind::none;
  std::vector<GivenPalette> palettes;
  bool given() const { return kind != Kind::none; }
};

/// Reads the text of --colours into `given`; false, with the line that says why in `why`
/// (it names the option and what it takes), when the text is no form the
/// option takes, a file cannot be read or does not hold what its kind
/// does, or a palette has more than 4 colours. A file is read whole here.
bool read_given_colours(std::string_view text, GivenColours& given, std::string& why);

/// Reads the text of an inline list ("#fff,#aaa;#000,clear;") into
/// palettes, as `read_given_colours` does; `why` as there.
bool parse_colour_list(std::string_view text, std::vector<GivenPalette>& palettes, std::string& why);

/// Reads a file's bytes as the kind its extension (".pal", ".gpl", ".hex",
/// ".act", lower case) names; `name` is for the lines of `why`.
bool parse_palette_file(std::string_view extension, std::string_view name, std::span<const uint8_t> bytes,
                        std::vector<GivenPalette>& palettes, std::string& why);

/// The palettes of a colour table (3 bytes a colour, `entries` of them),
/// 4 colours each in the table's order; the indices that `clear` marks
/// are clear.
std::vector<GivenPalette> palettes_of_table(const uint8_t* rgb, size_t entries, const std::bitset<256>& clear);

/// What --colours takes, for the lines that refuse it.
extern const char* const given_colours_forms;
