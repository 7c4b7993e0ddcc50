// What --check finds wrong in a cartridge header: a line for each problem,
// those that stop a cartridge from starting first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// What the check needs to know of the image besides bank 0.
struct ImageFacts {
  uint16_t stored_crc = 0;    // 0x14E and 0x14F as the file holds them
  uint16_t computed_crc = 0;  // the sum of the image's bytes
  uint64_t image_length = 0;  // the bytes of the image in the file, after any copier header
  bool past_repeats = true;   // bytes past the size code's banks repeat them (an overdump)
};

/// The problems of the header in bank 0 (at least 0x150 bytes), each a
/// line with its line break, in this order: the boot logo, the header
/// checksum, the cartridge type (the three that stop a cartridge from
/// starting), then the global checksum, the size code against the image's
/// length, the RAM size against the cartridge type, a title byte where the
/// Game Boy Color flag is read, a Super Game Boy flag without the old
/// licensee 0x33. None for a good header.
std::vector<std::string> header_problems(const uint8_t* bank_0, const ImageFacts& facts);
