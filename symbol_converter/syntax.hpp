// The assemblers' forms of a constant definition, and what each accepts as
// a name and as a hexadecimal value.
#pragma once

#include <string_view>

#include "dos.hpp"

enum class Syntax { classic, rgbasm, wla, sdas, asmotor };

/// The syntax of that name (classic, rgbasm, wla, sdas, asmotor); false for
/// any other.
bool find_syntax(std::string_view name, Syntax& syntax);

/// The syntax's own name, as --syntax takes it.
const char* syntax_name(Syntax syntax);

/// The hexadecimal digits of `value`, written as digits alone or with a
/// leading '$', "0x" or "0X", or a trailing 'h' or 'H'; false when it is no
/// such number.
bool hex_digits(std::string_view value, std::string_view& digits);

/// True when the syntax can define a constant of that name: a letter or '_'
/// first, then letters, digits and '_' (rgbasm also takes '#', '$' and '@';
/// a '.' makes a local label there, which no constant can be).
bool defines_name(Syntax syntax, std::string_view name);

/// Writes one constant's line: the name left-aligned in 16 columns, and the
/// value (classic: as it is, between "0" and "h"; the others: its digits).
void write_definition(dos::TextWriter& writer, Syntax syntax, std::string_view name, std::string_view value);
