/*
 * Checks the text that turns a binary output into source for rgbasm, wla, sdas and C, mostly by
 * comparing strings written out in full. Stems and syntax names come first, since labels and
 * constants are built from them. Then come the twins that hold the bytes, and the constants files
 * that the twins include. Constants go through two steps: add_source_constants gathers them into a
 * caller's vector, one output at a time, and make_source_constants renders one entry of it. The
 * tests share no state that changes, so each can run alone. A change to the wording of a generated
 * comment must be made in these tables too.
 */
#include "source_output.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// One output name and the stem it must give. The name field also ends the test's name, so
// GoogleTest needs it unique in the table and made of letters and digits.
struct StemCase {
  const char* name;
  std::string output_name;
  std::string stem;
};

// The rows fix an order of steps. The folder goes first: cutting "my.assets/title" at its last dot
// would leave "my". Then the last extension goes, then each byte that cannot stand in a symbol
// becomes '_', so the two bytes of the accented letter give "caf__". Last, a leading digit or an
// empty result gets a '_' in front: "2nd-level.m" becomes "_2nd_level" and ".m" becomes "_".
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

// GoogleTest finds this by the argument's type, so it has to stay in the namespace of StemCase.
// Without it a failing case would be shown as raw bytes.
void PrintTo(const StemCase& test, std::ostream* out) { *out << test.name; }

class SourceStem : public testing::TestWithParam<StemCase> {};

TEST_P(SourceStem, FromTheOutputsFileName) { EXPECT_EQ(source_stem(GetParam().output_name), GetParam().stem); }

INSTANTIATE_TEST_SUITE_P(Names, SourceStem, testing::ValuesIn(kStemCases),
                         [](const testing::TestParamInfo<StemCase>& info) { return info.param.name; });

// The match is on the whole name: "sdas " with a space at its end, "cc" and "wla-gb" are refused
// although each begins with a known name or letter.
TEST(SourceSyntaxName, EachNameInEitherCase) {
  const struct {
    const char* name;
    bool known;
    // Compared only when known is true; the {} in the refused rows just fills the place.
    SourceSyntax syntax;
  } cases[] = {{"rgbasm", true, SourceSyntax::rgbasm}, {"RGBASM", true, SourceSyntax::rgbasm},
               {"wla", true, SourceSyntax::wla},       {"Wla", true, SourceSyntax::wla},
               {"sdas", true, SourceSyntax::sdas},     {"SDAS", true, SourceSyntax::sdas},
               {"c", true, SourceSyntax::c},           {"C", true, SourceSyntax::c},
               {"", false, {}},                        {"rgbds", false, {}},
               {"cc", false, {}},                      {"sdas ", false, {}},
               {"wla-gb", false, {}}};
  for (const auto& test : cases) {
    // Starts at a real value, so a parser that returned true without storing its result would fail
    // on the rgbasm, sdas and c rows.
    SourceSyntax syntax = SourceSyntax::wla;
    EXPECT_EQ(parse_source_syntax(test.name, syntax), test.known) << test.name;
    if (test.known) {
      EXPECT_EQ(syntax, test.syntax) << test.name;
    }
  }
}

// 0x0a needs its leading zero and the three bytes have letters among their digits, so both the
// padding and the lower case show in the expected text.
const std::vector<uint8_t> kSmall = {0x0a, 0xb0, 0xff};

// Returns the twins by value. Callers that keep a text after the statement must copy it out, as
// the vector is a temporary there.
std::vector<SourceTwin> twins_of(SourceSyntax syntax, const std::string& output_name, const std::string& kind,
                                 const std::vector<uint8_t>& bytes) {
  return make_source_twins(syntax, output_name, kind, bytes);
}

struct TwinFile {
  std::string name, text;
};

// The files are listed in the order make_source_twins returns them, as they are compared by index:
// for C the source is first and its header second. Each assembler syntax has one file.
struct TwinCase {
  const char* name;
  SourceSyntax syntax;
  std::vector<TwinFile> files;
};

