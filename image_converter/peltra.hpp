// The converter's run: the input's bytes, the options, the conversion of
// the input's images into the picture, the characters, the outputs.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "conversion.hpp"
#include "options.hpp"
#include "picture.hpp"

/// Everything one run of the converter holds.
struct PeltraRun {
  std::string input_name;
  std::vector<uint8_t> input;  // the whole input file, until its images are placed
  PeltraOptions options;
  Picture picture;
  ConversionFindings found;
};

/// The whole run: arguments (program name first) in, exit status out: 0
/// when everything asked for was done, 1 after any error message.
int run_peltra(const std::vector<std::string>& arguments, std::FILE* messages);
