/*
 * Checks the requested header values against each other, then stores them in bank 0. fields_agree
 * sees only the options, so apply_fields measures the title again, now with the image's own flag
 * byte in view. Both refuse by printing a message and returning false, and apply_fields does so
 * before its first write. Checksums over these bytes must be computed afterwards.
 */
#include "header_fields.hpp"

#include <algorithm>

#include "boot_logo.hpp"

namespace {

// Each room ends where the next field starts: 0x13F - 0x134 = 11 and 0x143 - 0x134 = 15.
constexpr size_t title_with_maker = 11;
constexpr size_t title_with_cgb_flag = 15;
constexpr size_t longest_title = 16;

}  // namespace

// Presence counts, not value: a requested 0 still sets a byte. Padding and in_place alone do not.
bool HeaderFields::sets_bytes() const {
  return title || maker || cgb_flag || sgb || licensee || old_licensee || cartridge_type || ram_code || destination ||
         rom_version || fix_logo || fix;
}

bool fields_agree(const HeaderFields& fields, std::FILE* messages) {
  if (fields.japanese && fields.overseas) {
    std::fprintf(messages, "--japanese and --overseas: give one of the two !\n");
    return false;
  }
  if (fields.title) {
    const size_t room = fields.maker ? title_with_maker : fields.cgb_flag ? title_with_cgb_flag : longest_title;
    if (fields.title->size() > room) {
      std::fprintf(messages, "--title=%s is %u characters, more than the %u that fit %s !\n", fields.title->c_str(),
                   unsigned(fields.title->size()), unsigned(room),
                   fields.maker ? "beside --maker" : fields.cgb_flag ? "beside --cgb" : "in a title");
      return false;
    }
  }
  // An explicit 0x33 passes, since --sgb and --licensee store that same value.
  if (fields.old_licensee && *fields.old_licensee != new_licensee_follows && (fields.sgb || fields.licensee)) {
    std::fprintf(messages, "--old-licensee=0x%.2X: %s needs 0x33 there !\n",
                 unsigned(*fields.old_licensee), fields.sgb ? "--sgb" : "--licensee");
    return false;
  }
  return true;
}

size_t title_room(const HeaderFields& fields, const uint8_t* bank_0) {
  // The maker code starts before the flag, so its tighter limit is tested first.
  if (fields.maker) return title_with_maker;
  if (fields.cgb_flag || is_cgb_flag(bank_0[header_offsets::cgb_flag])) return title_with_cgb_flag;
  return longest_title;
}

bool apply_fields(const HeaderFields& fields, uint8_t* bank_0, const std::string& input_name, std::FILE* messages) {
  namespace at = header_offsets;
  if (fields.title) {
    const size_t room = title_room(fields, bank_0);
    if (fields.title->size() > room) {
      // Only an image's own flag gets here: the options were checked.
      std::fprintf(messages, "--title=%s is %u characters: %s has a Game Boy Color flag at 0x143, beside which %u fit !\n",
                   fields.title->c_str(), unsigned(fields.title->size()), input_name.c_str(), unsigned(room));
      return false;
    }
    // Clearing the whole room first removes the tail of a longer old title.
    std::fill(bank_0 + at::title, bank_0 + at::title + room, uint8_t{0});
    std::copy(fields.title->begin(), fields.title->end(), bank_0 + at::title);
  }
  if (fields.maker) std::copy(fields.maker->begin(), fields.maker->end(), bank_0 + at::maker);
  if (fields.cgb_flag) bank_0[at::cgb_flag] = *fields.cgb_flag;
  if (fields.licensee) {
    std::copy(fields.licensee->begin(), fields.licensee->end(), bank_0 + at::licensee);
    bank_0[at::old_licensee] = new_licensee_follows;
  }
  if (fields.sgb) {
    bank_0[at::sgb_flag] = sgb_functions;
    bank_0[at::old_licensee] = new_licensee_follows;
  }
  // Written after both stores of 0x33 above; fields_agree refuses a different value beside either
  // option.
  if (fields.old_licensee) bank_0[at::old_licensee] = *fields.old_licensee;
  if (fields.cartridge_type) bank_0[at::cartridge_type] = *fields.cartridge_type;
  if (fields.ram_code) bank_0[at::ram_size] = *fields.ram_code;
  if (fields.destination) bank_0[at::destination] = *fields.destination;
  if (fields.rom_version) bank_0[at::rom_version] = *fields.rom_version;
  if (fields.fix_logo || fields.fix) write_boot_logo(bank_0);
  return true;
}
