"""dorn_vik's hand-made end-to-end cases."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from testdata import (Link, analyse, analyse_fixed, checks_out, header_checksum, left_out,  # noqa: E402
                      no_cartridge, patched, report, rom)
from header_model import BOOT_LOGO, startable, verdict, with_logo  # noqa: E402
from case_writer import case, error_cases  # noqa: E402


DORN_VIK_HELP = "dorn_vik <infile> [<outfile>]\n" + (
    "  <infile>      the cartridge image: banks of 16,384 bytes, maybe behind a\n"
    "                512-byte copier header; - reads standard input\n"
    "  <outfile>     write a copy with the new checksum at 0x14E (without any\n"
    "                copier header, cut or filled to the banks of its size code);\n"
    "                it replaces a file of that name only once it is whole\n"
    "  --fix-header  also put the header checksum that the boot ROM checks at 0x14D\n"
    "                of the copy:  dorn_vik --fix-header <infile> <outfile>\n"
    "  --check       report only, with a line for each problem of the header; status\n"
    "                1 unless there is none:  dorn_vik --check <infile>\n"
    "  --fix         all that the boot ROM checks: the boot logo and the header\n"
    "                checksum, and the global checksum\n"
    "  --fix-logo    write the boot logo at 0x104\n"
    "  --pad[=BYTE]  pad the copy with BYTE (0xFF) to the next power of two from\n"
    "                32 KiB, and set the size code at 0x148 to its length\n"
    "  --in-place    write the result over <infile> (give no <outfile>), once whole\n"
    "  --title=TEXT  the title at 0x134, zeros after it: at most 16 characters,\n"
    "                15 beside a Game Boy Color flag, 11 with --maker\n"
    "  --maker=XXXX  the maker code at 0x13F\n"
    "  --cgb=compatible|only  the Game Boy Color flag at 0x143: 0x80 or 0xC0\n"
    "  --sgb         the Super Game Boy flag at 0x146 (0x03), old licensee 0x33\n"
    "  --licensee=XX     the new licensee code at 0x144, old licensee 0x33\n"
    "  --old-licensee=N  the old licensee code at 0x14B\n"
    "  --mbc=NAME|N  the cartridge type at 0x147: MBC1, MBC5+RAM+BATTERY, ...\n"
    "                (case, _, + and spaces alike; an unknown name lists them)\n"
    "  --ram=N       the RAM size at 0x149: a code 0 to 5, or 0, 8, 32, 64, 128 KiB\n"
    "  --japanese, --overseas  the destination at 0x14A: 0x00 or 0x01\n"
    "  --version=N   the ROM version at 0x14C\n"
    "                (N and BYTE: decimal, or hexadecimal after 0x or $)\n"
    "  --help        show this text;  --version  show the version\n")


def dorn_vik_cases():
    d = lambda *a, **k: case("dorn_vik", *a, **k)

    def patch(name, file, args=("game.gb", "out.gb"), input_name="game.gb"):
        """A run that reports and writes the patched copy (and says so when
        the copy leaves bytes of the file out, with status 1)."""
        line = left_out(input_name, file)
        d(name, list(args), report(file) + line + "CRC patched !\n", files={input_name: file},
          expect={args[1]: patched(file)}, status=1 if line else 0)

    worked = rom(32768, 0, fill=0xFF)
    worked_copy = bytes(worked[:0x14E]) + b"\x7d\x03" + bytes(worked[0x150:])
    worked_report = "new CRC:7D03 Complement:B4\nold CRC:FFFF Complement:FF\n"
    image = rom(32768, 0, seed=2)
    image[0x14D:0x150] = b"\x12\xab\xcd"
    game = {"game.gb": image}
    error_cases("dorn_vik", [
        ("usage", [], {}, "dorn_vik <infile> [<outfile>]\n", 1, {}, None),
        ("input_missing", ["absent.gb", "out.gb"], {}, "Error opening absent.gb\n", 1, {}, None),
        # A folder opens on POSIX systems and fails to read: no report, no copy.
        ("input_is_folder", ["folder", "out.gb"], {"folder/keep": ""}, "Error reading folder\n", 1, {}, "posix"),
        ("input_is_folder_windows", ["folder", "out.gb"], {"folder/keep": ""}, "Error opening folder\n", 1, {},
         "windows"),
        ("names_equal_but_case", ["GAME.IMG", "game.img"], {"GAME.IMG": image},
         report(image) + "Files MUST be different !\n", 1, {}, None),
        ("same_file_other_path", ["GAME.GB", "./GAME.GB"], {"GAME.GB": image},
         report(image) + "Files MUST be different !\n", 1, {}, None),
        ("same_file_through_link", ["GAME.GB", "copy.gb"], {"GAME.GB": image, "copy.gb": Link("GAME.GB")},
         report(image) + "Files MUST be different !\n", 1, {}, None),
        ("same_file_with_drive_letter_windows", ["GAME.GB", "Z:GAME.GB"], {"GAME.GB": image},
         report(image) + "Files MUST be different !\n", 1, {}, "windows"),
        ("output_not_created", ["game.gb", "none/out.gb"], game, report(image) + "Error opening none/out.gb\n", 1, {},
         None),
        ("output_write_fails", ["game.gb", "/dev/full"], game, report(image) + "Error writing /dev/full\n", 1, {},
         "posix"),
        # The messages go to a pipe here: /dev/stdout leads to it, and the
        # copy would be mixed into them.
        ("output_is_where_messages_go", ["game.gb", "/dev/stdout"], game,
         report(image) + "Error writing /dev/stdout: the messages go there\n", 1, {}, "posix"),
    ])
    short_inputs(d)
    bytes_past_the_banks(d)
    manual_examples(d)
    header_fields(d)
    damaged_headers(d)
    # --fix-header and --check.

    d("fix_header", ["--fix-header", "game.gb", "out.gb"], report(image, fix_header=True) + "CRC patched !\n",
      files=game, expect={"out.gb": patched(image, fix_header=True)})
    d("fix_header_report_only", ["--fix-header", "game.gb"], report(image, fix_header=True), files=game)
    headered_good = b"\x04\x00" + bytes(510) + good_rom(32768, 0, 7)
    d("fix_header_behind_copier_header", ["--fix-header", "game.img", "out.gb"],
      report(headered_good, fix_header=True) + "CRC patched !\n", files={"game.img": headered_good},
      expect={"out.gb": patched(headered_good, fix_header=True)})
    for code in (0, 1, 2):
        data = good_rom(32768 << code, code, 8 + code)
        assert verdict(data) == ("checksums match\n", 0)
        d(f"check_good_size_code_{code}", ["--check", "game.gb"],
          report(data, check=True) + "checksums match\n", files={"game.gb": data})
    d("check_good_behind_copier_header", ["--check", "game.img"], report(headered_good, check=True) +
      "checksums match\n", files={"game.img": headered_good})
    wrong_global = good_rom(32768, 0, 11)
    wrong_global[0x14F] ^= 1
    wrong_header = good_rom(32768, 0, 12)
    wrong_header[0x14D] ^= 0x80
    for name, data in (("check_wrong_global", wrong_global), ("check_wrong_header", wrong_header),
                       ("check_never_fixed", image)):
        tail, status = verdict(data)
        assert status == 1
        d(name, ["--check", "game.gb"], report(data, check=True) + tail, files={"game.gb": data}, status=1)
    error_cases("dorn_vik", [
        ("unknown_option", ["--fix-all", "game.gb", "out.gb"], game,
         "unknown option --fix-all\ndorn_vik <infile> [<outfile>]\n", 1, {}, None),
        ("check_with_second_name", ["--check", "game.gb", "out.gb"], game, "dorn_vik <infile> [<outfile>]\n", 1, {},
         None),
        ("check_with_fix_header", ["--check", "--fix-header", "game.gb"], game, "dorn_vik <infile> [<outfile>]\n", 1,
         {}, None),
        ("options_without_names", ["--fix-header"], {}, "dorn_vik <infile> [<outfile>]\n", 1, {}, None),
    ])
    d("help", ["--help"], DORN_VIK_HELP)
    d("version", ["--version"], "dorn_vik 1.1\n")
    d("worked_example", ["game.gb", "out.gb"], worked_report + "CRC patched !\n",
      files={"game.gb": worked}, expect={"out.gb": worked_copy})
    d("report_only", ["game.gb"], worked_report, files={"game.gb": worked})
    d("patched_copy_verifies", ["out.gb"], "new CRC:7D03 Complement:B4\nold CRC:7D03 Complement:FF\n",
      files={"out.gb": worked_copy})
    patch("leading_header", b"\x04\x00" + b"\xaa" * 510 + image, ("game.img", "out.gb"), "game.img")
    # A file without a header whose first bytes happen to fit its size.
    looks = rom(32768, 1, seed=3)
    looks[0:2] = b"\x03\x00"
    looks[512 + 0x148] = 1
    assert analyse(looks)["has_header"]
    patch("header_by_size_alone", looks)
    patch("short_file_never_headered", bytearray(400))
    # A copy that exists already, longer than the new one, holds only the new bytes.
    d("copy_over_longer_file", ["game.gb", "out.gb"], report(image) + "CRC patched !\n",
      files={"game.gb": image, "out.gb": b"\xee" * 100000}, expect={"out.gb": patched(image)})
    patch("image_shorter_than_size_code", rom(40000, 1))
    patch("image_longer_than_size_code", rom(65536, 0))
    # The size code is read behind the header: 0 there, 5 at file offset 0x148.
    outer = bytearray(b"\x04\x00" + bytes(510)) + rom(32768, 0, seed=4)
    outer[0x148] = 5
    patch("size_code_behind_header", outer)
    patch("size_code_beyond_table", rom(32768, 9, seed=5))
    d("extra_arguments_ignored", ["game.gb", "out.gb", "more"], report(image) + "CRC patched !\n",
      files=game, expect={"out.gb": patched(image)})


def good_rom(size, code, seed):
    """An image with a header that starts and both stored checksums
    right: nothing for --check to find."""
    data = startable(rom(size, code, seed=seed))
    data[0x14D] = header_checksum(data)
    crc = analyse(data)["new_crc"]
    data[0x14E], data[0x14F] = crc >> 8, crc & 0xFF
    assert checks_out(data)
    return data


def short_inputs(d):
    """An image shorter than a cartridge header (0x150 bytes, after any
    copier header) is no cartridge image: no report, no copy, status 1."""
    def line(name, length):
        return f"{name} is no cartridge image: {length} bytes, a header ends at 0x150 !\n"

    short = rom(0x14F, 0, seed=6)
    headered_short = bytearray(512) + short  # 847 bytes: the count of 0 blocks fits
    assert analyse(headered_short)["has_header"] and not analyse(short)["has_header"]
    rows = [
        ("no_cartridge_empty_file", ["empty.gb", "out.gb"], {"empty.gb": b""}, line("empty.gb", 0)),
        ("no_cartridge_0x14f_bytes", ["short.gb", "out.gb"], {"short.gb": short}, line("short.gb", 335)),
        ("no_cartridge_report_only", ["short.gb"], {"short.gb": short}, line("short.gb", 335)),
        ("no_cartridge_check", ["--check", "short.gb"], {"short.gb": short}, line("short.gb", 335)),
        ("no_cartridge_fix_header", ["--fix-header", "short.gb", "out.gb"], {"short.gb": short},
         line("short.gb", 335)),
        ("no_cartridge_behind_copier_header", ["short.img", "out.gb"], {"short.img": headered_short},
         line("short.img", 335)),
        ("no_cartridge_copier_header_alone", ["game.gb", "out.gb"], {"game.gb": bytes(512)}, line("game.gb", 0)),
        # The runner's standard input is empty.
        ("no_cartridge_from_empty_standard_input", ["-", "out.gb"], {}, line("-", 0)),
    ]
    for name, args, files, stdout in rows:
        file = next(iter(files.values()), b"")
        assert stdout == no_cartridge(args[-2] if len(args) > 1 and args[0] != "--check" else args[-1], file)
    d_rows = [(name, args, files, stdout, 1, {}, None) for name, args, files, stdout in rows]
    # An existing copy keeps its bytes.
    d_rows.append(("no_cartridge_keeps_old_copy", ["short.gb", "out.gb"], {"short.gb": short, "out.gb": b"old"},
                   line("short.gb", 335), 1, {}, None))
    error_cases("dorn_vik", d_rows)

    # 0x150 bytes hold a whole header: reported and copied, alone or behind
    # a copier header.
    exact = rom(0x150, 0, seed=7)
    for name, file in (("header_of_0x150_bytes", exact), ("header_of_0x150_bytes_behind_copier_header",
                                                          bytearray(512) + exact)):
        assert analyse(file)["image_length"] == 0x150 and not no_cartridge("game.gb", file)
        d(name, ["game.gb", "out.gb"], report(file) + "CRC patched !\n", files={"game.gb": file},
          expect={"out.gb": patched(file)})


def bytes_past_the_banks(d):
    """Bytes past the banks that the size code gives are told, unless they
    repeat the banks (an overdump); the copy is written all the same."""
    def line(name, past, kept, code):
        return (f"{name} holds {past} bytes past the {kept} bytes that its size code {code} gives: "
                "the copy leaves them out !\n")

    # 64 KiB with size code 0, whose second half is no repetition of the first.
    long = rom(65536, 0, seed=9)
    assert long[32768:] != long[:32768]
    # One byte of an overdump changed: the last of the file.
    nearly = rom(32768, 0, seed=10) * 2
    nearly[-1] ^= 0x40
    good = good_rom(32768, 0, 13)
    good_long = good + bytes(range(256)) * 16
    headered_long = bytearray(b"\x08\x00" + bytes(510)) + long
    game = lambda data: {"game.gb": data}
    rows = [
        ("past_banks_left_out", ["game.gb", "out.gb"], game(long),
         report(long) + line("game.gb", 32768, 32768, 0) + "CRC patched !\n", {"out.gb": patched(long)}),
        ("past_banks_left_out_report_only", ["game.gb"], game(long), report(long) + line("game.gb", 32768, 32768, 0),
         {}),
        ("past_banks_left_out_over_old_copy", ["game.gb", "out.gb"], {"game.gb": long, "out.gb": b"old" * 9000},
         report(long) + line("game.gb", 32768, 32768, 0) + "CRC patched !\n", {"out.gb": patched(long)}),
        ("past_banks_last_byte_differs", ["game.gb", "out.gb"], game(nearly),
         report(nearly) + line("game.gb", 32768, 32768, 0) + "CRC patched !\n", {"out.gb": patched(nearly)}),
        # --check tells the line between the report and the header checksum,
        # and the size code among the problems, even where the checksums
        # match.
        ("past_banks_check", ["--check", "game.gb"], game(good_long),
         report(good_long, check=True).replace("header", line("game.gb", 4096, 32768, 0) + "header")
         + "size code 0 at 0x148 gives 32768 bytes, the image holds 36864\nheader has 1 problem !\n", {}),
        ("past_banks_fix_header", ["--fix-header", "game.gb", "out.gb"], game(long),
         report(long, fix_header=True).replace("header", line("game.gb", 32768, 32768, 0) + "header")
         + "CRC patched !\n", {"out.gb": patched(long, fix_header=True)}),
        ("past_banks_behind_copier_header", ["game.img", "out.gb"], {"game.img": headered_long},
         report(headered_long) + line("game.img", 32768, 32768, 0) + "CRC patched !\n",
         {"out.gb": patched(headered_long)}),
        ("past_banks_files_must_be_different", ["game.gb", "GAME.GB"], game(long),
         report(long) + line("game.gb", 32768, 32768, 0) + "Files MUST be different !\n", {}),
    ]
    for name, args, files, stdout, expect in rows:
        input_name = next(a for a in args if not a.startswith("--"))
        assert left_out(input_name, files[input_name]) in stdout and left_out(input_name, files[input_name]), name
    error_cases("dorn_vik", [(name, args, files, stdout, 1, expect, None)
                             for name, args, files, stdout, expect in rows])

    # Overdumps: the banks repeated (whole, or cut anywhere) lose nothing
    # and stay silent.
    small = rom(32768, 0, seed=14)
    headered_over = bytearray(b"\x0c\x00" + bytes(510)) + small * 3
    overdumps = [
        ("overdump_32k_repeated_to_64k", ["game.gb", "out.gb"], game(small * 2), {"out.gb": patched(small)}),
        ("overdump_cut_inside_a_repetition", ["game.gb", "out.gb"], game(small * 2 + small[:1000]),
         {"out.gb": patched(small)}),
        ("overdump_report_only", ["game.gb"], game(small * 2), {}),
        ("overdump_behind_copier_header", ["game.img", "out.gb"], {"game.img": headered_over},
         {"out.gb": patched(small)}),
    ]
    for name, args, files, expect in overdumps:
        file = next(iter(files.values()))
        assert analyse(file)["past"] and not left_out("x", file), name
        d(name, args, report(file) + ("CRC patched !\n" if len(args) > 1 else ""), files=files, expect=expect)
    d("overdump_check", ["--check", "game.gb"], report(good * 2, check=True) + "checksums match\n",
      files=game(good * 2))


def manual_rom():
    """The ROM of the manual page's examples: 32 KiB, size code 0, a stored
    checksum of 1234 and 0xAB at 0x14D; a header byte, a logo byte and
    bank 1 are set so that --fix-header gives 6DBE, C2 and 39."""
    data = bytearray(32768)
    data[0x100:0x104] = b"\x00\xc3\x50\x01"
    data[0x134:0x138] = b"GAME"
    data[0x14A], data[0x14B] = 1, 0x33
    data[0x14D:0x150] = b"\xab\x12\x34"
    data[0x150:0x157] = b"\xf3\x31\xfe\xff\x76\x18\xfd"
    data[0x14C] = next(v for v in range(256) if header_checksum(data[:0x14C] + bytes([v])) == 0x39)
    data[0x133] = next(v for v in range(256) if (sum(data[0x100:0x133]) + v + sum(data[0x134:0x14D])) & 0xFF == 0xC2)
    need = (0x6DBE - analyse_fixed(data)["new_crc"]) & 0xFFFF
    data[0x4000:0x4000 + need // 0xFF] = b"\xff" * (need // 0xFF)
    data[0x4000 + need // 0xFF] = need % 0xFF
    return data


def manual_examples(d):
    """The manual page's examples, text for text as the page gives them."""
    game = manual_rom()
    game_ok = patched(game, fix_header=True)
    report_game = "new CRC:6E30 Complement:C2\nold CRC:1234 Complement:AB\n"
    fixed = report_game.replace("6E30", "6DBE") + "header checksum new:39 old:AB\n"
    check = "new CRC:6DBE Complement:C2\nold CRC:6DBE Complement:39\nheader checksum new:39 old:39\n"
    long = game + bytes(range(256)) * 16
    assert report(game) == report_game and report(game, fix_header=True) == fixed
    assert report(game_ok, check=True) == check and checks_out(game_ok)
    assert left_out("long.gb", long) == ("long.gb holds 4096 bytes past the 32768 bytes that its size code 0 gives: "
                                         "the copy leaves them out !\n")
    d("manual_report", ["game.gb"], report_game, files={"game.gb": game})
    d("manual_fix_header", ["--fix-header", "game.gb", "game_ok.gb"], fixed + "CRC patched !\n",
      files={"game.gb": game}, expect={"game_ok.gb": game_ok})
    # The header checksum alone leaves the boot logo out: the ROM does not
    # start, and --check says so; --fix writes the logo too.
    no_logo = "boot logo at 0x104: 42 of its 48 bytes differ, the cartridge does not start\nheader has 1 problem !\n"
    assert verdict(game_ok) == (no_logo, 1)
    d("manual_check", ["--check", "game_ok.gb"], check + no_logo, files={"game_ok.gb": game_ok}, status=1)
    logo_fixed = "new CRC:8304 Complement:08\nold CRC:1234 Complement:AB\nheader checksum new:39 old:AB\n"
    game_fixed = patched(with_logo(game), fix_header=True)
    assert report(with_logo(game), fix_header=True) == logo_fixed and verdict(game_fixed) == ("checksums match\n", 0)
    d("manual_fix", ["--fix", "game.gb", "game_ok.gb"], logo_fixed + "CRC patched !\n", files={"game.gb": game},
      expect={"game_ok.gb": game_fixed})
    d("manual_fix_after_the_names", ["game.gb", "game_ok.gb", "--fix"], logo_fixed + "CRC patched !\n",
      files={"game.gb": game}, expect={"game_ok.gb": game_fixed})
    d("manual_typo", ["game.gb", "game_ok.gb", "--fix-hedaer"],
      "unknown option --fix-hedaer (did you mean --fix-header?)\ndorn_vik <infile> [<outfile>]\n",
      files={"game.gb": game}, status=1)
    d("manual_check_fixed", ["--check", "game_ok.gb"],
      "new CRC:8304 Complement:08\nold CRC:8304 Complement:39\nheader checksum new:39 old:39\nchecksums match\n",
      files={"game_ok.gb": game_fixed})
    # In place, with a mapper: 0x147 becomes 1 (MBC1); the title is GAME
    # already, and 32 KiB is size code 0's length.
    mbc1 = with_logo(game)
    mbc1[0x147] = 1
    in_place = "new CRC:8304 Complement:09\nold CRC:1234 Complement:AB\nheader checksum new:38 old:AB\nCRC patched !\n"
    assert report(mbc1, fix_header=True) + "CRC patched !\n" == in_place
    d("manual_in_place", ["--fix", "--pad", "--title=GAME", "--mbc=MBC1", "--in-place", "game.gb"], in_place,
      files={"game.gb": game}, expect={"game.gb": patched(mbc1, fix_header=True)})
    d("manual_twice", ["twice.gb"], report_game, files={"twice.gb": game * 2})
    d("manual_long", ["long.gb", "out.gb"], report_game + left_out("long.gb", long) + "CRC patched !\n",
      files={"long.gb": long}, expect={"out.gb": patched(game)}, status=1)
    d("manual_short", ["short.gb", "out.gb"], "short.gb is no cartridge image: 300 bytes, a header ends at 0x150 !\n",
      files={"short.gb": game[:300]}, status=1)


