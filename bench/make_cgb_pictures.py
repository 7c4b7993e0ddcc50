#!/usr/bin/env python3
"""Writes the colour-mode benchmark's pictures (RGB PNG, by Pillow) into a
folder, each at 160x144 and at 512x512, with pictures.json that says what
each one is, and prints a table of them.

- built_K (K = 1 to 8): every cell's colours are part of one of K known
  4-colour palettes, and each palette is some cell's whole set, so the
  fewest palettes is exactly K.
- random_N: cells of 2 and 3 colours, drawn from a few random sets over a
  small pool of colours, or each drawn afresh from 5 or 6 colours; the
  fewest is not known beforehand.
- worst_*: many distinct overlapping 3- and 4-colour sets, hard for an
  exact search. worst_fits_8 is built from 8 palettes over 8 colours, any
  two sharing at most 2, 6 of them present only as their four 3-colour
  parts (24 distinct triples and 2 whole palettes; a palette holds at most
  4 of the triples, so the fewest is exactly 8); worst_over_9 is the same
  with 9 palettes over 9 colours (the fewest is 9);
  worst_triples_8 is every triple of 8 colours (the fewest is 14: the
  triples split exactly into 14 quadruples), worst_triples_9 every triple
  of 9 colours (84 triples; the fewest is 25), past what an exact search
  proves in its budget.

Every colour is one that 15 bits hold exactly ((v5 << 3) | (v5 >> 2) for
each component), so converters that round differently see the same
colours. A cell's pixels follow one of a few fixed patterns, mirrored at
random, with its colours lightest first (as a picture recoloured by other
palettes keeps its light and dark parts), so that the pictures hold few
distinct characters (fewer than 512), and mirrored ones on purpose. The
*_by_value pictures are three of them with the colours in ascending 15-bit
value instead.

Usage: make_cgb_pictures.py FOLDER
"""
import itertools
import json
import os
import random
import sys

from PIL import Image

SIZES = [(160, 144), (512, 512)]
PATTERNS_PER_COUNT = 6


def component8(v5):
    return (v5 << 3) | (v5 >> 2)


def rgb_of(colour15):
    return tuple(component8((colour15 >> shift) & 0x1F) for shift in (0, 5, 10))


def brightness(colour15):
    r, g, b = rgb_of(colour15)
    return 299 * r + 587 * g + 114 * b


def lightest_first(colours):
    return sorted(colours, key=lambda c: (-brightness(c), c))


def colour_pool(rng, n):
    """n distinct 15-bit colours."""
    pool = set()
    while len(pool) < n:
        pool.add(rng.randrange(0x8000))
    return sorted(pool)


def make_patterns(rng):
    """For each count of colours (1 to 4), a few 8x8 patterns of ranks that
    use every rank."""
    patterns = {}
    for count in range(1, 5):
        found = []
        while len(found) < PATTERNS_PER_COUNT:
            ranks = [rng.randrange(count) for _ in range(64)]
            if len(set(ranks)) == count and ranks not in found:
                found.append(ranks)
            if count == 1:
                break
        patterns[count] = found
    return patterns


def mirrored(ranks, mirror):
    out = []
    for y in range(8):
        for x in range(8):
            sx = 7 - x if mirror & 1 else x
            sy = 7 - y if mirror & 2 else y
            out.append(ranks[sy * 8 + sx])
    return out


