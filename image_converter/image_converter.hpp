// The records of a GIF file that the image converter uses, and the state of
// one conversion run.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "lzw_decoder.hpp"

/// The logical screen of a GIF file.
struct ScreenDescriptor {
  uint16_t width = 0;
  uint16_t height = 0;
  uint8_t colour_bits = 1;  // 1 to 8: the colour table has 2^colour_bits entries
  bool global_colour_table = false;
};

/// One image of a GIF file: its rectangle on the logical screen and how its
/// data is coded.
struct ImageDescriptor {
  uint16_t left = 0;
  uint16_t top = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  bool interlaced = false;
  bool local_colour_table = false;
  uint8_t local_colour_bits = 1;  // 1 to 8, when local_colour_table is set
  uint8_t min_code_size = 0;      // taken as read: 0 to 255
};

/// Where the next pixel of the current image goes.
struct RasterWalk {
  uint8_t* screen = nullptr;
  uint16_t screen_width = 0;
  uint16_t screen_height = 0;
  uint32_t left = 0, top = 0, width = 0, height = 0;
  bool interlaced = false;
  uint32_t x = 0;  // column within the image
  uint32_t y = 0;  // row within the image
  uint8_t interlace_pass = 0;  // 0 to 3; 4 once the last pass is over
};

struct FreeBytes {
  void operator()(uint8_t* p) const { std::free(p); }
};
/// A heap block that may fail to be allocated (null then).
using HeapBytes = std::unique_ptr<uint8_t[], FreeBytes>;
/// `size` zero bytes, or null when memory runs out.
inline HeapBytes allocate_zeroed(size_t size) {
  return HeapBytes(static_cast<uint8_t*>(std::calloc(size ? size : 1, 1)));
}

/// Everything one run of the converter holds.
struct PeltraRun {
  std::FILE* messages = stdout;

  std::string input_name;
  std::FILE* input_file = nullptr;
  ScreenDescriptor screen;
  uint8_t colour_mask = 1;  // (2^colour_bits) - 1 of the logical screen
  ImageDescriptor image;

  uint16_t screen_width = 0;   // W
  uint16_t screen_height = 0;  // H
  std::string screen_name;
  std::string map_name;
  std::string font_name;

  HeapBytes screen_buffer;
  size_t screen_buffer_size = 0;

  size_t map_size = 0;
  HeapBytes map_buffer;
  HeapBytes font_buffer;  // 4,096 bytes: room for 256 characters
  uint16_t font_length = 0;

  LzwDecoder decoder;
  RasterWalk walk;
};
