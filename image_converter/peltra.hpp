// The converter's run: the input's bytes, the options, the conversion of
// the input's images into the picture, the outputs.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "gif_reader.hpp"
#include "lzw_decoder.hpp"
#include "options.hpp"
#include "png_reader.hpp"
#include "picture.hpp"

enum class PictureFormat { gif, png };

/// Everything one run of the converter holds.
struct PeltraRun {
  std::string input_name;
  std::vector<uint8_t> input;  // the whole input file; its images are joined in place
  PictureFormat format = PictureFormat::gif;
  DecodedPng png;
  ScreenDescriptor logical_screen;
  size_t first_block = 0;  // where the blocks begin in `input`
  PeltraOptions options;
  Picture picture;
  LzwDecoder decoder;
  RasterWalk walk;
  GifScan scan;                 // what the walk over the GIF's blocks found
  size_t merged_colours = 0;    // with -c: the most distinct brightnesses an image uses, when above 4
  bool colour_0_darkest = false;  // without -c: an image that uses colour 0 has it darker than its others
};

/// Decodes every image of the GIF bytes into the run's picture (the
/// bytes are used up in doing so), noting in the run what the messages
/// after the decoding tell.
void convert_gif(PeltraRun& run);

/// The whole run: arguments (program name first) in, exit status out: 0
/// when everything asked for was done, 1 after any error message.
int run_peltra(const std::vector<std::string>& arguments, std::FILE* messages);
