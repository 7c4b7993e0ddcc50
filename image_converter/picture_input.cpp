#include "picture_input.hpp"

#include "gif_reader.hpp"
#include "png_reader.hpp"

// The formats, each known by how its files begin; the first that takes a
// file opens it.
namespace {

struct InputFormat {
  bool (*takes)(std::span<const uint8_t> bytes);
  std::unique_ptr<PictureInput> (*open)(std::vector<uint8_t>& bytes, std::string& refusal);
};

constexpr InputFormat formats[] = {{is_png, open_png}, {is_gif, open_gif}};

}  // namespace

bool starts_a_picture(std::span<const uint8_t> bytes) {
  for (const InputFormat& format : formats)
    if (format.takes(bytes)) return true;
  return false;
}

std::unique_ptr<PictureInput> open_picture(std::vector<uint8_t>& bytes, std::string& refusal) {
  for (const InputFormat& format : formats)
    if (format.takes(bytes)) return format.open(bytes, refusal);
  refusal = no_format_refusal;
  return nullptr;
}
