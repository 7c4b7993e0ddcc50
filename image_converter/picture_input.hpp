// The one seam between the input formats and the converter. A format is one
// file (gif_reader.cpp, png_reader.cpp) that opens a file's bytes as a
// `PictureInput`: the size the picture takes by default, then each image
// with its rectangle, its colours and its pixels. The converter knows no
// format; a new one is one more file beside these and a row in the list of
// formats (input_formats.hpp).
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>

#include "pixels.hpp"

/// One image of the input, as the converter places it.
struct SourceImage {
  ImageRect rect;
  /// Indices: what each index stands for (none: 0 entries).
  ColourTable colours;
  /// Indices: no pixel's index is above this.
  uint8_t largest_index = 255;
  /// Indices that draw nothing in colour mode, leaving the pixel below: a
  /// GIF's transparent colour, a PNG palette entry of alpha 0.
  std::bitset<256> clear;
  /// Colours in place of indices, when not null: `channels` samples a pixel
  /// (1 grey, 3 RGB, 4 RGBA), `rect.width` pixels a row, rows top to bottom.
  const uint8_t* samples = nullptr;
  int channels = 0;
};

/// The indices of one image, handed over row by row, top to bottom.
class ImagePixels {
 public:
  virtual ~ImagePixels() = default;
  /// Hands every pixel to `sink`, once.
  virtual void read(RowSink sink, void* context) = 0;
  /// Hands the same pixels before `read`, which still gives them after.
  virtual void look_ahead(RowSink sink, void* context) = 0;
};

/// Receives the images of an input in order; `pixels` is null for an image
/// of colours, whose samples the image holds.
class ImageSink {
 public:
  virtual ~ImageSink() = default;
  virtual void take_image(const SourceImage& image, ImagePixels* pixels) = 0;
};

/// What reading the images found.
struct InputFindings {
  uint32_t images = 0;     // images begun, one cut short included
  bool cut_short = false;  // the bytes end inside image `images`
};

/// An input file opened in its format.
class PictureInput {
 public:
  virtual ~PictureInput() = default;
  /// The format's name as the size line gives it: "gif", "png".
  virtual const char* format_name() const = 0;
  /// The size the picture takes unless told otherwise, before it is
  /// rounded up: a GIF's logical screen, a PNG's own size.
  virtual uint16_t width() const = 0;
  virtual uint16_t height() const = 0;
  /// Hands every image to `sink`, in order. The input's bytes may be used
  /// up in doing so.
  virtual InputFindings read_images(ImageSink& sink) = 0;
};

/// What follows the input's name in the message for bytes that no format
/// takes: the words the converter has always used.
constexpr const char* no_format_refusal = " not a gif-file !\n";
