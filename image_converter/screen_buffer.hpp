// The picture as Game Boy characters (8 x 8 pixels, two bit planes, stored
// in character columns of 2 x H bytes), and the walk that places each
// decoded pixel of an image at its screen position.
#pragma once

#include <cstddef>
#include <cstdint>

#include "heap_bytes.hpp"

/// The whole picture: W x H pixels in the screen buffer.
struct ScreenBuffer {
  uint16_t width = 0;   // W
  uint16_t height = 0;  // H
  HeapBytes bytes;      // null when it could not be allocated
  size_t size = 0;
};

/// An image's rectangle on the screen; wide, so left + width never wraps.
struct ImageRect {
  uint32_t left = 0, top = 0, width = 0, height = 0;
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
  const uint8_t* shades = nullptr;  // 256 values a pixel's index stands for; null: the index
  bool below_4 = false;  // every value is known to be 0 to 3 (no shades): none to leave out
  uint64_t undrawn = 0;  // pixels inside the screen with values of 4 and more, over every image
};

/// Bytes of the screen buffer for W x H: every character column, the
/// partial one at the right included, counted wide so nothing wraps.
size_t screen_buffer_size(uint16_t screen_width, uint16_t screen_height);

/// A zeroed screen buffer for W x H (its bytes null when memory runs out).
ScreenBuffer create_screen_buffer(uint16_t screen_width, uint16_t screen_height);

/// Sets the bits of the pixel at (column, row) to `value`; values of 4 and
/// more and positions outside W x H are not drawn.
void plot(uint8_t* screen, uint16_t screen_width, uint16_t screen_height, uint32_t column,
          uint32_t row, uint8_t value);

/// Starts the walk over `rect` (rows in the four interlace passes when
/// `interlaced`) at its first pixel and pass; `shades`, when given, turns
/// each pixel's index into its value. The undrawn count goes on.
void start_walk(RasterWalk& walk, ScreenBuffer& screen, const ImageRect& rect, bool interlaced,
                const uint8_t* shades = nullptr);

/// Places the next pixel of the current image.
void put_pixel(RasterWalk& walk, uint8_t value);

/// Places the next `count` pixels; `walk` is a RasterWalk (a PixelSink).
void put_pixels(void* walk, const uint8_t* pixels, size_t count);
