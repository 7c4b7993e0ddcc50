// The picture as Game Boy characters (8 x 8 pixels, two bit planes, stored
// in character columns of 2 x H bytes), and the walk that places each
// decoded pixel of an image at its screen position.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image_converter.hpp"

/// Bytes of the screen buffer for W x H: every character column, the
/// partial one at the right included, counted wide so nothing wraps.
size_t screen_buffer_size(uint16_t screen_width, uint16_t screen_height);

/// Sets the bits of the pixel at (column, row) to `value`; values of 4 and
/// more and positions outside W x H are not drawn.
void plot(uint8_t* screen, uint16_t screen_width, uint16_t screen_height, uint32_t column,
          uint32_t row, uint8_t value);

/// Starts the walk over `image`'s rectangle at its first pixel and pass.
void start_walk(RasterWalk& walk, uint8_t* screen, uint16_t screen_width,
                uint16_t screen_height, const ImageDescriptor& image);

/// Places the next pixel of the current image.
void put_pixel(RasterWalk& walk, uint8_t value);

/// Places the next `count` pixels; `walk` is a RasterWalk (a PixelSink).
void put_pixels(void* walk, const uint8_t* pixels, size_t count);