// The map of "art/level.m" (3 bytes) in each syntax: the files' names and
// their whole text; each includes "level.inc" (C: "level.h") by its name
// alone.
const TwinCase kTwinCases[] = {
    {"Rgbasm",
     SourceSyntax::rgbasm,
     {{"art/level.m.asm",
       "; PELTRA: level.m, 3 bytes\n"
       "; INCLUDE \"level.m.asm\" inside a SECTION. It INCLUDEs \"level.inc\",\n"
       "; the constants: run rgbasm in this folder, or give it -I and this folder.\n"
       "INCLUDE \"level.inc\"\n"
       "level_map::\n"
       "\tDB $0a,$b0,$ff\n"}}},
    {"Wla",
     SourceSyntax::wla,
     {{"art/level.m.s",
       "; PELTRA: level.m, 3 bytes\n"
       "; .INCLUDE \"level.m.s\" inside a .SECTION. It .INCLUDEs \"level.inc\",\n"
       "; the constants: run wla-gb in this folder, or give it -I and this folder.\n"
       ".INCLUDE \"level.inc\"\n"
       "level_map:\n"
       "\t.db $0a,$b0,$ff\n"}}},
    {"Sdas",
     SourceSyntax::sdas,
     {{"art/level.m.asm",
       "; PELTRA: level.m, 3 bytes\n"
       "; A module: assemble it alone, or .include it. It .includes \"level.inc\",\n"
       "; the constants, which sdasgb finds beside it; included into another file,\n"
       "; run sdasgb in this folder, or give it -I and this folder.\n"
       "\t.module level_map\n"
       "\t.include \"level.inc\"\n"
       "\t.area _CODE\n"
       "_level_map::\n"
       "\t.db 0x0a,0xb0,0xff\n"}}},
    {"CAndItsHeader",
     SourceSyntax::c,
     {{"art/level.m.c",
       "/* PELTRA: level.m, 3 bytes */\n"
       "#include \"level.m.h\"\n"
       "\n"
       "const unsigned char level_map[0x0003] = {\n"
       "    0x0a,0xb0,0xff,\n"
       "};\n"},
      {"art/level.m.h",
       "/* PELTRA: level.m, 3 bytes */\n"
       "/* #include \"level.m.h\" for level_map; it includes \"level.h\",\n"
       "   the constants, from beside it. */\n"
       "#ifndef LEVEL_MAP_H\n"
       "#define LEVEL_MAP_H\n"
       "\n"
       "#include \"level.h\"\n"
       "\n"
       "extern const unsigned char level_map[LEVEL_MAP_SIZE];\n"
       "\n"
       "#endif\n"}}},
};

void PrintTo(const TwinCase& test, std::ostream* out) { *out << test.name; }

class SourceTwinFiles : public testing::TestWithParam<TwinCase> {};

// The name given has a folder, which must stay in the twin's own name but not appear in its text.
// The kind "map" joins the stem "level" to make the label level_map.
TEST_P(SourceTwinFiles, HoldTheBytesAndIncludeTheConstants) {
  const TwinCase& c = GetParam();
  const auto twins = twins_of(c.syntax, "art/level.m", "map", kSmall);
  // Stops the test on a wrong count, as the loop below would otherwise index past the end of
  // c.files.
  ASSERT_EQ(twins.size(), c.files.size());
  for (size_t k = 0; k < twins.size(); ++k) {
    EXPECT_EQ(twins[k].name, c.files[k].name);
    EXPECT_EQ(twins[k].text, c.files[k].text) << c.files[k].name;
  }
}

INSTANTIATE_TEST_SUITE_P(SourceTwins, SourceTwinFiles, testing::ValuesIn(kTwinCases),
                         [](const testing::TestParamInfo<TwinCase>& info) { return info.param.name; });

// The constants of "art/level.m" (3 bytes, 20 x 18 cells) and
// "art/level.f" (32 bytes, 2 characters) in one file, in each syntax.
struct ConstantsCase {
  const char* name;
  SourceSyntax syntax;
  std::string file_name, text;
};

