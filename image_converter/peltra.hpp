// The converter's command line and run: options, default names, output files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "image_converter.hpp"

/// Applies one option argument to the run; false when it is rejected.
bool parse_option(PeltraRun& run, const std::string& argument);

/// `input_name` without the part from its last '.' on, plus `extension`.
std::string default_name(const std::string& input_name, const char* extension);

/// Creates (or empties) `name` and writes `size` bytes to it; a file that
/// cannot be opened or fully written is reported.
void write_file(PeltraRun& run, const std::string& name, const uint8_t* data, size_t size);

/// The whole run: arguments (program name first) in, exit status out.
int run_peltra(const std::vector<std::string>& arguments, std::FILE* messages);
