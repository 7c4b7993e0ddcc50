// Colour mode's conversion: every image that an input hands over, drawn in
// a picture of Game Boy Color colours (15 bits a pixel). A GIF's images are
// drawn over each other in order, an image's clear index leaving the pixel
// below; pixels that nothing draws, and fully transparent ones, are clear
// (white on a background).
// Knows no input format.
#pragma once

#include <cstddef>
#include <bitset>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "picture_input.hpp"

struct FreeColours {
  void operator()(uint16_t* p) const { std::free(p); }
};

/// W x H pixels, row by row. A drawn pixel is held as its 15-bit colour
/// XOR white, with bit 15 set; 0 is a pixel that nothing draws (or a fully
/// transparent one), which a background shows white and a sprite leaves
/// clear. So memory fresh from the system is a clear picture (and untouched
/// pages of a large one take no room).
struct ColourPicture {
  uint16_t width = 0;
  uint16_t height = 0;
  std::unique_ptr<uint16_t[], FreeColours> pixels;  // null when it could not be allocated

  static constexpr uint16_t white = 0x7FFF;
  static constexpr uint16_t drawn = 0x8000;
  static constexpr uint16_t held(uint16_t colour) { return uint16_t(((colour ^ white) & white) | drawn); }
  /// The 15-bit colour of a drawn pixel held as `held`.
  static constexpr uint16_t colour(uint16_t held) { return uint16_t((held & white) ^ white); }
  uint16_t colour_at(size_t x, size_t y) const { return colour(pixels[y * width + x]); }
  bool clear_at(size_t x, size_t y) const { return pixels[y * width + x] == 0; }
};

/// A clear picture for W x H (its pixels null when memory runs out).
ColourPicture create_colour_picture(uint16_t width, uint16_t height);

/// What drawing the images found.
struct ColourFindings {
  InputFindings input;
  uint64_t uncoloured = 0;  // pixels inside the picture of images with no colour table, not drawn
  // The colour table in force for the first image (3 bytes a colour) and
  // its clear indices: the picture's own colours, in their order; empty
  // when the first image has none or is of colours.
  std::vector<uint8_t> own_colours;
  std::bitset<256> own_clear;
};

/// Draws every image of `input` in `picture`.
ColourFindings convert_colour_images(PictureInput& input, ColourPicture& picture);
