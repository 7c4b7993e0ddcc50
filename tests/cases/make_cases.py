#!/usr/bin/env python3
"""Writes the hand-made end-to-end cases of the three tools (peltra_cases.py,
orvaq_cases.py, dorn_vik_cases.py). Every expected byte there is worked out
by hand (or, for checksums, by a plain sum in the script), never taken from
the tools. The colour-mode cases (peltra_cgb_cases.py) take their expected
bytes from the model in ../cgb_model.py; the sprite, metatile and tileset
cases (peltra_sprite_cases.py) take theirs from ../sprite_model.py, the Super Game Boy border cases
(peltra_border_cases.py) from ../border_model.py. The cases made by real encoders
come from ../fixtures/make_fixtures.py and are left alone (gif_*, png_*,
among them gif_cgb_* and png_cgb_*)."""
import os
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from dorn_vik_cases import dorn_vik_cases  # noqa: E402
from orvaq_cases import orvaq_cases  # noqa: E402
from peltra_cases import peltra_cases  # noqa: E402
from peltra_cgb_cases import peltra_cgb_cases  # noqa: E402


def clear_cases():
    """Removes the hand-made cases, so that none outlives its writer."""
    for tool in ("peltra", "orvaq", "dorn_vik"):
        folder = os.path.join(HERE, tool)
        for name in os.listdir(folder) if os.path.isdir(folder) else []:
            if not name.startswith(("gif_", "png_")):
                shutil.rmtree(os.path.join(folder, name))


if __name__ == "__main__":
    clear_cases()
    peltra_cases()
    peltra_cgb_cases()
    __import__("peltra_sprite_cases").peltra_sprite_cases()
    __import__("peltra_place_cases").peltra_place_cases()
    __import__("peltra_fit_cases").peltra_fit_cases()
    __import__("peltra_fit_cases").peltra_fit_option_cases()
    __import__("peltra_reverse_cases").peltra_reverse_cases()
    __import__("peltra_border_cases").peltra_border_cases()
    __import__("peltra_border_cases").peltra_border_fit_cases()
    orvaq_cases()
    dorn_vik_cases()
