#include "orvaq.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "block_writer.hpp"
#include "dos.hpp"
#include "reserved_words.hpp"
#include "symbol_reader.hpp"

namespace {

std::string convert(const std::string& list) {
  std::FILE* in = std::tmpfile();
  std::FILE* out = std::tmpfile();
  std::fwrite(list.data(), 1, list.size(), in);
  std::rewind(in);
  EXPECT_TRUE(convert_symbols(in, out));
  std::fflush(out);
  std::string result(size_t(std::ftell(out)), '\0');
  std::rewind(out);
  EXPECT_EQ(std::fread(result.data(), 1, result.size(), out), result.size());
  std::fclose(in);
  std::fclose(out);
  return result;
}

const std::string rule = "; ============================================================================\r\n";
const std::string head = rule + ";  Symbols\r\n" + rule + "\r\n";
const std::string tail = "\r\n" + rule;

TEST(Orvaq, EmptyListGivesBannerAndClosing) {
  EXPECT_EQ(convert("").size(), 256u);
  EXPECT_EQ(convert(" \t\r\n\v\f"), head + tail);
}

struct Layout {
  const char* name;
  std::string list;
};

const Layout kLayouts[] = {
    {"OnePerLine", "START 0150\nVBLANK 40\n"},
    {"OnOneLine", "START 0150 VBLANK 40"},
    {"SplitAcrossLines", "START\n0150\nVBLANK\n\n40"},
    {"CrLf", "START 0150\r\nVBLANK 40\r\n"},
    {"Tabs", "\tSTART\t0150\tVBLANK\t40\t"},
    {"OddWordDropped", "START 0150 VBLANK 40 LEFTOVER"},
    {"CtrlZEndsText", "START 0150 VBLANK 40 NAME\x1A" "1234 MORE 5"},
};

// Shown by its name where a failure or the list of tests gives the case.
void PrintTo(const Layout& layout, std::ostream* out) { *out << layout.name; }

class Layouts : public testing::TestWithParam<Layout> {};

TEST_P(Layouts, GiveTheSameFile) {
  EXPECT_EQ(convert(GetParam().list),
            head + "START            EQU 00150h\r\nVBLANK           EQU 040h\r\n" + tail);
}

INSTANTIATE_TEST_SUITE_P(Orvaq, Layouts, testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Orvaq, LongWordsAreWrittenWhole) {
  const std::string name(40, 'N');
  const std::string value(300, 'V');
  EXPECT_EQ(convert(name + " " + value), head + name + " EQU 0" + value + "h\r\n" + tail);
  EXPECT_EQ(convert("ABCDEFGHIJKLMNOP 1"), head + "ABCDEFGHIJKLMNOP EQU 01h\r\n" + tail);
}

TEST(Orvaq, HighAndZeroBytesAreWordBytes) {
  const std::string name("A\0\xFF\x80", 4);
  EXPECT_EQ(convert(name + " \xE9" "0"), head + name + std::string(12, ' ') + " EQU 0\xE9" "0h\r\n" + tail);
}

// Bytes that white-space tests confuse most easily: the six white bytes,
// their neighbours, the same with the top bit set, and anything at all.
unsigned char tricky_byte(std::mt19937& random) {
  static const unsigned char near[] = {' ', '\t', '\n', '\v', '\f', '\r', 8, 14, 31, 33, 0, 0x89, 0x8D, 0xA0, 0xFF, 'A'};
  return random() % 2 ? near[random() % sizeof near] : (unsigned char)(random());
}

#if defined(GBTOOLS_NO_SSE2)
static_assert(!GBTOOLS_WHITE_SSE2, "built for the portable white-space scan");
#endif

// The fast ways of finding white space against a byte at a time.
TEST(WhiteBits, AgreeWithBytesOneByOne) {
  std::mt19937 random(7);
  unsigned char bytes[64];
  for (int round = 0; round < 20000; ++round) {
    for (unsigned char& b : bytes) b = tricky_byte(random);
    const size_t count = round % 4 ? 64 : random() % 65;
    const uint64_t plain = white_bits_plain(bytes, count);
    EXPECT_EQ(white_bits(bytes, count), plain) << round;
    EXPECT_EQ(white_bits_in_words(bytes, count), plain) << round;
  }
}

// The include file that a list gives, worked out plainly: CRs dropped, the
// text ended at Ctrl-Z, words split at the six white bytes, paired up.
std::string model_include(const std::string& list) {
  std::vector<std::string> words;
  std::string word;
  for (char c : list) {
    if (c == '\x1A') break;
    if (c == '\r') continue;
    if (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  std::string include = head;
  for (size_t k = 0; k + 1 < words.size(); k += 2) {
    std::string name = words[k];
    if (name.size() < 16) name.resize(16, ' ');
    include += name + " EQU 0" + words[k + 1] + "h\r\n";
  }
  return include + tail;
}

// Random lists, large enough that words cross the reader's buffers, with
// words of every length up to 70 bytes and runs of white space of every kind.
TEST(Orvaq, RandomListsGiveWhatThePlainSplitGives) {
  std::mt19937 random(11);
  for (int round = 0; round < 12; ++round) {
    std::string list;
    const size_t size = round < 4 ? 3000 : 200000 + random() % 100000;
    while (list.size() < size) {
      const size_t length = random() % 8 == 0 ? random() % 71 : 1 + random() % 16;
      for (size_t k = 0; k < length; ++k) {
        unsigned char c = tricky_byte(random);
        if (c == '\x1A' && round % 3) c = 'Z';  // some lists end early
        list += char(c);
      }
      list += " \t\n\v\f\r"[random() % 6];
    }
    EXPECT_EQ(convert(list), model_include(list)) << round;
  }
}

// The reader hands the text over in buffers of 65,536 bytes (CRs aside):
// pairs of names and values short and long placed so that one of their
// edges falls on each position around the first buffer's end, where whole
// pairs give way to words gathered across buffers.
TEST(Orvaq, PairsAroundTheReadersBufferEnd) {
  constexpr size_t buffer = 65536;
  const std::string filler = "F 1234\t\n";
  const std::string filler_line = "F                EQU 01234h\r\n";
  for (size_t name_length : {1, 16, 17, 40}) {
    for (size_t value_length : {1, 17}) {
      const std::string name(name_length, 'N'), value(value_length, '7');
      const std::string pair = name + " " + value + "\n";
      std::string line = name;
      if (line.size() < 16) line.resize(16, ' ');
      line += " EQU 0" + value + "h\r\n";
      for (size_t shift = 0; shift < pair.size() + 40; ++shift) {
        // Filler pairs, then spaces, so that the pair under test starts
        // `shift` bytes before the buffer's end less 40 (or after it).
        const size_t start = buffer - pair.size() - 40 + shift;
        std::string list, include = head;
        while (list.size() + filler.size() <= start) {
          list += filler;
          include += filler_line;
        }
        list.append(start - list.size(), ' ');
        list += pair + pair + "LAST 1";
        include += line + line + "LAST             EQU 01h\r\n" + tail;
        ASSERT_EQ(convert(list), include) << name_length << " " << value_length << " " << shift;
      }
    }
  }
}

// An include file many times longer than the writer's block: the lines
// that cross from one block to the next come out whole.
TEST(Orvaq, IncludeLongerThanTheWritersBlocks) {
  std::string list;
  for (int k = 0; list.size() < 3 * BlockWriter::block; ++k)
    list += "NAME_" + std::to_string(k) + std::string(k % 23, 'x') + " " + std::to_string(k % 100003) + "\n";
  EXPECT_EQ(convert(list), model_include(list));
}

ConversionResult convert_status(const std::string& list, Syntax syntax) {
  std::FILE* in = std::tmpfile();
  std::FILE* out = std::tmpfile();
  std::fwrite(list.data(), 1, list.size(), in);
  std::rewind(in);
  OrvaqOptions options;
  options.syntax = syntax;
  const ConversionResult result = convert_symbols(in, out, options);
  std::fclose(in);
  std::fclose(out);
  return result;
}

// The first value that is no hexadecimal number is the one reported, in a
// pair whole in a buffer or one gathered across two, and a word too long
// to hold ends the reading where it stands.
TEST(Orvaq, FirstBadValueOrLongWordWherePairsCrossBuffers) {
  std::string pairs;
  while (pairs.size() < 65536 - 30) pairs += "N $1F\n";
  for (size_t cut = 0; cut < 24; ++cut) {
    const std::string before = std::string(cut, ' ') + pairs;
    const ConversionResult bad = convert_status(before + " P 12G4 Q xyz", Syntax::rgbasm);
    EXPECT_EQ(bad.status, ConversionResult::value_not_hex) << cut;
    EXPECT_EQ(bad.bad_value, "12G4") << cut;
    const std::string too_long(longest_word + 1, 'L');
    EXPECT_EQ(convert_status(before + " " + too_long + " 1 Q xyz", Syntax::rgbasm).status,
              ConversionResult::read_failed) << cut;
    EXPECT_EQ(convert_status(before + " P 1 Q " + std::string(longest_word, 'L') + "\n", Syntax::classic).status,
              ConversionResult::converted) << cut;
  }
}

// A pair's name that the assembler reserves stops the conversion, whether
// the pair lies whole in a buffer or is gathered across two; classic
// writes it like any other.
TEST(Orvaq, ReservedNameWherePairsCrossBuffers) {
  std::string pairs;
  while (pairs.size() < 65536 - 30) pairs += "N $1F\n";
  for (size_t cut = 0; cut < 24; ++cut) {
    const std::string list = std::string(cut, ' ') + pairs + " Start 1 vRaM 8000 HL 1";
    const ConversionResult refused = convert_status(list, Syntax::rgbasm);
    EXPECT_EQ(refused.status, ConversionResult::reserved_name) << cut;
    EXPECT_EQ(refused.bad_name, "vRaM") << cut;
    EXPECT_EQ(convert_status(list, Syntax::classic).status, ConversionResult::converted) << cut;
  }
}

// A name is checked before its value: a reserved name with a bad value is
// told as the name.
TEST(Orvaq, ReservedNameToldBeforeItsValue) {
  const ConversionResult result = convert_status("Start 1 ld xyz", Syntax::rgbasm);
  EXPECT_EQ(result.status, ConversionResult::reserved_name);
  EXPECT_EQ(result.bad_name, "ld");
}

struct LastWord {
  const char* name;
  std::string list;
  std::string last_name;  // empty: the words pair up
};

const std::string long_last(30000, 'W');  // begins in one buffer, ends in the next

const LastWord kLastWords[] = {
    {"Even", "START 0150 VBLANK 40\n", ""},
    {"Odd", "START 0150\nDEAD\nBEEF 20\n", "20"},
    {"OddWithoutLineEnd", "START 0150 LONELY", "LONELY"},
    {"OneWordAlone", "  ONLY  ", "ONLY"},
    {"Empty", "", ""},
    {"CtrlZAfterAName", "N 1 NAME\x1A" "1234 P 2", "NAME"},
    {"CtrlZAfterAPair", "N 1\x1A" "P", ""},
    {"LastWordAcrossBuffers", std::string(65530, ' ') + "N 1 " + long_last, long_last},
    {"LastWordAfterBuffers", std::string(3 * 65536, ' ') + "X", "X"},
};

void PrintTo(const LastWord& last, std::ostream* out) { *out << last.name; }

class LastWords : public testing::TestWithParam<LastWord> {};

// The word left over at the end of a list of pairs is given back, the
// include file still written without it.
TEST_P(LastWords, AreGivenBack) {
  for (Syntax syntax : {Syntax::classic, Syntax::rgbasm}) {
    const ConversionResult result = convert_status(GetParam().list, syntax);
    EXPECT_EQ(result.status, ConversionResult::converted);
    EXPECT_EQ(result.last_name, GetParam().last_name);
  }
  EXPECT_EQ(convert(GetParam().list), model_include(GetParam().list));
}

INSTANTIATE_TEST_SUITE_P(Orvaq, LastWords, testing::ValuesIn(kLastWords),
                         [](const auto& info) { return std::string(info.param.name); });

// A last word too long to hold is a read error, not a name without value.
TEST(Orvaq, LastWordTooLongIsAReadError) {
  const ConversionResult result = convert_status("N 1 " + std::string(longest_word + 1, 'L'), Syntax::rgbasm);
  EXPECT_EQ(result.status, ConversionResult::read_failed);
  EXPECT_EQ(result.last_name, "");
}

// The reserved words found by a plain search through the table, for the
// lookup to be held against.
bool plainly_reserved(Syntax syntax, std::string_view name) {
  const ReservedWords words = reserved_words(syntax);
  for (std::string_view word : words.any_case)
    if (dos::equal_ignoring_case(word, name)) return true;
  for (std::string_view word : words.exact)
    if (word == name) return true;
  return false;
}

// Each reserved word in other cases and with a letter more, less or
// changed, against every syntax's table: the lookup finds what a plain
// search finds.
TEST(ReservedWords, LookupAgreesWithAPlainSearch) {
  const Syntax syntaxes[] = {Syntax::classic, Syntax::rgbasm, Syntax::wla, Syntax::sdas, Syntax::asmotor};
  std::vector<std::string> names = {"", "Start", "VBlank", "wCounter", "_", "__", std::string(40, 'A')};
  for (Syntax syntax : syntaxes) {
    const ReservedWords words = reserved_words(syntax);
    for (auto list : {words.any_case, words.exact}) {
      for (std::string_view word : list) {
        std::string lower(word), mixed(word);
        for (size_t k = 0; k < lower.size(); ++k) {
          lower[k] = dos::to_lower(lower[k]);
          if (k % 2) mixed[k] = lower[k];
        }
        for (const std::string& name : {std::string(word), lower, mixed}) {
          names.push_back(name);
          names.push_back(name + "_");
          names.push_back("_" + name);
          names.push_back(name.substr(0, name.size() - 1));
          names.push_back(name.substr(1));
          std::string changed = name;
          changed.back() = changed.back() == 'Q' ? 'X' : 'Q';
          names.push_back(changed);
        }
      }
    }
  }
  size_t found = 0;
  for (Syntax syntax : syntaxes) {
    for (const std::string& name : names) {
      const bool expected = plainly_reserved(syntax, name);
      EXPECT_EQ(is_reserved(syntax, name), expected) << syntax_name(syntax) << " " << name;
      found += expected;
    }
  }
  EXPECT_GT(found, 500u);  // the lists held reserved words
}

// A few words whose place is known: keywords in any case, built-in
// symbols only as they stand, and each assembler with its own words.
TEST(ReservedWords, KnownWords) {
  EXPECT_TRUE(is_reserved(Syntax::rgbasm, "VRAM"));
  EXPECT_TRUE(is_reserved(Syntax::rgbasm, "vram"));
  EXPECT_TRUE(is_reserved(Syntax::rgbasm, "_NARG"));
  EXPECT_FALSE(is_reserved(Syntax::rgbasm, "_narg"));
  EXPECT_FALSE(is_reserved(Syntax::rgbasm, "Start"));
  EXPECT_TRUE(is_reserved(Syntax::wla, "NARGS"));
  EXPECT_FALSE(is_reserved(Syntax::wla, "LD"));
  EXPECT_TRUE(is_reserved(Syntax::sdas, "nz"));
  EXPECT_FALSE(is_reserved(Syntax::sdas, "ld"));
  EXPECT_FALSE(is_reserved(Syntax::classic, "A"));
}

}  // namespace
