#include "reserved_words.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "dos.hpp"

namespace {

// rgbasm's keywords, in any case of their letters: a constant of such a
// name is a syntax error.
constexpr std::string_view rgbasm_any_case[] = {
    // The processor's instructions.
    "ADC", "ADD", "AND", "BIT", "CALL", "CCF", "CP", "CPL", "DAA", "DEC", "DI", "EI", "HALT", "INC", "JP", "JR",
    "LD", "LDD", "LDH", "LDI", "NOP", "OR", "POP", "PUSH", "RES", "RET", "RETI", "RL", "RLA", "RLC", "RLCA", "RR",
    "RRA", "RRC", "RRCA", "RST", "SBC", "SCF", "SET", "SLA", "SRA", "SRL", "STOP", "SUB", "SWAP", "XOR",
    // Registers and conditions.
    "A", "B", "C", "D", "E", "H", "L", "AF", "BC", "DE", "HL", "HLD", "HLI", "SP", "NC", "NZ", "Z",
    // Kinds of memory that a section goes to.
    "ROM0", "ROMX", "VRAM", "SRAM", "WRAM0", "WRAMX", "OAM", "HRAM",
    // Directives.
    "ALIGN", "ASSERT", "BREAK", "CHARMAP", "DB", "DEF", "DL", "DS", "DW", "ELIF", "ELSE", "ENDC", "ENDL", "ENDM",
    "ENDR", "ENDSECTION", "ENDU", "EQU", "EQUS", "EXPORT", "FAIL", "FATAL", "FOR", "FRAGMENT", "IF", "INCBIN",
    "INCLUDE", "LOAD", "MACRO", "NEWCHARMAP", "NEXTU", "OPT", "POPC", "POPO", "POPS", "PRINT", "PRINTLN", "PURGE",
    "PUSHC", "PUSHO", "PUSHS", "RB", "REDEF", "REPT", "RSRESET", "RSSET", "RW", "SECTION", "SETCHARMAP", "SHIFT",
    "STATIC_ASSERT", "UNION", "WARN",
    // Functions.
    "ACOS", "ASIN", "ATAN", "ATAN2", "BANK", "BITWIDTH", "BYTELEN", "CEIL", "CHARCMP", "CHARLEN", "CHARSIZE",
    "CHARSUB", "CHARVAL", "COS", "DIV", "FLOOR", "FMOD", "HIGH", "INCHARMAP", "ISCONST", "LOG", "LOW", "MUL", "POW",
    "READFILE", "REVCHAR", "ROUND", "SIN", "SIZEOF", "STARTOF", "STRBYTE", "STRCAT", "STRCHAR", "STRCMP", "STRFIND",
    "STRFMT", "STRIN", "STRLEN", "STRLWR", "STRRFIND", "STRRIN", "STRRPL", "STRSLICE", "STRSUB", "STRUPR", "TAN",
    "TZCOUNT",
};

// rgbasm's built-in symbols, which no program may define; their case counts.
constexpr std::string_view rgbasm_exact[] = {
    "_NARG", "_RS", "__SCOPE__", "__DATE__", "__TIME__", "__ISO_8601_LOCAL__", "__ISO_8601_UTC__",
    "__UTC_YEAR__", "__UTC_MONTH__", "__UTC_DAY__", "__UTC_HOUR__", "__UTC_MINUTE__", "__UTC_SECOND__",
    "__RGBDS_MAJOR__", "__RGBDS_MINOR__", "__RGBDS_PATCH__", "__RGBDS_VERSION__",
};

// WLA-DX's definitions that no program may make, and the registers that an
// operand of that name is taken for (ld a, B loads register b), in any case.
constexpr std::string_view wla_any_case[] = {
    "NARGS", "CADDR", "WLA_FILENAME", "WLA_TIME", "WLA_VERSION", "_B", "_F",
    "A", "B", "C", "D", "E", "H", "L", "BC", "DE", "HL", "HLD", "HLI",
};

// The register and condition names of sdas, in any case: an operand of
// such a name is the register or condition.
constexpr std::string_view sdas_any_case[] = {
    "A", "B", "C", "D", "E", "H", "L", "AF", "BC", "DE", "HL", "HLD", "HLI", "SP", "NC", "NZ", "Z",
};

// The register and condition names of ASMotor, in any case.
constexpr std::string_view asmotor_any_case[] = {
    "A", "B", "C", "D", "E", "H", "L", "AF", "BC", "DE", "HL", "SP", "NC", "NZ", "Z",
};

constexpr size_t slot_count = 512;  // a power of two, more than twice the words of any table

// Where a word's search begins: from its length and its first and last two
// bytes, letters folded to lower case (so that every case of a word starts
// at the same slot).
constexpr size_t first_slot(std::string_view word) {
  const auto at = [&](size_t k) { return uint32_t(uint8_t(dos::to_lower(word[k]))); };
  const size_t n = word.size();
  uint32_t h = uint32_t(n) * 0x9E3779B1u;
  h ^= at(0) * 0x85EBCA6Bu ^ at(n - 1) * 0xC2B2AE35u;
  if (n > 1) h ^= at(1) * 0x27D4EB2Fu ^ at(n - 2) * 0x165667B1u;
  h ^= h >> 15;
  return h & (slot_count - 1);
}

// One assembler's words in an open-addressed table: slot k holds the
// number of a word, from 1 (any_case first, then exact), or 0 when empty.
struct Table {
  ReservedWords words;
  std::array<uint8_t, slot_count> slots{};

