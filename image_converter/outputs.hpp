// The files that a conversion writes from the finished picture: the screen
// file, and the map and font files after the character optimisation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "options.hpp"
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

/// Writes every output that `options` names, each after its writing line
/// (an output left without a name is told in its place); false when any
/// of them failed or the picture has too many characters for a map or
/// font asked for.
bool write_outputs(const OutputTarget& target, const PeltraOptions& options, const Picture& screen);
