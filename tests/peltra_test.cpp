/*
 * Checks option parsing, default output names, PNG limits, the map and font writers, and the
 * picture input that hands images to a sink. Tables drive the option, name and PNG limit tests, so
 * a new case is usually one more row. PNGs for the limit and refusal tests are built in memory,
 * while the picture input is also run on sample files from the cases folder. Option tests look at
 * the state left in PeltraOptions as well as at the return value, because a refused option may
 * already have changed part of it.
 */
#include "options.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <ostream>

#include "outputs.hpp"
#include "input_formats.hpp"
#include "png_reader.hpp"
#include "test_kit.hpp"

namespace {

// One argument and the whole state expected after it. Refused arguments list a state too:
// "-s=200,x" returns false yet leaves 200 x 144, since the width is stored before the second
// number fails.
struct OptionCase {
  const char* name;
  const char* argument;
  bool accepted;
  // An empty string in any of the three name fields means that output must end up without a name,
  // so each row also checks that the option leaves the other outputs alone.
  const char* screen_file_name;
  const char* map_name;
  const char* font_name;
  uint16_t width;
  uint16_t height;
};

// A failing case is shown by its name, not by its bytes.
void PrintTo(const OptionCase& c, std::ostream* out) { *out << c.name; }

// The run starts as for LOGO.GIF of 160 x 144.
const OptionCase kOptions[] = {
    {"P", "-p", true, "LOGO.p", "", "", 160, 144},
    {"UpperP", "-P", true, "LOGO.p", "", "", 160, 144},
    {"SlashP", "/p", true, "LOGO.p", "", "", 160, 144},
    {"SlashUpperP", "/P", true, "LOGO.p", "", "", 160, 144},
    {"M", "-m", true, "", "LOGO.m", "", 160, 144},
    {"F", "-f", true, "", "", "LOGO.f", 160, 144},
    {"NameGiven", "-p=out.bin", true, "out.bin", "", "", 160, 144},
    {"NameKeptAsTyped", "-f==x.f", true, "", "", "=x.f", 160, 144},
    {"EmptyName", "-m=", true, "", "", "", 160, 144},
    {"TextAfterLetterIgnored", "-pic", true, "LOGO.p", "", "", 160, 144},
    {"OtherLetter", "-x", true, "", "", "", 160, 144},
    {"DashAlone", "-", true, "", "", "", 160, 144},
    {"SlashAlone", "/", true, "", "", "", 160, 144},
    {"Digit", "-9", true, "", "", "", 160, 144},
    {"NonAsciiLetterNotFolded", "-\xD0", true, "", "", "", 160, 144},
    {"NoLeadingDash", "out.p", false, "", "", "", 160, 144},
    {"EmptyArgument", "", false, "", "", "", 160, 144},
    {"Size", "-s=150,140", true, "", "", "", 150, 140},
    {"UpperSize", "-S=160,144", true, "", "", "", 160, 144},
    {"SizeTrailingTextIgnored", "-s=160,144,8", true, "", "", "", 160, 144},
    {"SizeSpacesBeforeNumbers", "-s= 16, 24", true, "", "", "", 16, 24},
    {"SizePlusSign", "-s=+16,+8", true, "", "", "", 16, 8},
    {"SizeLargest", "-s=65535,65535", true, "", "", "", 65535, 65535},
    {"SizeMinusIsRefused", "-s=-16,8", false, "", "", "", 160, 144},
    {"SizeMinusSecondKeepsFirst", "-s=16,-8", false, "", "", "", 16, 144},
    {"SizeAbove16BitsIsRefused", "-s=65537,70000", false, "", "", "", 160, 144},
    {"SizeSecondAbove16BitsKeepsFirst", "-s=200,65536", false, "", "", "", 200, 144},
    {"SizeManyDigitsIsRefused", "-s=99999999999999999999,8", false, "", "", "", 160, 144},
    {"SizeFirstNumberOnly", "-s=200", false, "", "", "", 200, 144},
    {"SizeSecondNotANumber", "-s=200,x", false, "", "", "", 200, 144},
    {"SizeSpaceBeforeComma", "-s=200 ,8", false, "", "", "", 200, 144},
    {"SizeWithoutEquals", "-s160,144", false, "", "", "", 160, 144},
    {"SizeNotNumbers", "-s=a,b", false, "", "", "", 160, 144},
    {"SizeNothing", "-s", false, "", "", "", 160, 144},
};

// Needs no members of its own: every row builds fresh options inside the test body, so no case can
// see the names or size left by another.
class Options : public testing::TestWithParam<OptionCase> {};

TEST_P(Options, SetNamesAndSize) {
  const OptionCase& c = GetParam();
  PeltraOptions options;
  // Rows that carry no size, or whose size is refused at the first number, expect exactly these
  // two values back. Changing them means changing 160 and 144 throughout the table.
  options.picture_width = 160;
  options.picture_height = 144;
  EXPECT_EQ(parse_option(options, "LOGO.GIF", c.argument), c.accepted);
  EXPECT_EQ(options.output(Output::screen).name, c.screen_file_name);
  EXPECT_EQ(options.output(Output::map).name, c.map_name);
  EXPECT_EQ(options.output(Output::font).name, c.font_name);
  EXPECT_EQ(options.picture_width, c.width);
  EXPECT_EQ(options.picture_height, c.height);
}

// The row's name becomes part of the test's name, so it must be unique in the table and hold
// letters, digits or underscores alone.
INSTANTIATE_TEST_SUITE_P(PeltraOptions, Options, testing::ValuesIn(kOptions),
                         [](const auto& info) { return std::string(info.param.name); });

// An input path and the name expected when its extension gives way to ".p".
struct NameCase {
  const char* input;
  const char* name;
};

// Only the file's own extension is cut, never a dot in a folder's name.
const NameCase kNames[] = {
    {"LOGO.GIF", "LOGO.p"},
    {"LOGO", "LOGO.p"},
    {"a.b.c", "a.b.p"},
    {"../pics/logo.gif", "../pics/logo.p"},
    {"./logo", "./logo.p"},
    {"../noext", "../noext.p"},
    {"my.assets/title", "my.assets/title.p"},
    {"DATA.V2/LOGO.GIF", "DATA.V2/LOGO.p"},
    {".hidden", ".p"},
#if defined(_WIN32)
    {"DATA.V2\\LOGO", "DATA.V2\\LOGO.p"},
    {"C:pic.v2", "C:pic.p"},
    {"D.X:pic", "D.X:pic.p"},
#else
    {"DATA.V2\\LOGO", "DATA.p"},  // a backslash is part of the name here
#endif
};

// The cut is made at the last dot after the last folder separator: "a.b.c" gives "a.b.p", while
// "my.assets/title" has no dot in its own part and simply gains ".p". What counts as a separator
// depends on the platform, hence the two sets of backslash rows.
TEST(PeltraOptions, DefaultNameCutsTheFilesOwnExtension) {
  for (const NameCase& c : kNames) EXPECT_EQ(default_name(c.input, ".p"), c.name) << c.input;
}

TEST(PeltraOptions, LogicalScreenRoundsUpWithoutWrapping) {
  // Pairs of a size and its expected rounding. 150 goes up to 152 and 160 stays. From 65529 on,
  // the next multiple of 8 would be 65536, which does not fit in 16 bits and would wrap to 0, so
  // the result stays at 65528, the largest multiple that fits.
  const std::pair<uint16_t, uint16_t> sizes[] = {{0, 0},         {1, 8},         {150, 152},
                                                 {160, 160},     {65528, 65528}, {65529, 65528},
                                                 {65535, 65528}};
  for (auto [size, rounded] : sizes) EXPECT_EQ(round_up_to_8(size), rounded) << size;
}

}  // namespace