// The values are the test's decimal ones in hexadecimal: 3 is 0003, 20 is 0014, 18 is 0012, 32 is
// 0020. Names are padded to 16 columns, the length of LEVEL_CHARACTERS, before the space and the
// value. sdas has no guards around its lines, unlike the other three.
const ConstantsCase kConstantsCases[] = {
    {"Rgbasm", SourceSyntax::rgbasm, "art/level.inc",
     "; PELTRA: the constants of level.m, level.f\n"
     "; INCLUDE \"level.inc\" to test them before the data; its twins INCLUDE\n"
     "; it too, and each constant is defined once.\n"
     "IF !DEF(LEVEL_MAP_SIZE)\nDEF LEVEL_MAP_SIZE   EQU $0003\nENDC\n"
     "IF !DEF(LEVEL_WIDTH)\nDEF LEVEL_WIDTH      EQU $0014\nENDC\n"
     "IF !DEF(LEVEL_HEIGHT)\nDEF LEVEL_HEIGHT     EQU $0012\nENDC\n"
     "IF !DEF(LEVEL_FONT_SIZE)\nDEF LEVEL_FONT_SIZE  EQU $0020\nENDC\n"
     "IF !DEF(LEVEL_CHARACTERS)\nDEF LEVEL_CHARACTERS EQU $0002\nENDC\n"},
    {"Wla", SourceSyntax::wla, "art/level.inc",
     "; PELTRA: the constants of level.m, level.f\n"
     "; .INCLUDE \"level.inc\" to test them before the data; its twins\n"
     "; .INCLUDE it too, and each constant is defined once.\n"
     ".IFNDEF LEVEL_MAP_SIZE\n.DEFINE LEVEL_MAP_SIZE   $0003\n.ENDIF\n"
     ".IFNDEF LEVEL_WIDTH\n.DEFINE LEVEL_WIDTH      $0014\n.ENDIF\n"
     ".IFNDEF LEVEL_HEIGHT\n.DEFINE LEVEL_HEIGHT     $0012\n.ENDIF\n"
     ".IFNDEF LEVEL_FONT_SIZE\n.DEFINE LEVEL_FONT_SIZE  $0020\n.ENDIF\n"
     ".IFNDEF LEVEL_CHARACTERS\n.DEFINE LEVEL_CHARACTERS $0002\n.ENDIF\n"},
    {"Sdas", SourceSyntax::sdas, "art/level.inc",
     "; PELTRA: the constants of level.m, level.f\n"
     "; .include \"level.inc\" to use them before the data; its twins\n"
     "; .include it too, and a global may be defined again with its value.\n"
     "LEVEL_MAP_SIZE   == 0x0003\nLEVEL_WIDTH      == 0x0014\nLEVEL_HEIGHT     == 0x0012\n"
     "LEVEL_FONT_SIZE  == 0x0020\nLEVEL_CHARACTERS == 0x0002\n"},
    {"C", SourceSyntax::c, "art/level.h",
     "/* PELTRA: the constants of level.m, level.f */\n"
     "/* #include \"level.h\" to test them before the data; its twins' headers\n"
     "   include it too, and each constant is defined once. */\n"
     "#ifndef LEVEL_MAP_SIZE\n#define LEVEL_MAP_SIZE   0x0003\n#endif\n"
     "#ifndef LEVEL_WIDTH\n#define LEVEL_WIDTH      0x0014\n#endif\n"
     "#ifndef LEVEL_HEIGHT\n#define LEVEL_HEIGHT     0x0012\n#endif\n"
     "#ifndef LEVEL_FONT_SIZE\n#define LEVEL_FONT_SIZE  0x0020\n#endif\n"
     "#ifndef LEVEL_CHARACTERS\n#define LEVEL_CHARACTERS 0x0002\n#endif\n"},
};

void PrintTo(const ConstantsCase& test, std::ostream* out) { *out << test.name; }

class SourceConstantsFiles : public testing::TestWithParam<ConstantsCase> {};

