#include "reverse.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "colour15.hpp"
#include "dos.hpp"
#include "files.hpp"
#include "hardware.hpp"
#include "output_file.hpp"
#include "outputs.hpp"
#include "png_writer.hpp"
#include "preview.hpp"

namespace {

constexpr const char* reverse_usage =
    "PELTRA --reverse=W <picture> -f=<font> [-m=<map>][--attributes=<atr>][--palettes=<pal>][--base=N]"
    "[--depth=1][--order=rows|columns][--max-characters=N][--cgb]\n";

// The damaged cells named, then how many more.
constexpr size_t cells_told = 10;

// The most character rows of a picture: its height in pixels stays within
// 16 bits, a multiple of 8.
constexpr uint32_t most_rows = 65528 / 8;

// The long options and the files that the way back takes; any other is
// refused.
constexpr std::string_view taken_options[] = {"reverse", "cgb",   "base",          "attributes",
                                              "palettes", "depth", "max-characters", "order"};
constexpr Output read_files[] = {Output::map, Output::attributes, Output::font, Output::palettes};

// What the files hold, and how to read them.
struct Drawing {
  // The description the files were written for, with the options' depth
  // and map entries.
  HardwareTarget hardware = hardware::grey_background;
  bool colour = false;
  bool by_columns = false;  // without a map: the characters fill column by column
  uint16_t base = 0;
  uint32_t columns = 0, rows = 0;  // in cells
  size_t characters = 0;
  std::vector<uint8_t> font, map, attributes, palettes;
  bool has_map = false, has_attributes = false, has_palettes = false;

