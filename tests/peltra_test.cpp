#include "peltra.hpp"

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
    {"SizeSigned", "-s=+16,-8", true, "", "", "", 16, 65528},
    {"SizeWrapsAt16Bits", "-s=65537,70000", true, "", "", "", 1, 4464},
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
  auto run = std::make_unique<PeltraRun>();
  run->input_name = "LOGO.GIF";
  run->screen_width = 160;
  run->screen_height = 144;
  EXPECT_EQ(parse_option(*run, c.argument), c.accepted);
  EXPECT_EQ(run->screen_name, c.screen_name);
  EXPECT_EQ(run->map_name, c.map_name);
  EXPECT_EQ(run->font_name, c.font_name);
  EXPECT_EQ(run->screen_width, c.width);
  EXPECT_EQ(run->screen_height, c.height);
}

INSTANTIATE_TEST_SUITE_P(PeltraOptions, Options, testing::ValuesIn(kOptions),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PeltraOptions, DefaultNameCutsAtLastDot) {
  EXPECT_EQ(default_name("LOGO.GIF", ".p"), "LOGO.p");
  EXPECT_EQ(default_name("LOGO", ".m"), "LOGO.m");
  EXPECT_EQ(default_name("DATA.V2\\LOGO", ".f"), "DATA.f");
  EXPECT_EQ(default_name("../pics/logo.gif", ".p"), "../pics/logo.p");
  EXPECT_EQ(default_name("./logo", ".p"), ".p");
  EXPECT_EQ(default_name("a.b.c", ".p"), "a.b.p");
}

}  // namespace