// The width and height that the map gives and the font repeats are
// defined once, with the first value.
TEST_P(SourceConstantsFiles, HoldEveryOutputsConstantsOnce) {
  const ConstantsCase& c = GetParam();
  // Both calls below add to this one vector; the second must find the entry that the first made,
  // not append another.
  std::vector<SourceConstantsFile> files;
  add_source_constants(files, c.syntax, "art/level.m", "map", 3, {{"WIDTH", 20}, {"HEIGHT", 18}});
  // 99 differs from the map's 20 on purpose of the check: if the later value won, LEVEL_WIDTH
  // would read 0063 and not 0014.
  add_source_constants(files, c.syntax, "art/level.f", "font", 32, {{"WIDTH", 99}, {"CHARACTERS", 2}});
  // An assertion that ends the test, because files[0] is read next.
  ASSERT_EQ(files.size(), 1u);
  const SourceTwin file = make_source_constants(c.syntax, files[0]);
  EXPECT_EQ(file.name, c.file_name);
  EXPECT_EQ(file.text, c.text);
  // Ties the writer to the recogniser: if the first bytes of a constants file change,
  // is_source_text has to change with them.
  EXPECT_TRUE(is_source_text(c.syntax, file.text));
}

INSTANTIATE_TEST_SUITE_P(SourceTwins, SourceConstantsFiles, testing::ValuesIn(kConstantsCases),
                         [](const testing::TestParamInfo<ConstantsCase>& info) { return info.param.name; });

// Outputs share a constants file when their names up to the last
// extension are one, in one folder; the stem that symbols are made from
// may be one for two files.
TEST(SourceConstants, OneFileForEachNameUpToItsExtension) {
  std::vector<SourceConstantsFile> files;
  // Six outputs give four files. "level.f" and "level" join the entry of "level.m"; "art/level.m"
  // is in another folder. "level-2.m" and "level_2.f" share the stem level_2 but not the name, so
  // they stay apart.
  for (const char* output : {"level.m", "level.f", "art/level.m", "level-2.m", "level_2.f", "level"})
    add_source_constants(files, SourceSyntax::rgbasm, output, "map", 1, {});
  std::vector<std::string> names;
  for (const auto& file : files) names.push_back(file.name);
  // Files keep the order in which their first output was added, and the outputs inside an entry
  // keep theirs.
  EXPECT_EQ(names, (std::vector<std::string>{"level.inc", "art/level.inc", "level-2.inc", "level_2.inc"}));
  EXPECT_EQ(files[0].outputs, (std::vector<std::string>{"level.m", "level.f", "level"}));
  const struct {
    const char* output;
    SourceSyntax syntax;
    const char* constants;
  } cases[] = {{"art/level.m", SourceSyntax::rgbasm, "art/level.inc"},
               {"art/level.m", SourceSyntax::c, "art/level.h"},
               {"my.art/level", SourceSyntax::wla, "my.art/level.inc"},
               {"a.b.c", SourceSyntax::sdas, "a.b.inc"},
               {".m", SourceSyntax::c, ".h"}};
  // Only a dot in the file's own name starts an extension: "my.art/level" keeps its folder whole,
  // "a.b.c" loses just ".c", and ".m" leaves an empty name before ".h".
  for (const auto& test : cases) EXPECT_EQ(source_constants_name(test.syntax, test.output), test.constants);
}

// An include line quotes the file's name; a name it cannot quote gives
// no twins.
TEST(SourceConstants, NamesAnIncludeCanQuote) {
  EXPECT_TRUE(source_can_include("art/level 2.m"));
  EXPECT_TRUE(source_can_include("caf\xc3\xa9.m"));
  EXPECT_TRUE(source_can_include("a\"b/level.m"));  // the folder is not named in the include
  EXPECT_FALSE(source_can_include("a\"b.m"));
  EXPECT_FALSE(source_can_include("a\nb.m"));
  EXPECT_FALSE(source_can_include("a\x7f.m"));
#if !defined(_WIN32)
  // On Windows a backslash parts the folder from the file, as the stem cases show, so there this
  // name would be "b.m" in a folder "a". Elsewhere it is a byte of the name itself.
  EXPECT_FALSE(source_can_include("a\\b.m"));
#endif
}

