#!/usr/bin/env python3
"""PELTRA over the case pictures with random combinations of the options of
real builds (--colours in every form, --order, --keep-duplicates,
--depth=1, --base, --max-characters, several --tileset, --palettes in
grey, --source, with and without --cgb, --sprites, --metatiles). Meant for
the sanitizer build. Every run must end with a status of 0 or 1 and a
message, print no sanitizer report, leave every output it does not say it
writes as it was, and, where it writes a grey map and font, write files
that --reverse draws back (every map entry inside the font).

  option_sweep.py PELTRA CASES [RUNS] [SEED]

Prints each failing command line (with its folder kept under /tmp) and
exits 1 when one failed."""
import concurrent.futures
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

OUTPUTS = {"-m": "o.m", "-f": "o.f", "--palettes": "o.pal", "--attributes": "o.atr", "--metasprites": "o.spr",
           "-p": "o.p", "--metatile-defs": "o.mtd"}
OLD = b"old\n"
WRITING = re.compile(r"^writing [a-z ]+ (\S+) \.\.\.$")


def pictures(cases):
    """The distinct case pictures, by content."""
    seen, found = set(), []
    folder = os.path.join(cases, "peltra")
    for case in sorted(os.listdir(folder)):
        files = os.path.join(folder, case, "files")
        if not os.path.isdir(files):
            continue
        for name in sorted(os.listdir(files)):
            if name.lower().endswith((".gif", ".png")):
                with open(os.path.join(files, name), "rb") as f:
                    data = f.read()
                if data not in seen and len(data) < 200_000:
                    seen.add(data)
                    found.append((f"{case}/{name}", name[-4:].lower(), data))
    return found


def convertible(program, found, rng):
    """The pictures that convert with -m and -f alone, and one in ten of
    the others (damaged, too large, too many characters), none of more
    than 4096 x 4096 pixels."""
    kept = []
    with tempfile.TemporaryDirectory() as work:
        for picture in found:
            path = os.path.join(work, "pic" + picture[1])
            with open(path, "wb") as f:
                f.write(picture[2])
            done = subprocess.run([program, path, "-m=" + os.path.join(work, "o.m"), "-f=" + os.path.join(work, "o.f")],
                                  capture_output=True, timeout=60)
            # The largest logical screens (4 G pixels) take seconds even
            # in grey and many more in colour under the sanitizers: left out.
            size = re.search(rb"with the size (\d+)\*(\d+)", done.stdout)
            if size and int(size.group(1)) * int(size.group(2)) > 4096 * 4096:
                continue
            if done.returncode == 0 or rng.random() < 0.1:
                kept.append(picture)
    return kept


def palette_files(rng):
    """Palette files of every form, some of them wrong."""
    def pal(count):
        return bytes(rng.randrange(256) if k % 2 == 0 else rng.randrange(128) for k in range(8 * count))
    colours = [(rng.randrange(256), rng.randrange(256), rng.randrange(256)) for _ in range(8)]
    return {
        "g.pal": pal(rng.choice((1, 1, 2, 8, 9))) + (b"\x01" if rng.random() < 0.1 else b""),
        "g.gpl": ("GIMP Palette\nName: x\n#\n" + "".join("%d %d %d\tc\n" % c for c in colours[:rng.choice((2, 4, 5))])
                  + ("300 0 0\n" if rng.random() < 0.1 else "")).encode(),
        "g.hex": "".join("%02x%02x%02x\n" % c for c in colours[:rng.choice((1, 4, 8))]).encode(),
        "g.act": bytes(v for c in colours for v in c) + bytes(768 - 24) +
                 (bytes([0, rng.choice((0, 4, 8, 300 & 0xFF)), 0xFF, 0xFF]) if rng.random() < 0.5 else b""),
    }


