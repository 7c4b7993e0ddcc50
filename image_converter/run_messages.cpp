/*
 * Formats the shared report lines onto the stream it is given. The cell and object pieces end
 * without a newline, so the caller must finish the line.
 */
#include "run_messages.hpp"

bool tell_input(const std::string& input_name, const InputFindings& input, std::FILE* messages) {
  // The cut is tested first, so input that is cut short with a count of 0 is told as incomplete,
  // not as empty.
  if (input.cut_short) {
    std::fprintf(messages, "%s ends inside image %lu: the picture is incomplete !\n", input_name.c_str(),
                 static_cast<unsigned long>(input.images));
    return false;
  }
  if (input.images == 0) {
    std::fprintf(messages, "%s holds no image !\n", input_name.c_str());
    return false;
  }
  return true;
}

bool has_partial_cells(const PeltraOptions& options) {
  return options.picture_width % 8 != 0 || options.picture_height % 8 != 0;
}

void tell_partial_cells(const PeltraOptions& options, std::FILE* messages) {
  std::fprintf(messages, "the last %u columns and %u rows are no whole characters: left out of the map and font\n",
               unsigned(options.picture_width % 8), unsigned(options.picture_height % 8));
}

void tell_cell(const CellPlace& place, std::FILE* messages) {
  // Both corners are inclusive: cell 2,1 covers pixels 16,8 to 23,15.
  std::fprintf(messages, "cell %u,%u (pixels %u,%u to %u,%u)", unsigned(place.column), unsigned(place.row),
               unsigned(8 * place.column), unsigned(8 * place.row), unsigned(8 * place.column + 7),
               unsigned(8 * place.row + 7));
}

void tell_object(const ObjectPlace& place, std::FILE* messages) {
  // Inclusive too: left 10 with width 8 ends at 17.
  std::fprintf(messages, "object at pixels %u,%u to %u,%u", unsigned(place.left), unsigned(place.top),
               unsigned(place.left + place.width - 1), unsigned(place.top + place.height - 1));
}
