// The known word nearest to a mistyped one, for "did you mean ...?".
#pragma once

#include <span>
#include <string_view>

/// The edits (a letter put in, left out, changed, or two side by side
/// swapped) that turn `a` into `b`, letters compared without regard to case.
size_t edit_distance(std::string_view a, std::string_view b);

/// Of `known`, the word nearest to `typed` when it is near enough to be
/// what was meant (the same word in other case, or at most 2 edits and
/// fewer than half its letters);
/// empty when none is.
std::string_view nearest_word(std::string_view typed, std::span<const std::string_view> known);
