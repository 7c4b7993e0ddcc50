// PNG pictures in: the signature and header checked here, the decoding done
// by stb_image. An indexed picture keeps its indices (the palette is read
// for shades from colours); any other picture is taken as colours.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "picture.hpp"
#include "shades.hpp"

/// The largest picture taken: 65,535 pixels each way, and at most 2^28
/// pixels in all (1 GiB as 4 bytes a pixel, what the decoder holds).
constexpr uint32_t largest_png_side = 65535;
constexpr uint64_t largest_png_pixels = uint64_t(1) << 28;

enum class PngStatus { read, damaged, too_large };

/// A PNG file's size as its header gives it.
struct PngHeader {
  uint32_t width = 0;
  uint32_t height = 0;
  bool indexed = false;  // colour type 3: a palette index a pixel
  uint8_t colour_type = 0;
  uint8_t bit_depth = 8;
};

struct FreePixels {
  void operator()(uint8_t* p) const;
};

/// A decoded PNG: one byte a pixel (its index) when indexed, else 1 (grey),
/// 3 (RGB) or 4 (RGBA, for a picture with transparency).
struct DecodedPng {
  PngHeader header;
  int channels = 0;
  std::vector<uint8_t> palette;  // 3 bytes a colour, as the file's palette gives them
  std::unique_ptr<uint8_t[], FreePixels> pixels;
};

/// True when `bytes` begin with the 8-byte PNG signature.
bool is_png(std::span<const uint8_t> bytes);

/// Reads the header chunk after the signature: damaged when it is missing,
/// short, or gives a size of 0; too large beyond the limits above.
PngStatus read_png_header(std::span<const uint8_t> bytes, PngHeader& header);

/// Decodes the whole picture (its header already read). The bytes are used
/// up in doing so. Too large also where the decoder would need a block of
/// more than 2^31 - 1 bytes: 16-bit samples with alpha, 8 bytes a pixel,
/// of about 2^28 pixels.
PngStatus decode_png(std::vector<uint8_t>& bytes, DecodedPng& png);

/// Places every pixel of the PNG in the picture from its top left
/// corner. Indexed pixels are values through `shades` when given, else
/// their indices; colours are shades of their brightness, ranked by
/// `ranking` when given, else each the nearest level, and a fully
/// transparent pixel is 0.
void place_png(const DecodedPng& png, const uint8_t* shades, Picture& picture, RasterWalk& walk,
               const UsedBrightnesses* ranking = nullptr);

/// Flags (among 256) the indices of an indexed picture's pixels that lie
/// inside the picture.
void mark_used_indices(const DecodedPng& png, const Picture& picture, uint8_t* used);

/// Adds the brightness of each pixel of a colour picture that lies inside
/// the picture (fully transparent ones have none).
void add_brightnesses(const DecodedPng& png, const Picture& picture, UsedBrightnesses& used);
