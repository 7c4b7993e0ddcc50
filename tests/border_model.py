"""A plain model of PELTRA's Super Game Boy borders (--sgb-border), for the
end-to-end cases: a picture of 15-bit colours (None where clear) in, the
expected standard output, status and output files out. Palettes are the
fewest by trying every grouping (palette_search), a picture refused whose
fewest palettes could be chosen in more than one way; tiles are 4 bits a
pixel in the SNES layout, numbered column by column after the all-clear
tile, mirrored ones shared."""
from cgb_model import brightness, list_cells
from palette_search import number_palettes, only_packing

WIDTH, HEIGHT = 256, 224
COLUMNS, ROWS = WIDTH // 8, HEIGHT // 8
MIRRORED_X, MIRRORED_Y = 0x40, 0x80


def in_screen(x, y):
    return 48 <= x < 208 and 40 <= y < 184


def lightest_first(colours):
    return sorted(colours, key=lambda c: (-brightness(c), c))


def tile_bytes(values):
    """64 values 0-15, row by row: planes 0 and 1 by row, then 2 and 3."""
    low, high = bytearray(), bytearray()
    for y in range(8):
        row = values[8 * y:8 * y + 8]
        for plane, out in ((0, low), (1, low), (2, high), (3, high)):
            out.append(sum(0x80 >> x for x in range(8) if row[x] >> plane & 1))
    return bytes(low + high)


def mirrored(values, left_right, top_bottom):
    return tuple(values[8 * (7 - y if top_bottom else y) + (7 - x if left_right else x)]
                 for y in range(8) for x in range(8))


def convert(input_name, kind, picture, names):
    """The run on a 256 x 224 picture (a list of 15-bit colours or None,
    row by row); `names` the outputs asked for: map, font, palettes."""
    lines = [f"converting {kind} {input_name} with the size {WIDTH}*{HEIGHT}\n"]
    cells = {(i, j): [picture[(8 * j + y) * WIDTH + 8 * i + x] for y in range(8) for x in range(8)]
             for j in range(ROWS) for i in range(COLUMNS)}
    row_order = [(i, j) for j in range(ROWS) for i in range(COLUMNS)]
    colours = {c: frozenset(p for p in cells[c] if p is not None) for c in row_order}
    crowded = [(i, j, len(colours[i, j])) for i, j in row_order if len(colours[i, j]) > 15]
    if crowded:
        list_cells(lines, crowded, lambda n: f"has {n} colours, a border tile shows 15 !")
        return "".join(lines), {}, 1
    drawn = [c for c in row_order if colours[c]]
    count, packing = only_packing([colours[c] for c in drawn], 15) if drawn else (0, frozenset())
    numbered, drawn_palette = number_palettes([colours[c] for c in drawn], packing) if drawn else ([], [])
    palette_of = {c: 0 for c in row_order}
    palette_of.update(zip(drawn, drawn_palette))
    if count > 3:
        lines.append(f"the border needs {count} palettes, 3 are allowed !\n")
        list_cells(lines, [(i, j, None) for i, j in row_order if palette_of[i, j] >= 3],
                   lambda _: "needs a palette past the 3 allowed")
        return "".join(lines), {}, 1
    lines.append(f"palettes: {count}, the fewest\n")
    palettes = [lightest_first(p) for p in numbered]

    stored, numbers, entry = [], {}, {}
    if any(not colours[c] for c in row_order):
        numbers[(0,) * 64] = 0
        stored.append((0,) * 64)
    for i in range(COLUMNS):
        for j in range(ROWS):
            places = palettes[palette_of[i, j]] if colours[i, j] else []
            values = tuple(0 if p is None else 1 + places.index(p) for p in cells[i, j])
            tries = [(values, 0), (mirrored(values, True, False), MIRRORED_X),
                     (mirrored(values, False, True), MIRRORED_Y), (mirrored(values, True, True), MIRRORED_X | MIRRORED_Y)]
            found = next(((numbers[v], bits) for v, bits in tries if v in numbers), None)
            if found is None:
                numbers[values] = len(stored)
                stored.append(values)
                found = (numbers[values], 0)
            entry[i, j] = found
    if len(stored) > 256:
        lines.append(f"the border needs {len(stored)} tiles, 256 fit !\n")
        return "".join(lines), {}, 1
    if "map" in names or "font" in names:
        lines.append(f"optimized using {len(stored)} tiles\n")
    covering = sum(1 for y in range(HEIGHT) for x in range(WIDTH)
                   if in_screen(x, y) and picture[y * WIDTH + x] is not None)
    if covering:
        lines.append(f"{covering} pixels in the Game Boy screen's place cover the game\n")

    def high_byte(c):
        return (4 + palette_of[c]) << 2 | entry[c][1]

    palette_block = bytearray(96)
    for p, cs in enumerate(palettes):
        for k, colour in enumerate(cs):
            palette_block[32 * p + 2 * (k + 1):32 * p + 2 * (k + 2)] = colour.to_bytes(2, "little")
    block = bytearray(0x860)
    for n, c in enumerate(row_order):
        block[2 * n], block[2 * n + 1] = entry[c][0], high_byte(c)
    for i in range(COLUMNS):
        c = (i, ROWS - 1)
        block[0x700 + 2 * i], block[0x701 + 2 * i] = entry[c][0], high_byte(c) ^ MIRRORED_Y
    block[0x800:0x860] = palette_block
    made = {"map": bytes(block), "font": b"".join(tile_bytes(v) for v in stored), "palettes": bytes(palette_block)}
    files = {}
    for kind_name in ("map", "font", "palettes"):
        if kind_name in names:
            lines.append(f"writing {kind_name} {names[kind_name]} ...\n")
            files[names[kind_name]] = made[kind_name]
    return "".join(lines), files, 0
