// The two sums that guard a PNG file: the CRC-32 of each chunk (its type
// and data) and the Adler-32 of the inflated picture data.
#pragma once

#include <cstddef>
#include <cstdint>

/// The CRC-32 of `length` bytes (the polynomial of PNG and zip), going on
/// from `crc`, the sum of the bytes before (0 for none).
uint32_t crc32(const uint8_t* bytes, size_t length, uint32_t crc = 0);

/// The Adler-32 of `length` bytes, going on from `adler` (1 for none).
uint32_t adler32(const uint8_t* bytes, size_t length, uint32_t adler = 1);
