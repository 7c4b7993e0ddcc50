"""dorn_vik's hand-made end-to-end cases."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from testdata import (Link, analyse, analyse_fixed, checks_out, header_checksum, left_out,  # noqa: E402
                      no_cartridge, patched, report, rom)
from case_writer import case, error_cases  # noqa: E402


DORN_VIK_HELP = "dorn_vik <infile> [<outfile>]\n" + (
    "  <infile>      the cartridge image: banks of 16,384 bytes, maybe behind a\n"
    "                512-byte copier header; - reads standard input\n"
    "  <outfile>     write a copy with the new checksum at 0x14E (without any\n"
    "                copier header, cut or filled to the banks of its size code);\n"
    "                it replaces a file of that name only once it is whole\n"
    "  --fix-header  also put the header checksum that the boot ROM checks at 0x14D\n"
    "                of the copy:  dorn_vik --fix-header <infile> <outfile>\n"
    "  --check       report only, and end with status 1 unless both stored\n"
    "                checksums are right:  dorn_vik --check <infile>\n"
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
    # --fix-header and --check.
    def good(size, code, seed):
        """An image whose stored checksums are both right."""
        data = rom(size, code, seed=seed)
        data[0x14D] = header_checksum(data)
        crc = analyse(data)["new_crc"]
        data[0x14E], data[0x14F] = crc >> 8, crc & 0xFF
        assert checks_out(data)
        return data

    d("fix_header", ["--fix-header", "game.gb", "out.gb"], report(image, fix_header=True) + "CRC patched !\n",
      files=game, expect={"out.gb": patched(image, fix_header=True)})
    d("fix_header_report_only", ["--fix-header", "game.gb"], report(image, fix_header=True), files=game)
    headered_good = b"\x04\x00" + bytes(510) + good(32768, 0, 7)
    d("fix_header_behind_copier_header", ["--fix-header", "game.img", "out.gb"],
      report(headered_good, fix_header=True) + "CRC patched !\n", files={"game.img": headered_good},
      expect={"out.gb": patched(headered_good, fix_header=True)})
    for code in (0, 1, 2):
        data = good(32768 << code, code, 8 + code)
        d(f"check_good_size_code_{code}", ["--check", "game.gb"],
          report(data, check=True) + "checksums match\n", files={"game.gb": data})
    d("check_good_behind_copier_header", ["--check", "game.img"], report(headered_good, check=True) +
      "checksums match\n", files={"game.img": headered_good})
    wrong_global = good(32768, 0, 11)
    wrong_global[0x14F] ^= 1
    wrong_header = good(32768, 0, 12)
    wrong_header[0x14D] ^= 0x80
    for name, data in (("check_wrong_global", wrong_global), ("check_wrong_header", wrong_header),
                       ("check_never_fixed", image)):
        d(name, ["--check", "game.gb"], report(data, check=True) + "checksums differ !\n", files={"game.gb": data},
          status=1)
    error_cases("dorn_vik", [
        ("unknown_option", ["--fix", "game.gb", "out.gb"], game,
         "unknown option --fix\ndorn_vik <infile> [<outfile>]\n", 1, {}, None),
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
    """An image whose stored checksums are both right."""
    data = rom(size, code, seed=seed)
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
        # and ends with status 1 even where the checksums match.
        ("past_banks_check", ["--check", "game.gb"], game(good_long),
         report(good_long, check=True).replace("header", line("game.gb", 4096, 32768, 0) + "header")
         + "checksums match\n", {}),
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
    d("manual_check", ["--check", "game_ok.gb"], check + "checksums match\n", files={"game_ok.gb": game_ok})
    d("manual_twice", ["twice.gb"], report_game, files={"twice.gb": game * 2})
    d("manual_long", ["long.gb", "out.gb"], report_game + left_out("long.gb", long) + "CRC patched !\n",
      files={"long.gb": long}, expect={"out.gb": patched(game)}, status=1)
    d("manual_short", ["short.gb", "out.gb"], "short.gb is no cartridge image: 300 bytes, a header ends at 0x150 !\n",
      files={"short.gb": game[:300]}, status=1)
