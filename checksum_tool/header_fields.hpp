// The cartridge header's fields that the command line sets: checked
// against each other, and their bytes put into bank 0 before the checksums
// are computed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

/// Header offsets of the fields.
namespace header_offsets {
constexpr size_t title = 0x134;
constexpr size_t maker = 0x13F;
constexpr size_t cgb_flag = 0x143;
constexpr size_t licensee = 0x144;
constexpr size_t sgb_flag = 0x146;
constexpr size_t cartridge_type = 0x147;
constexpr size_t size_code = 0x148;
constexpr size_t ram_size = 0x149;
constexpr size_t destination = 0x14A;
constexpr size_t old_licensee = 0x14B;
constexpr size_t rom_version = 0x14C;
}  // namespace header_offsets

constexpr uint8_t cgb_compatible = 0x80;
constexpr uint8_t cgb_only = 0xC0;
constexpr uint8_t sgb_functions = 0x03;
/// The old licensee code that says "see the new licensee code"; the Super
/// Game Boy takes a cartridge's functions only with it.
constexpr uint8_t new_licensee_follows = 0x33;

/// True when the byte at 0x143 is one of the two Game Boy Color flags.
inline bool is_cgb_flag(uint8_t byte) { return byte == cgb_compatible || byte == cgb_only; }

/// What the command line asks to be written into the header (a field left
/// empty keeps the image's bytes), and how the copy is made.
struct HeaderFields {
  std::optional<std::string> title;     // printable ASCII, at most 16, 15 or 11 characters
  std::optional<std::string> maker;     // 4 characters at 0x13F
  std::optional<uint8_t> cgb_flag;      // 0x80 or 0xC0 at 0x143
  bool sgb = false;                     // 0x03 at 0x146, 0x33 at 0x14B
  std::optional<std::string> licensee;  // 2 characters at 0x144, 0x33 at 0x14B
  std::optional<uint8_t> old_licensee;  // 0x14B
  std::optional<uint8_t> cartridge_type;
  std::optional<uint8_t> ram_code;      // 0 to 5
  std::optional<uint8_t> destination;   // 0 Japanese, 1 overseas
  std::optional<uint8_t> rom_version;
  std::optional<uint8_t> pad;           // pad to a size code's length with this byte
  bool fix_logo = false;                // write the boot logo
  bool fix = false;                     // the logo and both checksums
  bool in_place = false;                // write the result over the input
  bool japanese = false, overseas = false;

  /// True when any field's bytes are to be set (the logo included).
  bool sets_bytes() const;
};

/// Checks the fields against each other once all are read (the title's
/// length, on its own or beside --cgb and --maker, --japanese beside --overseas, the old
/// licensee beside --sgb and --licensee); false (reported) when they cannot
/// all be written.
bool fields_agree(const HeaderFields& fields, std::FILE* messages);

/// The room for the title in bank 0: 11 bytes beside a maker code, 15
/// beside a Game Boy Color flag (asked for, or already in the image), else
/// 16.
size_t title_room(const HeaderFields& fields, const uint8_t* bank_0);

/// Writes the fields' bytes into bank 0 (at least 0x150 bytes): the title
/// filled to its room with zero bytes, and the boot logo when asked. False
/// (reported, nothing changed) when the title would cover the image's Game
/// Boy Color flag. The size code and the checksums are the caller's.
bool apply_fields(const HeaderFields& fields, uint8_t* bank_0, const std::string& input_name,
                  std::FILE* messages);
