/*
 * Answers questions about cartridge types and their RAM from constant tables that nothing changes
 * at run time. Names are compared only in folded form, the wanted one and the table's alike, so
 * that spelling variants meet in the same string. The RAM that a type accepts is a bit mask over
 * the size codes, which ram_sizes_of turns into words. Pointers handed out lead into the table or
 * to string literals, so callers must not free them.
 */
#include "cartridge_types.hpp"

#include <array>

namespace {

// RAM size codes: 0 none, 1 2 KiB, 2 8 KiB, 3 32 KiB, 4 128 KiB, 5 64 KiB.
constexpr uint8_t no_ram = 0x01;
// Bit k stands for size code k, so 0x06 is codes 1 and 2; bit 0 is clear, which keeps code 0, no
// RAM, out of the mask.
constexpr uint8_t up_to_8 = 0x06;     // codes 1 and 2
constexpr uint8_t up_to_32 = 0x0E;    // codes 1 to 3
constexpr uint8_t mbc3_ram = 0x2E;    // codes 1 to 3, and 64 KiB on the larger MBC3
constexpr uint8_t up_to_128 = 0x3E;   // codes 1 to 5
constexpr uint8_t any_ram = 0x3F;     // mappers with RAM of their own kind: not checked

// The count must match the rows: with a larger one, the entries left over would have code 0 and an
// empty name.
constexpr std::array<CartridgeType, 28> types = {{
    {0x00, "ROM", "ROM_ONLY", no_ram},
    {0x01, "MBC1", nullptr, no_ram},
    {0x02, "MBC1+RAM", nullptr, up_to_32},
    {0x03, "MBC1+RAM+BATTERY", nullptr, up_to_32},
    {0x05, "MBC2", nullptr, no_ram},  // its 512 half-bytes of RAM are inside the mapper
    {0x06, "MBC2+BATTERY", nullptr, no_ram},
    {0x08, "ROM+RAM", nullptr, up_to_8},
    {0x09, "ROM+RAM+BATTERY", nullptr, up_to_8},
    {0x0B, "MMM01", nullptr, no_ram},
    {0x0C, "MMM01+RAM", nullptr, up_to_128},
    {0x0D, "MMM01+RAM+BATTERY", nullptr, up_to_128},
    {0x0F, "MBC3+TIMER+BATTERY", nullptr, no_ram},
    {0x10, "MBC3+TIMER+RAM+BATTERY", nullptr, mbc3_ram},
    {0x11, "MBC3", nullptr, no_ram},
    {0x12, "MBC3+RAM", nullptr, mbc3_ram},
    {0x13, "MBC3+RAM+BATTERY", nullptr, mbc3_ram},
    {0x19, "MBC5", nullptr, no_ram},
    {0x1A, "MBC5+RAM", nullptr, up_to_128},
    {0x1B, "MBC5+RAM+BATTERY", nullptr, up_to_128},
    {0x1C, "MBC5+RUMBLE", nullptr, no_ram},
    {0x1D, "MBC5+RUMBLE+RAM", nullptr, up_to_128},
    {0x1E, "MBC5+RUMBLE+RAM+BATTERY", nullptr, up_to_128},
    {0x20, "MBC6", nullptr, any_ram},
    {0x22, "MBC7+SENSOR+RUMBLE+RAM+BATTERY", nullptr, any_ram},
    {0xFC, "POCKET_CAMERA", nullptr, any_ram},
    {0xFD, "BANDAI_TAMA5", "TAMA5", any_ram},
    {0xFE, "HUC3", nullptr, any_ram},
    {0xFF, "HUC1+RAM+BATTERY", nullptr, up_to_32},
}};

constexpr std::array<const char*, 6> ram_names = {"none", "2 KiB", "8 KiB", "32 KiB", "128 KiB", "64 KiB"};

}  // namespace

// Changes ASCII letters only, whatever the locale, and keeps other characters: "mbc5 ram" becomes
// "MBC5RAM".
std::string folded_type_name(std::string_view name) {
  std::string out;
  for (const char c : name) {
    if (c == '_' || c == '+' || c == ' ') continue;
    out += (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
  }
  return out;
}

std::vector<std::string_view> cartridge_type_names() {
  std::vector<std::string_view> names;
  for (const CartridgeType& type : types) {
    names.emplace_back(type.name);
    if (type.other_name) names.emplace_back(type.other_name);
  }
  return names;
}

const CartridgeType* cartridge_type_of(uint8_t code) {
  for (const CartridgeType& type : types)
    if (type.code == code) return &type;
  return nullptr;
}

const CartridgeType* cartridge_type_named(std::string_view name) {
  const std::string wanted = folded_type_name(name);
  // A name of separators alone folds to nothing and finds no type.
  if (wanted.empty()) return nullptr;
  for (const CartridgeType& type : types) {
    if (folded_type_name(type.name) == wanted || (type.other_name && folded_type_name(type.other_name) == wanted))
      return &type;
  }
  return nullptr;
}

void print_cartridge_types(std::FILE* messages) {
  for (const CartridgeType& type : types) {
    std::fprintf(messages, "  %.2X %s", unsigned(type.code), type.name);
    if (type.other_name) std::fprintf(messages, " (or %s)", type.other_name);
    std::fputc('\n', messages);
  }
}

const char* ram_size_name(uint8_t ram_code) { return ram_code < ram_names.size() ? ram_names[ram_code] : nullptr; }

std::string ram_sizes_of(const CartridgeType& type) {
  // The loop over the sizes writes nothing for code 0, so without this line the mask would give
  // "none, " and no more.
  if (type.ram_codes == no_ram) return "none";
  // In order of size: 2, 8, 32, 64, 128 KiB (codes 1, 2, 3, 5, 4).
  static constexpr uint8_t by_size[] = {1, 2, 3, 5, 4};
  static constexpr const char* numbers[] = {"", "2", "8", "32", "128", "64"};
  std::string text;
  if (type.ram_codes & 1) text = "none, ";
  int left = 0;
  for (const uint8_t code : by_size) left += (type.ram_codes >> code) & 1;
  for (const uint8_t code : by_size) {
    if (!((type.ram_codes >> code) & 1)) continue;
    text += numbers[code];
    --left;
    // With codes 1 to 3, left starts at 3: "2" leaves 2 and adds ", ", "8" leaves 1 and adds " or
    // ", "32" leaves 0 and adds " KiB", which gives "2, 8 or 32 KiB".
    text += left > 1 ? ", " : left == 1 ? " or " : " KiB";
  }
  return text;
}
