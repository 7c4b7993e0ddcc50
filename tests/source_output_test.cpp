#include "source_output.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

struct StemCase {
  const char* name;
  std::string output_name;
  std::string stem;
};

const StemCase kStemCases[] = {
    {"ExtensionDropped", "level.m", "level"},
    {"FolderDropped", "art/level.m", "level"},
    {"NoExtension", "level", "level"},
    {"OnlyTheLastExtension", "my.level.m", "my_level"},
    {"DotInFolderOnly", "my.assets/title", "title"},
    {"CaseKept", "Level_01.MAP", "Level_01"},
    {"DigitFirst", "2nd-level.m", "_2nd_level"},
    {"UnderscoreFirstKept", "_x.m", "_x"},
    {"SpacesAndSigns", "a b+c$d@e.m", "a_b_c_d_e"},
    {"EachByteOfUtf8", "caf\xc3\xa9.m", "caf__"},
    {"ControlByte", "a\nb.m", "a_b"},
    {"OnlyAnExtension", ".m", "_"},
    {"Empty", "", "_"},
    {"FolderAlone", "art/", "_"},
#if defined(_WIN32)
    {"BackslashSeparates", "art\\level.m", "level"},
    {"DriveSeparates", "C:level.m", "level"},
#else
    {"BackslashIsAByte", "art\\level.m", "art_level"},
    {"ColonIsAByte", "C:level.m", "C_level"},
#endif
};

void PrintTo(const StemCase& test, std::ostream* out) { *out << test.name; }

class SourceStem : public testing::TestWithParam<StemCase> {};

TEST_P(SourceStem, FromTheOutputsFileName) { EXPECT_EQ(source_stem(GetParam().output_name), GetParam().stem); }

INSTANTIATE_TEST_SUITE_P(Names, SourceStem, testing::ValuesIn(kStemCases),
                         [](const testing::TestParamInfo<StemCase>& info) { return info.param.name; });

TEST(SourceSyntaxName, EachNameInEitherCase) {
  const struct {
    const char* name;
    bool known;
    SourceSyntax syntax;
  } cases[] = {{"rgbasm", true, SourceSyntax::rgbasm}, {"RGBASM", true, SourceSyntax::rgbasm},
               {"wla", true, SourceSyntax::wla},       {"Wla", true, SourceSyntax::wla},
               {"sdas", true, SourceSyntax::sdas},     {"SDAS", true, SourceSyntax::sdas},
               {"c", true, SourceSyntax::c},           {"C", true, SourceSyntax::c},
               {"", false, {}},                        {"rgbds", false, {}},
               {"cc", false, {}},                      {"sdas ", false, {}},
               {"wla-gb", false, {}}};
  for (const auto& test : cases) {
    SourceSyntax syntax = SourceSyntax::wla;
    EXPECT_EQ(parse_source_syntax(test.name, syntax), test.known) << test.name;
    if (test.known) {
      EXPECT_EQ(syntax, test.syntax) << test.name;
    }
  }
}

const std::vector<uint8_t> kSmall = {0x0a, 0xb0, 0xff};
const std::vector<SourceConstant> kWidth = {{"WIDTH", 20}};

std::vector<SourceTwin> twins_of(SourceSyntax syntax, const std::string& output_name, const std::string& kind,
                                 const std::vector<uint8_t>& bytes, const std::vector<SourceConstant>& constants) {
  return make_source_twins(syntax, output_name, kind, bytes, constants);
}

struct TwinFile {
  std::string name, text;
};

struct TwinCase {
  const char* name;
  SourceSyntax syntax;
  std::vector<TwinFile> files;
};