// The mark is the syntax's comment opening, the word, a colon and a space. Nothing need follow it,
// but a text that stops before the colon does not count, nor does an assembler's mark when the
// syntax is C.
TEST(SourceConstants, OwnTextIsKnownByItsFirstBytes) {
  EXPECT_TRUE(is_source_text(SourceSyntax::rgbasm, "; PELTRA: the constants of a.m\n"));
  EXPECT_TRUE(is_source_text(SourceSyntax::sdas, "; PELTRA: "));
  EXPECT_TRUE(is_source_text(SourceSyntax::c, "/* PELTRA: a.m, 1 byte */"));
  EXPECT_FALSE(is_source_text(SourceSyntax::c, "; PELTRA: a.m"));
  EXPECT_FALSE(is_source_text(SourceSyntax::rgbasm, "; PELTRA"));
  EXPECT_FALSE(is_source_text(SourceSyntax::wla, ""));
  EXPECT_FALSE(is_source_text(SourceSyntax::c, "#define TITLE 1\n"));
}

// The metasprites' twin indexes its frames after the data: the address of
// each frame's count byte. Three frames of 1, 0 and 2 objects.
TEST(SourceTwins, MetaspritesIndexTheirFrames) {
  // Each frame is a count byte and then four bytes for each object. The first starts at 0 and
  // takes 1 + 4 = 5 bytes, the second starts at 5 and takes 1, the third starts at 6 and takes 1 +
  // 8 = 9, which ends at 15, the size of the data. So the index must hold 0, 5 and 6.
  const std::vector<uint8_t> frames = {1, 0xF8, 0xF8, 0, 0, 0, 2, 0, 0, 1, 0, 0, 8, 2, 0x20};
  const std::string rgbasm = twins_of(SourceSyntax::rgbasm, "hero.spr", "metasprites", frames)[0].text;
  // Cuts off the opening comment and the include, which other tests compare. If the label were
  // absent, substr would throw and the test would fail.
  EXPECT_EQ(rgbasm.substr(rgbasm.find("hero_metasprites::")),
            "hero_metasprites::\n"
            "\tDB $01,$f8,$f8,$00,$00,$00,$02,$00,$00,$01,$00,$00,$08,$02,$20\n"
            "hero_frames::\n"
            "\tDW hero_metasprites + $0000\n"
            "\tDW hero_metasprites + $0005\n"
            "\tDW hero_metasprites + $0006\n");
  const std::string wla = twins_of(SourceSyntax::wla, "hero.spr", "metasprites", frames)[0].text;
  EXPECT_EQ(wla.substr(wla.find("hero_frames")),
            "hero_frames:\n\t.dw hero_metasprites + $0000\n\t.dw hero_metasprites + $0005\n"
            "\t.dw hero_metasprites + $0006\n");
  // sdas labels take one more '_' in front, the prefix that SDCC gives to C names, and the index
  // has to refer to the data by that same prefixed label.
  const std::string sdas = twins_of(SourceSyntax::sdas, "hero.spr", "metasprites", frames)[0].text;
  EXPECT_EQ(sdas.substr(sdas.find("_hero_frames")),
            "_hero_frames::\n\t.dw _hero_metasprites + 0x0000\n\t.dw _hero_metasprites + 0x0005\n"
            "\t.dw _hero_metasprites + 0x0006\n");
  const auto c = twins_of(SourceSyntax::c, "hero.spr", "metasprites", frames);
  // The first "};" closes the data array, so what follows it is the index alone.
  EXPECT_EQ(c[0].text.substr(c[0].text.find("};\n") + 3),
            "\nconst unsigned char* const hero_frames[0x0003] = {\n"
            "    hero_metasprites + 0x0000,\n    hero_metasprites + 0x0005,\n    hero_metasprites + 0x0006,\n};\n");
  // The header gives both arrays their lengths by constants' names, which the constants file it
  // includes has to define.
  EXPECT_NE(c[1].text.find("extern const unsigned char hero_metasprites[HERO_METASPRITES_SIZE];\n"
                           "extern const unsigned char* const hero_frames[HERO_FRAMES];\n"),
            std::string::npos);
  // No other kind is indexed, whatever its bytes.
  EXPECT_EQ(twins_of(SourceSyntax::rgbasm, "hero.f", "font", frames)[0].text.find("frames"), std::string::npos);
}