namespace {

// With standard input there is no name to take a default from: the output
// stays unnamed until a name is given, and a later bare option unnames it
// again.
TEST(PeltraOptions, StandardInputLeavesOutputsUnnamed) {
  // The same options object passes through the calls below, so their order matters: each step
  // checks that the newer option replaces what the one before it left.
  PeltraOptions options;
  EXPECT_TRUE(parse_option(options, "-", "-p"));
  EXPECT_EQ(options.output(Output::screen).name, "");
  EXPECT_TRUE(options.output(Output::screen).unnamed);
  EXPECT_TRUE(parse_option(options, "-", "-p=x.p"));
  EXPECT_EQ(options.output(Output::screen).name, "x.p");
  EXPECT_FALSE(options.output(Output::screen).unnamed);
  EXPECT_TRUE(parse_option(options, "-", "-P"));
  EXPECT_TRUE(options.output(Output::screen).unnamed);
  // An empty name alone is ambiguous: after "-p" it means a name is still owed, after "-p=" that
  // the output is off. The unnamed flag tells the two apart.
  EXPECT_TRUE(parse_option(options, "-", "-p="));  // turned off: nothing to name
  EXPECT_FALSE(options.output(Output::screen).unnamed);
  for (const char* option : {"-m", "-f", "-v"}) EXPECT_TRUE(parse_option(options, "-", option));
  EXPECT_TRUE(options.output(Output::map).unnamed && options.output(Output::font).unnamed && options.output(Output::preview).unnamed);
  EXPECT_TRUE(options.output(Output::map).name.empty() && options.output(Output::font).name.empty() && options.output(Output::preview).name.empty());
  // A file whose name merely contains a dash has a name.
  PeltraOptions named;
  // Standard input is meant by exactly "-"; here the default name is formed as for any other file.
  EXPECT_TRUE(parse_option(named, "-.gif", "-p"));
  EXPECT_EQ(named.output(Output::screen).name, "-.p");
  EXPECT_FALSE(named.output(Output::screen).unnamed);
}

using kit::png_chunk;

// A PNG header of the given size, depth and colour type, with no pixels.
std::vector<uint8_t> png_of(uint32_t width, uint32_t height, uint8_t depth, uint8_t colour_type, bool trns) {
  std::vector<uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // Width and height go in as four bytes each, highest first, as PNG requires: 16384 (0x4000)
  // becomes 0, 0, 0x40, 0. With the five single bytes after them this makes the 13 bytes of an
  // IHDR.
  const std::vector<uint8_t> ihdr{uint8_t(width >> 24), uint8_t(width >> 16), uint8_t(width >> 8), uint8_t(width),
                                  uint8_t(height >> 24), uint8_t(height >> 16), uint8_t(height >> 8), uint8_t(height),
                                  depth, colour_type, 0, 0, 0};
  // The middle chunk has six bytes either way, so files with and without transparency differ in
  // its type and checksum but not in layout. Six bytes is the tRNS size for colour type 2, three
  // 16-bit samples.
  for (const auto& chunk : {png_chunk("IHDR", ihdr), png_chunk(trns ? "tRNS" : "tEXt", std::vector<uint8_t>(6)),
                            png_chunk("IEND", {})})
    for (uint8_t byte : chunk) png.push_back(byte);
  return png;
}

// Depth, colour type and trns together set the bytes a decoded pixel takes. 16384 x 16384 is 2^28
// pixels, so 8 bytes each make 2^31, one byte past the limit, while 16-bit RGB at 6 bytes makes
// 1,610,612,736 and passes. A transparent colour adds an alpha sample to RGB, which brings it to
// 8.
struct LargePngCase {
  const char* name;
  uint8_t depth, colour_type;
  bool trns;
  bool too_large;
};

void PrintTo(const LargePngCase& c, std::ostream* out) { *out << c.name; }

// 16,384 x 16,384 pixels lie within the limits; those whose decoding needs
// a block above 2^31 - 1 bytes (8 bytes a pixel) are too large, the others
// go on to be decoded (and are damaged here, having no pixels).
const LargePngCase kLargePngs[] = {
    {"Rgba16", 16, 6, false, true},
    {"Rgb16WithTransparentColour", 16, 2, true, true},
    {"Rgb16", 16, 2, false, false},
    {"GreyAlpha16", 16, 4, false, false},
    {"Rgba8", 8, 6, false, false},
};

class LargePngs : public testing::TestWithParam<LargePngCase> {};

TEST_P(LargePngs, AreTooLargeOnlyPastTheDecodersBlocks) {
  const LargePngCase& c = GetParam();
  std::vector<uint8_t> bytes = png_of(16384, 16384, c.depth, c.colour_type, c.trns);
  DecodedPng png;
  // Fills png.header, which goes on into decode_png with the same object. The assertion also shows
  // that the size passes the header's own limits, so a too_large below comes from decoding.
  ASSERT_EQ(read_png_header(bytes, png.header), PngStatus::read);
  EXPECT_EQ(decode_png(bytes, png), c.too_large ? PngStatus::too_large : PngStatus::damaged);
}

INSTANTIATE_TEST_SUITE_P(PngReader, LargePngs, testing::ValuesIn(kLargePngs),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The writers take what was made: a map of 80 x 60 cells (more than the
// map writer's 4,096 a step) holds each cell's number, the font the
// characters, the lines come in their order, and nothing is made again.
TEST(PeltraOutputs, WritersWriteWhatTheCharactersHold) {
  const kit::TempFolder folder("peltra_outputs");
  // 640 x 480 is 80 x 60 cells. The bytes run down one column of cells before the next: a column
  // takes 2 x 480 = 960 bytes and a cell 16, so cell (1, 2) starts at 960 + 32 = 992.
  Picture picture = create_picture(640, 480);
  ASSERT_TRUE(picture.bytes);
  // Cell (i, j) holds character (i + j) % 200, its first byte that number.
  for (size_t i = 0; i < 80; ++i)
    for (size_t j = 0; j < 60; ++j) picture.bytes[i * 2 * 480 + 16 * j] = uint8_t((i + j) % 200);
  const Characters characters = make_characters(picture);
  ASSERT_EQ(characters.status, Characters::Status::made);
  PeltraOptions options;
  options.output(Output::map).name = folder.file("a.m");
  options.output(Output::font).name = folder.file("a.f");
  const kit::MessageRecorder messages;
  const OutputTarget target{"in.gif", messages.stream()};
  EXPECT_TRUE(write_outputs(Finished{target, options, hardware::grey_background, &picture, &characters}, false));
  // The exact text also shows that the map comes before the font and that the outputs left without
  // a name are not written.
  EXPECT_EQ(messages.text(), "writing map " + options.output(Output::map).name + " ...\nwriting font " +
                      options.output(Output::font).name + " ...\n");
  const std::vector<uint8_t> map = kit::read_file(folder.file("a.m"));
  ASSERT_EQ(map.size(), 80u * 60u);
  const std::vector<uint8_t> font = kit::read_file(folder.file("a.f"));
  // i + j runs from 0 to 79 + 59 = 138, so the 200 is never reached and there are 139 different
  // cells. At 16 bytes each the font takes 2,224.
  ASSERT_EQ(font.size(), 139u * 16u);
  for (size_t j = 0; j < 60; ++j)
    for (size_t i = 0; i < 80; ++i) {
      // The number is looked up in the font instead of being compared with i + j, so the test does
      // not depend on the order in which characters are numbered. The map runs row by row, unlike
      // the picture's columns.
      const uint8_t number = map[80 * j + i];
      ASSERT_LT(number, 139u);
      ASSERT_EQ(font[16 * number], uint8_t((i + j) % 200)) << i << "," << j;
    }
}

}  // namespace

namespace {

// Appends each run to the vector passed as context and ignores the two position arguments, so the
// result reflects the order of delivery.
void collect_pixels(void* context, uint32_t, uint32_t, const uint8_t* pixels, size_t count) {
  auto& out = *static_cast<std::vector<uint8_t>*>(context);
  out.insert(out.end(), pixels, pixels + count);
}

// Records the images a picture input hands over.
class PngRecorder : public ImageSink {
 public:
  std::vector<SourceImage> images;
  std::vector<uint8_t> looked, read;
  bool indices = false;
  // Null pixels mean the image comes as colours, not indices, and there is nothing to pull.
  // Otherwise looking ahead comes first, so comparing the two vectors shows that it uses up none
  // of what read delivers.
  void take_image(const SourceImage& image, ImagePixels* pixels) override {
    images.push_back(image);
    indices = pixels != nullptr;
    if (!pixels) return;
    pixels->look_ahead(collect_pixels, &looked);
    pixels->read(collect_pixels, &read);
  }
};

// A PNG is one image at the top left: an indexed one as indices with its
// palette, any other as colours for the converter to take shades from.
TEST(PngReader, PictureInputHandsOverOneImage) {
  const std::filesystem::path cases = GBTOOLS_CASES_DIR "/peltra";
  std::vector<uint8_t> logo = kit::read_file(cases / "png_logo" / "files" / "logo.png");
  ASSERT_FALSE(logo.empty());
  std::string refusal;
  std::unique_ptr<PictureInput> input = open_picture(logo, refusal);
  ASSERT_TRUE(input);
  EXPECT_STREQ(input->format_name(), "png");
  EXPECT_EQ(input->width(), 160);
  EXPECT_EQ(input->height(), 144);
  PngRecorder indexed;
  const InputFindings found = input->read_images(indexed);
  EXPECT_EQ(found.images, 1u);
  EXPECT_FALSE(found.cut_short);
  ASSERT_EQ(indexed.images.size(), 1u);
  EXPECT_TRUE(indexed.indices);
  EXPECT_EQ(indexed.images[0].rect.left, 0u);
  EXPECT_EQ(indexed.images[0].rect.width, 160u);
  // Four palette entries are why every index read must lie below 4.
  EXPECT_EQ(indexed.images[0].colours.entries, 4u);
  EXPECT_EQ(indexed.read.size(), 160u * 144u);
  EXPECT_EQ(indexed.looked, indexed.read);
  EXPECT_TRUE(std::all_of(indexed.read.begin(), indexed.read.end(), [](uint8_t i) { return i < 4; }));

  std::vector<uint8_t> rgb = kit::read_file(cases / "png_rgb" / "files" / "rgb.png");
  input = open_picture(rgb, refusal);
  ASSERT_TRUE(input);
  PngRecorder colours;
  input->read_images(colours);
  ASSERT_EQ(colours.images.size(), 1u);
  EXPECT_FALSE(colours.indices);
  EXPECT_NE(colours.images[0].samples, nullptr);
  EXPECT_EQ(colours.images[0].channels, 3);
  EXPECT_EQ(colours.images[0].rect.height, 48u);
}

TEST(PngReader, PictureInputRefusalsName) {
  // The signature is whole, so the data is taken for a PNG, but three bytes cannot hold even a
  // chunk's length and type. The refusal therefore speaks of a png-file.
  std::vector<uint8_t> damaged{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 1, 2, 3};
  std::string refusal;
  EXPECT_FALSE(open_picture(damaged, refusal));
  EXPECT_EQ(refusal, " not a png-file !\n");
  // One past the 65535 limit on a side, with a height of 1 so that the total of 65,536 pixels
  // stays far below the other limit.
  std::vector<uint8_t> wide = png_of(65536, 1, 8, 0, false);
  EXPECT_FALSE(open_picture(wide, refusal));
  EXPECT_EQ(refusal, " too large: a png-file of 65536*1 pixels (at most 65535 each way, 268435456 in all) !\n");
  // Data with neither signature gets the gif wording, the fallback for unknown formats.
  std::vector<uint8_t> neither{'B', 'M', 0, 0};
  EXPECT_FALSE(open_picture(neither, refusal));
  EXPECT_EQ(refusal, " not a gif-file !\n");
}

}  // namespace
