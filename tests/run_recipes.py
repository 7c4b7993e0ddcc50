"""Runs every recipe of docs/recipes.md as a reader would: in an empty
folder of its own, with the three programs and the toolchains on PATH and
GBTOOLS naming the project's folder, it saves each fenced block that is
marked with a file name (```asm game.asm) under that name and runs each
```sh block, in the order they stand. Each recipe must end with its ROM
built and passing `dorn_vik --check`; with gb_screen (mGBA's core) the ROM
is started as a player's emulator starts it (the boot logo checked) and
its screen compared with the picture it shows.

A recipe whose toolchain is not on PATH is left out, named; with none at
all the test is skipped (77), and with GBTOOLS_REQUIRE_PEERS=1 either
fails.

  run_recipes.py RECIPES.md SOURCE_DIR PELTRA ORVAQ DORN_VIK GB_SCREEN

With --tour it runs the transcripts of a page instead (the README's tour):
every ```console block, in one folder holding examples/logo.gif and the
pictures of docs/pictures/; each `$ ` line is run, and what it prints must
be the lines under it, byte for byte (CR LF read as LF).

  run_recipes.py --tour README.md SOURCE_DIR PELTRA ORVAQ DORN_VIK
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

import peers_required

# What each recipe needs on PATH, and the ROM it ends with.
RECIPES = {
    "rgbds": (["rgbasm", "rgblink"], "game.gb"),
    "wla": (["wla-gb", "wlalink"], "game.gb"),
    "sdcc": (["sdcc", "sdasgb", "sdldgb", "makebin"], "game.gb"),
    "make": (["make", "rgbasm", "rgblink"], "game.gb"),
    "colour": (["rgbasm", "rgblink"], "colour.gb"),
    "sprites": (["sdcc", "sdasgb", "sdldgb", "makebin"], "sprites.gb"),
    "border": (["rgbasm", "rgblink"], "border.gb"),
}

MARKER = re.compile(r"^<!-- recipe: (\S+) -->$", re.M)
FENCE = re.compile(r"^```(\S*)(?: (\S+))?\n(.*?)^```$", re.M | re.S)


def recipes(text):
    """Each recipe's name and its steps: ("file", name, text) or ("sh",
    script, printed), `printed` the unmarked block right after the script
    (what the page says it prints) or None."""
    marks = list(MARKER.finditer(text))
    for k, mark in enumerate(marks):
        body = text[mark.end():marks[k + 1].start() if k + 1 < len(marks) else len(text)]
        steps, end = [], None
        for fence in FENCE.finditer(body):
            language, name, content = fence.groups()
            if name:
                steps.append(("file", name, content))
            elif language == "sh":
                steps.append(("sh", content, None))
            elif not language and steps and steps[-1][0] == "sh" and not body[end:fence.start()].strip():
                steps[-1] = ("sh", steps[-1][1], content)
            end = fence.end()
        yield mark.group(1), steps


def make_groups_targets():
    """Whether make is GNU make 4.3 or later, which knows grouped targets."""
    out = subprocess.run(["make", "--version"], capture_output=True, text=True).stdout
    found = re.match(r"GNU Make (\d+)\.(\d+)", out)
    return bool(found) and (int(found.group(1)), int(found.group(2))) >= (4, 3)


def screen(gb_screen, rom, frames, colour, work):
    """The emulated screen after `frames` frames, as Pillow's image; None
    when no core starts the ROM (its boot logo or header refused). `colour`
    "sgb": the whole picture of a Super Game Boy, border and all."""
    from PIL import Image
    out = os.path.join(work, "screen.ppm" if colour else "screen.pgm")
    model = ["--sgb"] if colour == "sgb" else ["--rgb"] if colour else []
    command = [gb_screen, "--find"] + model + [rom, str(frames), out]
    result = subprocess.run(command, cwd=work, capture_output=True, text=True)
    if result.returncode != 0:
        return None
    with Image.open(out) as image:
        return image.copy()


def grey_values(image):
    """Each pixel of a Game Boy screen (four greys, lightest first) as the
    value 0 to 3 it shows."""
    return [min(range(4), key=lambda v: abs(255 - 85 * v - g)) for g in image.getdata()]


def picture_values(path):
    """Each pixel of an indexed GIF: its index, the value it stands for."""
    from PIL import Image
    with Image.open(path) as image:
        return list(image.getdata())


def sprite_values(path, left, top, step):
    """What the sprite recipe's ROM shows: white, with each 16 x 16 frame of
    the sheet drawn from its top left at (left + step * f, top)."""
    from PIL import Image
    shown = [0] * (160 * 144)
    with Image.open(path) as image:
        sheet = image.convert("RGBA")
        for f in range(sheet.width // 16):
            for y in range(16):
                for x in range(16):
                    r, g, b, a = sheet.getpixel((16 * f + x, y))
                    if a:
                        shown[(top + y) * 160 + left + step * f + x] = min(range(4), key=lambda v: abs(255 - 85 * v - g))
    return shown


def expected_screen(name, work):
    """What the ROM of recipe `name` shows, and after how many frames: the
    values of the grey screen, or the preview's colours."""
    from PIL import Image
    if name in ("rgbds", "wla", "sdcc"):
        return 30, False, picture_values(os.path.join(work, "title.gif"))
    if name == "make":  # the level, after the title's two seconds
        return 200, False, picture_values(os.path.join(work, "level.gif"))
    if name == "colour":
        with Image.open(os.path.join(work, "title.preview.png")) as preview:
            return 30, True, list(preview.convert("RGB").getdata())
    if name == "border":  # the game's blank screen shows the backdrop too
        with Image.open(os.path.join(work, "border.preview.png")) as preview:
            return 60, "sgb", list(preview.convert("RGB").getdata())
    return 30, False, sprite_values(os.path.join(work, "hero.png"), 24, 64, 32)


