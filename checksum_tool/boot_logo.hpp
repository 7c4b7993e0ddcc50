// The boot logo that every Game Boy cartridge carries at 0x104.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

constexpr size_t boot_logo_offset = 0x104;

/// The 48 bytes of the picture that the boot ROM scrolls down the screen.
/// The boot ROM compares the cartridge's copy with its own and stops, the
/// screen frozen, when any byte differs: a cartridge without them does not
/// start on the hardware, and emulators that check them refuse it.
extern const std::array<uint8_t, 48> boot_logo;

/// True when bank 0 (at least 0x134 bytes) holds the boot logo.
bool has_boot_logo(const uint8_t* bank_0);

/// Writes the boot logo into bank 0 at 0x104.
void write_boot_logo(uint8_t* bank_0);
