// The forms of --colours=COLOURS: inline lists, the words, each palette file
// kind, and what each refuses; and the packing into given palettes first.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "given_colours.hpp"
#include "given_packing.hpp"
#include "sprites.hpp"

namespace {

// Each 8-bit channel is rounded to the nearest of 32 steps: 255 gives 31, and 0xcb (203) gives
// (203 * 31 + 127) / 255 = 25. Red goes in bits 0 to 4, green in 5 to 9 and blue in 10 to 14, so
// full blue is 0x7C00. The cases below compare with these values, so the reader has to round the
// same way.
GivenColour rgb(uint8_t r, uint8_t g, uint8_t b) {
  return GivenColour{uint16_t((r * 31u + 127u) / 255u | ((g * 31u + 127u) / 255u) << 5 |
                              ((b * 31u + 127u) / 255u) << 10),
                     false};
}
// The value is the same 0 that black has; the flag alone tells the two apart.
constexpr GivenColour clear{0, true};

// The place in the list becomes the colour's index. The length is not checked here, so callers
// keep to 4 colours or fewer.
GivenPalette palette(std::initializer_list<GivenColour> colours) {
  GivenPalette p;
  for (const GivenColour& c : colours) p.colours[p.count++] = c;
  return p;
}

// A COLOURS text and the palettes it must give, in the order they are written.
struct ListCase {
  const char* text;
  std::vector<GivenPalette> palettes;
};

// The order of a list is part of its meaning: the lists that are not sorted by lightness must come
// back just as written. Blanks around a colour and the case of letters make no difference.
TEST(GivenColours, InlineListsInIndexOrder) {
  const ListCase cases[] = {
      {"#ffffff,#cbcbcb,#414141,#000000",
       {palette({rgb(255, 255, 255), rgb(0xcb, 0xcb, 0xcb), rgb(0x41, 0x41, 0x41), rgb(0, 0, 0)})}},
      // #RGB doubles each digit; a ';' at the end closes the palette.
      {"#fff,#aaa,#555,#000;",
       {palette({rgb(255, 255, 255), rgb(0xaa, 0xaa, 0xaa), rgb(0x55, 0x55, 0x55), rgb(0, 0, 0)})}},
      // Not lightest first, and kept so.
      {"#ffffff,#346856,#e0f8d0,#88c070",
       {palette({rgb(255, 255, 255), rgb(0x34, 0x68, 0x56), rgb(0xe0, 0xf8, 0xd0), rgb(0x88, 0xc0, 0x70)})}},
      {"clear, #F00 ;#0f0", {palette({clear, rgb(255, 0, 0)}), palette({rgb(0, 255, 0)})}},
      {"#000,CLEAR", {palette({rgb(0, 0, 0), clear})}},
  };
  // Each case starts from a fresh result, so no palettes or message carry over from the one
  // before.
  for (const ListCase& c : cases) {
    GivenColours given;
    std::string why;
    ASSERT_TRUE(read_given_colours(c.text, given, why)) << c.text << ": " << why;
    EXPECT_EQ(given.kind, GivenColours::Kind::palettes) << c.text;
    EXPECT_EQ(given.palettes, c.palettes) << c.text;
  }
}

// Both reads go into the same result, so the second must replace the kind that the first set. The
// capital in "Embedded" checks that words match in either case.
TEST(GivenColours, Words) {
  GivenColours given;
  std::string why;
  ASSERT_TRUE(read_given_colours("lightest", given, why));
  EXPECT_EQ(given.kind, GivenColours::Kind::lightest);
  ASSERT_TRUE(read_given_colours("Embedded", given, why));
  EXPECT_EQ(given.kind, GivenColours::Kind::embedded);
  // A word sets the kind alone; there are no palettes to go with it.
  EXPECT_TRUE(given.palettes.empty());
}

struct RefusedCase {
  const char* text;
  const char* why;
};

// The whole message is compared, so a change of wording in the reader has to be made here too.
// Palettes are counted from 0 in the messages. An empty palette between two semicolons is refused,
// while a single semicolon at the end of a list is not.
TEST(GivenColours, RefusedListsNameTheOptionAndWhatItTakes) {
  const RefusedCase cases[] = {
      {"#fff,#aaa,#555,#000,#123", "--colours takes palettes of up to 4 colours: palette 0 has 5"},
      {"#fff;#111,#222,#333,#444,#555;", "--colours takes palettes of up to 4 colours: palette 1 has 5"},
      {"#ffff", "--colours takes colours as #RRGGBB, #RGB or clear: \"#ffff\" is none"},
      {"#fff,,#000", "--colours takes colours as #RRGGBB, #RGB or clear: \"\" is none"},
      {"#fff,#gg0000", "--colours takes colours as #RRGGBB, #RGB or clear: \"#gg0000\" is none"},
      {"#fff;;#000", "--colours takes palettes of 1 to 4 colours: palette 1 is empty"},
      {"brightest", "--colours takes #RRGGBB or #RGB colours (, between colours, ; between palettes, clear for the "
                    "clear pixels), lightest, embedded, or a .pal, .gpl, .hex or .act file, not brightest"},
      {"colours.png", "--colours takes #RRGGBB or #RGB colours (, between colours, ; between palettes, clear for "
                      "the clear pixels), lightest, embedded, or a .pal, .gpl, .hex or .act file, not colours.png"},
  };
  for (const RefusedCase& c : cases) {
    GivenColours given;
    std::string why;
    EXPECT_FALSE(read_given_colours(c.text, given, why)) << c.text;
    EXPECT_EQ(why, c.why) << c.text;
  }
}

// A view of the string's own bytes, not a copy: the string has to live as long as the span is
// used. A temporary passed within the same call expression lasts long enough.
std::span<const uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

struct FileCase {
  const char* extension;
  std::string bytes;
  std::vector<GivenPalette> palettes;  // empty: refused with `why`
  // Left out by the cases that are read, whose message is not compared.
  const char* why = "";
};

// Builds the bytes of an .act file: 256 colours of 3 bytes make 768, zero (black) past the channel
// values given. A count of 0 or more adds the 4-byte trailer, the count high byte first and then
// FF FF: 2 becomes 00 02 FF FF, 772 bytes in all. A negative count leaves the trailer out.
std::string act_of(std::initializer_list<uint8_t> colours, int count) {
  std::string bytes(768, '\0');
  size_t k = 0;
  for (uint8_t v : colours) bytes[k++] = char(v);
  if (count >= 0) bytes += std::string{char(count >> 8), char(count & 0xFF), '\xFF', '\xFF'};
  return bytes;
}

TEST(GivenColours, FileKinds) {
  const GivenColour w = rgb(255, 255, 255), r = rgb(255, 0, 0), g = rgb(0, 255, 0), b = rgb(0, 0, 255),
                    k = rgb(0, 0, 0);
  const FileCase cases[] = {
      // 15-bit little-endian, 8 bytes a palette, as --palettes writes them.
      {".pal", std::string("\xFF\x7F\x1F\x00\xE0\x03\x00\x7C\x00\x00\x00\x00\x00\x00\x00\x00", 16),
       {palette({w, r, g, b}), palette({k, k, k, k})}},
      {".pal", std::string("\xFF\x7F\x1F", 3), {}, "--colours takes a .pal file of 8 bytes a palette: f is 3 bytes"},
      // GIMP: header, comments and names; colours 4 to a palette.
      {".gpl", "GIMP Palette\r\nName: level\r\nColumns: 4\r\n# a comment\r\n255 255 255\twhite\r\n255   0   0 red\n"
               "  0 255   0\n  0   0 255 blue\n0 0 0\n",
       {palette({w, r, g, b}), palette({k})}},
      {".gpl", "GIMP Palette\n255 255 255\n255 0\n", {},
       "--colours takes a .gpl file of colour lines R G B, each 0 to 255: f line 3 is no colour: 255 0"},
      {".gpl", "GIMP Palette\n256 0 0\n", {},
       "--colours takes a .gpl file of colour lines R G B, each 0 to 255: f line 2 is no colour: 256 0 0"},
      {".hex", "ffffff\nFF0000\r\n\n#00ff00\n", {palette({w, r, g})}},
      {".hex", "ffffff\nred\n", {},
       "--colours takes a .hex file of one colour a line, RRGGBB: f line 2 is no colour: red"},
      // Adobe: 256 colours, or as many as the trailer counts.
      {".act", act_of({255, 255, 255, 255, 0, 0}, 2), {palette({w, r})}},
      {".act", act_of({}, 0), {}, "--colours takes an .act file that counts 1 to 256 colours: f counts 0"},
      {".act", std::string(700, '\0'), {},
       "--colours takes an .act file of 768 bytes, or 772 with its count: f is 700 bytes"},
  };
  for (const FileCase& c : cases) {
    std::vector<GivenPalette> palettes;
    std::string why;
    const bool read = parse_palette_file(c.extension, "f", bytes_of(c.bytes), palettes, why);
    // A case without expected palettes is one that must be refused.
    EXPECT_EQ(read, !c.palettes.empty()) << c.extension << " " << why;
    if (read)
      EXPECT_EQ(palettes, c.palettes) << c.extension;
    else
      EXPECT_EQ(why, c.why) << c.extension;
  }
  // 256 colours without a trailer: 64 palettes.
  std::vector<GivenPalette> palettes;
  std::string why;
  // The 768 zero bytes count as 256 black colours, and 256 / 4 = 64.
  ASSERT_TRUE(parse_palette_file(".act", "f", bytes_of(act_of({}, -1)), palettes, why));
  EXPECT_EQ(palettes.size(), 64u);
}

// Goes through the option's own text, so the kind is chosen from the name's extension, here in
// capitals. A file that cannot be opened and one that opens but holds no colour are refused with
// different messages.
TEST(GivenColours, FilesByExtensionAndMissingOnes) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "given_colours_test";
  std::filesystem::create_directories(folder);
  const std::string name = (folder / "Level.HEX").string();
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // file is read below.
  std::ofstream(name) << "ffffff\n000000\n";
  GivenColours given;
  std::string why;
  ASSERT_TRUE(read_given_colours(name, given, why)) << why;
  EXPECT_EQ(given.palettes, std::vector<GivenPalette>{palette({rgb(255, 255, 255), rgb(0, 0, 0)})});
  const std::string missing = (folder / "none.gpl").string();
  EXPECT_FALSE(read_given_colours(missing, given, why));
  EXPECT_EQ(why, "--colours takes a palette file that can be read: Error opening " + missing);
  const std::string empty = (folder / "empty.hex").string();
  // One blank line: the file can be read, and blank lines are passed over, so no colour is left.
  std::ofstream(empty) << "\n";
  EXPECT_FALSE(read_given_colours(empty, given, why));
  EXPECT_EQ(why, "--colours takes a palette file of 1 colour or more: " + empty + " holds none");
  std::filesystem::remove_all(folder);
}

