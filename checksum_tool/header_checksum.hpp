// The header checksum that the boot ROM checks before it starts a
// cartridge, at 0x14D of bank 0: shared by the check and the copy.
#pragma once

#include <cstddef>
#include <cstdint>

/// The bytes that the header checksum covers, and where it is stored.
constexpr size_t header_checksum_first = 0x134;
constexpr size_t header_checksum_last = 0x14C;
constexpr size_t header_checksum_offset = 0x14D;

/// The header checksum over 0x134 to 0x14C of bank 0 (at least 0x14D
/// bytes): x = x - byte - 1 for each, from 0, modulo 256.
uint8_t header_checksum(const uint8_t* bank_0);
