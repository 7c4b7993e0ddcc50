// PNG pictures in: the signature and header checked here, the decoding done
// by stb_image. An indexed picture is one image of indices (its palette
// gives their colours); any other is one image of colours. Places no pixel
// itself: the converter takes the image through the picture input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "picture_input.hpp"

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
  std::vector<uint8_t> palette_alpha;  // indexed: the tRNS chunk's alpha a colour, the rest opaque
  std::unique_ptr<uint8_t[], FreePixels> pixels;
};

/// Bytes of the PNG signature.
constexpr size_t png_signature_length = 8;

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

/// Opens PNG bytes as a picture input, decoding them here, so that a damaged
/// or too large picture is told before anything else. The bytes are used up.
std::unique_ptr<PictureInput> open_png(std::vector<uint8_t>& bytes, std::string& refusal);