// The map of "art/level.m" (3 bytes, a width of 20) in each syntax: the
// files' names and their whole text.
const TwinCase kTwinCases[] = {
    {"Rgbasm",
     SourceSyntax::rgbasm,
     {{"art/level.m.asm",
       "; PELTRA: level.m, 3 bytes\n"
       "IF !DEF(LEVEL_MAP_SIZE)\n"
       "DEF LEVEL_MAP_SIZE   EQU $0003\n"
       "ENDC\n"
       "IF !DEF(LEVEL_WIDTH)\n"
       "DEF LEVEL_WIDTH      EQU $0014\n"
       "ENDC\n"
       "level_map::\n"
       "\tDB $0a,$b0,$ff\n"}}},
    {"Wla",
     SourceSyntax::wla,
     {{"art/level.m.s",
       "; PELTRA: level.m, 3 bytes\n"
       ".IFNDEF LEVEL_MAP_SIZE\n"
       ".DEFINE LEVEL_MAP_SIZE   $0003\n"
       ".ENDIF\n"
       ".IFNDEF LEVEL_WIDTH\n"
       ".DEFINE LEVEL_WIDTH      $0014\n"
       ".ENDIF\n"
       "level_map:\n"
       "\t.db $0a,$b0,$ff\n"}}},
    {"Sdas",
     SourceSyntax::sdas,
     {{"art/level.m.asm",
       "; PELTRA: level.m, 3 bytes\n"
       "\t.module level_map\n"
       "LEVEL_MAP_SIZE   == 0x0003\n"
       "LEVEL_WIDTH      == 0x0014\n"
       "\t.area _CODE\n"
       "_level_map::\n"
       "\t.db 0x0a,0xb0,0xff\n"}}},
    {"CAndItsHeader",
     SourceSyntax::c,
     {{"art/level.m.c",
       "/* PELTRA: level.m, 3 bytes */\n"
       "const unsigned char level_map[0x0003] = {\n"
       "    0x0a,0xb0,0xff,\n"
       "};\n"},
      {"art/level.m.h",
       "/* PELTRA: level.m, 3 bytes */\n"
       "#ifndef LEVEL_MAP_H\n"
       "#define LEVEL_MAP_H\n"
       "\n"
       "#ifndef LEVEL_MAP_SIZE\n"
       "#define LEVEL_MAP_SIZE   0x0003\n"
       "#endif\n"
       "#ifndef LEVEL_WIDTH\n"
       "#define LEVEL_WIDTH      0x0014\n"
       "#endif\n"
       "\n"
       "extern const unsigned char level_map[LEVEL_MAP_SIZE];\n"
       "\n"
       "#endif\n"}}},
};

void PrintTo(const TwinCase& test, std::ostream* out) { *out << test.name; }

class SourceTwinFiles : public testing::TestWithParam<TwinCase> {};

TEST_P(SourceTwinFiles, HoldTheBytesAndConstants) {
  const TwinCase& c = GetParam();
  const auto twins = twins_of(c.syntax, "art/level.m", "map", kSmall, kWidth);
  ASSERT_EQ(twins.size(), c.files.size());
  for (size_t k = 0; k < twins.size(); ++k) {
    EXPECT_EQ(twins[k].name, c.files[k].name);
    EXPECT_EQ(twins[k].text, c.files[k].text) << c.files[k].name;
  }
}

INSTANTIATE_TEST_SUITE_P(SourceTwins, SourceTwinFiles, testing::ValuesIn(kTwinCases),
                         [](const testing::TestParamInfo<TwinCase>& info) { return info.param.name; });

// An empty output keeps its label and size; C, which has no empty array,
// holds one zero byte.
TEST(SourceTwins, EmptyOutputHasALabelAndNoData) {
  const std::vector<uint8_t> none;
  EXPECT_EQ(twins_of(SourceSyntax::rgbasm, "e.f", "font", none, {})[0].text,
            "; PELTRA: e.f, 0 bytes\nIF !DEF(E_FONT_SIZE)\nDEF E_FONT_SIZE      EQU $0000\nENDC\ne_font::\n");
  EXPECT_EQ(twins_of(SourceSyntax::wla, "e.f", "font", none, {})[0].text,
            "; PELTRA: e.f, 0 bytes\n.IFNDEF E_FONT_SIZE\n.DEFINE E_FONT_SIZE      $0000\n.ENDIF\ne_font:\n");
  EXPECT_EQ(twins_of(SourceSyntax::sdas, "e.f", "font", none, {})[0].text,
            "; PELTRA: e.f, 0 bytes\n\t.module e_font\nE_FONT_SIZE      == 0x0000\n\t.area _CODE\n_e_font::\n");
  const auto c = twins_of(SourceSyntax::c, "e.f", "font", none, {});
  EXPECT_EQ(c[0].text,
            "/* PELTRA: e.f, 0 bytes */\n"
            "const unsigned char e_font[1] = {0x00};  /* the output is empty; an array holds at least one byte */\n");
  EXPECT_EQ(c[1].text,
            "/* PELTRA: e.f, 0 bytes */\n#ifndef E_FONT_H\n#define E_FONT_H\n\n"
            "#ifndef E_FONT_SIZE\n#define E_FONT_SIZE      0x0000\n#endif\n\n"
            "extern const unsigned char e_font[1];\n\n#endif\n");
}