def refixed(data):
    """The bytes with both stored checksums made right again."""
    data = bytearray(data)
    data[0x14D] = header_checksum(data)
    crc = analyse(data)["new_crc"]
    data[0x14E], data[0x14F] = crc >> 8, crc & 0xFF
    return data


def header_fields(d):
    """Each header field option on a copy: its bytes, worked out by hand,
    then the checksums as for any copy; and the refusals."""
    base = bytearray(rom(32768, 0, seed=30))
    base[0x134:0x150] = bytes(0x150 - 0x134)  # a header of zeros, as a linker leaves it

    def at(offset, value):
        def change(data):
            data[offset:offset + len(value)] = value
        return change

    def changed(*changes, fix=False, logo=False, data=base):
        data = bytearray(data)
        for change in changes:
            change(data)
        if logo or fix:
            data[0x104:0x134] = BOOT_LOGO
        return data

    rows = [
        ("field_title", ["--title=HELLO"], changed(at(0x134, b"HELLO"))),
        ("field_title_of_16", ["--title=ABCDEFGHIJKLMNOP"], changed(at(0x134, b"ABCDEFGHIJKLMNOP"))),
        ("field_title_over_a_longer_one", ["--title=NEW"],
         changed(at(0x134, b"NEW" + bytes(13)), data=changed(at(0x134, b"OLD LONG TITLE!!")))),
        ("field_maker", ["--maker=AXYE", "--title=ELEVEN CHAR"], changed(at(0x134, b"ELEVEN CHARAXYE"))),
        ("field_cgb_compatible", ["--cgb=compatible"], changed(at(0x143, b"\x80"))),
        ("field_cgb_only", ["--cgb=only", "--title=FIFTEEN CHARS!!"], changed(at(0x134, b"FIFTEEN CHARS!!\xc0"))),
        ("field_sgb", ["--sgb"], changed(at(0x146, b"\x03"), at(0x14B, b"\x33"))),
        ("field_licensee", ["--licensee=01"], changed(at(0x144, b"01"), at(0x14B, b"\x33"))),
        ("field_old_licensee", ["--old-licensee=0xA4"], changed(at(0x14B, b"\xa4"))),
        ("field_mbc_by_name", ["--mbc=mbc3_timer ram+BATTERY"], changed(at(0x147, b"\x10"))),
        ("field_mbc_by_number", ["--mbc=$1b"], changed(at(0x147, b"\x1b"))),
        ("field_ram_by_size", ["--ram=32"], changed(at(0x149, b"\x03"))),
        ("field_ram_by_code", ["--ram=4"], changed(at(0x149, b"\x04"))),
        ("field_overseas", ["--overseas"], changed(at(0x14A, b"\x01"))),
        ("field_japanese", ["--japanese"], changed(at(0x14A, b"\x00"), data=changed(at(0x14A, b"\x01")))),
        ("field_version", ["--version=3"], changed(at(0x14C, b"\x03"))),
        ("field_fix_logo", ["--fix-logo"], changed(logo=True)),
    ]
    for name, options, want in rows:
        d(name, options + ["game.gb", "out.gb"], report(want) + "CRC patched !\n", files={"game.gb": base},
          expect={"out.gb": patched(want)})
    # --fix: the logo and the header checksum, as --fix-header prints them.
    want = changed(fix=True)
    d("field_fix", ["--fix", "game.gb", "out.gb"], report(want, fix_header=True) + "CRC patched !\n",
      files={"game.gb": base}, expect={"out.gb": patched(want, fix_header=True)})
    # --pad: 40,000 bytes padded with 0xFF to 64 KiB, size code 1; 16 KiB
    # padded with zeros to 32 KiB; 64 KiB with size code 0 keeps all its
    # banks, size code 1.
    for name, options, data, fill, length in (
            ("pad_ff_to_64k", ["--pad"], base[:16384] + rom(40000 - 16384, 0, seed=31), b"\xff", 65536),
            ("pad_zero_to_32k", ["--pad=0"], base[:16384], b"\x00", 32768),
            ("pad_keeps_every_bank", ["--pad"], base + rom(32768, 0, seed=32), b"", 65536),
            ("pad_behind_copier_header", ["--pad=0x55"], b"\x02\x00" + bytes(510) + base[:16384], b"\x55", 32768)):
        body = data[512:] if name.endswith("copier_header") else data
        want = bytearray(body) + fill * (length - len(body))
        want[0x148] = {32768: 0, 65536: 1}[length]
        assert len(want) == length
        d(name, options + ["game.gb", "out.gb"], report(want) + "CRC patched !\n", files={"game.gb": data},
          expect={"out.gb": patched(want)})
    # In place: the same bytes as the copy, over the input.
    want = changed(at(0x147, b"\x01"), fix=True)
    d("in_place", ["--fix", "--mbc=MBC1", "--in-place", "game.gb"], report(want, fix_header=True) + "CRC patched !\n",
      files={"game.gb": base}, expect={"game.gb": patched(want, fix_header=True)})
    cgb_image = changed(at(0x143, b"\x80"))
    error_cases("dorn_vik", [
        ("field_title_too_long", ["--title=ABCDEFGHIJKLMNOPQ", "game.gb", "out.gb"], {"game.gb": base},
         "--title=ABCDEFGHIJKLMNOPQ is 17 characters, more than the 16 that fit in a title !\n", 1, {}, None),
        ("field_title_too_long_beside_cgb", ["--cgb=only", "--title=ABCDEFGHIJKLMNOP", "game.gb", "out.gb"],
         {"game.gb": base},
         "--title=ABCDEFGHIJKLMNOP is 16 characters, more than the 15 that fit beside --cgb !\n", 1, {}, None),
        # The image's own colour flag: the title would cover it.
        ("field_title_covers_images_cgb_flag", ["--title=ABCDEFGHIJKLMNOP", "game.gb", "out.gb"],
         {"game.gb": cgb_image, "out.gb": b"old"},
         "--title=ABCDEFGHIJKLMNOP is 16 characters: game.gb has a Game Boy Color flag at 0x143, beside which 15 "
         "fit !\n", 1, {"out.gb": b"old"}, None),
        ("field_mbc_unknown", ["--mbc=MBC4", "game.gb", "out.gb"], {"game.gb": base},
         "--mbc=MBC4 is no cartridge type: give a number from 0 to 255 or one of these names\n"
         "  00 ROM (or ROM_ONLY)\n  01 MBC1\n  02 MBC1+RAM\n  03 MBC1+RAM+BATTERY\n  05 MBC2\n"
         "  06 MBC2+BATTERY\n  08 ROM+RAM\n  09 ROM+RAM+BATTERY\n  0B MMM01\n  0C MMM01+RAM\n"
         "  0D MMM01+RAM+BATTERY\n  0F MBC3+TIMER+BATTERY\n  10 MBC3+TIMER+RAM+BATTERY\n  11 MBC3\n"
         "  12 MBC3+RAM\n  13 MBC3+RAM+BATTERY\n  19 MBC5\n  1A MBC5+RAM\n  1B MBC5+RAM+BATTERY\n"
         "  1C MBC5+RUMBLE\n  1D MBC5+RUMBLE+RAM\n  1E MBC5+RUMBLE+RAM+BATTERY\n  20 MBC6\n"
         "  22 MBC7+SENSOR+RUMBLE+RAM+BATTERY\n  FC POCKET_CAMERA\n  FD BANDAI_TAMA5 (or TAMA5)\n  FE HUC3\n"
         "  FF HUC1+RAM+BATTERY\n", 1, {}, None),
        ("field_ram_unknown_size", ["--ram=16", "game.gb", "out.gb"], {"game.gb": base},
         "--ram=16: give a code from 0 to 5 or a size of 0, 8, 32, 64 or 128 KiB !\n", 1, {}, None),
        ("field_version_past_a_byte", ["--version=300", "game.gb", "out.gb"], {"game.gb": base},
         "--version=300: give a number from 0 to 255 (decimal, or hexadecimal after 0x or $) !\n", 1, {}, None),
        ("field_japanese_and_overseas", ["--japanese", "--overseas", "game.gb", "out.gb"], {"game.gb": base},
         "--japanese and --overseas: give one of the two !\n", 1, {}, None),
        ("field_old_licensee_beside_sgb", ["--sgb", "--old-licensee=1", "game.gb", "out.gb"], {"game.gb": base},
         "--old-licensee=0x01: --sgb needs 0x33 there !\n", 1, {}, None),
        ("field_without_value", ["--title", "game.gb", "out.gb"], {"game.gb": base},
         "--title needs a value: --title=TEXT !\n", 1, {}, None),
        # A bare --version beside a file name stays an unknown option.
        ("version_beside_a_name", ["--version", "game.gb"], {"game.gb": base},
         "unknown option --version\ndorn_vik <infile> [<outfile>]\n", 1, {}, None),
        # The changes asked for need somewhere to go.
        ("field_without_outfile", ["--fix", "game.gb"], {"game.gb": base},
         report(changed(fix=True), fix_header=True)
         + "nothing written: give an <outfile>, or --in-place to write over game.gb !\n", 1, {}, None),
        ("check_with_fields", ["--check", "--title=A", "game.gb"], {"game.gb": base},
         "dorn_vik <infile> [<outfile>]\n", 1, {}, None),
        ("check_with_fix", ["--check", "--fix", "game.gb"], {"game.gb": base},
         "dorn_vik <infile> [<outfile>]\n", 1, {}, None),
        ("in_place_with_second_name", ["--in-place", "game.gb", "out.gb"], {"game.gb": base},
         "--in-place writes the result over game.gb: give no second name !\n", 1, {}, None),
        # The runner's standard input is empty.
        ("in_place_standard_input", ["--in-place", "--fix", "-"], {},
         "--in-place needs a regular file to write over: - is none !\n", 1, {}, None),
        ("in_place_missing_input", ["--in-place", "absent.gb"], {}, "Error opening absent.gb\n", 1, {}, None),
    ])
    # Bytes past the banks that are no repetition: over the input they would
    # be lost, so the input is left as it is.
    long = base + rom(32768, 0, seed=33)
    error_cases("dorn_vik", [
        ("in_place_keeps_bytes_past_the_banks", ["--in-place", "--fix", "game.gb"], {"game.gb": long},
         report(with_logo(long), fix_header=True).replace("header", left_out("game.gb", long) + "header")
         + "--in-place leaves game.gb as it is: the bytes past its banks would be lost !\n", 1, {"game.gb": long},
         None),
    ])

    # Options stand anywhere among the names: before, between or after
    # them. A third name is ignored, as ever; an option after it is not.
    want = changed(fix=True)
    fixed = report(want, fix_header=True) + "CRC patched !\n"
    for name, args in (("option_after_the_names", ["game.gb", "out.gb", "--fix"]),
                       ("option_between_the_names", ["game.gb", "--fix", "out.gb"]),
                       ("option_after_a_third_name", ["game.gb", "out.gb", "extra", "--fix"])):
        d(name, args, fixed, files={"game.gb": base}, expect={"out.gb": patched(want, fix_header=True)})
    d("options_on_both_sides", ["--title=HELLO", "game.gb", "out.gb", "--cgb=compatible"],
      report(changed(at(0x134, b"HELLO"), at(0x143, b"\x80"))) + "CRC patched !\n", files={"game.gb": base},
      expect={"out.gb": patched(changed(at(0x134, b"HELLO"), at(0x143, b"\x80")))})
    d("check_after_the_name", ["game.gb", "--check"], report(base, check=True) + verdict(base)[0],
      files={"game.gb": base}, status=1)
    # A mistyped option or listed value is refused, naming the nearest known
    # one when one is near; nothing is written, and a copy there before
    # stays as it was.
    old = {"out.gb": b"old copy"}
    usage = "dorn_vik <infile> [<outfile>]\n"
    error_cases("dorn_vik", [
        (name, args, {"game.gb": base, **old}, line + usage, 1, old, None) for name, args, line in (
            ("unknown_option_near_fix_header", ["game.gb", "out.gb", "--fix-heder"],
             "unknown option --fix-heder (did you mean --fix-header?)\n"),
            ("unknown_option_near_title", ["--titel=HELLO", "game.gb", "out.gb"],
             "unknown option --titel=HELLO (did you mean --title?)\n"),
            ("unknown_option_in_capitals", ["game.gb", "--FIX", "out.gb"],
             "unknown option --FIX (did you mean --fix?)\n"),
            ("unknown_option_flag_with_value", ["--sgb=yes", "game.gb", "out.gb"],
             "unknown option --sgb=yes (did you mean --sgb?)\n"),
            ("unknown_option_two_as_near", ["--rad", "game.gb", "out.gb"], "unknown option --rad\n"),
            ("unknown_option_far_from_all", ["game.gb", "out.gb", "--zebra"], "unknown option --zebra\n"),
            ("misspelt_cgb_value", ["game.gb", "out.gb", "--cgb=compatibel"],
             "unknown option --cgb=compatibel (did you mean --cgb=compatible?)\n"),
            ("misspelt_mbc_name", ["--mbc=mbc5+ram+batery", "game.gb", "out.gb"],
             "unknown option --mbc=mbc5+ram+batery (did you mean --mbc=MBC5+RAM+BATTERY?)\n"),
        )
    ] + [
        # The title's room is that beside the flags given, wherever they stand.
        ("field_title_of_17_before_cgb", ["--title=ABCDEFGHIJKLMNOPQ", "game.gb", "out.gb", "--cgb=compatible"],
         {"game.gb": base, **old},
         "--title=ABCDEFGHIJKLMNOPQ is 17 characters, more than the 15 that fit beside --cgb !\n", 1, old, None),
        ("field_title_of_16_before_cgb", ["--title=ABCDEFGHIJKLMNOP", "--cgb=compatible", "game.gb", "out.gb"],
         {"game.gb": base, **old},
         "--title=ABCDEFGHIJKLMNOP is 16 characters, more than the 15 that fit beside --cgb !\n", 1, old, None),
    ])


