// The cartridge types that the header's byte 0x147 names: each mapper with
// the RAM that it can have (the size codes at 0x149).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

struct CartridgeType {
  uint8_t code = 0;
  const char* name = "";
  const char* other_name = nullptr;  // a second name it is known by
  uint8_t ram_codes = 0;              // bit k set: RAM size code k fits this mapper
};

/// The type of a code at 0x147; null for a code that names no mapper.
const CartridgeType* cartridge_type_of(uint8_t code);

/// The type of a name, the letters in either case and '_', '+' and ' '
/// left out ("mbc5_ram_battery" is MBC5+RAM+BATTERY); null for no type.
const CartridgeType* cartridge_type_named(std::string_view name);

/// A name as names are compared: upper case, without '_', '+' and ' '.
std::string folded_type_name(std::string_view name);

/// Every name a type is known by, in the order of the types: "ROM",
/// "ROM_ONLY", "MBC1", ...
std::vector<std::string_view> cartridge_type_names();

/// A line for each type: "  1B MBC5+RAM+BATTERY\n".
void print_cartridge_types(std::FILE* messages);

/// The RAM that a size code at 0x149 gives: "none", "8 KiB"; null past 5.
const char* ram_size_name(uint8_t ram_code);

/// The RAM sizes that a type can have, for a message: "none",
/// "2, 8 or 32 KiB".
std::string ram_sizes_of(const CartridgeType& type);
