// What the input formats and the picture share: an image's rectangle, the
// colour table that applies to it, and a sink that takes its pixels.
#pragma once

#include <cstddef>
#include <cstdint>

/// An image's rectangle in the logical screen, which the picture covers
/// from its top left; wide, so left + width never wraps.
struct ImageRect {
  uint32_t left = 0, top = 0, width = 0, height = 0;
};

/// The colour table that applies to an image: 3 bytes a colour, `size`
/// of them present. No table at all has 0 entries.
struct ColourTable {
  const uint8_t* rgb = nullptr;
  size_t size = 0;
  size_t entries = 0;
};

/// Receives an image's pixels, first pixel first; `context` is the sink's own.
using PixelSink = void (*)(void* context, const uint8_t* pixels, size_t count);
