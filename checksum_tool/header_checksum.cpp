/*
 * Folds the 25 covered bytes into one; all zero gives 0xE7.
 */
#include "header_checksum.hpp"

uint8_t header_checksum(const uint8_t* bank_0) {
  uint8_t x = 0;
  for (size_t i = header_checksum_first; i <= header_checksum_last; ++i) x = uint8_t(x - bank_0[i] - 1);  // wraps at 256
  return x;
}
