// Computes a Game Boy cartridge image's checksum and complement, reports
// them beside the stored ones and writes a copy with the new checksum.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

constexpr size_t bank_size = 16384;

struct ChecksumRun {
  std::FILE* messages = stdout;
  bool has_header = false;   // a 512-byte leading header precedes the image
  int32_t bank_count = 0;    // banks summed and copied; 1 or less means bank 0 only
  uint16_t new_crc = 0;      // sum of the image's bytes, wrapping at 65,536
  uint8_t new_complement = 0;
  uint16_t old_crc = 0;
  uint8_t old_complement = 0;
  std::array<uint8_t, bank_size> bank{};
};

/// Banks for a size code: 2 << code for codes 0 to 8, none beyond.
int32_t banks_for_size_code(uint8_t size_code);

/// Reads the image and sets the run's values; false (reported) when the
/// file cannot be opened.
bool analyse_image(ChecksumRun& run, const std::string& input_name);

/// Writes the patched copy of the analysed image; false when a file cannot
/// be opened or the copy cannot be fully written (both reported).
bool patch_image(ChecksumRun& run, const std::string& input_name, const std::string& output_name);

/// The whole run: arguments (program name first) in, exit status out.
int run_dorn_vik(const std::vector<std::string>& arguments, std::FILE* messages);
