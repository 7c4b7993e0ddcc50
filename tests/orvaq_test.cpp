#include "orvaq.hpp"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