// No frames: an empty index (C: one null pointer); a count past the end
// ends the walk at that frame.
TEST(SourceTwins, MetaspritesWithoutWholeFrames) {
  const std::vector<uint8_t> none;
  EXPECT_TRUE(
      twins_of(SourceSyntax::rgbasm, "e.spr", "metasprites", none)[0].text.ends_with("e_metasprites::\ne_frames::\n"));
  const auto c = twins_of(SourceSyntax::c, "e.spr", "metasprites", none);
  EXPECT_TRUE(c[0].text.ends_with("const unsigned char* const e_frames[1] = {0};  "
                                  "/* no frames; an array holds at least one pointer */\n"));
  // The length is the number 1, matching the single null pointer in the source twin.
  EXPECT_NE(c[1].text.find("extern const unsigned char* const e_frames[1];\n"), std::string::npos);
  // The frame at 0 has no objects, so the next starts at 1. Its count of 3 asks for 12 bytes where
  // one is left: its address is still listed, and no frame is looked for after it.
  const std::vector<uint8_t> cut = {0, 3, 1};
  EXPECT_TRUE(twins_of(SourceSyntax::wla, "e.spr", "metasprites", cut)[0].text.ends_with(
      "e_frames:\n\t.dw e_metasprites + $0000\n\t.dw e_metasprites + $0001\n"));
}

// An empty output keeps its label; C, which has no empty array, holds one
// zero byte.
TEST(SourceTwins, EmptyOutputHasALabelAndNoData) {
  const std::vector<uint8_t> none;
  EXPECT_TRUE(twins_of(SourceSyntax::rgbasm, "e.f", "font", none)[0].text.ends_with("INCLUDE \"e.inc\"\ne_font::\n"));
  EXPECT_TRUE(twins_of(SourceSyntax::wla, "e.f", "font", none)[0].text.ends_with(".INCLUDE \"e.inc\"\ne_font:\n"));
  EXPECT_TRUE(twins_of(SourceSyntax::sdas, "e.f", "font", none)[0].text.ends_with("\t.area _CODE\n_e_font::\n"));
  const auto c = twins_of(SourceSyntax::c, "e.f", "font", none);
  EXPECT_TRUE(c[0].text.ends_with(
      "const unsigned char e_font[1] = {0x00};  /* the output is empty; an array holds at least one byte */\n"));
  // A written 1 and not E_FONT_SIZE, which is 0 for an empty output and could not be the length of
  // a C array.
  EXPECT_NE(c[1].text.find("extern const unsigned char e_font[1];\n"), std::string::npos);
  std::vector<SourceConstantsFile> files;
  add_source_constants(files, SourceSyntax::rgbasm, "e.f", "font", 0, {});
  EXPECT_TRUE(make_source_constants(SourceSyntax::rgbasm, files[0]).text.ends_with(
      "IF !DEF(E_FONT_SIZE)\nDEF E_FONT_SIZE      EQU $0000\nENDC\n"));
}

