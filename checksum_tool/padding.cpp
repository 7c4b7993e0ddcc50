/*
 * Turns lengths into size codes and back by doubling 32 KiB.
 */
#include "padding.hpp"

uint64_t padded_length(uint64_t image_length) {
  // Past 2^63 the doubling below would reach 0 and never end.
  if (image_length > largest_rom) return 0;
  uint64_t length = smallest_rom;
  while (length < image_length) length <<= 1;
  return length;
}

uint8_t size_code_of(uint64_t padded) {
  // 128 KiB stops at code 2.
  uint8_t code = 0;
  while ((smallest_rom << code) < padded && code < largest_size_code) ++code;
  return code;
}

uint64_t bytes_for_size_code(uint8_t size_code) {
  return size_code <= largest_size_code ? smallest_rom << size_code : 0;
}
