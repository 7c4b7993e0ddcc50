/*
 * Both functions walk the format table in order and stop at the first match.
 */
#include "input_formats.hpp"

bool starts_a_picture(std::span<const uint8_t> bytes) {
  for (const InputFormat& format : input_formats)
    if (format.takes(bytes)) return true;
  return false;
}

std::unique_ptr<PictureInput> open_picture(std::vector<uint8_t>& bytes, std::string& refusal) {
  // That format's refusal is final; no later row is tried.
  for (const InputFormat& format : input_formats)
    if (format.takes(bytes)) return format.open(bytes, refusal);
  refusal = no_format_refusal;
  return nullptr;
}
