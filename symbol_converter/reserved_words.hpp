// The words that each assembler keeps for itself and so takes for no
// constant's name: its keywords, its register and condition names, its
// directives and functions, and the names of its built-in symbols.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "syntax.hpp"

/// The words an assembler reserves: `any_case` ones whatever the case of
/// their letters, `exact` ones only as they stand.
struct ReservedWords {
  std::span<const std::string_view> any_case;
  std::span<const std::string_view> exact;
};

/// The words that the assembler of `syntax` reserves (none for classic,
/// which names no assembler).
ReservedWords reserved_words(Syntax syntax);

namespace reserved_detail {

/// For each length of a word, the bytes (their low five bits, which letters
/// of either case share) that a reserved word of that length begins and
/// ends with: most names are told apart by these alone.
struct Edges {
  std::array<uint32_t, 32> first{}, last{};
};
extern const std::array<Edges, forms.size()> edges;

bool in_table(Syntax syntax, std::string_view name);

}  // namespace reserved_detail

/// True when the assembler of `syntax` reserves `name`, so that a constant
/// of that name is refused by it, or taken for something else where it is
/// used. Called for every name of a list, so the first test is cheap.
inline bool is_reserved(Syntax syntax, std::string_view name) {
  const reserved_detail::Edges& edges = reserved_detail::edges[size_t(syntax)];
  const size_t n = name.size();
  if (n == 0 || n >= edges.first.size()) return false;
  if (((edges.first[n] >> (name[0] & 31)) & (edges.last[n] >> (name[n - 1] & 31)) & 1) == 0) return false;
  return reserved_detail::in_table(syntax, name);
}
