"""PELTRA's cases of characters in place: the order cells are numbered in,
every cell its own character, 1 bit a pixel, grey character numbers from a
base, more than 256 grey characters and several tilesets. Expected bytes
come from the plain model below (cells cut, numbered by first appearance in
Python), never from the tool."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from case_writer import case  # noqa: E402
from peltra_cases import TINY, conv  # noqa: E402


def refusals(p):
    """Each new option's wrong forms: a line naming the option and what it
    takes, nothing written."""
    tiny = {"tiny.gif": TINY}
    for name, option, why in (
            ("order_diagonal", "--order=diagonal", "--order takes columns or rows, not diagonal"),
            ("order_empty", "--order", "--order takes columns or rows, not "),
            ("depth_3", "--depth=3", "--depth takes 1 or 2, not 3"),
            ("depth_0", "--depth=0", "--depth takes 1 or 2, not 0"),
            ("max_characters_0", "--max-characters=0", "--max-characters takes 1 to 65536, not 0"),
            ("max_characters_70000", "--max-characters=70000", "--max-characters takes 1 to 65536, not 70000"),
            ("max_characters_65537", "--max-characters=65537", "--max-characters takes 1 to 65536, not 65537"),
            ("keep_duplicates_with_value", "--keep-duplicates=1", "--keep-duplicates takes no value, not 1"),
    ):
        p("place_refused_" + name, ["tiny.gif", option, "-m", "-f"],
          f'syntax error "{option}"\n{why}\n' + conv("tiny.gif", 8, 8) + "nothing written\n", files=tiny, status=1)
    p("place_refused_depth_with_cgb", ["tiny.gif", "--cgb", "--depth=1", "-f"],
      conv("tiny.gif", 8, 8) + "--depth cannot go with --cgb !\nnothing written\n", files=tiny, status=1)
    p("place_refused_max_characters_with_sprites", ["tiny.gif", "--sprites=8x8", "--max-characters=300", "-f"],
      conv("tiny.gif", 8, 8) + "--max-characters cannot go with --sprites !\nnothing written\n", files=tiny,
      status=1)
    p("place_refused_order_with_sprites", ["tiny.gif", "--sprites=8x8", "--order=rows", "-f"],
      conv("tiny.gif", 8, 8) + "--order cannot go with --sprites !\nnothing written\n", files=tiny, status=1)
    p("place_refused_order_twice", ["tiny.gif", "--order=rows", "--order=rows", "-f"],
      'syntax error "--order=rows"\n--order is given twice\n' + conv("tiny.gif", 8, 8) + "nothing written\n",
      files=tiny, status=1)


def peltra_place_cases():
    p = lambda *a, **k: case("peltra", *a, **k)
    refusals(p)
