"""The fewest palettes that hold a picture's colour sets, for the colour
models of backgrounds and sprites: every grouping of the distinct sets is
tried, which only small pictures allow, and a picture whose fewest palettes
could be chosen in more than one way is refused, so that a case never
depends on how the program breaks such a tie. Then the palettes are
numbered in the order of the cells, as the program numbers them."""


def fewest_packings(sets, room):
    """Every grouping of the distinct colour sets into the fewest palettes
    of at most `room` colours: (count, the distinct results, each a
    frozenset of palettes as frozensets of colours)."""
    sets = sorted(set(sets), key=lambda s: (-len(s), sorted(s)))
    for count in range(1, len(sets) + 1):
        results = set()

        def place(k, groups):
            if k == len(sets):
                results.add(frozenset(groups))
                return
            for g in range(len(groups)):
                union = groups[g] | sets[k]
                if len(union) <= room:
                    place(k + 1, groups[:g] + [union] + groups[g + 1:])
            if len(groups) < count:
                place(k + 1, groups + [sets[k]])

        place(0, [])
        if results:
            return count, results
    return 0, {frozenset()}


def only_packing(sets, room, what="palettes"):
    """The fewest palettes of `room` colours for the colour sets, which
    must be one packing only: (count, the packing)."""
    count, packings = fewest_packings(sets, room)
    if len(packings) != 1:
        raise SystemExit(f"model: the fewest {what} ({count}) can be chosen in {len(packings)} ways")
    return count, next(iter(packings))


def number_palettes(cell_sets, palettes):
    """Palette numbers in the order of the cells (row by row, or object by
    object) and each cell's palette: the lowest-numbered that holds its
    colours."""
    numbered = []
    for s in cell_sets:
        if any(s <= p for p in numbered):
            continue
        holding = [p for p in palettes if p not in numbered and s <= p]
        if len(holding) != 1:
            raise SystemExit(f"model: the cell colours {sorted(s)} lie in {len(holding)} palettes not numbered yet")
        numbered.append(holding[0])
    if len(numbered) != len(palettes):
        raise SystemExit("model: a palette that no cell needs")
    return numbered, [next(n for n, p in enumerate(numbered) if s <= p) for s in cell_sets]
