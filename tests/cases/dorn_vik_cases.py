"""dorn_vik's hand-made end-to-end cases."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from testdata import Link, analyse, checks_out, header_checksum, image, patched, report, rom  # noqa: E402
from case_writer import case, error_cases  # noqa: E402


DORN_VIK_HELP = "dorn_vik <infile> [<outfile>]\n" + (
    "  <infile>      the cartridge image: banks of 16,384 bytes, maybe behind a\n"
    "                512-byte copier header\n"
    "  <outfile>     write a copy with the new checksum at 0x14E (without any\n"
    "                copier header, cut or filled to the banks of its size code)\n"
    "  --fix-header  also put the header checksum that the boot ROM checks at 0x14D\n"
    "                of the copy\n"
    "  --check       report only, and end with status 1 unless both stored\n"
    "                checksums are right\n"
    "  --help        show this text;  --version  show the version\n")


def dorn_vik_cases():
    d = lambda *a, **k: case("dorn_vik", *a, **k)

    def patch(name, file, args=("game.gb", "out.gb"), input_name="game.gb"):
        """A run that reports and writes the patched copy."""
        d(name, list(args), report(file) + "CRC patched !\n", files={input_name: file},
          expect={args[1]: patched(file)})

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
    ])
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
    d("empty_file", ["empty.gb", "out.gb"],
      "new CRC:0000 Complement:00\nold CRC:0000 Complement:00\nCRC patched !\n",
      files={"empty.gb": b""}, expect={"out.gb": bytes(32768)})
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
    d("header_only", ["game.gb", "out.gb"],
      "new CRC:0000 Complement:00\nold CRC:0000 Complement:00\nCRC patched !\n",
      files={"game.gb": bytes(512)}, expect={"out.gb": bytes(32768)})
    patch("image_shorter_than_size_code", rom(40000, 1))
    patch("image_longer_than_size_code", rom(65536, 0))
    # The size code is read behind the header: 0 there, 5 at file offset 0x148.
    outer = bytearray(b"\x04\x00" + bytes(510)) + rom(32768, 0, seed=4)
    outer[0x148] = 5
    patch("size_code_behind_header", outer)
    patch("size_code_beyond_table", rom(32768, 9, seed=5))
    d("extra_arguments_ignored", ["game.gb", "out.gb", "more"], report(image) + "CRC patched !\n",
      files=game, expect={"out.gb": patched(image)})