  size_t character_bytes() const { return hardware.character_bytes(); }
  size_t cells() const { return has_map ? map.size() / hardware.map_entry_bytes : characters; }
};

bool is_reverse_option(std::string_view argument) {
  constexpr std::string_view name = "--reverse";
  if (argument.size() < name.size() || !dos::equal_ignoring_case(argument.substr(0, name.size()), name)) return false;
  return argument.size() == name.size() || argument[name.size()] == '=';
}

// Tells each option and file given that the way back does not take, and
// what the ones it takes need; true when there was any.
bool refuse_options(const PeltraOptions& options, const std::vector<std::string>& arguments, std::FILE* messages) {
  bool refused = false;
  const auto cannot = [&](const std::string& what) {
    std::fprintf(messages, "%s cannot go with --reverse !\n", what.c_str());
    refused = true;
  };
  for (const GivenOption& given : options.given)
    if (std::find(std::begin(taken_options), std::end(taken_options), given.name) == std::end(taken_options))
      cannot(given.text);
  for (const OutputRow& row : output_rows)
    if (options.output(row.output).given() &&
        std::find(std::begin(read_files), std::end(read_files), row.output) == std::end(read_files))
      cannot(row.option);
  // -s and -c: the size comes from W and the files, the shades from them.
  for (size_t k = 3; k < arguments.size(); ++k) {
    const std::string& a = arguments[k];
    if ((a[0] == '-' || a[0] == '/') && a.size() > 1 && a[1] != '-' &&
        (dos::to_lower(a[1]) == 's' || dos::to_lower(a[1]) == 'c'))
      cannot(a.substr(0, 2));
  }
  if (refused) return true;
  if (!options.wants(Output::font)) {
    std::fprintf(messages, "--reverse needs -f=<font> !\n");
    return true;
  }
  if (options.colour && (options.depth != 2 || options.max_characters != PeltraOptions{}.max_characters)) {
    std::fprintf(messages, "%s cannot go with --cgb !\n", options.depth != 2 ? "--depth" : "--max-characters");
    return true;
  }
  if (options.wants(Output::attributes) && !options.colour) {
    std::fprintf(messages, "--attributes needs --cgb !\n");
    return true;
  }
  if (options.wants(Output::attributes) && !options.wants(Output::map)) {
    std::fprintf(messages, "--attributes needs -m !\n");
    return true;
  }
  return false;
}

// Reads the file `name` whole, up to one byte past `limit`; false, told,
// when it cannot be opened or read.
bool read_whole(const std::string& name, const char* label, size_t limit, std::vector<uint8_t>& bytes,
                std::FILE* messages) {
  std::fprintf(messages, "reading %s %s ...\n", label, name.c_str());
  std::FILE* file = files::open_input(name);
  if (!file) {
    std::fprintf(messages, "Error opening %s !\n", name.c_str());
    return false;
  }
  const files::ReadStatus status = files::read_to_end(file, bytes, limit);
  files::close_input(file);
  if (status == files::ReadStatus::failed) {
    std::fprintf(messages, "Error reading %s !\n", name.c_str());
    return false;
  }
  return true;
}

// The rows a picture W cells wide may have: its pixels within what a PNG
// of the preview's holds, its height within 16 bits.
uint32_t rows_that_fit(uint32_t columns) {
  uint32_t low = 0, high = most_rows;
  while (low < high) {
    const uint32_t middle = (low + high + 1) / 2;
    if (preview_fits(uint16_t(8 * columns), uint16_t(8 * middle)))
      low = middle;
    else
      high = middle - 1;
  }
  return low;
}

// The character and attributes of cell k, as the files give them.
struct Cell {
  size_t number;  // counted across the banks, from 0
  uint8_t attributes;
};

Cell cell_at(const Drawing& d, size_t k) {
  if (!d.has_map) return {d.base + k, 0};
  if (d.hardware.map_entry_bytes == 2) return {size_t(d.map[2 * k] | d.map[2 * k + 1] << 8), 0};
  const uint8_t attributes = d.has_attributes ? d.attributes[k] : 0;
  const size_t bank = (attributes & d.hardware.attributes.bank) ? d.hardware.characters_per_bank : 0;
  return {bank + d.map[k], attributes};
}

// Where cell k of the files is: row by row, or without a map in the order
// the characters were numbered in.
struct Place {
  size_t column, row;
};

Place place_of(const Drawing& d, size_t k) {
  if (!d.has_map && d.by_columns) return {k / d.rows, k % d.rows};
  return {k % d.columns, k / d.columns};
}

// Reads every file and checks what it holds against the others; false,
// each fault told a line, when the picture cannot be drawn.
bool read_drawing(const PeltraOptions& options, Drawing& d, std::FILE* messages) {
  d.colour = options.colour;
  d.hardware = options.colour ? hardware::colour_background : hardware::grey_background;
  d.hardware.bits_per_pixel = uint8_t(options.depth);
  if (!options.colour && options.max_characters > d.hardware.characters_per_bank) d.hardware.map_entry_bytes = 2;
  // Row by row unless columns are asked for: W cells a row, as said.
  for (const GivenOption& given : options.given)
    if (std::string_view(given.name) == "order") d.by_columns = !options.rows_first();
  d.base = options.base;
  d.columns = options.reverse_width;
  d.has_map = options.wants(Output::map);
  d.has_attributes = options.wants(Output::attributes);
  d.has_palettes = options.wants(Output::palettes);
  const uint32_t rows_most = rows_that_fit(d.columns);
  const size_t cells_most = size_t(rows_most) * d.columns;
  // The characters a map entry reaches.
  const size_t numbered = d.hardware.map_entry_bytes == 2 ? size_t(65536) : size_t(d.hardware.character_room());
  const std::string& font_name = options.output(Output::font).name;
  const std::string& map_name = options.output(Output::map).name;
  const std::string& attributes_name = options.output(Output::attributes).name;
  const std::string& palettes_name = options.output(Output::palettes).name;
  const size_t bytes = d.character_bytes();

  // The font: whole characters, at least one.
  const size_t font_most = (d.has_map ? numbered : cells_most) * bytes;
  if (!read_whole(font_name, "font", font_most, d.font, messages)) return false;
  if (d.font.size() > font_most) {
    if (d.has_map)
      std::fprintf(messages, "font %s holds more characters than the %lu that a map numbers !\n", font_name.c_str(),
                   static_cast<unsigned long>(numbered));
    else
      std::fprintf(messages, "font %s holds more characters than a picture %u cells wide shows (%lu) !\n",
                   font_name.c_str(), unsigned(d.columns), static_cast<unsigned long>(cells_most));
    return false;
  }
  if (d.font.empty()) {
    std::fprintf(messages, "font %s holds no character !\n", font_name.c_str());
    return false;
  }
  if (d.font.size() % bytes != 0) {
    std::fprintf(messages, "font %s: %lu bytes are no whole number of characters of %lu: %lu left over at %lu !\n",
                 font_name.c_str(), static_cast<unsigned long>(d.font.size()), static_cast<unsigned long>(bytes),
                 static_cast<unsigned long>(d.font.size() % bytes),
                 static_cast<unsigned long>(d.font.size() / bytes * bytes));
    return false;
  }
  d.characters = d.font.size() / bytes;

  // The map: whole rows of W cells.
  if (d.has_map) {
    const size_t entry = d.hardware.map_entry_bytes;
    if (!read_whole(map_name, "map", cells_most * entry, d.map, messages)) return false;
    if (d.map.empty()) {
      std::fprintf(messages, "map %s holds no cell !\n", map_name.c_str());
      return false;
    }
    if (d.map.size() > cells_most * entry) {
      std::fprintf(messages, "map %s holds more cells than a picture %u cells wide shows (%lu) !\n", map_name.c_str(),
                   unsigned(d.columns), static_cast<unsigned long>(cells_most));
      return false;
    }
    if (d.map.size() % entry != 0) {
      std::fprintf(messages, "map %s: %lu bytes are no whole number of entries of %lu !\n", map_name.c_str(),
                   static_cast<unsigned long>(d.map.size()), static_cast<unsigned long>(entry));
      return false;
    }
    if (d.map.size() % (entry * d.columns) != 0) {
      std::fprintf(messages, "map %s: %lu cells are no whole number of rows of %u !\n", map_name.c_str(),
                   static_cast<unsigned long>(d.map.size() / entry), unsigned(d.columns));
      return false;
    }
  }
  d.rows = uint32_t((d.cells() + d.columns - 1) / d.columns);

  // The attribute map: a byte for each cell of the map.
  if (d.has_attributes) {
    if (!read_whole(attributes_name, "attributes", d.map.size(), d.attributes, messages)) return false;
    if (d.attributes.size() != d.map.size()) {
      if (d.attributes.size() > d.map.size())
        std::fprintf(messages, "attributes %s holds more cells than the %lu of map %s !\n", attributes_name.c_str(),
                     static_cast<unsigned long>(d.map.size()), map_name.c_str());
      else
        std::fprintf(messages, "attributes %s holds %lu cells, short of the %lu of map %s !\n",
                     attributes_name.c_str(), static_cast<unsigned long>(d.attributes.size()),
                     static_cast<unsigned long>(d.map.size()), map_name.c_str());
      return false;
    }
  }

  // The palettes: 8 bytes each in colour, up to 8; grey, the one byte BGP.
  if (d.has_palettes) {
    const size_t palette_bytes_most = d.colour ? size_t(8) * d.hardware.palettes : 1;
    if (!read_whole(palettes_name, "palettes", palette_bytes_most, d.palettes, messages)) return false;
    if (!d.colour && d.palettes.size() != 1) {
      std::fprintf(messages, "palettes %s holds %s bytes, a grey background's palette (BGP) is 1 !\n",
                   palettes_name.c_str(), d.palettes.empty() ? "no" : "more");
      return false;
    }
    if (d.palettes.size() > palette_bytes_most) {
      std::fprintf(messages, "palettes %s holds more than %u palettes !\n", palettes_name.c_str(),
                   unsigned(d.hardware.palettes));
      return false;
    }
    if (d.colour && (d.palettes.empty() || d.palettes.size() % 8 != 0)) {
      std::fprintf(messages, "palettes %s: %lu bytes are no whole number of palettes of 8 !\n",
                   palettes_name.c_str(), static_cast<unsigned long>(d.palettes.size()));
      return false;
    }
  }

  // Every cell's character in the font, its palette in the palettes.
  std::vector<size_t> past_font, past_palettes;
  const size_t palettes = d.palettes.size() / 8;
  for (size_t k = 0; k < d.cells(); ++k) {
    const Cell cell = cell_at(d, k);
    if (cell.number < d.base || cell.number - d.base >= d.characters) past_font.push_back(k);
    if (d.colour && d.has_palettes && (cell.attributes & d.hardware.attributes.palette) >= palettes)
      past_palettes.push_back(k);
  }
  const auto tell_cells = [&](const std::vector<size_t>& cells, auto tell_one) {
    for (size_t k = 0; k < std::min(cells.size(), cells_told); ++k) tell_one(cells[k]);
    if (cells.size() > cells_told)
      std::fprintf(messages, "... and %lu more cells\n", static_cast<unsigned long>(cells.size() - cells_told));
  };
  tell_cells(past_font, [&](size_t k) {
    std::fprintf(messages, "map %s: cell %lu,%lu is character %lu, outside font %s's %lu to %lu !\n",
                 map_name.c_str(), static_cast<unsigned long>(place_of(d, k).column),
                 static_cast<unsigned long>(place_of(d, k).row), static_cast<unsigned long>(cell_at(d, k).number),
                 font_name.c_str(), static_cast<unsigned long>(d.base),
                 static_cast<unsigned long>(d.base + d.characters - 1));
  });
  tell_cells(past_palettes, [&](size_t k) {
    std::fprintf(messages, "attributes %s: cell %lu,%lu uses palette %u, past the %lu of %s !\n",
                 attributes_name.c_str(), static_cast<unsigned long>(place_of(d, k).column),
                 static_cast<unsigned long>(place_of(d, k).row),
                 unsigned(cell_at(d, k).attributes & d.hardware.attributes.palette),
                 static_cast<unsigned long>(palettes), palettes_name.c_str());
  });
  return past_font.empty() && past_palettes.empty();
}

// A byte's bits spread to the even places of 16 bits: a plane's 8 pixels
// as the low bits of 2-bit values, the leftmost highest.
constexpr std::array<uint16_t, 256> spread_bits = [] {
  std::array<uint16_t, 256> spread{};
  for (unsigned b = 0; b < 256; ++b)
    for (unsigned k = 0; k < 8; ++k) spread[b] = uint16_t(spread[b] | ((b >> k) & 1u) << (2 * k));
  return spread;
}();

// The value of pixel x, y (0 to 7) of a character of 2 planes (every
// colour font has both).
unsigned value_at(const uint8_t* character, unsigned x, unsigned y) {
  const unsigned mask = 0x80u >> x;
  return ((character[2 * y] & mask) ? 1u : 0u) | ((character[2 * y + 1] & mask) ? 2u : 0u);
}

// The picture the files show, as PNG rows: grey values through BGP (or as
// the preview's shades) in 2-bit grey; colours through the palettes (or
// those shades) as indices into the colours used. Cells past the last
// character are white.
PngRows draw(const Drawing& d) {
  PngRows png;
  png.width = 8 * d.columns;
  png.height = 8 * d.rows;
  png.bit_depth = d.colour ? 8 : 2;
  // Each value's sample, for each palette: its grey level, or its colour's
  // index among the colours, white first.
  std::vector<std::array<uint8_t, 4>> samples;
  if (d.colour) {
    png.colours = {0xFF, 0xFF, 0xFF};
    const auto index_of = [&](uint8_t r, uint8_t g, uint8_t b) {
      for (size_t k = 0; k < png.colours.size(); k += 3)
        if (png.colours[k] == r && png.colours[k + 1] == g && png.colours[k + 2] == b) return uint8_t(k / 3);
      png.colours.insert(png.colours.end(), {r, g, b});
      return uint8_t(png.colours.size() / 3 - 1);
    };
    const size_t palettes = d.has_palettes ? d.palettes.size() / 8 : 1;
    for (size_t p = 0; p < palettes; ++p) {
      std::array<uint8_t, 4> indices{};
      for (unsigned v = 0; v < 4; ++v) {
        if (!d.has_palettes) {
          indices[v] = index_of(grey_of_value(v), grey_of_value(v), grey_of_value(v));
          continue;
        }
        const uint16_t colour = uint16_t(d.palettes[8 * p + 2 * v] | d.palettes[8 * p + 2 * v + 1] << 8);
        indices[v] = index_of(component8(colour & 0x1F), component8((colour >> 5) & 0x1F),
                              component8((colour >> 10) & 0x1F));
      }
      samples.push_back(indices);
    }
  } else {
    std::array<uint8_t, 4> levels{};
    for (unsigned v = 0; v < 4; ++v) {
      const unsigned shade = d.has_palettes ? (d.palettes[0] >> (2 * v)) & 3u : v;
      levels[v] = uint8_t(3 - shade);  // 2-bit grey: 3 is white
    }
    samples.push_back(levels);
  }
  const size_t row_bytes = png.row_bytes();
  // Rows of white: 2-bit level 3 everywhere, or index 0.
  png.rows.assign(row_bytes * png.height, d.colour ? 0x00 : 0xFF);
  for (size_t y = 0; y < png.height; ++y) png.rows[y * row_bytes] = 0;  // no filter
  const AttributeBits& bits = d.hardware.attributes;
  const unsigned planes = d.hardware.bits_per_pixel;
  // Four grey values in a byte to their four levels.
  std::array<uint8_t, 256> levels_of_four{};
  for (unsigned b = 0; b < 256; ++b)
    for (unsigned field = 0; field < 4; ++field)
      levels_of_four[b] = uint8_t(levels_of_four[b] | samples[0][(b >> (2 * field)) & 3u] << (2 * field));
  for (size_t k = 0; k < d.cells(); ++k) {
    const Cell cell = cell_at(d, k);
    const uint8_t* character = d.font.data() + (cell.number - d.base) * d.character_bytes();
    const Place place = place_of(d, k);
    const std::array<uint8_t, 4>& sample =
        samples[d.colour && d.has_palettes ? (cell.attributes & bits.palette) : 0];
    for (unsigned y = 0; y < 8; ++y) {
      const unsigned from_y = (cell.attributes & bits.mirrored_y) ? 7 - y : y;
      uint8_t* row = &png.rows[(place.row * 8 + y) * row_bytes + 1];
      if (d.colour) {
        uint8_t* out = row + place.column * 8;
        for (unsigned x = 0; x < 8; ++x) {
          const unsigned from_x = (cell.attributes & bits.mirrored_x) ? 7 - x : x;
          out[x] = sample[value_at(character, from_x, from_y)];
        }
        continue;
      }
      // Eight 2-bit values from the planes (grey cells are never mirrored),
      // then their levels four at a time: two bytes, the leftmost pixel
      // highest.
      const uint8_t* planes_of_row = character + planes * from_y;
      const uint16_t values =
          uint16_t(spread_bits[planes_of_row[0]] | (planes == 2 ? spread_bits[planes_of_row[1]] << 1 : 0));
      row[place.column * 2] = levels_of_four[values >> 8];
      row[place.column * 2 + 1] = levels_of_four[values & 0xFF];
    }
  }
  return png;
}

}  // namespace

