// Decodes the LZW-compressed data of one GIF image into pixel values, handed
// on string by string in the order of the data stream.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "pixels.hpp"

/// Minimum code sizes above this need codes wider than 12 bits.
constexpr uint8_t largest_min_code_size = 11;

/// Values of the output stack.
constexpr size_t output_stack_size = 4097;

/// A string that the current image built from its roots up, as it is
/// written 8 pixels a step: its last (length - 1) % 8 + 1 pixels, first
/// lowest, and where the rest's entry lies in `LzwDecoder::strings` (its
/// code times the entry's size, in bytes), the rest a multiple of 8 long.
/// Its length is in `LzwDecoder::lengths`.
struct alignas(16) LzwString {
  uint64_t tail;
  uint16_t rest;
  uint8_t head;  // the first pixel
};

static_assert(sizeof(LzwString) * 4095 <= UINT16_MAX, "an entry's place fits 16 bits");

/// Decoder state for the whole run. The tables carry over from image to
/// image; the counters are set up afresh for each image.
struct LzwDecoder {
  /// Every table zero.
  LzwDecoder();
  uint32_t clear_code = 0;
  uint32_t end_code = 0;
  uint32_t first_free_code = 0;
  uint32_t next_code = 0;          // the first free code, where an image starts
  uint32_t code_size = 0;          // 1 to 12 bits
  uint8_t initial_code_size = 0;
  uint32_t code_mask = 0;
  uint8_t widest_mask = 0;         // the largest colour mask of any image: no value is above it
  std::array<uint16_t, 4096> prefix_table;
  std::array<uint8_t, 4096> suffix_table;
  std::array<LzwString, 4096> strings;
  // The length of each code's string in `strings`; 0 where the code stands
  // for no such string, and at every code from the next one on.
  std::array<uint16_t, 4096> lengths;
  uint32_t lengths_end = 0;  // lengths from here on are 0
  // One string, filled from the top (value output_stack_size - 1) down so
  // that it reads first pixel first. 4,097 values hold any string whose
  // prefix chain meets no entry twice.
  std::array<uint8_t, output_stack_size> output_stack;
};

/// Sets the code counters for an image of minimum code size m (0 to 11).
void init_decoder(LzwDecoder& decoder, uint8_t min_code_size);

/// Decodes one image's data until its end code or until the data is used up.
/// Codes at or below `colour_mask` and below the clear code are roots.
/// Strings built from roots are written whole from the length tables;
/// anything else (a code past the table's end, entries left from an earlier
/// image, a looping chain) is walked down its prefix chain a pixel at a
/// time. Bytes at or past the end of the data count as zero.
void decode_image_data(LzwDecoder& decoder, const uint8_t* data, size_t length,
                       uint8_t colour_mask, PixelSink sink, void* context);