def draw(width, height, cell_sets, rng, patterns, by_value=False):
    """A picture whose cells, row by row, have the colour sets given; a
    pattern's ranks go to the colours lightest first, or (`by_value`) in
    ascending 15-bit value."""
    image = Image.new("RGB", (width, height))
    pixels = image.load()
    columns = width // 8
    for index, colours in enumerate(cell_sets):
        cx, cy = index % columns, index // columns
        ordered = sorted(colours) if by_value else lightest_first(colours)
        ranks = mirrored(rng.choice(patterns[len(ordered)]), rng.randrange(4))
        for k, rank in enumerate(ranks):
            pixels[cx * 8 + k % 8, cy * 8 + k // 8] = rgb_of(ordered[rank])
    return image


def spread(required, cells, rng, filler):
    """The sets in `required` each at a random cell, every other cell a set
    drawn by `filler`."""
    sets = [filler() for _ in range(cells)]
    places = rng.sample(range(cells), len(required))
    for place, s in zip(places, required):
        sets[place] = s
    return sets


def overlapping_palettes(rng, count, pool_size):
    """`count` distinct 4-colour palettes over a pool, any two sharing at
    most 2 colours (so that their triples are all distinct)."""
    pool = colour_pool(rng, pool_size)
    while True:
        palettes = []
        for _ in range(2000):
            p = tuple(sorted(rng.sample(pool, 4)))
            if all(len(set(p) & set(q)) <= 2 for q in palettes):
                palettes.append(p)
                if len(palettes) == count:
                    return palettes
        pool = colour_pool(rng, pool_size)


def built(k, seed):
    def sets(rng, cells):
        palettes = overlapping_palettes(rng, k, max(4, k + 4))

        def filler():
            palette = rng.choice(palettes)
            return tuple(rng.sample(palette, rng.choice([1, 2, 2, 3, 3, 4])))

        return spread(palettes, cells, rng, filler)

    return {"name": f"built_{k}", "kind": "built", "fewest": k, "seed": seed, "sets": sets}


def random_sets(seed, pool_size, set_count):
    def sets(rng, cells):
        pool = colour_pool(rng, pool_size)
        distinct = set()
        while len(distinct) < set_count:
            distinct.add(tuple(sorted(rng.sample(pool, rng.choice([2, 3])))))
        distinct = sorted(distinct)
        return spread(distinct, cells, rng, lambda: rng.choice(distinct))

    return {"name": f"random_{seed}", "kind": "random", "fewest": None, "seed": seed, "sets": sets}


def random_free(seed, pool_size):
    def sets(rng, cells):
        pool = colour_pool(rng, pool_size)
        return [tuple(rng.sample(pool, rng.choice([2, 3]))) for _ in range(cells)]

    return {"name": f"random_{seed}", "kind": "random", "fewest": None, "seed": seed, "sets": sets}


def worst_built(count, pool_size, whole, seed):
    def sets(rng, cells):
        palettes = overlapping_palettes(rng, count, pool_size)
        required = list(palettes[:whole])
        for p in palettes[whole:]:
            required.extend(itertools.combinations(p, 3))
        rng.shuffle(required)
        return spread(required, cells, rng, lambda: rng.choice(required))

    name = "worst_fits_8" if count <= 8 else f"worst_over_{count}"
    return {"name": name, "kind": "worst", "fewest": count, "seed": seed, "sets": sets}


def worst_triples(colours, fewest, seed):
    def sets(rng, cells):
        triples = list(itertools.combinations(colour_pool(rng, colours), 3))
        rng.shuffle(triples)
        return spread(triples, cells, rng, lambda: rng.choice(triples))

    return {"name": f"worst_triples_{colours}", "kind": "worst", "fewest": fewest, "seed": seed, "sets": sets}


def pictures():
    out = [built(k, 100 + k) for k in range(1, 9)]
    # Pools and set counts that need a few palettes (3 to 6 at the fewest).
    for n, (pool, count) in enumerate([(6, 8), (7, 10), (8, 10), (8, 12), (9, 12), (10, 12), (10, 14), (11, 14)]):
        out.append(random_sets(200 + n, pool, count))
    # Each cell's 2 or 3 colours drawn from 5 or 6 colours: nearly every
    # such set is there.
    out.append(random_free(208, 5))
    out.append(random_free(209, 6))
    out.append(worst_built(8, 8, 2, 300))
    out.append(worst_built(9, 9, 2, 301))
    out.append(worst_triples(8, 14, 302))
    out.append(worst_triples(9, 25, 303))
    # The same pictures with the ranks in 15-bit order, which neither tool
    # keeps in its palettes: a cell pattern recoloured by another palette
    # stays one character only where a tool's order agrees.
    for picture in [out[3], out[7], out[17]]:
        out.append(dict(picture, name=picture["name"] + "_by_value", by_value=True))
    return out


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    patterns = make_patterns(random.Random(1))
    manifest = []
    print("pictures: their cells, colours, distinct colour sets by size, and the fewest palettes where the"
          " picture's making fixes it")
    print(f"{'picture':<32} {'cells':>5} {'colours':>7} {'sets 1/2/3/4':>14} {'fewest':>6}")
    for picture in pictures():
        for width, height in SIZES:
            # One seed for a picture's sets at each size: the sets that fix
            # its fewest palettes are in both.
            rng = random.Random(picture["seed"])
            cells = (width // 8) * (height // 8)
            cell_sets = picture["sets"](rng, cells)
            image = draw(width, height, cell_sets, random.Random(picture["seed"] * 7 + width), patterns,
                         picture.get("by_value", False))
            file = f"{picture['name']}_{width}x{height}.png"
            image.save(os.path.join(folder, file))
            distinct = set(tuple(sorted(set(s))) for s in cell_sets)
            by_count = [sum(1 for s in distinct if len(s) == n) for n in range(1, 5)]
            colours = len(set(c for s in distinct for c in s))
            fewest = picture["fewest"]
            manifest.append({"file": file, "name": picture["name"], "kind": picture["kind"], "width": width,
                             "height": height, "fewest": fewest})
            print(f"{file:<32} {cells:>5} {colours:>7} {'/'.join(map(str, by_count)):>14} "
                  f"{'?' if fewest is None else fewest:>6}")
    with open(os.path.join(folder, "pictures.json"), "w") as f:
        json.dump(manifest, f, indent=1)


if __name__ == "__main__":
    sys.exit(main())