bool asks_for_reverse(const std::vector<std::string>& arguments) {
  return arguments.size() >= 2 && is_reverse_option(arguments[1]);
}

bool tell_reverse_misplaced(const PeltraOptions& options, std::FILE* messages) {
  if (options.reverse_width == 0) return false;
  std::fprintf(messages, "--reverse comes first, before the picture to write: %s", reverse_usage);
  return true;
}

int run_reverse(const std::vector<std::string>& arguments, std::FILE* messages) {
  if (arguments.size() < 3 || arguments[2].empty() || arguments[2][0] == '-') {
    std::fputs(reverse_usage, messages);
    return 1;
  }
  // Read as a conversion's options are, the picture in the input's place:
  // -f, -m and the others without a name take it from the picture's.
  const std::string& picture_name = arguments[2];
  std::vector<std::string> options_line{arguments[0], picture_name, arguments[1]};
  options_line.insert(options_line.end(), arguments.begin() + 3, arguments.end());
  PeltraOptions options;
  const bool options_read = read_options(options, options_line, messages);
  if (!options_read || refuse_options(options, options_line, messages)) {
    std::fprintf(messages, "nothing written\n");
    return 1;
  }
  Drawing drawing;
  if (!read_drawing(options, drawing, messages)) {
    std::fprintf(messages, "nothing written\n");
    return 1;
  }
  std::fprintf(messages, "%lu characters, %u*%u cells\n", static_cast<unsigned long>(drawing.characters),
               unsigned(drawing.columns), unsigned(drawing.rows));
  std::fprintf(messages, "writing picture %s ...\n", picture_name.c_str());
  for (Output read : read_files) {
    const std::string& name = options.output(read).name;
    if (!name.empty() && (name == picture_name || files::same_file(name, picture_name))) {
      std::fprintf(messages, "error writing %s: it is the input file !\n", picture_name.c_str());
      return 1;
    }
  }
  const std::vector<uint8_t> png = encode_png(draw(drawing));
  if (png.empty()) {
    std::fprintf(messages, "error writing %s !\n", picture_name.c_str());
    return 1;
  }
  const OutputTarget target{options.output(Output::font).name, messages};
  return write_file(target, picture_name, png.data(), png.size()) ? 0 : 1;
}
