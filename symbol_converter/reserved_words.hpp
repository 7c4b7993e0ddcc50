// The words that each assembler keeps for itself and so takes for no
// constant's name: its keywords, its register and condition names, its
// directives and functions, and the names of its built-in symbols.
#pragma once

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

/// True when the assembler of `syntax` reserves `name`, so that a constant
/// of that name is refused by it, or taken for something else where it is
/// used.
bool is_reserved(Syntax syntax, std::string_view name);
