// The converter's options: what the command line asks for. The short
// options (-p, -m, -f, -v, -s, -c) keep their letters' old rules; the long
// ones come from one table (name, argument, range, what it needs, the field
// it sets) in options.cpp.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "source_output.hpp"

/// The outputs, in the order of their writing lines; each is a row of
/// `output_rows` (outputs.hpp).
enum class Output : uint8_t { screen, map, attributes, metatile_defs, metasprites, font, palettes, preview };
constexpr size_t output_count = 8;

/// One output as the command line asks for it.
struct OutputRequest {
  std::string name;      // empty: not written
  bool unnamed = false;  // asked for without `=<name>` while the input (standard input) gives no default
  /// Asked for: a name, or one that standard input could not give.
  bool given() const { return !name.empty() || unnamed; }
};

/// What a long option needs besides itself, told as "%s needs ... !" when
/// it is missing (`requirement_met`, `requirement_words`).
enum class Requirement : uint8_t { none, metatiles, sprites, cgb_or_sprites, cgb, fit, sgb_border };

/// How a fitted picture spreads what its palettes cannot show.
enum class FitDither : uint8_t { none, ordered, diffusion };

/// A long option as typed, which one it is, and what it needs.
struct GivenOption {
  std::string text;
  const char* name = nullptr;  // its name in the table of long options
  Requirement needs = Requirement::none;
};

struct PeltraOptions {
  uint16_t picture_width = 0;   // W
  uint16_t picture_height = 0;  // H
  std::array<OutputRequest, output_count> outputs;
  bool shades_from_colours = false;  // -c: values from the colours' brightness, not the indices
  bool colour = false;               // --cgb
  bool flip = false;                 // --flip: cells and objects may use characters mirrored
  uint16_t max_palettes = 8;         // --max-palettes=N, 1 to 8
  uint16_t base = 0;                 // --base=N, 0 to 255: the first character's number
  // Metatiles (--metatiles=WxH): blocks of characters, a block map in place
  // of the map. 0 x 0: none.
  uint16_t metatile_width = 0, metatile_height = 0;
  // Sprites (--sprites=WxH): frames of objects in place of a map. 0 x 0: none.
  uint16_t frame_width = 0, frame_height = 0;
  bool tall_objects = false;          // --obj16: 8 x 16 objects
  uint16_t pivot_x = 0, pivot_y = 0;  // --pivot=x,y
  bool source = false;                // --source: each binary output's source twins too
  SourceSyntax source_syntax = SourceSyntax::rgbasm;
  std::vector<GivenOption> given;     // the long options taken, in order, refused ones too
  bool long_option_refused = false;   // a long option was rejected: nothing is written then
  // Colours given in index order (--colours=COLOURS): the text as typed,
  // read by given_colours.cpp once the mode is known. Empty: not given.
  std::string colours_text;
  // Characters in place and more of them: the order cells are numbered in,
  // every cell its own character, 1 bit a pixel, the grey font's room (past
  // 256 the map takes 2 bytes a cell) and the fonts whose characters come
  // first, in order (--tileset, which may be given several times).
  uint16_t order = 0;              // --order: 0 columns (default), 1 rows
  bool keep_duplicates = false;    // --keep-duplicates
  uint16_t depth = 2;              // --depth=1|2: bits a pixel of the characters
  uint32_t max_characters = 256;   // --max-characters=N, 1 to 65,536
  std::vector<std::string> tilesets;
  bool rows_first() const { return order == 1; }
  // Fitting (--fit, --dither=none|ordered|diffusion): the picture made into
  // the nearest one the hardware shows, then converted as it stands.
  bool fit = false;
  FitDither dither = FitDither::none;
  // The way back (--reverse=W): the files named by -f, -m, --attributes and
  // --palettes are read, and the picture they show, W cells wide, written.
  uint16_t reverse_width = 0;  // 0: a conversion
  // Super Game Boy borders (--sgb-border), and the colour their preview
  // shows where they are clear (--backdrop=#RRGGBB).
  bool sgb_border = false;
  uint32_t backdrop = 0xFFFFFF;

  OutputRequest& output(Output which) { return outputs[size_t(which)]; }
  const OutputRequest& output(Output which) const { return outputs[size_t(which)]; }
  bool wants(Output which) const { return !output(which).name.empty(); }
  bool sprites() const { return frame_width != 0; }
  bool metatiles() const { return metatile_width != 0; }
};

/// A logical screen size raised to the next multiple of 8; sizes above
/// 65,528 give 65,528, the largest multiple of 8 that 16 bits hold.
uint16_t round_up_to_8(uint16_t size);

/// `input_name` without its file's own extension (the part from the last
/// '.' after the last folder separator on), plus `extension`.
std::string default_name(const std::string& input_name, const char* extension);

/// Whether `options` have what a requirement asks for.
bool requirement_met(const PeltraOptions& options, Requirement requirement);

/// The words "%s needs ... !" ends with for a requirement ("--cgb").
const char* requirement_words(Requirement requirement);

/// Applies one option argument; false when it is rejected, with the line
/// that says why in `why` ("--base takes ..."), and `unknown` set for a
/// long option that no mode knows. With the input `-` (standard input) a
/// name left to its default stays empty and the output is marked unnamed.
bool parse_option(PeltraOptions& options, const std::string& input_name, const std::string& argument,
                  std::string* why = nullptr, bool* unknown = nullptr);

/// Applies every argument from the second on, printing for each rejected
/// one a syntax error line and what it takes (or that it is unknown, and
/// the nearest option), and what a single dash before a long option's name
/// is read as; false when any was rejected.
bool read_options(PeltraOptions& options, const std::vector<std::string>& arguments, std::FILE* messages);

/// The options that choose a mode, as "%s cannot go with %s !" names them.
enum class ModeWord : uint8_t { none = 0, cgb = 1, sprites = 2, sgb_border = 4 };
constexpr const char* mode_word_text(ModeWord word) {
  return word == ModeWord::cgb            ? "--cgb"
         : word == ModeWord::sprites      ? "--sprites"
         : word == ModeWord::sgb_border ? "--sgb-border"
                                          : "";
}

/// Tells each output and option given that cannot go with the mode's
/// `word` ("-p cannot go with --cgb !"); false when there was none.
bool tell_cannot_go_with(const PeltraOptions& options, ModeWord word, std::FILE* messages);

/// The lines of --help for the long options, from their table.
std::string long_option_help();