// The data lines of every syntax: 16 bytes a line, the last one shorter.
TEST(SourceTwins, SixteenBytesALine) {
  const struct {
    SourceSyntax syntax;
    std::string line_start, prefix, line_end;
  } forms[] = {{SourceSyntax::rgbasm, "\tDB ", "$", ""},
               {SourceSyntax::wla, "\t.db ", "$", ""},
               {SourceSyntax::sdas, "\t.db ", "0x", ""},
               {SourceSyntax::c, "    ", "0x", ","}};
  for (size_t size : {1u, 15u, 16u, 17u, 32u, 33u}) {
    std::vector<uint8_t> bytes(size);
    for (size_t k = 0; k < size; ++k) bytes[k] = uint8_t(0xF0 + k);  // wraps at 256
    for (const auto& form : forms) {
      std::string expected;
      for (size_t start = 0; start < size; start += 16) {
        expected += form.line_start;
        for (size_t k = start; k < std::min(size, start + 16); ++k) {
          static const char digits[] = "0123456789abcdef";
          expected += (k > start ? "," : "") + form.prefix + digits[bytes[k] >> 4] + digits[bytes[k] & 15];
        }
        expected += form.line_end + "\n";
      }
      const std::string text = twins_of(form.syntax, "x.m", "map", bytes, {})[0].text;
      const size_t data = text.find(form.line_start + form.prefix);
      ASSERT_NE(data, std::string::npos) << size;
      std::string lines = text.substr(data);
      if (form.syntax == SourceSyntax::c) lines.erase(lines.size() - 3);  // the closing "};\n"
      EXPECT_EQ(lines, expected) << "size " << size << ", syntax " << int(form.syntax);
    }
  }
}

// Constants keep four digits at least and take more when they need them;
// their names are the stem's in capitals, the name given made a symbol.
TEST(SourceTwins, ConstantsNamedFromTheStem) {
  const std::vector<SourceConstant> constants = {{"zero", 0}, {"BIG", 0x12345}, {"LAST", 0xFFFFFFFF},
                                                 {"two words", 0x10000}};
  const std::vector<uint8_t> one = {0x80};
  EXPECT_EQ(twins_of(SourceSyntax::sdas, "2nd-level.A", "attributes", one, constants)[0].text,
            "; PELTRA: 2nd-level.A, 1 byte\n"
            "\t.module _2nd_level_attributes\n"
            "_2ND_LEVEL_ATTRIBUTES_SIZE == 0x0001\n"
            "_2ND_LEVEL_ZERO  == 0x0000\n"
            "_2ND_LEVEL_BIG   == 0x12345\n"
            "_2ND_LEVEL_LAST  == 0xffffffff\n"
            "_2ND_LEVEL_TWO_WORDS == 0x10000\n"
            "\t.area _CODE\n"
            "__2nd_level_attributes::\n"
            "\t.db 0x80\n");
}

// The first line names the output's file alone, each control byte shown as
// '?' so that the comment cannot end before the line does.
TEST(SourceTwins, FirstLineNamesTheFileOnItsOwnLine) {
  const std::vector<uint8_t> one = {0};
  EXPECT_EQ(twins_of(SourceSyntax::rgbasm, "deep/er/a\nb\x7f.m", "map", one, {})[0].text.substr(0, 28),
            "; PELTRA: a?b?.m, 1 byte\nIF ");
  const auto c = twins_of(SourceSyntax::c, "deep/a\rb.m", "map", one, {});
  EXPECT_EQ(c[0].name, "deep/a\rb.m.c");
  EXPECT_EQ(c[0].text.substr(0, c[0].text.find('\n') + 1), "/* PELTRA: a?b.m, 1 byte */\n");
  EXPECT_EQ(c[1].text.substr(0, c[1].text.find('\n') + 1), "/* PELTRA: a?b.m, 1 byte */\n");
}

}  // namespace
