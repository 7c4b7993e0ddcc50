// The lengths that a size code (0x148) gives, and the padded length of an
// image: the next of them that holds every byte.
#pragma once

#include <cstdint>

constexpr uint64_t smallest_rom = uint64_t(32) << 10;  // size code 0: two banks
constexpr uint8_t largest_size_code = 8;
constexpr uint64_t largest_rom = smallest_rom << largest_size_code;  // 8 MiB, 512 banks

/// The image's length padded to the next power of two from 32 KiB; 0 when
/// it is longer than the largest size code gives.
uint64_t padded_length(uint64_t image_length);

/// The size code of a padded length (a power of two from 32 KiB to 8 MiB).
uint8_t size_code_of(uint64_t padded);

/// The bytes that a size code gives (32 KiB << code); 0 for codes past 8.
uint64_t bytes_for_size_code(uint8_t size_code);