def damaged_headers(d):
    """--check on headers each damaged in one way, the checksums made right
    again where the damage is not to them: one problem line each."""
    good = refixed(startable(rom(32768, 0, seed=40)))
    assert verdict(good) == ("checksums match\n", 0)

    def damaged(change, refix=True):
        data = bytearray(good)
        change(data)
        return refixed(data) if refix else data

    def put(offset, value):
        return lambda data: data.__setitem__(offset, value)

    # 0x14D counts in the global checksum: that one is made right again.
    wrong_header = damaged(put(0x14D, good[0x14D] ^ 0x01), refix=False)
    crc = analyse(wrong_header)["new_crc"]
    wrong_header[0x14E], wrong_header[0x14F] = crc >> 8, crc & 0xFF
    wrong_global = damaged(put(0x14F, good[0x14F] ^ 0x10), refix=False)
    crc = analyse(wrong_global)["new_crc"]
    rows = [
        ("logo_byte", damaged(put(0x120, good[0x120] ^ 0xFF)),
         "boot logo at 0x104: 1 of its 48 bytes differ, the cartridge does not start\n"),
        ("no_logo", damaged(lambda data: data.__setitem__(slice(0x104, 0x134), bytes(48))),
         "boot logo at 0x104: 42 of its 48 bytes differ, the cartridge does not start\n"),
        ("header_checksum", wrong_header,
         f"header checksum at 0x14D: stored {good[0x14D] ^ 1:02X}, computed {good[0x14D]:02X}, "
         "the cartridge does not start\n"),
        ("unknown_mapper", damaged(put(0x147, 0x04)), "cartridge type 04 at 0x147: no known mapper\n"),
        ("global_checksum", wrong_global,
         f"global checksum at 0x14E: stored {crc ^ 0x10:04X}, computed {crc:04X}\n"),
        ("size_code_too_large", damaged(put(0x148, 1)),
         "size code 1 at 0x148 gives 65536 bytes, the image holds 32768\n"),
        ("size_code_unknown", damaged(put(0x148, 0x0A)), "size code 0A at 0x148: no known size\n"),
        ("ram_code_unknown", damaged(put(0x149, 0x07)), "RAM size code 07 at 0x149: no known size\n"),
        ("ram_without_ram_mapper", damaged(put(0x149, 0x02)),
         "RAM size 8 KiB at 0x149 does not fit ROM, which takes none\n"),
        ("ram_mapper_without_ram", damaged(put(0x147, 0x1B)),
         "RAM size none at 0x149 does not fit MBC5+RAM+BATTERY, which takes 2, 8, 32, 64 or 128 KiB\n"),
        ("ram_too_large_for_mbc1", damaged(lambda data: data.__setitem__(slice(0x147, 0x14A), b"\x03\x00\x04")),
         "RAM size 128 KiB at 0x149 does not fit MBC1+RAM+BATTERY, which takes 2, 8 or 32 KiB\n"),
        ("title_reaches_cgb_flag", damaged(put(0x143, 0xC5)),
         "title byte C5 at 0x143 is read as the Game Boy Color flag: 15 characters fit beside it\n"),
        ("sgb_without_old_licensee_33", damaged(lambda data: data.__setitem__(slice(0x146, 0x14C),
                                                                              b"\x03\x00\x00\x00\x00\x01")),
         "Super Game Boy flag at 0x146 beside old licensee 01 at 0x14B: the Super Game Boy needs 33\n"),
    ]
    for name, data, line in rows:
        assert verdict(data) == (line + "header has 1 problem !\n", 1), name
        # An unknown size code keeps bank 0 alone: the bytes past it are told.
        told = report(data, check=True).replace("header", left_out("game.gb", data) + "header", 1)
        d(f"check_damaged_{name}", ["--check", "game.gb"], told + line + "header has 1 problem !\n",
          files={"game.gb": data}, status=1)
    # Two problems at once: the count in the plural.
    data = damaged(lambda data: data.__setitem__(slice(0x147, 0x14A), b"\x04\x00\x07"))
    lines = "cartridge type 04 at 0x147: no known mapper\nRAM size code 07 at 0x149: no known size\n"
    assert verdict(data) == (lines + "header has 2 problems !\n", 1)
    d("check_damaged_twice", ["--check", "game.gb"], report(data, check=True) + lines + "header has 2 problems !\n",
      files={"game.gb": data}, status=1)
    # Good headers with the fields set: nothing to find.
    for name, change in (("cgb_flag", put(0x143, 0xC0)), ("sgb_with_33", lambda data: data.__setitem__(
            slice(0x146, 0x14C), b"\x03\x00\x00\x00\x00\x33")), ("mbc5_with_128k", lambda data: data.__setitem__(
            slice(0x147, 0x14A), b"\x1b\x00\x04"))):
        data = damaged(change)
        assert verdict(data) == ("checksums match\n", 0), name
        d(f"check_good_{name}", ["--check", "game.gb"], report(data, check=True) + "checksums match\n",
          files={"game.gb": data})