// The data lines of every syntax: 16 bytes a line, the last one shorter.
TEST(SourceTwins, SixteenBytesALine) {
  // What differs between the syntaxes in a data line. In C a comma ends the last line too; the
  // assemblers have commas only between bytes.
  const struct {
    SourceSyntax syntax;
    std::string line_start, prefix, line_end;
  } forms[] = {{SourceSyntax::rgbasm, "\tDB ", "$", ""},
               {SourceSyntax::wla, "\t.db ", "$", ""},
               {SourceSyntax::sdas, "\t.db ", "0x", ""},
               {SourceSyntax::c, "    ", "0x", ","}};
  // The sizes sit on both sides of a full line: 15 and 16 bytes take one line, 17 takes two, 32
  // still two and 33 three.
  for (size_t size : {1u, 15u, 16u, 17u, 32u, 33u}) {
    std::vector<uint8_t> bytes(size);
    // The bytes run from 0xF0, so the 17th is 0x00 and the 33rd is 0x10: a lost, repeated or
    // misplaced byte at a line break shows up.
    for (size_t k = 0; k < size; ++k) bytes[k] = uint8_t(0xF0 + k);  // wraps at 256
    for (const auto& form : forms) {
      std::string expected;
      for (size_t start = 0; start < size; start += 16) {
        expected += form.line_start;
        for (size_t k = start; k < std::min(size, start + 16); ++k) {
          static const char digits[] = "0123456789abcdef";
          // The digits are made here by hand, apart from the code under test: 0xF1 as a second
          // rgbasm byte gives ",$f1".
          expected += (k > start ? "," : "") + form.prefix + digits[bytes[k] >> 4] + digits[bytes[k] & 15];
        }
        expected += form.line_end + "\n";
      }
      const std::string text = twins_of(form.syntax, "x.m", "map", bytes)[0].text;
      // The first line start followed by a number's prefix is where the data begins. The kind is
      // "map", which has no index behind its data, so the rest of the text is data lines, plus the
      // closing line in C.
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
  // Covers the least width and beyond: 0 is padded to 0x0000, while 0x12345 takes five digits and
  // the largest 32-bit value eight. "zero" must be put in capitals, and the space in "two words"
  // must become '_'.
  const std::vector<SourceConstant> constants = {{"zero", 0}, {"BIG", 0x12345}, {"LAST", 0xFFFFFFFF},
                                                 {"two words", 0x10000}};
  std::vector<SourceConstantsFile> files;
  // The size, here 1, is written before the constants given. Its name is longer than the 16
  // columns, so a single space follows it.
  add_source_constants(files, SourceSyntax::sdas, "2nd-level.A", "attributes", 1, constants);
  EXPECT_TRUE(make_source_constants(SourceSyntax::sdas, files[0]).text.ends_with(
      "_2ND_LEVEL_ATTRIBUTES_SIZE == 0x0001\n"
      "_2ND_LEVEL_ZERO  == 0x0000\n"
      "_2ND_LEVEL_BIG   == 0x12345\n"
      "_2ND_LEVEL_LAST  == 0xffffffff\n"
      "_2ND_LEVEL_TWO_WORDS == 0x10000\n"));
  // The label has two underscores, one from the stem's leading digit and one from sdas; the module
  // name has only the first. The include line names the real file, with its hyphen, and not the
  // stem.
  EXPECT_TRUE(twins_of(SourceSyntax::sdas, "2nd-level.A", "attributes", {0x80})[0].text.ends_with(
      "\t.module _2nd_level_attributes\n"
      "\t.include \"2nd-level.inc\"\n"
      "\t.area _CODE\n"
      "__2nd_level_attributes::\n"
      "\t.db 0x80\n"));
}

// The first line names the output's file alone, each control byte shown as
// '?' so that the comment cannot end before the line does.
TEST(SourceTwins, FirstLineNamesTheFileOnItsOwnLine) {
  const std::vector<uint8_t> one = {0};
  // 28 characters reach just into the second line, so "; I" shows that the line break comes from
  // the writer and not from the name. A single byte is "1 byte", without the plural.
  EXPECT_EQ(twins_of(SourceSyntax::rgbasm, "deep/er/a\nb\x7f.m", "map", one)[0].text.substr(0, 28),
            "; PELTRA: a?b?.m, 1 byte\n; I");
  const auto c = twins_of(SourceSyntax::c, "deep/a\rb.m", "map", one);
  // Only the comment is altered: the file's name keeps its control byte. source_can_include is a
  // separate question for the caller, as make_source_twins gives twins for this name all the same.
  EXPECT_EQ(c[0].name, "deep/a\rb.m.c");
  EXPECT_EQ(c[0].text.substr(0, c[0].text.find('\n') + 1), "/* PELTRA: a?b.m, 1 byte */\n");
  EXPECT_EQ(c[1].text.substr(0, c[1].text.find('\n') + 1), "/* PELTRA: a?b.m, 1 byte */\n");
  std::vector<SourceConstantsFile> files;
  // The constants file lists its outputs' names in its first line, so it needs the same
  // replacement.
  add_source_constants(files, SourceSyntax::c, "deep/a\rb.m", "map", 1, {});
  const std::string text = make_source_constants(SourceSyntax::c, files[0]).text;
  EXPECT_EQ(text.substr(0, text.find('\n') + 1), "/* PELTRA: the constants of a?b.m */\n");
}

}  // namespace
