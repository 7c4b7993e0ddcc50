// Walks the blocks of a GIF file and hands each image's data to the decoder,
// whose pixels go into the screen buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "image_converter.hpp"

/// Reads the 13 header bytes; false when they are missing or the signature
/// is not GIF. Sets the colour mask and passes over the global colour table.
bool read_screen_descriptor(PeltraRun& run);

/// Reads blocks up to the trailer or the end of the file, decoding every
/// image into the screen buffer. False only when an image's data cannot be
/// held in memory; the scan stops there.
bool scan_blocks(PeltraRun& run);

/// Passes over an extension; starts right after its 0x21.
void skip_extension(std::FILE* file);

/// Fills `image` from the descriptor after 0x2C, passing over a local colour
/// table; false when the file ends within it.
bool read_image_descriptor(std::FILE* file, ImageDescriptor& image);

/// One image's data sub-blocks joined end to end.
struct ImageData {
  HeapBytes bytes;
  size_t length = 0;
  bool allocated = false;
};

/// Gathers the chain of data sub-blocks at the current position into one
/// block and leaves the file after the chain's terminating zero.
ImageData gather_image_data(std::FILE* file);
