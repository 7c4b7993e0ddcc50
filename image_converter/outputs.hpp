// The files that a conversion writes from the finished picture and its
// characters: a list of writers (screen file, map, attribute map, font,
// palettes, preview), each given what was made and writing one output, in
// the order of their lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "char_optimiser.hpp"
#include "metatiles.hpp"
#include "options.hpp"
#include "palette_packing.hpp"
#include "sprites.hpp"
#include "picture.hpp"

/// Where the outputs go and what they must not overwrite.
struct OutputTarget {
  std::string input_name;  // never written over, under any of its names
  std::FILE* messages = stdout;
};

/// Writes `size` bytes as the file `name`, which appears whole or not at
/// all (a file of that name before stays as it was on any failure); false,
/// with a message, when it is the input file or the file the messages go
/// to, or cannot be opened or fully written.
bool write_file(const OutputTarget& target, const std::string& name, const uint8_t* data, size_t size);

/// The same, the `size` bytes put into the stream by `put` (false when
/// they could not all be written).
bool write_file(const OutputTarget& target, const std::string& name, size_t size,
                const std::function<bool(std::FILE*)>& put);

/// True when `options` ask for a map, a font or an attribute map, which
/// need the characters.
bool characters_wanted(const PeltraOptions& options);

/// Writes every output that `options` name, each after its writing line
/// (an output left without a name is told in its place), with the outcome
/// of making the characters told before the map's line; false when any of
/// them failed or the characters a map or font needs could not be made.
bool write_outputs(const OutputTarget& target, const PeltraOptions& options, const Picture& picture,
                   const Characters& characters, const Metatiles& metatiles = {});

/// Colour mode's outputs, from characters that were made and their
/// palettes.
bool write_colour_outputs(const OutputTarget& target, const PeltraOptions& options, const Characters& characters,
                          const std::vector<Palette>& palettes, const Metatiles& metatiles = {});

/// Sprite mode's outputs: metasprites, font, palettes (colour mode) and
/// the preview.
bool write_sprite_outputs(const OutputTarget& target, const PeltraOptions& options, const Sprites& sprites,
                          const std::vector<Palette>* palettes);
