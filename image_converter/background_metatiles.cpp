/*
 * Cuts a background's character map into metatiles and reports the result. Sizes arrive in pixels
 * and are turned into 8-pixel cells before the cutting. The report has two stages: the character
 * count, then the blocks, whose outcome becomes the return value, so only a block count past the
 * limit makes it false.
 */
#include "background_metatiles.hpp"

#include "outputs.hpp"

// An empty Metatiles comes back when blocks were not asked for or the characters were not made, so
// the map pointer is read only once it is there to read.
Metatiles metatiles_of(const PeltraOptions& options, const Characters& characters, bool with_attributes) {
  if (!options.metatiles() || characters.status != Characters::Status::made) return Metatiles{};
  return make_metatiles(characters.map.get(), options.picture_width / 8, options.picture_height / 8,
                        options.metatile_width / 8u, options.metatile_height / 8u, with_attributes);
}

namespace {

bool tell_metatiles(const PeltraOptions& options, const Metatiles& blocks, std::FILE* messages) {
  if (blocks.status == Metatiles::Status::not_made) return true;
  // Cells past the last whole block: a picture 168 pixels wide has 21 columns, so blocks 2 cells
  // wide leave 1 over. This is only told and does not fail the run.
  const unsigned left_columns = unsigned((options.picture_width / 8) % blocks.cells_wide);
  const unsigned left_rows = unsigned((options.picture_height / 8) % blocks.cells_high);
  if (left_columns != 0 || left_rows != 0)
    std::fprintf(messages,
                 "the last %u columns and %u rows of characters are no whole metatiles: left out of the block map\n",
                 left_columns, left_rows);
  if (blocks.status == Metatiles::Status::too_many) {
    std::fprintf(messages, "the picture needs %lu metatiles, a block map holds %lu !\n",
                 static_cast<unsigned long>(blocks.count), static_cast<unsigned long>(most_metatiles));
    return false;
  }
  std::fprintf(messages, "optimized using %lu metatiles\n", static_cast<unsigned long>(blocks.count));
  if (blocks.number_size() == 2)
    std::fprintf(messages, "%lu metatiles: the block map takes 2 bytes a block\n",
                 static_cast<unsigned long>(blocks.count));
  return true;
}

}  // namespace

bool tell_background_characters(const PeltraOptions& options, const Characters& characters,
                                const Metatiles& metatiles, size_t character_bytes, std::FILE* messages) {
  if (!characters_wanted(options)) return true;
  std::fprintf(messages, "optimized using %u chars\n", unsigned(characters.font_length / character_bytes));
  return tell_metatiles(options, metatiles, messages);
}