def colours_option(rng, wrong, cgb):
    greys = ["#fff", "#aaa", "#555", "#000"]
    forms = [
        lambda: ",".join(rng.sample(greys, rng.randrange(1, 5))),
        lambda: ",".join(["clear"] + rng.sample(greys, rng.randrange(0, 4))),
        lambda: ";".join(",".join("#%06x" % rng.randrange(1 << 24) for _ in range(rng.randrange(1, 5)))
                         for _ in range(rng.randrange(1, 4) if cgb else 1)) + rng.choice(("", ";")),
        lambda: "lightest", lambda: "embedded",
        lambda: "g.pal", lambda: "g.gpl", lambda: "g.hex", lambda: "g.act",
    ]
    if wrong:
        forms += [lambda: "none.pal", lambda: rng.choice(("#12", "#ggg", "", ";;", "#fff,,#000", "clear,clear",
                                                          "#fff,#aaa,#555,#000,#123"))]
    return "--colours=" + rng.choice(forms)()


def arguments(rng, picture):
    """Options at random; most runs take only well-formed values, so that
    they reach the conversion, the rest any."""
    wrong = rng.random() < 0.25
    pick = (lambda good, bad: rng.choice(good + bad)) if wrong else (lambda good, bad: rng.choice(good))
    args = [picture]
    cgb = rng.random() < 0.3
    sprites = rng.random() < 0.25
    blocks = not sprites and rng.random() < 0.15
    if cgb:
        args.append("--cgb")
    if sprites:
        args.append(rng.choice(("--sprites=8x8", "--sprites=16x16", "--sprites=8x16", "--sprites=32x8")))
        if rng.random() < 0.3:
            args.append("--obj16")
        args.append("--metasprites=o.spr")
    elif blocks:
        args.append(pick(["--metatiles=2x2", "--metatiles=4x4", "--metatiles=2x4"], ["--metatiles=1x2"]))
        args.append("--metatile-defs=o.mtd")
    grey_background = not cgb and not sprites
    outputs = {"-m": 0.8 if not sprites or wrong else 0, "-f": 0.8, "--palettes": 0.35,
               "--attributes": 0.35 if (cgb and not sprites) or wrong else 0,
               "-p": 0.35 if grey_background or wrong else 0}
    for option, chance in outputs.items():
        if rng.random() < chance:
            args.append(f"{option}={OUTPUTS[option]}")
    if rng.random() < 0.5:
        args.append(colours_option(rng, wrong, cgb))
    if rng.random() < 0.4:
        args.append("--order=" + pick(["rows", "columns"], ["diagonal"]))
    if rng.random() < 0.3:
        args.append("--keep-duplicates")
    if rng.random() < 0.25 and (grey_background or wrong):
        args.append(pick(["--depth=1", "--depth=1", "--depth=2"], ["--depth=3", "--depth="]))
    if rng.random() < 0.3:
        args.append(f"--base={pick([0, 1, 2, 17, 128, 254], [255, 256, -1])}")
    if rng.random() < 0.35 and (grey_background or wrong):
        args.append(f"--max-characters={pick([1, 2, 5, 256, 257, 300, 512, 65536], [65537, 0])}")
    for _ in range(rng.choice((0, 0, 0, 1, 2, 3))):
        args.append("--tileset=" + pick(["t1.f", "t2.f", "t1.f"], ["t3.f", "none.f"]))
    if rng.random() < 0.25:
        args.append("--source=" + pick(["rgbasm", "wla", "sdas", "c"], ["basic"]))
    if rng.random() < 0.1 and (cgb or sprites or wrong):
        args.append("--flip")
    if rng.random() < 0.05:
        args.append("-c")
    return args


def tilesets(rng):
    def chars(count, size):
        return bytes(rng.randrange(256) for _ in range(count * size))
    return {"t1.f": chars(rng.choice((1, 3, 40)), 16), "t2.f": chars(rng.choice((2, 20, 200)), 16),
            "t3.f": chars(3, 8) + (b"\x07" if rng.random() < 0.3 else b"")}


