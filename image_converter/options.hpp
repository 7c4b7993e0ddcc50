// The converter's options: output names with their defaults, and the size.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "source_output.hpp"

/// What the command line asks for. An empty name means that file is not
/// written.
struct PeltraOptions {
  uint16_t picture_width = 0;   // W
  uint16_t picture_height = 0;  // H
  std::string screen_file_name;
  std::string map_name;
  std::string font_name;
  std::string preview_name;         // -v: a PNG of the picture as a Game Boy shows it
  bool shades_from_colours = false;  // -c: values from the colours' brightness, not the indices
  // Colour mode (--cgb) and what goes with it only.
  bool colour = false;
  bool flip = false;          // --flip: cells may use characters mirrored
  uint8_t max_palettes = 8;   // --max-palettes=N, 1 to 8
  uint16_t base = 0;          // --base=N, 0 to 255: the first character's number
  std::string attributes_name;  // --attributes: the attribute map
  std::string palettes_name;    // --palettes: the palettes
  std::string colour_only;      // the first colour-only option given, as typed
  // Metatiles (--metatiles=WxH): blocks of characters, a block map in
  // place of the map. 0 x 0: none.
  uint16_t metatile_width = 0, metatile_height = 0;
  std::string metatile_defs_name;  // --metatile-defs: each block's characters
  std::string metatiles_only;      // the first metatile-only option given, as typed
  std::string tileset_name;        // --tileset: a font whose characters come first
  // Sprites (--sprites=WxH): frames of objects in place of a map. 0 x 0: none.
  uint16_t frame_width = 0, frame_height = 0;
  bool tall_objects = false;               // --obj16: 8 x 16 objects
  uint16_t pivot_x = 0, pivot_y = 0;       // --pivot=x,y
  std::string metasprites_name;            // --metasprites: each frame's objects
  std::string sprites_only;                // the first sprite-only option given, as typed
  std::string flip_given;                  // --flip as typed: it needs --cgb or --sprites
  bool source = false;                     // --source: each binary output's source twins too
  SourceSyntax source_syntax = SourceSyntax::rgbasm;
  // Outputs asked for without `=<name>` while the input is standard input,
  // whose name gives no default: their names stay empty and they are told.
  bool screen_file_unnamed = false;
  bool map_unnamed = false;
  bool font_unnamed = false;
  bool preview_unnamed = false;
  bool attributes_unnamed = false;
  bool palettes_unnamed = false;
  bool metatile_defs_unnamed = false;
  bool metasprites_unnamed = false;
  bool long_option_refused = false;  // an option of "--" was rejected: nothing is written then
};

/// A logical screen size raised to the next multiple of 8; sizes above
/// 65,528 give 65,528, the largest multiple of 8 that 16 bits hold.
uint16_t round_up_to_8(uint16_t size);

/// `input_name` without its file's own extension (the part from the last
/// '.' after the last folder separator on), plus `extension`.
std::string default_name(const std::string& input_name, const char* extension);

/// Applies one option argument; false when it is rejected. With the input
/// `-` (standard input) a name left to its default stays empty and the
/// output is marked unnamed.
bool parse_option(PeltraOptions& options, const std::string& input_name, const std::string& argument);

/// Applies every argument from the second on, printing a syntax error line
/// for each rejected one; false when any was rejected.
bool read_options(PeltraOptions& options, const std::vector<std::string>& arguments, std::FILE* messages);
