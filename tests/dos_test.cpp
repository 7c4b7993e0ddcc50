#include "dos.hpp"
#include "nearest_word.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Dos, CaseFoldingIsAsciiOnly) {
  EXPECT_TRUE(dos::equal_ignoring_case("GAME.IMG", "game.img"));
  EXPECT_FALSE(dos::equal_ignoring_case("GAME.IMG", "game.im"));
  EXPECT_FALSE(dos::equal_ignoring_case("\xC4.GB", "\xE4.gb"));  // no folding above 127
  // '[' (0x5B) and '{' (0x7B) differ by 0x20 just as letter cases do, so folding by that bit alone
  // would match them.
  EXPECT_FALSE(dos::equal_ignoring_case("A[", "a{"));
  EXPECT_EQ(dos::to_lower('Z'), 'z');
  EXPECT_EQ(dos::to_lower('@'), '@');
  EXPECT_EQ(dos::to_upper('`'), '`');
}

std::string read_text(const std::string& bytes) {
  std::FILE* f = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::rewind(f);
  dos::TextReader reader(f);
  std::string text;
  for (int c = reader.get(); c != dos::end_of_text; c = reader.get()) text.push_back(char(c));
  EXPECT_FALSE(reader.failed());
  EXPECT_EQ(reader.get(), dos::end_of_text);  // stays ended
  std::fclose(f);
  return text;
}

TEST(Dos, TextReaderDropsCrAndStopsAtCtrlZ) {
  EXPECT_EQ(read_text("a\r\nb\rc\n"), "a\nbc\n");
  // The literal is split because c and d are hex digits and would extend the \x escape.
  EXPECT_EQ(read_text("ab\x1A" "cd"), "ab");
  EXPECT_EQ(read_text(std::string("a\0b", 3)), std::string("a\0b", 3));
  EXPECT_EQ(read_text(std::string(70000, 'x') + "\x1A" "y"), std::string(70000, 'x'));
}

}  // namespace

// The nearest known word: a swap of two letters is one edit, case is no
// edit, and a word far from all (or a short word two edits away) has none.
TEST(NearestWord, NamesWhatWasMeantOnly) {
  constexpr std::string_view known[] = {"cgb", "attributes", "palettes", "metatiles", "metatile-defs", "c"};
  const struct {
    std::string_view typed, nearest;
    size_t distance;  // to `nearest`, or to the first known word when none
  } cases[] = {
      {"cbg", "cgb", 1},           {"CGB", "cgb", 0},          {"attribute", "attributes", 1},
      {"pallettes", "palettes", 1}, {"metatile", "metatiles", 1}, {"metatile-def", "metatile-defs", 1},
      {"zebra", "", 4},            {"xy", "", 3},              {"cc", "", 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(nearest_word(c.typed, known), c.nearest) << c.typed;
    EXPECT_EQ(edit_distance(c.typed, c.nearest.empty() ? known[0] : c.nearest), c.distance) << c.typed;
  }
}