def one_run(program, picture, seed):
    """The failures of one random run, as text (empty: none), and whether
    it ended with status 0."""
    rng = random.Random(seed)
    name, extension, data = picture
    work = tempfile.mkdtemp(prefix="sweep.", dir="/dev/shm" if os.path.isdir("/dev/shm") else None)
    files = {"pic" + extension: data, **palette_files(rng), **tilesets(rng)}
    for n, d in files.items():
        with open(os.path.join(work, n), "wb") as f:
            f.write(d)
    for n in OUTPUTS.values():
        with open(os.path.join(work, n), "wb") as f:
            f.write(OLD)
    args = arguments(rng, "pic" + extension)
    problems = []
    env = dict(os.environ, ASAN_OPTIONS="detect_leaks=1:abort_on_error=0", UBSAN_OPTIONS="print_stacktrace=1")
    try:
        result = subprocess.run([program, *args], cwd=work, capture_output=True, timeout=60, env=env)
    except subprocess.TimeoutExpired:
        problems.append("no end within 60 s")
        result = None
    if result is not None:
        out, err = result.stdout.decode("latin-1"), result.stderr.decode("latin-1")
        if result.returncode not in (0, 1):
            problems.append(f"status {result.returncode}")
        if "Sanitizer" in err or "runtime error" in err:
            problems.append("sanitizer report: " + err[:2000])
        if not out.endswith("\n"):
            problems.append(f"no closing message: {out[-300:]!r}")
        written = {m.group(1) for m in map(WRITING.match, out.splitlines()) if m}
        for n in OUTPUTS.values():
            with open(os.path.join(work, n), "rb") as f:
                now = f.read()
            if now != OLD and n not in written:
                problems.append(f"{n} changed, and no line says it was written")
        if "nothing written" in out and written:
            problems.append(f"'nothing written' after writing {sorted(written)}")
        problems += reverse_check(program, work, args, out, written, env)
    if problems:
        kept = work + ".failed"
        shutil.move(work, kept)
        return f"FAIL {name}: {' '.join(args)}\n  in {kept}\n  " + "\n  ".join(problems) + "\n", False
    shutil.rmtree(work)
    return "", result.returncode == 0


def reverse_check(program, work, args, out, written, env):
    """A whole grey map and font (status 0, no tileset, no blocks, no
    sprites) are drawn back by --reverse: every map entry in the font."""
    if not {"o.m", "o.f"} <= written or "--cgb" in args or any(
            a.startswith(("--tileset", "--metatiles", "--sprites")) for a in args):
        return []
    size = next((line for line in out.splitlines() if line.startswith("converting ")), "")
    try:
        width = int(size.rsplit(" ", 1)[1].split("*")[0])
    except (IndexError, ValueError):
        return []
    if not 8 <= width <= 2048:
        return []
    keep = [a for a in args if a.startswith(("--base=", "--depth=", "--max-characters=", "--order="))]
    result = subprocess.run([program, f"--reverse={width // 8}", "back.png", "-m=o.m", "-f=o.f", *keep], cwd=work,
                            capture_output=True, timeout=60, env=env)
    text = result.stdout.decode("latin-1")
    if result.returncode != 0 or "Sanitizer" in result.stderr.decode("latin-1"):
        return [f"the written map and font do not reverse: {text[-600:]}"]
    return []


def main():
    program, cases = os.path.abspath(sys.argv[1]), sys.argv[2]
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 400
    seed = int(sys.argv[4]) if len(sys.argv) > 4 else 26
    found = convertible(program, pictures(cases), random.Random(seed))
    rng = random.Random(seed)
    jobs = [(found[rng.randrange(len(found))], rng.randrange(1 << 30)) for _ in range(runs)]
    failed = converted = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=int(os.environ.get("SWEEP_JOBS", "4"))) as pool:
        for text, done in pool.map(lambda job: one_run(program, *job), jobs):
            failed += bool(text)
            converted += done
            print(text, end="")
    print(f"{runs} runs over {len(found)} pictures, {converted} ended with status 0, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