def run_recipe(name, steps, environment, gb_screen):
    """The recipe's failures, as lines; none when it ran as written."""
    with tempfile.TemporaryDirectory() as work:
        for step in steps:
            if step[0] == "file":
                with open(os.path.join(work, step[1]), "w", newline="\n") as f:
                    f.write(step[2])
                continue
            result = subprocess.run(["bash", "-e", "-o", "pipefail", "-c", step[1]], cwd=work, env=environment,
                                    capture_output=True, text=True, timeout=300)
            if result.returncode != 0:
                return [f"{name}: these commands failed (status {result.returncode}):\n{step[1]}"
                        f"{result.stdout}{result.stderr}"]
            if step[2] is not None and result.stdout != step[2]:
                return [f"{name}: these commands print otherwise than the page shows:\n{step[1]}"
                        f"{result.stdout}the page shows:\n{step[2]}"]
        rom = os.path.join(work, RECIPES[name][1])
        if not os.path.isfile(rom):
            return [f"{name}: no ROM {RECIPES[name][1]} was built"]
        check = subprocess.run([environment["DORN_VIK"], "--check", rom], capture_output=True, text=True)
        if check.returncode != 0:
            return [f"{name}: {RECIPES[name][1]} fails its check:\n{check.stdout}"]
        if not gb_screen:
            return []
        frames, colour, expected = expected_screen(name, work)
        image = screen(gb_screen, rom, frames, colour, work)
        if image is None:
            return [f"{name}: no emulator core starts {RECIPES[name][1]}"]
        shown = list(image.getdata()) if colour else grey_values(image)
        width = image.size[0]
        wrong = [(k % width, k // width) for k in range(len(expected)) if shown[k] != expected[k]]
        if wrong:
            return [f"{name}: {len(wrong)} pixels of the screen differ from the picture, first at {wrong[0]}"]
        print(f"{name}: the ROM shows the picture")
        return []


CONSOLE = re.compile(r"^```console\n(.*?)^```$", re.M | re.S)


def transcripts(text):
    """Each command of the page's console blocks and the lines it prints."""
    for block in CONSOLE.finditer(text):
        command = None
        for line in block.group(1).splitlines():
            if line.startswith("$ "):
                if command is not None:
                    yield command, printed
                command, printed = line[2:], []
            elif command is not None:
                printed.append(line)
        if command is not None:
            yield command, printed


def tour(page, source, programs):
    """The page's transcripts run as written; 1 when one prints otherwise."""
    environment = dict(os.environ)
    environment["PATH"] = os.pathsep.join([os.path.dirname(os.path.abspath(p)) for p in programs] +
                                          [environment.get("PATH", "")])
    with open(page, encoding="utf-8") as f:
        commands = list(transcripts(f.read()))
    if not commands:
        print(f"{page} holds no transcript")
        return 1
    wrong = 0
    with tempfile.TemporaryDirectory() as work:
        pictures = os.path.join(source, "docs", "pictures")
        for name in ["examples/logo.gif"] + [os.path.join("docs", "pictures", n) for n in os.listdir(pictures)
                                             if not n.endswith(".py")]:
            shutil.copy(os.path.join(source, name), work)
        for command, printed in commands:
            result = subprocess.run(["bash", "-c", command], cwd=work, env=environment, capture_output=True,
                                    timeout=60)
            shown = result.stdout.replace(b"\r\n", b"\n").decode("utf-8", "replace").splitlines()
            if shown != printed:
                wrong += 1
                print(f"$ {command}\nprints:\n" + "\n".join(shown) + "\nthe page shows:\n" + "\n".join(printed))
    if wrong:
        return 1
    print(f"{len(commands)} commands of {os.path.basename(page)} print what the page shows")
    return 0


def main():
    if len(sys.argv) == 7 and sys.argv[1] == "--tour":
        return tour(sys.argv[2], sys.argv[3], sys.argv[4:7])
    if len(sys.argv) != 7:
        raise SystemExit(__doc__)
    recipes_md, source, peltra, orvaq, dorn_vik, gb_screen = sys.argv[1:]
    with open(recipes_md, encoding="utf-8") as f:
        found = list(recipes(f.read()))
    names = [name for name, _ in found]
    if sorted(names) != sorted(RECIPES):
        print(f"the recipes are {names}; the test knows {sorted(RECIPES)}")
        return 1
    environment = dict(os.environ)
    programs = [os.path.dirname(os.path.abspath(p)) for p in (peltra, orvaq, dorn_vik)]
    environment["PATH"] = os.pathsep.join(programs + [environment.get("PATH", "")])
    environment["GBTOOLS"] = os.path.abspath(source)
    environment["DORN_VIK"] = os.path.abspath(dorn_vik)
    try:
        import PIL  # noqa: F401
        if not os.path.exists(gb_screen):
            raise ImportError
        gb_screen = os.path.abspath(gb_screen)
    except ImportError:
        peers_required.left_out("Pillow or gb_screen (python3-pil, libmgba-dev) is missing: the ROMs are not started")
        gb_screen = None
    failures, ran = [], 0
    for name, steps in found:
        missing = [p for p in RECIPES[name][0] if not shutil.which(p, path=environment["PATH"])]
        if name == "make" and not missing and not make_groups_targets():
            missing = ["GNU make 4.3 or later"]
        if missing:
            peers_required.left_out(f"recipe {name} left out: {', '.join(missing)} not on PATH")
            continue
        failures += run_recipe(name, steps, environment, gb_screen)
        ran += 1
    for failure in failures:
        print(failure)
    if failures:
        return 1
    if ran == 0:
        return peers_required.missing("no recipe's toolchain is on PATH (RGBDS, WLA-DX, sdcc)")
    print(f"{ran} recipes ran as written")
    return 0


if __name__ == "__main__":
    sys.exit(main())