  constexpr std::string_view word(size_t number, bool& any_case) const {
    any_case = number <= words.any_case.size();
    return any_case ? words.any_case[number - 1] : words.exact[number - 1 - words.any_case.size()];
  }
};

constexpr Table make_table(ReservedWords words) {
  Table table{words};
  const size_t count = words.any_case.size() + words.exact.size();
  if (count > 255 || 2 * count > slot_count) throw "the table holds too many words";
  for (size_t number = 1; number <= count; ++number) {
    bool any_case = false;
    const std::string_view word = table.word(number, any_case);
    if (word.empty()) throw "an empty word";
    size_t k = first_slot(word);
    while (table.slots[k] != 0) {
      bool other_any_case = false;
      if (table.word(table.slots[k], other_any_case) == word) throw "a word given twice";
      k = (k + 1) & (slot_count - 1);
    }
    table.slots[k] = uint8_t(number);
  }
  return table;
}

// In the order of Syntax.
constexpr Table tables[] = {
    make_table({}),
    make_table({rgbasm_any_case, rgbasm_exact}),
    make_table({wla_any_case, {}}),
    make_table({sdas_any_case, {}}),
    make_table({asmotor_any_case, {}}),
};
static_assert(std::size(tables) == forms.size(), "a table for each syntax");

constexpr reserved_detail::Edges edges_of(ReservedWords words) {
  reserved_detail::Edges edges;
  for (auto list : {words.any_case, words.exact}) {
    for (std::string_view word : list) {
      if (word.size() >= edges.first.size()) throw "a word too long for the edges";
      edges.first[word.size()] |= uint32_t(1) << (word.front() & 31);
      edges.last[word.size()] |= uint32_t(1) << (word.back() & 31);
    }
  }
  return edges;
}

}  // namespace

constexpr std::array<reserved_detail::Edges, forms.size()> reserved_detail::edges = [] {
  std::array<Edges, forms.size()> all;
  for (size_t k = 0; k < all.size(); ++k) all[k] = edges_of(tables[k].words);
  return all;
}();

ReservedWords reserved_words(Syntax syntax) { return tables[size_t(syntax)].words; }

bool reserved_detail::in_table(Syntax syntax, std::string_view name) {
  const Table& table = tables[size_t(syntax)];
  for (size_t k = first_slot(name);; k = (k + 1) & (slot_count - 1)) {
    const uint8_t number = table.slots[k];
    if (number == 0) return false;
    bool any_case = false;
    const std::string_view word = table.word(number, any_case);
    if (any_case ? dos::equal_ignoring_case(word, name) : word == name) return true;
  }
}
