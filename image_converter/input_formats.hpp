// The input formats that PELTRA reads, each known by how its files begin:
// one row a format, in the order they are tried. A new format is one file
// beside gif_reader.cpp and png_reader.cpp and one row here.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "gif_reader.hpp"
#include "picture_input.hpp"
#include "png_reader.hpp"

/// One input format.
struct InputFormat {
  const char* name;
  /// True when the format takes a file that begins with `bytes`.
  bool (*takes)(std::span<const uint8_t> bytes);
  /// The bytes `takes` needs to see.
  size_t signature_length;
  /// Opens the bytes (null when the format refuses them, `refusal` then set).
  std::unique_ptr<PictureInput> (*open)(std::vector<uint8_t>& bytes, std::string& refusal);
};

/// The formats; the first that takes a file opens it.
inline constexpr InputFormat input_formats[] = {
    {"png", is_png, png_signature_length, open_png},
    {"gif", is_gif, gif_signature_length, open_gif},
};

/// Bytes that tell every format apart by how a file begins.
constexpr size_t longest_signature =
    std::ranges::max_element(input_formats, {}, &InputFormat::signature_length)->signature_length;

/// True when some format takes a file that begins with `bytes`.
bool starts_a_picture(std::span<const uint8_t> bytes);

/// Opens `bytes` in the format that takes them (null when none does, or
/// the format refuses them: `refusal` then holds what follows the input's
/// name in the message, such as " not a png-file !\n"). The input holds on
/// to `bytes`.
std::unique_ptr<PictureInput> open_picture(std::vector<uint8_t>& bytes, std::string& refusal);
