#include "options.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct OptionCase {
  const char* name;
  const char* argument;
  bool accepted;
  const char* screen_name;
  const char* map_name;
  const char* font_name;
  uint16_t width;
  uint16_t height;
};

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

class Options : public testing::TestWithParam<OptionCase> {};

TEST_P(Options, SetNamesAndSize) {
  const OptionCase& c = GetParam();
  PeltraOptions options;
  options.screen_width = 160;
  options.screen_height = 144;
  EXPECT_EQ(parse_option(options, "LOGO.GIF", c.argument), c.accepted);
  EXPECT_EQ(options.screen_name, c.screen_name);
  EXPECT_EQ(options.map_name, c.map_name);
  EXPECT_EQ(options.font_name, c.font_name);
  EXPECT_EQ(options.screen_width, c.width);
  EXPECT_EQ(options.screen_height, c.height);
}

INSTANTIATE_TEST_SUITE_P(PeltraOptions, Options, testing::ValuesIn(kOptions),
                         [](const auto& info) { return std::string(info.param.name); });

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

TEST(PeltraOptions, DefaultNameCutsTheFilesOwnExtension) {
  for (const NameCase& c : kNames) EXPECT_EQ(default_name(c.input, ".p"), c.name) << c.input;
}

TEST(PeltraOptions, LogicalScreenRoundsUpWithoutWrapping) {
  const std::pair<uint16_t, uint16_t> sizes[] = {{0, 0},         {1, 8},         {150, 152},
                                                 {160, 160},     {65528, 65528}, {65529, 65528},
                                                 {65535, 65528}};
  for (auto [size, rounded] : sizes) EXPECT_EQ(round_up_to_8(size), rounded) << size;
}

}  // namespace
