// The files that a conversion writes from the finished picture: the screen
// file, and the map and font files after the character optimisation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "options.hpp"
#include "screen_buffer.hpp"

/// Where the outputs go and what they must not overwrite.
struct OutputTarget {
  std::string input_name;  // never written over, under any of its names
  std::FILE* messages = stdout;
};

/// Creates (or empties) `name` and writes `size` bytes to it; false, with a
/// message, when it is the input file or cannot be opened or fully written.
bool write_file(const OutputTarget& target, const std::string& name, const uint8_t* data, size_t size);

/// Writes every output that `options` names, each after its writing line;
/// false when any of them failed or the picture has too many characters
/// for a map or font asked for.
bool write_outputs(const OutputTarget& target, const PeltraOptions& options, const ScreenBuffer& screen);