// Five RGB entries are cut into palettes of 4, so index 4 opens the second one. Index 1 is black
// in the table but marked clear, and the mark wins over the colour.
TEST(GivenColours, PalettesOfATable) {
  const uint8_t table[] = {255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
  std::bitset<256> clear_indices;
  clear_indices.set(1);
  EXPECT_EQ(palettes_of_table(table, 5, clear_indices),
            (std::vector<GivenPalette>{palette({rgb(255, 255, 255), clear, rgb(255, 0, 0), rgb(0, 255, 0)}),
                                       palette({rgb(0, 0, 255)})}));
}

ColourSet set_of(std::initializer_list<uint16_t> colours) {
  ColourSet set;
  for (uint16_t c : colours) set.colours[set.count++] = c;  // given in ascending value
  return set;
}

TEST(GivenPacking, GivenPalettesFirstTheRestAfterThem) {
  // Given: 0 = {1, 2, 3}, 1 = {1, 2, 3, 4} in that order, not sorted.
  const std::vector<Palette> given = {Palette{{3, 1, 2, 0}, 3}, Palette{{4, 3, 2, 1}, 4}};
  // Cell by cell: {1, 2} fits given palette 0; {4} is in palette 1 alone; {7, 8} fits neither and
  // opens palette 2; {1} is in both given ones and takes the first; {8, 9} shares palette 2, which
  // then holds 7, 8 and 9, within the 4 allowed.
  const std::vector<ColourSet> cells = {set_of({1, 2}), set_of({4}), set_of({7, 8}), set_of({1}), set_of({8, 9})};
  const PalettePacking packing = pack_after_given(cells, given, 8, 4);
  ASSERT_TRUE(packing.fits());
  ASSERT_EQ(packing.palettes.size(), 3u);
  EXPECT_EQ(packing.palettes[0].colours, given[0].colours);  // kept in the given order
  EXPECT_EQ(packing.palettes[1].colours, given[1].colours);
  EXPECT_EQ(packing.cell_palette, (std::vector<uint32_t>{0, 1, 2, 0, 2}));
  // Room for the given palettes alone: the cells that fit none are past it.
  const PalettePacking full = pack_after_given(cells, given, 2, 4);
  // These are indices of cells, {7, 8} and {8, 9}, not of palettes.
  EXPECT_EQ(full.past_limit, (std::vector<size_t>{2, 4}));
}

TEST(GivenPacking, ClearStandsForItsColour) {
  const std::vector<GivenPalette> given = {palette({rgb(255, 0, 0), clear, rgb(0, 0, 0)})};
  const std::vector<Palette> background = given_hardware_palettes(given, 0x7FFF, false);
  // The clear entry keeps its place, index 1, and takes the colour passed in, 0x7FFF. The last 0
  // is only the unused fourth place, as the count of 3 shows.
  EXPECT_EQ(background[0].colours, (std::array<uint16_t, 4>{0x001F, 0x7FFF, 0, 0}));
  EXPECT_EQ(background[0].count, 3);
  // Objects: colour 0 is clear, whatever was given there.
  const std::vector<Palette> objects = given_hardware_palettes(given, 0x1234, true);
  // The red given at index 0 is replaced by the clear colour, and the entry marked clear at index
  // 1 takes it as well.
  EXPECT_EQ(objects[0].colours, (std::array<uint16_t, 4>{0x1234, 0x1234, 0, 0}));
}

// Objects take the given object palettes first: colour 0 of each is clear
// (written 0), the others in the given order; an object of other colours
// gets a palette after them.
TEST(GivenPacking, ObjectPalettes) {
  // Three squares of 8 x 8 side by side, each a checkerboard of two values.
  ColourPicture picture = create_colour_picture(24, 8);
  const uint16_t red = 0x001F, blue = 0x7C00, green = 0x03E0, grey = 0x4210;
  for (uint32_t y = 0; y < 8; ++y)
    for (uint32_t x = 0; x < 24; ++x) {
      const uint16_t colours[3][2] = {{blue, red}, {red, 0}, {green, grey}};
      const uint16_t c = colours[x / 8][(x + y) % 2];
      // A 0 in the middle square is not written, so those pixels stay as the new picture has them.
      // That square then needs only red, which the given palette has.
      if (c != 0) picture.pixels[y * 24 + x] = ColourPicture::held(c);
    }
  // A frame as wide as the picture makes one frame, with an object for each of the three squares.
  SpriteOptions options;
  options.frame_width = 24;
  const std::vector<GivenPalette> given = {
      palette({rgb(0, 0, 0), rgb(255, 0, 0), rgb(0, 0, 255)})};  // colour 0 given as black: clear
  options.given_palettes = given;
  const Sprites sprites = make_colour_sprites(picture, options);
  ASSERT_EQ(sprites.status, Sprites::Status::made);
  // The given palette serves the first two squares; green and grey are not in it and get the
  // second.
  ASSERT_EQ(sprites.packing.palettes.size(), 2u);
  EXPECT_EQ(sprites.packing.palettes[0].colours, (std::array<uint16_t, 4>{0, red, blue, 0}));
  EXPECT_EQ(sprites.packing.palettes[0].count, 3);
  ASSERT_EQ(sprites.frames.size(), 1u);
  const std::vector<SpriteObject>& objects = sprites.frames[0].objects;
  ASSERT_EQ(objects.size(), 3u);
  // The low three bits of an object's attributes are its palette number.
  EXPECT_EQ(objects[0].attributes & 7, 0);
  EXPECT_EQ(objects[1].attributes & 7, 0);
  EXPECT_EQ(objects[2].attributes & 7, 1);
  // The first object's top row: blue, red, ... as indices 2, 1, ...
  EXPECT_EQ(sprites.font[0], 0x55);  // low plane: red (1) at odd pixels
  // The leftmost pixel is the top bit. Index 2 is binary 10, so blue at pixels 0, 2, 4 and 6 sets
  // only this plane: 10101010.
  EXPECT_EQ(sprites.font[1], 0xAA);  // high plane: blue (2) at even pixels
}

}  // namespace
