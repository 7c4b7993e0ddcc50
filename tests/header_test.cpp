/*
 * Checks the path from command line options to the bytes of a cartridge header, and the lines that
 * tell what is wrong with a header. Options are read into fields, the fields are checked against
 * each other, and only then are they written into a bank, so most field tests make those calls in
 * that order. Messages go to a temporary file whose whole text is compared, which makes an extra
 * or missing line fail. A known good bank with its own copy of the logo and its own checksum sum
 * is the base that the header checks damage.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "boot_logo.hpp"
#include "cartridge_types.hpp"
#include "dorn_vik_options.hpp"
#include "header_check.hpp"
#include "header_fields.hpp"
#include "padding.hpp"
#include "test_kit.hpp"

namespace {

using kit::text_of;

// The header checksum worked out here, apart from the tool's own.
uint8_t header_sum(const std::vector<uint8_t>& bank) {
  // Each of the 25 bytes from 0x134 to 0x14C takes itself and 1 more away, modulo 256. Zeros
  // throughout give -25, which is 0xE7.
  int x = 0;
  for (size_t i = 0x134; i <= 0x14C; ++i) x = (x - bank[i] - 1) & 0xFF;
  return uint8_t(x);
}

// A bank 0 that starts on the hardware: the logo, ROM only, no RAM, size
// code 0, and its header checksum.
std::vector<uint8_t> good_bank() {
  // Zeros already stand for ROM only, size code 0 (32768 bytes) and no RAM, so just the logo,
  // title and checksum need writing.
  std::vector<uint8_t> bank(0x4000, 0);
  const uint8_t logo[48] = {
      0xCE, 0xED, 0x66, 0x66, 0xCC, 0x0D, 0x00, 0x0B, 0x03, 0x73, 0x00, 0x83, 0x00, 0x0C, 0x00, 0x0D,
      0x00, 0x08, 0x11, 0x1F, 0x88, 0x89, 0x00, 0x0E, 0xDC, 0xCC, 0x6E, 0xE6, 0xDD, 0xDD, 0xD9, 0x99,
      0xBB, 0xBB, 0x67, 0x63, 0x6E, 0x0E, 0xEC, 0xCC, 0xDD, 0xDC, 0x99, 0x9F, 0xBB, 0xB9, 0x33, 0x3E};
  std::copy(std::begin(logo), std::end(logo), bank.begin() + 0x104);
  const char title[] = "GOOD GAME";
  // Nine characters without the closing zero of the literal; the rest of the title stays zero from
  // the fill.
  std::copy(title, title + 9, bank.begin() + 0x134);
  // This comes last because the sum covers the title and every other byte up to 0x14C. A test that
  // changes one of those has to work it out again.
  bank[0x14D] = header_sum(bank);
  return bank;
}

TEST(BootLogo, IsWrittenAndKnown) {
  // 0x150 bytes are just the header area. The fill of 0x55 is not a logo and shows any write
  // outside 0x104 to 0x133.
  std::vector<uint8_t> bank(0x150, 0x55);
  EXPECT_FALSE(has_boot_logo(bank.data()));
  write_boot_logo(bank.data());
  EXPECT_TRUE(has_boot_logo(bank.data()));
  const std::vector<uint8_t> good = good_bank();
  // Writing and recognising could agree on the same wrong bytes, so the result is also held
  // against the copy spelled out in good_bank.
  EXPECT_EQ(std::vector<uint8_t>(bank.begin() + 0x104, bank.begin() + 0x134),
            std::vector<uint8_t>(good.begin() + 0x104, good.begin() + 0x134));
  // Nothing around it changes.
  EXPECT_EQ(bank[0x103], 0x55);
  EXPECT_EQ(bank[0x134], 0x55);
}

TEST(Padding, NextPowerOfTwoFrom32KiB) {
  struct Case {
    uint64_t length, padded;
    uint8_t code;
  };
  // Each size is 32768 shifted left by its code: 49152 goes up to 65536, code 1, and one byte over
  // 1 MiB goes up to 2 MiB, code 6. A length that is already such a size stays, and an empty image
  // still gets 32768.
  const Case cases[] = {
      {0, 32768, 0},          {0x150, 32768, 0},           {32768, 32768, 0},   {32769, 65536, 1},
      {49152, 65536, 1},      {65536, 65536, 1},           {1 << 20, 1 << 20, 5}, {(1 << 20) + 1, 2 << 20, 6},
      {(8 << 20) - 1, 8 << 20, 8}, {8 << 20, 8 << 20, 8},
  };
  // The three functions have to agree: length to padded size, that size to its code, and the code
  // back to the same size.
  for (const Case& c : cases) {
    EXPECT_EQ(padded_length(c.length), c.padded) << c.length;
    EXPECT_EQ(size_code_of(c.padded), c.code) << c.length;
    EXPECT_EQ(bytes_for_size_code(c.code), c.padded) << c.length;
  }
  // No size code gives more than 8 MiB.
  EXPECT_EQ(padded_length((8 << 20) + 1), 0u);
  EXPECT_EQ(bytes_for_size_code(9), 0u);
  EXPECT_EQ(bytes_for_size_code(0x52), 0u);
}

TEST(CartridgeTypes, NamesForgiveCaseAndSeparators) {
  struct Case {
    const char* name;
    int code;  // -1: no type
  };
  // Case, plus signs, underscores and spaces do not count, but the parts and their order do.
  // RAM+MBC1 is therefore no type, nor is MBC1+BATTERY, a pair without a code of its own. A dash
  // is not a separator, and a name of separators alone matches nothing.
  const Case cases[] = {
      {"ROM", 0x00},
      {"rom_only", 0x00},
      {"ROM ONLY", 0x00},
      {"MBC1", 0x01},
      {"mbc1+ram", 0x02},
      {"MBC1+RAM+BATTERY", 0x03},
      {"mbc1_ram_battery", 0x03},
      {"Mbc1 Ram Battery", 0x03},
      {"MBC1RAMBATTERY", 0x03},
      {"MBC2", 0x05},
      {"MBC3+TIMER+RAM+BATTERY", 0x10},
      {"mbc3_timer_battery", 0x0F},
      {"MBC5+RUMBLE+RAM+BATTERY", 0x1E},
      {"mbc5", 0x19},
      {"MBC7+SENSOR+RUMBLE+RAM+BATTERY", 0x22},
      {"pocket camera", 0xFC},
      {"tama5", 0xFD},
      {"BANDAI_TAMA5", 0xFD},
      {"huc1+ram+battery", 0xFF},
      {"MBC4", -1},
      {"MBC1+BATTERY", -1},
      {"RAM+MBC1", -1},
      {"", -1},
      {"+_ ", -1},
      {"MBC1-RAM", -1},
  };
  for (const Case& c : cases) {
    const CartridgeType* type = cartridge_type_named(c.name);
    if (c.code < 0) {
      EXPECT_EQ(type, nullptr) << c.name;
    } else {
      // ASSERT ends the test here, because the next line reads through the pointer.
      ASSERT_NE(type, nullptr) << c.name;
      EXPECT_EQ(type->code, c.code) << c.name;
      // Looking up by name and by code must give the very same entry, so the pointers themselves
      // are compared.
      EXPECT_EQ(cartridge_type_of(uint8_t(c.code)), type) << c.name;
    }
  }
  // Gaps between known codes give null, so a caller has to test the result before using it.
  EXPECT_EQ(cartridge_type_of(0x04), nullptr);
  EXPECT_EQ(cartridge_type_of(0x21), nullptr);
}

TEST(CartridgeTypes, RamSizesForMessages) {
  EXPECT_EQ(ram_sizes_of(*cartridge_type_of(0x00)), "none");
  EXPECT_EQ(ram_sizes_of(*cartridge_type_of(0x03)), "2, 8 or 32 KiB");
  // Sizes are listed by amount and not by code: 64 KiB is code 5 and 128 KiB is code 4, yet 64
  // comes first.
  EXPECT_EQ(ram_sizes_of(*cartridge_type_of(0x13)), "2, 8, 32 or 64 KiB");
  EXPECT_EQ(ram_sizes_of(*cartridge_type_of(0x1B)), "2, 8, 32, 64 or 128 KiB");
  EXPECT_EQ(ram_sizes_of(*cartridge_type_of(0x09)), "2 or 8 KiB");
  EXPECT_STREQ(ram_size_name(0), "none");
  EXPECT_STREQ(ram_size_name(4), "128 KiB");
  EXPECT_STREQ(ram_size_name(5), "64 KiB");
  // Code 5 is the last with a name; past it the result is null.
  EXPECT_EQ(ram_size_name(6), nullptr);
}

// One option on a bank of zeros: the bytes it sets, and nothing else.
struct FieldCase {
  // It becomes part of the test's name, where the framework takes only letters, digits and
  // underscores, and it must be unique in its table.
  const char* name;
  // Read in this order, so a later option can replace an earlier one.
  std::vector<std::string> arguments;
  std::vector<std::pair<size_t, uint8_t>> bytes;  // offset, value; every other byte stays 0
};

std::string name_of(const testing::TestParamInfo<FieldCase>& info) { return info.param.name; }

// The instantiation puts HeaderFields/ before this name, so the plain tests below can use
// FieldOptions as their suite without a clash.
class FieldOptions : public testing::TestWithParam<FieldCase> {};

TEST_P(FieldOptions, SetTheirBytesOnly) {
  const FieldCase& c = GetParam();
  // Collects what the calls say, so that a silent success can be checked at the end.
  std::FILE* messages = std::tmpfile();
  DornVikOptions options;
  for (const std::string& argument : c.arguments)
    ASSERT_EQ(read_option(argument, options, messages), OptionRead::read) << argument;
  // A reference into the options, so it shows whatever the reading has put there.
  const HeaderFields& fields = options.fields;
  ASSERT_TRUE(fields_agree(fields, messages));
  // True even where the bytes written are all zero, as with an empty title: asking for a field
  // counts, not the value.
  EXPECT_TRUE(fields.sets_bytes());
  // On a bank of zeros a zero that was written looks like a byte left alone. Tests of zeros that
  // must be written use another fill.
  std::vector<uint8_t> bank(0x4000, 0);
  ASSERT_TRUE(apply_fields(fields, bank.data(), "game.gb", messages));
  std::vector<uint8_t> want(0x4000, 0);
  for (const auto& [offset, value] : c.bytes) want[offset] = value;
  // The casts make a failure print numbers instead of characters, and the offset is shown in
  // hexadecimal as in the table.
  for (size_t i = 0; i < bank.size(); ++i) EXPECT_EQ(int(bank[i]), int(want[i])) << "at " << std::hex << i;
  EXPECT_EQ(text_of(messages), "");
  std::fclose(messages);
}

std::vector<std::pair<size_t, uint8_t>> text_at(size_t offset, const std::string& text) {
  std::vector<std::pair<size_t, uint8_t>> bytes;
  for (size_t i = 0; i < text.size(); ++i) bytes.emplace_back(offset + i, uint8_t(text[i]));
  return bytes;
}

// The first list is taken by value so that the second can be appended to it without touching the
// caller's.
std::vector<std::pair<size_t, uint8_t>> joined(std::vector<std::pair<size_t, uint8_t>> a,
                                               const std::vector<std::pair<size_t, uint8_t>>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// All 48 logo bytes, zeros included, taken from the copy in good_bank and not from the code under
// test.
std::vector<std::pair<size_t, uint8_t>> logo_bytes() {
  const std::vector<uint8_t> good = good_bank();
  std::vector<std::pair<size_t, uint8_t>> bytes;
  for (size_t i = 0x104; i < 0x134; ++i) bytes.emplace_back(i, good[i]);
  return bytes;
}

// Some options reach further than their name. --sgb and --licensee both put 0x33 in the old
// licensee byte at 0x14B. For --ram a bare 3 is a code, while 8 is a size and becomes code 2; 2
// KiB needs its unit, as a bare 2 would be a code. --mbc=ROM after 0x1B leaves zero, since the
// later one counts. --fix gives the logo alone, so apply_fields leaves the checksums to its
// caller.
INSTANTIATE_TEST_SUITE_P(
    HeaderFields, FieldOptions,
    testing::ValuesIn(std::vector<FieldCase>{
        {"Title", {"--title=HELLO"}, text_at(0x134, "HELLO")},
        {"TitleOf16", {"--title=ABCDEFGHIJKLMNOP"}, text_at(0x134, "ABCDEFGHIJKLMNOP")},
        {"EmptyTitle", {"--title="}, {}},
        {"Maker", {"--maker=ABCD"}, text_at(0x13F, "ABCD")},
        {"TitleOf11BesideMaker", {"--title=ELEVEN CHAR", "--maker=WXYZ"},
         joined(text_at(0x134, "ELEVEN CHAR"), text_at(0x13F, "WXYZ"))},
        {"CgbCompatible", {"--cgb=compatible"}, {{0x143, 0x80}}},
        {"CgbOnly", {"--cgb=only"}, {{0x143, 0xC0}}},
        {"TitleOf15BesideCgb", {"--cgb=only", "--title=FIFTEEN CHARS!!"},
         joined(text_at(0x134, "FIFTEEN CHARS!!"), {{0x143, 0xC0}})},
        {"Sgb", {"--sgb"}, {{0x146, 0x03}, {0x14B, 0x33}}},
        {"SgbWithOldLicensee33", {"--sgb", "--old-licensee=0x33"}, {{0x146, 0x03}, {0x14B, 0x33}}},
        {"Licensee", {"--licensee=01"}, {{0x144, '0'}, {0x145, '1'}, {0x14B, 0x33}}},
        {"OldLicenseeDecimal", {"--old-licensee=1"}, {{0x14B, 0x01}}},
        {"OldLicenseeHex", {"--old-licensee=0xA4"}, {{0x14B, 0xA4}}},
        {"OldLicenseeDollar", {"--old-licensee=$ff"}, {{0x14B, 0xFF}}},
        {"MbcByName", {"--mbc=mbc5_ram_battery"}, {{0x147, 0x1B}}},
        {"MbcByNumber", {"--mbc=0x13"}, {{0x147, 0x13}}},
        {"MbcByDecimal", {"--mbc=25"}, {{0x147, 0x19}}},
        {"MbcRomIsZero", {"--mbc=0x1B", "--mbc=ROM"}, {}},
        {"RamCode", {"--ram=3"}, {{0x149, 0x03}}},
        {"RamSize8", {"--ram=8"}, {{0x149, 0x02}}},
        {"RamSize32", {"--ram=32"}, {{0x149, 0x03}}},
        {"RamSize64", {"--ram=64"}, {{0x149, 0x05}}},
        {"RamSize128", {"--ram=128"}, {{0x149, 0x04}}},
        {"RamSize2KiB", {"--ram=2K"}, {{0x149, 0x01}}},
        {"RamSize8KiB", {"--ram=8KiB"}, {{0x149, 0x02}}},
        {"Overseas", {"--overseas"}, {{0x14A, 0x01}}},
        {"Version", {"--version=7"}, {{0x14C, 0x07}}},
        {"FixLogo", {"--fix-logo"}, logo_bytes()},
        {"FixWritesTheLogo", {"--fix"}, logo_bytes()},
    }),
    name_of);

// The Japanese flag is the value 0, which a bank of zeros could not show. The fill of 0xEE proves
// that 0x14A is written and the bytes checked around it are not.
TEST(FieldOptions, JapaneseOnItsOwn) {
  DornVikOptions options;
  std::FILE* messages = std::tmpfile();
  ASSERT_EQ(read_option("--japanese", options, messages), OptionRead::read);
  const HeaderFields& fields = options.fields;
  ASSERT_TRUE(fields_agree(fields, messages));
  std::vector<uint8_t> bank(0x4000, 0xEE);
  ASSERT_TRUE(apply_fields(fields, bank.data(), "game.gb", messages));
  EXPECT_EQ(bank[0x14A], 0x00);
  EXPECT_EQ(bank[0x149], 0xEE);
  EXPECT_EQ(bank[0x14B], 0xEE);
  std::fclose(messages);
}

// Both options act on the file as a whole. A run with only these has fields set but no header byte
// to write, which is what sets_bytes tells apart.
TEST(FieldOptions, PadAndInPlaceSetNoField) {
  DornVikOptions options;
  const HeaderFields& fields = options.fields;
  std::FILE* messages = std::tmpfile();
  ASSERT_EQ(read_option("--pad", options, messages), OptionRead::read);
  EXPECT_EQ(fields.pad, 0xFF);
  // A second --pad replaces the 0xFF that the option has without a value.
  ASSERT_EQ(read_option("--pad=0", options, messages), OptionRead::read);
  EXPECT_EQ(fields.pad, 0x00);
  ASSERT_EQ(read_option("--in-place", options, messages), OptionRead::read);
  EXPECT_TRUE(fields.in_place);
  EXPECT_FALSE(fields.sets_bytes());
  std::fclose(messages);
}

// A refused option or combination and its message.
struct RefusedCase {
  const char* name;
  std::vector<std::string> arguments;
  // The whole text expected, so a second message after the first refusal fails the test.
  std::string message;
};

// An unknown option's line, and the usage line after it.
std::string unknown(const char* line) { return std::string(line) + usage_line; }

std::string refused_name(const testing::TestParamInfo<RefusedCase>& info) { return info.param.name; }

class RefusedOptions : public testing::TestWithParam<RefusedCase> {};

// The whole command line is read, as the run reads it: the first refusal
// is told and ends the reading.
TEST_P(RefusedOptions, SayWhy) {
  const RefusedCase& c = GetParam();
  std::FILE* messages = std::tmpfile();
  // The first argument is the program's name, as in a real command line, and the options follow
  // it.
  std::vector<std::string> arguments = {"dorn_vik"};
  arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
  DornVikOptions options;
  std::vector<std::string> names;
  // Reading the whole line, not single options, also brings in the checks between options, such as
  // --japanese beside --overseas.
  EXPECT_FALSE(read_command_line(arguments, options, names, messages));
  EXPECT_EQ(text_of(messages), c.message);
  std::fclose(messages);
}

// A title has room for 16 characters, 15 beside --cgb and 11 beside --maker; with both, the 11
// counts. A number is told back as the byte it was read as, so --old-licensee=1 appears as 0x01.
// --rad is one letter from both --ram and --pad, and a tie suggests neither. A flag given a value
// is unknown as a whole, but the flag is still suggested.
INSTANTIATE_TEST_SUITE_P(
    HeaderFields, RefusedOptions,
    testing::ValuesIn(std::vector<RefusedCase>{
        {"TitleOf17", {"--title=ABCDEFGHIJKLMNOPQ"},
         "--title=ABCDEFGHIJKLMNOPQ is 17 characters, more than the 16 that fit in a title !\n"},
        {"TitleOf16BesideCgb", {"--title=ABCDEFGHIJKLMNOP", "--cgb=compatible"},
         "--title=ABCDEFGHIJKLMNOP is 16 characters, more than the 15 that fit beside --cgb !\n"},
        {"TitleOf12BesideMaker", {"--maker=ABCD", "--title=TWELVE CHARS"},
         "--title=TWELVE CHARS is 12 characters, more than the 11 that fit beside --maker !\n"},
        {"TitleNotAscii", {"--title=CAF\xC3\x89"},
         "--title=CAF\xC3\x89: a title is ASCII letters, digits, spaces and punctuation !\n"},
        {"TitleWithLineBreak", {"--title=A\nB"},
         "--title=A\nB: a title is ASCII letters, digits, spaces and punctuation !\n"},
        {"TitleWithoutValue", {"--title"}, "--title needs a value: --title=TEXT !\n"},
        {"MakerOf3", {"--maker=ABC"}, "--maker=ABC: a maker code is 4 ASCII characters !\n"},
        {"MakerOf5", {"--maker=ABCDE"}, "--maker=ABCDE: a maker code is 4 ASCII characters !\n"},
        {"LicenseeOf1", {"--licensee=1"}, "--licensee=1: a licensee code is 2 ASCII characters !\n"},
        {"CgbUnknown", {"--cgb=yes"}, "--cgb=yes: give --cgb=compatible or --cgb=only !\n"},
        {"CgbWithoutValue", {"--cgb"}, "--cgb needs a value: --cgb=compatible|only !\n"},
        {"OldLicensee256", {"--old-licensee=256"},
         "--old-licensee=256: give a number from 0 to 255 (decimal, or hexadecimal after 0x or $) !\n"},
        {"OldLicenseeEmpty", {"--old-licensee="},
         "--old-licensee=: give a number from 0 to 255 (decimal, or hexadecimal after 0x or $) !\n"},
        {"OldLicenseeNegative", {"--old-licensee=-1"},
         "--old-licensee=-1: give a number from 0 to 255 (decimal, or hexadecimal after 0x or $) !\n"},
        {"VersionHexWithoutDigits", {"--version=0x"},
         "--version=0x: give a number from 0 to 255 (decimal, or hexadecimal after 0x or $) !\n"},
        {"PadNotANumber", {"--pad=FF"},
         "--pad=FF: give a number from 0 to 255 (decimal, or hexadecimal after 0x or $) !\n"},
        {"OldLicenseeBesideSgb", {"--sgb", "--old-licensee=1"}, "--old-licensee=0x01: --sgb needs 0x33 there !\n"},
        {"OldLicenseeBesideLicensee", {"--old-licensee=0", "--licensee=AB"},
         "--old-licensee=0x00: --licensee needs 0x33 there !\n"},
        {"JapaneseAndOverseas", {"--japanese", "--overseas"}, "--japanese and --overseas: give one of the two !\n"},
        {"RamCode6", {"--ram=6"}, "--ram=6: give a code from 0 to 5 or a size of 0, 8, 32, 64 or 128 KiB !\n"},
        {"RamSize16", {"--ram=16"}, "--ram=16: give a code from 0 to 5 or a size of 0, 8, 32, 64 or 128 KiB !\n"},
        {"RamSize3KiB", {"--ram=3K"}, "--ram=3K: give a code from 0 to 5 or a size of 0, 8, 32, 64 or 128 KiB !\n"},
        {"MbcPastAByte", {"--mbc=256"},
         "--mbc=256 is no cartridge type: give a number from 0 to 255 or one of these names\n"
         "  00 ROM (or ROM_ONLY)\n  01 MBC1\n  02 MBC1+RAM\n  03 MBC1+RAM+BATTERY\n  05 MBC2\n"
         "  06 MBC2+BATTERY\n  08 ROM+RAM\n  09 ROM+RAM+BATTERY\n  0B MMM01\n  0C MMM01+RAM\n"
         "  0D MMM01+RAM+BATTERY\n  0F MBC3+TIMER+BATTERY\n  10 MBC3+TIMER+RAM+BATTERY\n  11 MBC3\n"
         "  12 MBC3+RAM\n  13 MBC3+RAM+BATTERY\n  19 MBC5\n  1A MBC5+RAM\n  1B MBC5+RAM+BATTERY\n"
         "  1C MBC5+RUMBLE\n  1D MBC5+RUMBLE+RAM\n  1E MBC5+RUMBLE+RAM+BATTERY\n  20 MBC6\n"
         "  22 MBC7+SENSOR+RUMBLE+RAM+BATTERY\n  FC POCKET_CAMERA\n  FD BANDAI_TAMA5 (or TAMA5)\n  FE HUC3\n"
         "  FF HUC1+RAM+BATTERY\n"},
        // The title's room is that beside the flags given, wherever they stand.
        {"TitleOf17BeforeCgb", {"--title=ABCDEFGHIJKLMNOPQ", "--cgb=compatible"},
         "--title=ABCDEFGHIJKLMNOPQ is 17 characters, more than the 15 that fit beside --cgb !\n"},
        {"TitleOf17BeforeMaker", {"--title=ABCDEFGHIJKLMNOPQ", "--cgb=only", "--maker=ABCD"},
         "--title=ABCDEFGHIJKLMNOPQ is 17 characters, more than the 11 that fit beside --maker !\n"},
        // An unknown option names the nearest known one, when one is near
        // and no other is as near.
        {"NearAnOption", {"--fixx"}, unknown("unknown option --fixx (did you mean --fix?)\n")},
        {"NearAnOptionWithValue", {"--titel=GAME"}, unknown("unknown option --titel=GAME (did you mean --title?)\n")},
        {"OptionInOtherCase", {"--FIX-HEADER"}, unknown("unknown option --FIX-HEADER (did you mean --fix-header?)\n")},
        {"FlagWithValue", {"--sgb=1"}, unknown("unknown option --sgb=1 (did you mean --sgb?)\n")},
        {"InPlaceWithValue", {"--in-place=x"}, unknown("unknown option --in-place=x (did you mean --in-place?)\n")},
        {"FarFromAll", {"--pad-value=1"}, unknown("unknown option --pad-value=1\n")},
        {"TwoAsNear", {"--rad"}, unknown("unknown option --rad\n")},
        {"NoName", {"--"}, unknown("unknown option --\n")},
        {"HelpBesideOthers", {"--fix", "--help"}, unknown("unknown option --help\n")},
        {"VersionWithoutValue", {"--version"}, unknown("unknown option --version\n")},
        {"OnlyTheFirstRefusal", {"--fixx", "--title=ABCDEFGHIJKLMNOPQ"},
         unknown("unknown option --fixx (did you mean --fix?)\n")},
        // So does a misspelt word of a fixed list.
        {"CgbValueNear", {"--cgb=compatibel"},
         unknown("unknown option --cgb=compatibel (did you mean --cgb=compatible?)\n")},
        {"CgbValueTransposed", {"--cgb=onyl"}, unknown("unknown option --cgb=onyl (did you mean --cgb=only?)\n")},
        {"MbcNameNear", {"--mbc=mbc5+ram+batery"},
         unknown("unknown option --mbc=mbc5+ram+batery (did you mean --mbc=MBC5+RAM+BATTERY?)\n")},
        {"MbcOtherNameNear", {"--mbc=TAMA4"}, unknown("unknown option --mbc=TAMA4 (did you mean --mbc=TAMA5?)\n")},
    }),
    refused_name);

// MBC4 is one character from several names, such as MBC3 and MBC5, so no single one is suggested
// and the full list is printed.
TEST(FieldOptions, UnknownMapperNameListsTheNames) {
  std::FILE* messages = std::tmpfile();
  DornVikOptions options;
  const HeaderFields& fields = options.fields;
  EXPECT_EQ(read_option("--mbc=MBC4", options, messages), OptionRead::refused);
  const std::string text = text_of(messages);
  // Only the first line is compared exactly; one entry from further down then shows that the list
  // follows.
  EXPECT_EQ(text.substr(0, text.find('\n') + 1),
            "--mbc=MBC4 is no cartridge type: give a number from 0 to 255 or one of these names\n");
  EXPECT_NE(text.find("  1E MBC5+RUMBLE+RAM+BATTERY\n"), std::string::npos);
  // A refused value must leave the field unset, or it could still be written.
  EXPECT_FALSE(fields.cartridge_type);
  std::fclose(messages);
}

TEST(FieldOptions, TitleFillsItsRoomWithZeros) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    // The byte at 0x143 before the run. With 0x80 or 0xC0 it is a colour flag that the title must
    // leave alone; 0x41 is just a letter of an old title.
    uint8_t flag_before;
    // Bytes that belong to the title: 16 reach 0x143, 15 stop before the colour flag, and 11 stop
    // before the maker code at 0x13F.
    size_t room;
  };
  const Case cases[] = {
      {"plain", {"--title=AB"}, 0x41, 16},
      {"image's own flag kept", {"--title=AB"}, 0x80, 15},
      {"image's own flag, only", {"--title=AB"}, 0xC0, 15},
      {"flag asked for", {"--title=AB", "--cgb=only"}, 0x41, 15},
      {"beside a maker code", {"--title=AB", "--maker=WXYZ"}, 0x41, 11},
  };
  for (const Case& c : cases) {
    std::FILE* messages = std::tmpfile();
    DornVikOptions options;
    const HeaderFields& fields = options.fields;
    // The results are not looked at here, because a refusal would leave a message and the text
    // must be empty at the end.
    for (const std::string& argument : c.arguments) read_option(argument, options, messages);
    // The fill is the letter A, so anything left of an older, longer title would show behind the
    // new one.
    std::vector<uint8_t> bank(0x4000, 0x41);
    bank[0x143] = c.flag_before;
    ASSERT_TRUE(apply_fields(fields, bank.data(), "game.gb", messages)) << c.name;
    EXPECT_EQ(bank[0x134], 'A') << c.name;
    EXPECT_EQ(bank[0x135], 'B') << c.name;
    // Starts after the two letters written. With a room of 11 it ends at 0x13E, the byte before
    // the maker code.
    for (size_t i = 0x136; i < 0x134 + c.room; ++i) EXPECT_EQ(bank[i], 0) << c.name << " at " << i;
    if (c.room == 11) {
      EXPECT_EQ(std::string(bank.begin() + 0x13F, bank.begin() + 0x143), "WXYZ") << c.name;
    }
    if (c.room == 15) {
      // A flag asked for replaces the old one; without one, the image's own flag has to survive
      // the title.
      EXPECT_EQ(bank[0x143], fields.cgb_flag ? *fields.cgb_flag : c.flag_before) << c.name;
    }
    // The bytes just before the title and just after 0x143 show that the filling stays within its
    // bounds.
    EXPECT_EQ(bank[0x133], 0x41) << c.name;
    EXPECT_EQ(bank[0x144], 0x41) << c.name;
    EXPECT_EQ(text_of(messages), "") << c.name;
    std::fclose(messages);
  }
}

TEST(FieldOptions, SixteenCharactersKeepTheImagesColorFlag) {
  std::FILE* messages = std::tmpfile();
  DornVikOptions options;
  const HeaderFields& fields = options.fields;
  read_option("--title=ABCDEFGHIJKLMNOP", options, messages);
  // The options agree among themselves, as 16 characters fit when no flag is asked for. The
  // conflict is in the image, so only apply_fields can find it.
  ASSERT_TRUE(fields_agree(fields, messages));
  std::vector<uint8_t> bank(0x4000, 0);
  bank[0x143] = 0x80;
  const std::vector<uint8_t> before = bank;
  // The refusal has to come before the first write: the bank is compared whole, so a title written
  // in part would fail.
  EXPECT_FALSE(apply_fields(fields, bank.data(), "game.gb", messages));
  EXPECT_EQ(bank, before);
  EXPECT_EQ(text_of(messages),
            "--title=ABCDEFGHIJKLMNOP is 16 characters: game.gb has a Game Boy Color flag at 0x143, beside which 15 "
            "fit !\n");
  std::fclose(messages);
}

// A damaged header and the one problem line it gives.
struct ProblemCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table cannot capture anything. It gets the
  // facts too, because checksum and length problems are not in the bank.
  void (*damage)(std::vector<uint8_t>& bank, ImageFacts& facts);
  const char* line;  // null: no problem
};

std::string problem_name(const testing::TestParamInfo<ProblemCase>& info) { return info.param.name; }

class HeaderProblems : public testing::TestWithParam<ProblemCase> {};

TEST_P(HeaderProblems, OneLineEach) {
  // The damage is done to a fresh good bank each time, so a line can only come from that one
  // change.
  const ProblemCase& c = GetParam();
  std::vector<uint8_t> bank = good_bank();
  // Equal checksums and a length of 32768, which is what size code 0 gives, so the facts cause no
  // line of their own until a case changes them.
  ImageFacts facts{0x1234, 0x1234, 32768, true};
  c.damage(bank, facts);
  // The header checksum stays right: its own problem is a test below.
  bank[0x14D] = header_sum(bank);
  const std::vector<std::string> lines = header_problems(bank.data(), facts);
  // Null asks for no lines at all. In both branches the full list is compared, so a change that
  // sets off a second problem fails as well.
  if (!c.line) {
    EXPECT_EQ(lines, std::vector<std::string>{});
  } else {
    EXPECT_EQ(lines, std::vector<std::string>{c.line});
  }
}

using B = std::vector<uint8_t>;
// A blank logo differs in 42 bytes and not 48, because six of the logo's bytes are zero. An image
// longer than its size code is a problem only when past_repeats is false. 0xC9 at 0x143 has the
// top bit set and is read as a flag, while a letter A there is an ordinary sixteenth character.
// RAM is held against what the mapper takes, except for type FC.
INSTANTIATE_TEST_SUITE_P(
    HeaderCheck, HeaderProblems,
    testing::ValuesIn(std::vector<ProblemCase>{
        {"Good", [](B&, ImageFacts&) {}, nullptr},
        {"LogoMissing", [](B& b, ImageFacts&) { std::fill(b.begin() + 0x104, b.begin() + 0x134, 0); },
         "boot logo at 0x104: 42 of its 48 bytes differ, the cartridge does not start\n"},
        {"LogoLastByte", [](B& b, ImageFacts&) { b[0x133] ^= 1; },
         "boot logo at 0x104: 1 of its 48 bytes differ, the cartridge does not start\n"},
        {"UnknownMapper", [](B& b, ImageFacts&) { b[0x147] = 0x04; },
         "cartridge type 04 at 0x147: no known mapper\n"},
        {"GlobalChecksum", [](B&, ImageFacts& f) { f.stored_crc = 0xFFFF; },
         "global checksum at 0x14E: stored FFFF, computed 1234\n"},
        {"ImageShorterThanSizeCode", [](B& b, ImageFacts&) { b[0x148] = 1; },
         "size code 1 at 0x148 gives 65536 bytes, the image holds 32768\n"},
        {"ImageLongerThanSizeCode", [](B&, ImageFacts& f) { f.image_length = 65536, f.past_repeats = false; },
         "size code 0 at 0x148 gives 32768 bytes, the image holds 65536\n"},
        {"OverdumpIsNoProblem", [](B&, ImageFacts& f) { f.image_length = 65536; }, nullptr},
        {"SizeCodeUnknown", [](B& b, ImageFacts&) { b[0x148] = 0x52; }, "size code 52 at 0x148: no known size\n"},
        {"RamCodeUnknown", [](B& b, ImageFacts&) { b[0x149] = 6; }, "RAM size code 06 at 0x149: no known size\n"},
        {"RamWithoutRamMapper", [](B& b, ImageFacts&) { b[0x149] = 2; },
         "RAM size 8 KiB at 0x149 does not fit ROM, which takes none\n"},
        {"RamOnMbc2", [](B& b, ImageFacts&) { b[0x147] = 0x06, b[0x149] = 3; },
         "RAM size 32 KiB at 0x149 does not fit MBC2+BATTERY, which takes none\n"},
        {"RamMapperWithoutRam", [](B& b, ImageFacts&) { b[0x147] = 0x03; },
         "RAM size none at 0x149 does not fit MBC1+RAM+BATTERY, which takes 2, 8 or 32 KiB\n"},
        {"TooMuchRamForMbc1", [](B& b, ImageFacts&) { b[0x147] = 0x02, b[0x149] = 4; },
         "RAM size 128 KiB at 0x149 does not fit MBC1+RAM, which takes 2, 8 or 32 KiB\n"},
        {"Mbc3With64KiB", [](B& b, ImageFacts&) { b[0x147] = 0x10, b[0x149] = 5; }, nullptr},
        {"Mbc5With128KiB", [](B& b, ImageFacts&) { b[0x147] = 0x1B, b[0x149] = 4; }, nullptr},
        {"CameraNotChecked", [](B& b, ImageFacts&) { b[0x147] = 0xFC, b[0x149] = 4; }, nullptr},
        {"TitleReachesColorFlag", [](B& b, ImageFacts&) { b[0x143] = 0xC9; },
         "title byte C9 at 0x143 is read as the Game Boy Color flag: 15 characters fit beside it\n"},
        {"SixteenCharacterTitle", [](B& b, ImageFacts&) { std::fill(b.begin() + 0x134, b.begin() + 0x144, 'A'); },
         nullptr},
        {"ColorFlags", [](B& b, ImageFacts&) { b[0x143] = 0xC0; }, nullptr},
        {"SgbWithoutOldLicensee33", [](B& b, ImageFacts&) { b[0x146] = 0x03, b[0x14B] = 0x01; },
         "Super Game Boy flag at 0x146 beside old licensee 01 at 0x14B: the Super Game Boy needs 33\n"},
        {"SgbWithOldLicensee33", [](B& b, ImageFacts&) { b[0x146] = 0x03, b[0x14B] = 0x33; }, nullptr},
    }),
    problem_name);

// Kept apart from the table, whose test works out the checksum again after the damage and would
// hide this problem.
TEST(HeaderCheck, HeaderChecksumLineHoldsBothValues) {
  std::vector<uint8_t> bank = good_bank();
  const uint8_t right = bank[0x14D];
  // The cast wraps 0xFF to 0x00, so the stored byte is wrong whatever the right one is. The
  // checksum byte is not part of its own sum.
  bank[0x14D] = uint8_t(right + 1);
  char want[128];
  std::snprintf(want, sizeof want,
                "header checksum at 0x14D: stored %.2X, computed %.2X, the cartridge does not start\n",
                unsigned(uint8_t(right + 1)), unsigned(right));
  EXPECT_EQ(header_problems(bank.data(), ImageFacts{1, 1, 32768, true}), std::vector<std::string>{want});
}

// The logo and the header checksum keep the cartridge from starting, so they lead. The order of
// the other lines is fixed here as well.
TEST(HeaderCheck, ProblemsThatStopTheCartridgeComeFirst) {
  std::vector<uint8_t> bank(0x4000, 0);
  bank[0x146] = 0x03;  // Super Game Boy, old licensee 0
  bank[0x147] = 0x99;  // no mapper
  bank[0x143] = 0x81;  // a title byte where the colour flag is read
  bank[0x149] = 7;
  bank[0x148] = 2;
  // The right sum is 0xC1: the five bytes set above add up to 294, the 25 steps make it 319, and
  // -319 modulo 256 is 193. 0x5A is therefore wrong.
  bank[0x14D] = 0x5A;
  // The two checksums differ, and 40000 bytes are fewer than the 131072 that size code 2 gives,
  // which adds the global checksum and size lines.
  const std::vector<std::string> lines = header_problems(bank.data(), ImageFacts{1, 2, 40000, false});
  // Stops the test on another count, since the loop indexes the eight starts by line number. RAM
  // code 7 beside the unknown type 99 gives one line, not two.
  ASSERT_EQ(lines.size(), 8u);
  const char* starts[] = {"boot logo", "header checksum", "cartridge type 99", "global checksum",
                          "size code 2", "RAM size code 07", "title byte 81", "Super Game Boy"};
  // rfind from position 0 matches only at the very start of the line, so this is a test for a
  // prefix.
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].rfind(starts[i], 0), 0u) << lines[i];
}

}  // namespace
