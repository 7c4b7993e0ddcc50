/*
 * Picks a likely word by counting the edits to each known word in a table, then refusing the
 * smallest count if it is too far off.
 */
#include "nearest_word.hpp"

#include <algorithm>
#include <vector>

#include "dos.hpp"

size_t edit_distance(std::string_view a, std::string_view b) {
  // Three rows of the table: the one before the last, the last, this one.
  std::vector<size_t> before(b.size() + 1), last(b.size() + 1), row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) last[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const bool same = dos::to_lower(a[i - 1]) == dos::to_lower(b[j - 1]);
      row[j] = std::min({last[j] + 1, row[j - 1] + 1, last[j - 1] + (same ? 0 : 1)});
      // Two neighbours swapped cost one edit, counted from two rows back: "ab" to "ba" gives 1,
      // not 2.
      if (i > 1 && j > 1 && dos::to_lower(a[i - 1]) == dos::to_lower(b[j - 2]) &&
          dos::to_lower(a[i - 2]) == dos::to_lower(b[j - 1]))
        row[j] = std::min(row[j], before[j - 2] + 1);
    }
    // Rotates the rows without copying; the stale one is overwritten next.
    before.swap(last);
    last.swap(row);
  }
  return last[b.size()];
}

std::string_view nearest_word(std::string_view typed, std::span<const std::string_view> known) {
  std::string_view best;
  size_t best_distance = SIZE_MAX;
  for (std::string_view word : known) {
    const size_t d = edit_distance(typed, word);
    if (d < best_distance) {
      best = word;
      best_distance = d;
    }
  }
  const size_t letters = std::max(typed.size(), best.size());
  // One edit in two letters is refused (2 >= 2), one in three passes; an empty list leaves
  // SIZE_MAX and is refused.
  if (best_distance > 2 || (best_distance > 0 && 2 * best_distance >= letters)) return {};
  return best;
}
