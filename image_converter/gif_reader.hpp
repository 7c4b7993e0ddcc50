// GIF pictures in: walks the blocks of a GIF file held in memory and hands
// each image, its data sub-blocks joined end to end, to a sink; opened as a
// picture input, each image's indices come from the LZW decoder. Knows
// nothing of files, the run or what the sink does with the pixels. The
// bytes are read front to back once; each image's sub-blocks are joined in
// place, over their size bytes, so no image's data is copied or allocated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "picture_input.hpp"

/// The logical logical_screen of a GIF file.
struct ScreenDescriptor {
  uint16_t width = 0;
  uint16_t height = 0;
  uint8_t colour_bits = 1;  // 1 to 8: the colour table has 2^colour_bits entries
  bool global_colour_table = false;
  uint8_t colour_mask = 1;  // (2^colour_bits) - 1
  size_t colour_table_position = 0;  // where the global table's bytes begin
  size_t colour_table_size = 0;      // its bytes present (the file may end within it)
};

/// One image of a GIF file: its rectangle on the logical logical_screen and how its
/// data is coded.
struct ImageDescriptor {
  uint16_t left = 0;
  uint16_t top = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  bool interlaced = false;
  bool local_colour_table = false;
  uint8_t local_colour_bits = 1;  // 1 to 8, when local_colour_table is set
  size_t colour_table_position = 0;  // the local table's bytes, when it has one
  size_t colour_table_size = 0;
  uint8_t min_code_size = 0;      // taken as read: 0 to 255
  // From the graphic control extension before the image, when it has one
  // with its transparent flag set: the index that leaves the pixel below.
  bool transparent = false;
  uint8_t transparent_index = 0;
};

/// Receives the images of a file in file order.
class GifImageSink {
 public:
  virtual ~GifImageSink() = default;
  /// One image: its descriptor, the colour mask and table that apply to
  /// it (the local table's where it has one) and its data.
  virtual void take_image(const ImageDescriptor& image, uint8_t colour_mask, const ColourTable& colours,
                          const uint8_t* data, size_t length) = 0;
};

/// Bytes of the header, which `is_gif` needs whole.
constexpr size_t gif_signature_length = 13;

/// Reads the 13 header bytes; false when they are missing or the signature
/// is not GIF. Sets the colour mask and `position` to the first block,
/// after the global colour table.
bool read_screen_descriptor(std::span<const uint8_t> bytes, ScreenDescriptor& logical_screen, size_t& position);

/// What a walk over the blocks found.
struct GifScan {
  uint32_t images = 0;     // image blocks met, the last one cut short included
  bool cut_short = false;  // the bytes end inside image `images`, before its chain's terminating zero
};

/// Reads blocks from `position` up to the trailer or the end of the bytes,
/// handing every image to `sink` (one cut short too, with the data that is
/// there, once its descriptor is whole). The images' data sub-blocks are
/// joined in place, so the bytes after `position` are changed.
GifScan scan_blocks(std::span<uint8_t> bytes, size_t position, const ScreenDescriptor& logical_screen, GifImageSink& sink);

/// Passes over an extension that starts right after its 0x21; returns the
/// position after it.
size_t skip_extension(std::span<const uint8_t> bytes, size_t position);

/// The transparent index of a graphic control extension that starts right
/// after its 0x21, when it is one, whole, with its transparent flag set.
bool read_transparent_index(std::span<const uint8_t> bytes, size_t position, uint8_t& index);

/// Fills `image` from the descriptor after 0x2C, noting where a local colour
/// table lies, and moves `position` past it; false when the bytes end within it.
bool read_image_descriptor(std::span<const uint8_t> bytes, size_t& position, ImageDescriptor& image);

/// Joins the chain of data sub-blocks at `position` in place: their bytes
/// move together to the chain's start, over the size bytes. Returns the
/// joined data (a sub-block cut short by the end holds what is there) and
/// moves `position` after the chain's terminating zero. `complete` tells
/// whether that zero was there, or the bytes ended first.
std::span<const uint8_t> join_image_data(std::span<uint8_t> bytes, size_t& position, bool& complete);

/// Takes an image's indices as the decoder gives them, row after row in the
/// file's order, and hands them on as runs of rows top to bottom. The rows
/// of an interlaced image come in four passes (every 8th row from 0, every
/// 8th from 4, every 4th from 2, every 2nd from 1): those of the first three
/// are held here until the last pass reaches them, or the data ends.
/// Pixels past the image's last row are dropped.
class GifRows {
 public:
  /// `held` keeps its room from image to image.
  GifRows(uint32_t width, uint32_t height, bool interlaced, RowSink sink, void* context, std::vector<uint8_t>& held);
  /// Takes the next `count` indices; `rows` is a GifRows (a PixelSink).
  static void take(void* rows, const uint8_t* pixels, size_t count);
  /// Hands on the rows held that are not handed yet (those the data reached).
  void finish();

 private:
  void next_row();
  void hand_held_rows_below(uint32_t end);
  uint32_t width_, height_;
  bool interlaced_;
  RowSink sink_;
  void* context_;
  std::vector<uint8_t>& held_;  // an interlaced image's even rows: row y at (y / 2) * width
  uint32_t x_ = 0, y_ = 0;
  uint8_t pass_ = 0;  // 0 to 3
  bool done_ = false;
  uint32_t handed_ = 0;  // held rows above this row are handed
};

/// True when `bytes` begin with a whole GIF header.
bool is_gif(std::span<const uint8_t> bytes);

/// Opens GIF bytes as a picture input: its images' indices are decoded as
/// they are read, the decoder's tables carried from image to image; an
/// image whose codes would be wider than 12 bits is passed over. Null when
/// the bytes are no GIF.
std::unique_ptr<PictureInput> open_gif(std::vector<uint8_t>& bytes, std::string& refusal);
