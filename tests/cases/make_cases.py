#!/usr/bin/env python3
"""Writes the hand-made end-to-end cases of the three tools. Every expected
byte here is worked out by hand (or, for checksums, by a plain sum in this
script), never taken from the tools. The GIF cases made by real encoders
come from ../fixtures/make_fixtures.py and are left alone (gif_*)."""
import os
import shutil

HERE = os.path.dirname(os.path.abspath(__file__))


def case(tool, name, args, stdout, files=None, expect=None, status=0, only=None):
    """One case; `only` ("posix" or "windows") limits it to that kind of
    system, for names whose meaning differs (a backslash, /dev/full)."""
    path = os.path.join(HERE, tool, name)
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    with open(os.path.join(path, "args"), "wb") as f:
        f.write(b"".join(a.encode("latin-1") + b"\n" for a in args))
    with open(os.path.join(path, "stdout"), "wb") as f:
        f.write(stdout.encode("latin-1") if isinstance(stdout, str) else stdout)
    if status:
        with open(os.path.join(path, "status"), "w") as f:
            f.write(f"{status}\n")
    if only:
        with open(os.path.join(path, "only"), "w") as f:
            f.write(only + "\n")
    for folder, content in (("files", files), ("expect", expect)):
        for file_name, data in (content or {}).items():
            target = os.path.join(path, folder, file_name)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            if isinstance(data, Link):
                os.symlink(data.target, target)
            else:
                with open(target, "wb") as f:
                    f.write(data.encode("latin-1") if isinstance(data, str) else data)


class Link:
    def __init__(self, target):
        self.target = target


# ---------------------------------------------------------------- PELTRA

GREYS4 = bytes([0, 0, 0, 85, 85, 85, 170, 170, 170, 255, 255, 255])


def le16(v):
    return bytes([v & 0xFF, v >> 8])


def gif(width, height, *blocks, packed=0x81, table=GREYS4, trailer=True, signature=b"GIF89a"):
    out = signature + le16(width) + le16(height) + bytes([packed, 0, 0]) + table
    for block in blocks:
        out += block
    return out + (b";" if trailer else b"")


def image(left, top, width, height, data, min_code_size=2, packed=0x00, local_table=b""):
    chain = b""
    for k in range(0, len(data), 255):
        piece = data[k:k + 255]
        chain += bytes([len(piece)]) + piece
    return (b"," + le16(left) + le16(top) + le16(width) + le16(height) + bytes([packed])
            + local_table + bytes([min_code_size]) + chain + b"\x00")


def pack(*codes):
    """Codes of (value, width), least significant bit first."""
    bits = count = 0
    out = bytearray()
    for value, width in codes:
        bits |= value << count
        count += width
        while count >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            count -= 8
    if count:
        out.append(bits)
    return bytes(out)


def single_pixel(value):
    """m = 2: clear, the value as a root, end."""
    return pack((4, 3), (value, 3), (5, 3))


def roots(*values, clears=1):
    """m = 2: clear codes, then each value as a root code, then end, with the
    widths an encoder uses (every code after the first makes an entry)."""
    codes, width, next_code = [(4, 3)] * clears, 3, 6
    for k, value in enumerate(values):
        codes.append((value, width))
        if k > 0:
            next_code += 1
            if next_code >= 1 << width:
                width += 1
    return pack(*codes, (5, width))


# Codes clear, 0, 1, 2 (3 bits), 3, end (4 bits): the pixels 0, 1, 2, 3.
ROW_0123 = bytes([0x44, 0x34, 0x05])
# The screen bytes of 0, 1, 2, 3 in the top row of the first character:
# plane 0 holds the pixels with bit 0 (1 and 3), plane 1 those with bit 1.
CHAR_0123 = bytes([0x50, 0x30]) + bytes(14)
SCREEN_0123 = CHAR_0123 + bytes(4096 - 16)
TINY = gif(8, 8, image(0, 0, 8, 8, ROW_0123))
USAGE = "PELTRA <file> [-s=w,h][-p[=<name>]][-m[=<name>]][-f[=<name>]]\n"


def conv(name, w, h):
    return f"converting gif {name} with the size {w}*{h}\n"


def peltra_cases():
    p = lambda *a, **k: case("peltra", *a, **k)
    p("usage", [], USAGE)
    p("open_failure", ["absent.gif", "-p"], "Error opening absent.gif !\n")
    p("option_first", ["-p", "tiny.gif"], "Error opening -p !\n", files={"tiny.gif": TINY})
    p("not_a_gif", ["pic.gif", "out.p", "-p"], "pic.gif not a gif-file !\n",
      files={"pic.gif": b"GIX89a" + TINY[6:]})
    p("shorter_than_header", ["pic.gif", "-p"], "pic.gif not a gif-file !\n",
      files={"pic.gif": TINY[:12]})
    p("lower_case_signature", ["tiny.gif", "-p"],
      conv("tiny.gif", 8, 8) + "writing screen tiny.p ...\n",
      files={"tiny.gif": b"gIf87a" + TINY[6:]}, expect={"tiny.p": SCREEN_0123})
    p("only_input", ["tiny.gif"], conv("tiny.gif", 8, 8), files={"tiny.gif": TINY})
    p("all_outputs", ["tiny.gif", "-p", "-m", "-f"],
      conv("tiny.gif", 8, 8) + "writing screen tiny.p ...\noptimized using 1 chars\n"
      "writing map tiny.m ...\nwriting font tiny.f ...\n",
      files={"tiny.gif": TINY},
      expect={"tiny.p": SCREEN_0123, "tiny.m": b"\x00", "tiny.f": CHAR_0123})
    p("letters_and_slashes", ["TINY.GIF", "/F", "-M", "/p"],
      conv("TINY.GIF", 8, 8) + "writing screen TINY.p ...\noptimized using 1 chars\n"
      "writing map TINY.m ...\nwriting font TINY.f ...\n",
      files={"TINY.GIF": TINY},
      expect={"TINY.p": SCREEN_0123, "TINY.m": b"\x00", "TINY.f": CHAR_0123})
    p("syntax_errors_go_on", ["tiny.gif", "out.p", "-s=160", "-s160,144", "-s=a,b", "-x", "-",
                              "/", "-9", "-m"],
      conv("tiny.gif", 160, 8).join([
          'syntax error "out.p"\nsyntax error "-s=160"\nsyntax error "-s160,144"\n'
          'syntax error "-s=a,b"\n', ""]) +
      "optimized using 2 chars\nwriting map tiny.m ...\n",
      files={"tiny.gif": TINY}, expect={"tiny.m": b"\x00" + b"\x01" * 19})
    p("size_rounded_up", ["odd.gif"], conv("odd.gif", 152, 144),
      files={"odd.gif": gif(150, 140)})
    p("size_option_as_typed", ["odd.gif", "-s=150,140", "-s=16,16,8"], conv("odd.gif", 16, 16),
      files={"odd.gif": gif(150, 140)})
    # W of 4 keeps the partial character column: the pixels are there, but
    # no cell is whole, so the font is empty.
    p("partial_column_kept", ["tiny.gif", "-s=4,8", "-p", "-m", "-f"],
      conv("tiny.gif", 4, 8) + "writing screen tiny.p ...\noptimized using 0 chars\n"
      "writing map tiny.m ...\nwriting font tiny.f ...\n",
      files={"tiny.gif": TINY}, expect={"tiny.p": SCREEN_0123, "tiny.m": b"", "tiny.f": b""})
    p("default_name_without_dot", ["LOGO", "-p"], conv("LOGO", 8, 8) + "writing screen LOGO.p ...\n",
      files={"LOGO": TINY}, expect={"LOGO.p": SCREEN_0123})
    p("default_name_cut_in_folder_part", ["DATA.V2\\LOGO", "-p", "-m", "-f"],
      conv("DATA.V2\\LOGO", 8, 8) + "writing screen DATA.p ...\noptimized using 1 chars\n"
      "writing map DATA.m ...\nwriting font DATA.f ...\n",
      files={"DATA.V2\\LOGO": TINY},
      expect={"DATA.p": SCREEN_0123, "DATA.m": b"\x00", "DATA.f": CHAR_0123}, only="posix")
    # On Windows the backslash separates folders: the same name, used as typed.
    p("default_name_cut_in_folder_part_windows", ["DATA.V2\\LOGO", "-p", "-m", "-f"],
      conv("DATA.V2\\LOGO", 8, 8) + "writing screen DATA.p ...\noptimized using 1 chars\n"
      "writing map DATA.m ...\nwriting font DATA.f ...\n",
      files={"DATA.V2/LOGO": TINY},
      expect={"DATA.p": SCREEN_0123, "DATA.m": b"\x00", "DATA.f": CHAR_0123}, only="windows")
    p("output_name_with_backslash_windows", ["tiny.gif", "-p=sub\\pic.p"],
      conv("tiny.gif", 8, 8) + "writing screen sub\\pic.p ...\n",
      files={"tiny.gif": TINY, "sub/keep": b""}, expect={"sub/pic.p": SCREEN_0123}, only="windows")
    p("empty_name_and_last_wins", ["tiny.gif", "-p=", "-f=a.f", "-f=b.f", "-m", "-m="],
      conv("tiny.gif", 8, 8) + "optimized using 1 chars\nwriting font b.f ...\n",
      files={"tiny.gif": TINY}, expect={"b.f": CHAR_0123})
    # A drive letter is part of the name as typed: Z: is the drive of the
    # working folder here, so the file lands in it.
    p("output_name_with_drive_letter_windows", ["tiny.gif", "-p=Z:pic.p"],
      conv("tiny.gif", 8, 8) + "writing screen Z:pic.p ...\n",
      files={"tiny.gif": TINY}, expect={"pic.p": SCREEN_0123}, only="windows")
    p("later_option_restores_default", ["tiny.gif", "-p=", "-p"],
      conv("tiny.gif", 8, 8) + "writing screen tiny.p ...\n",
      files={"tiny.gif": TINY}, expect={"tiny.p": SCREEN_0123})
    p("output_over_input", ["LOGO.GIF", "-p=LOGO.GIF"],
      conv("LOGO.GIF", 8, 8) + "writing screen LOGO.GIF ...\n",
      files={"LOGO.GIF": TINY}, expect={"LOGO.GIF": SCREEN_0123})
    p("output_in_missing_folder", ["tiny.gif", "-p=none/x.p", "-m"],
      conv("tiny.gif", 8, 8) + "writing screen none/x.p ...\nerror writing none/x.p !\n"
      "optimized using 1 chars\nwriting map tiny.m ...\n",
      files={"tiny.gif": TINY}, expect={"tiny.m": b"\x00"})
    p("write_failure_reported", ["tiny.gif", "-p=/dev/full", "-f"],
      conv("tiny.gif", 8, 8) + "writing screen /dev/full ...\nerror writing /dev/full !\n"
      "optimized using 1 chars\nwriting font tiny.f ...\n",
      files={"tiny.gif": TINY}, expect={"tiny.f": CHAR_0123}, only="posix")
    # No image at all: one empty character for all 360 cells.
    p("no_image", ["blank.gif", "-p", "-m", "-f"],
      conv("blank.gif", 160, 144) + "writing screen blank.p ...\noptimized using 1 chars\n"
      "writing map blank.m ...\nwriting font blank.f ...\n",
      files={"blank.gif": gif(160, 144)},
      expect={"blank.p": bytes(4096), "blank.m": bytes(360), "blank.f": bytes(16)})
    # 65,535 rounds up to 0 in 16 bits: no cells, an empty buffer.
    p("largest_logical_screen", ["big.gif", "-p", "-m", "-f"],
      conv("big.gif", 0, 0) + "writing screen big.p ...\noptimized using 0 chars\n"
      "writing map big.m ...\nwriting font big.f ...\n",
      files={"big.gif": gif(65535, 65535, image(0, 0, 65535, 65535, ROW_0123))},
      expect={"big.p": bytes(4096), "big.m": b"", "big.f": b""})
    # Extensions are passed over; stray bytes between blocks are ignored;
    # nothing after the trailer is read.
    extensions = (b"!\xf9\x04\x01\x00\x00\x00\x00" + b"!\xfe\x05hello\x00"
                  + b"!\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00")
    late = image(0, 0, 8, 8, single_pixel(3))  # would set a pixel
    p("blocks_skipped", ["pic.gif", "-p"], conv("pic.gif", 8, 8) + "writing screen pic.p ...\n",
      files={"pic.gif": gif(8, 8, extensions, b"\x00\xff", image(0, 0, 8, 8, ROW_0123), b"\x00",
                            trailer=True) + late},
      expect={"pic.p": SCREEN_0123})
    p("no_trailer", ["pic.gif", "-p"], conv("pic.gif", 8, 8) + "writing screen pic.p ...\n",
      files={"pic.gif": gif(8, 8, image(0, 0, 8, 8, ROW_0123), trailer=False)},
      expect={"pic.p": SCREEN_0123})
    p("descriptor_cut_short", ["pic.gif", "-p"], conv("pic.gif", 8, 8) + "writing screen pic.p ...\n",
      files={"pic.gif": TINY[:len(TINY) - 12]}, expect={"pic.p": bytes(4096)})
    # A chain cut inside its data: the bytes present are decoded.
    p("chain_cut_short", ["pic.gif", "-p"], conv("pic.gif", 8, 8) + "writing screen pic.p ...\n",
      files={"pic.gif": TINY[:len(TINY) - 3]}, expect={"pic.p": SCREEN_0123})
    # Minimum code size 12 is passed over; the next image is decoded.
    p("min_code_size_too_large", ["pic.gif", "-p"], conv("pic.gif", 8, 8) + "writing screen pic.p ...\n",
      files={"pic.gif": gif(8, 8, image(0, 0, 8, 8, b"\x00\x10\xff\xff", min_code_size=12),
                            image(0, 0, 8, 8, ROW_0123))},
      expect={"pic.p": SCREEN_0123})
    # Two images overlap: 1 then 2 at the same pixel reads 3; the second one
    # sits at (8, 1) in the next character column.
    p("images_combine", ["pic.gif", "-p"], conv("pic.gif", 16, 8) + "writing screen pic.p ...\n",
      files={"pic.gif": gif(16, 8, image(0, 0, 1, 1, single_pixel(1)),
                            image(0, 0, 1, 1, single_pixel(2)),
                            image(8, 1, 1, 1, single_pixel(3)))},
      expect={"pic.p": bytes([0x80, 0x80, 0, 0]) + bytes(12) + bytes([0, 0, 0x80, 0x80]) + bytes(4096 - 20)})
    # Two clear codes in a row clear twice: the row starts with 1, 2.
    p("double_clear_code", ["pic.gif", "-p"], conv("pic.gif", 8, 8) + "writing screen pic.p ...\n",
      files={"pic.gif": gif(8, 8, image(0, 0, 8, 8, roots(1, 2, clears=2)))},
      expect={"pic.p": bytes([0x80, 0x40]) + bytes(4094)})
    # Columns past 65,535 lie outside the screen; they never wrap to column 0.
    p("no_wrap_past_column_65535", ["pic.gif", "-p"], conv("pic.gif", 8, 8) + "writing screen pic.p ...\n",
      files={"pic.gif": gif(8, 8, image(65532, 0, 8, 1, roots(*[3] * 8)),
                            image(0, 65535, 1, 3, roots(3, 3, 3)))},
      expect={"pic.p": bytes(4096)})
    # The same pixels at column 0 do reach the screen.
    p("row_of_eight_pixels", ["pic.gif", "-p"], conv("pic.gif", 8, 8) + "writing screen pic.p ...\n",
      files={"pic.gif": gif(8, 8, image(0, 0, 8, 1, roots(*[3] * 8)))},
      expect={"pic.p": b"\xff\xff" + bytes(4094)})
    # A local colour table of 8 entries: code 6 after the clear code is the
    # value 6, not drawn (with the global mask 3 it would draw 2).
    p("local_colour_table_mask", ["pic.gif", "-p"], conv("pic.gif", 8, 8) + "writing screen pic.p ...\n",
      files={"pic.gif": gif(8, 8, image(0, 0, 8, 8, bytes([0x74, 0x01]), packed=0x82,
                                        local_table=bytes(24)))},
      expect={"pic.p": bytes(4096)})


# --------------------------------------------------------------- ORVAQ

RULE = "; " + "=" * 76 + "\r\n"
HEAD = RULE + ";  Symbols\r\n" + RULE + "\r\n"
TAIL = "\r\n" + RULE


def include(*lines):
    return HEAD + "".join(line + "\r\n" for line in lines) + TAIL


def orvaq_cases():
    o = lambda *a, **k: case("orvaq", *a, **k)
    usage = "ORVAQ <infile> <outfile>\n"
    o("usage_no_argument", [], usage, status=1)
    o("usage_one_argument", ["list.txt"], usage, files={"list.txt": "A 1\n"}, status=1)
    o("usage_three_arguments", ["list.txt", "a.inc", "b.inc"], usage, files={"list.txt": "A 1\n"},
      status=1)
    o("list_missing", ["absent.txt", "out.inc"], "Error reading absent.txt !", status=1)
    o("include_not_created", ["list.txt", "none/out.inc"], "Error opening none/out.inc !",
      files={"list.txt": "A 1\n"}, status=1)
    o("empty_list", ["list.txt", "out.inc"], "", files={"list.txt": ""}, expect={"out.inc": include()})
    o("white_space_only", ["list.txt", "out.inc"], "", files={"list.txt": " \t\r\n\v\f \n"},
      expect={"out.inc": include()})
    o("start_line", ["list.txt", "out.inc"], "", files={"list.txt": "START 0150\r\n"},
      expect={"out.inc": include("START           " + " EQU 00150h")})
    o("long_names", ["list.txt", "out.inc"], "",
      files={"list.txt": "ABCDEFGHIJKLMNOP FF\n" + "N" * 33 + " 1\n" + "L" * 300 + " 123456789\n"},
      expect={"out.inc": include("ABCDEFGHIJKLMNOP EQU 0FFh", "N" * 33 + " EQU 01h",
                                 "L" * 300 + " EQU 0123456789h")})
    pairs = include("START            EQU 00150h", "VBLANK           EQU 040h", "X                EQU 0FFh")
    for name, text in (("one_pair_a_line", "START 0150\nVBLANK 40\nX FF\n"),
                       ("pairs_on_one_line", "START 0150 VBLANK 40 X FF"),
                       ("pairs_split_across_lines", "START\n0150 VBLANK\n\n40\nX\tFF"),
                       ("crlf_line_ends", "START 0150\r\nVBLANK 40\r\nX FF\r\n"),
                       ("odd_word_dropped", "START 0150\nVBLANK 40\nX FF\nLONELY\n"),
                       ("ctrl_z_ends_list", "START 0150\nVBLANK 40\nX FF\nNAME\x1a 1234\nY 1\n")):
        o(name, ["list.txt", "out.inc"], "", files={"list.txt": text}, expect={"out.inc": pairs})
    o("high_and_zero_bytes", ["list.txt", "out.inc"], "",
      files={"list.txt": b"\xc4\x00\xff 0\x80\n"},
      expect={"out.inc": (HEAD + "\xc4\x00\xff" + " " * 13 + " EQU 00\x80h\r\n" + TAIL).encode("latin-1")})
    o("include_replaced", ["list.txt", "out.inc"], "",
      files={"list.txt": "A 1\n", "out.inc": "old content that is longer than the new file" * 20},
      expect={"out.inc": include("A                EQU 01h")})
    same = {"list.txt": "A 1\n"}
    o("same_name_twice", ["list.txt", "list.txt"], "Error opening list.txt !", files=same, status=1)
    o("same_file_other_path", ["list.txt", "./sub/../list.txt"], "Error opening ./sub/../list.txt !",
      files={**same, "sub/keep": ""}, status=1)
    o("same_file_through_link", ["list.txt", "link.inc"], "Error opening link.inc !",
      files={**same, "link.inc": Link("list.txt")}, status=1)
    # A folder opens as a file on POSIX systems and then fails to read; on
    # Windows it does not open at all.
    o("list_read_fails", ["folder", "out.inc"], "Error reading folder !",
      files={"folder/keep": ""}, expect={"out.inc": include()}, status=1, only="posix")
    o("list_is_folder_windows", ["folder", "out.inc"], "Error reading folder !",
      files={"folder/keep": ""}, status=1, only="windows")
    o("include_write_fails", ["list.txt", "/dev/full"], "Error writing /dev/full !", files=same, status=1,
      only="posix")


# ------------------------------------------------------------ dorn_vik

def crc_of(image, banks):
    """The checksum and complement worked out plainly."""
    body = bytearray(image[:banks * 16384]) + bytes(max(0, banks * 16384 - len(image)))
    header = body[:0x150] + bytes(max(0, 0x150 - len(body)))
    body[0x14E] = body[0x14F] = 0
    return sum(body) & 0xFFFF, sum(header[0x100:0x14D]) & 0xFF


def report(image, banks):
    header = bytes(image[:0x150]) + bytes(max(0, 0x150 - len(image)))
    new, comp = crc_of(image, banks)
    return (f"new CRC:{new:04X} Complement:{comp:02X}\n"
            f"old CRC:{header[0x14E] << 8 | header[0x14F]:04X} Complement:{header[0x14D]:02X}\n")


def patched(image, banks):
    body = bytearray(image[:banks * 16384]) + bytes(max(0, banks * 16384 - len(image)))
    new, _ = crc_of(image, banks)
    body[0x14E], body[0x14F] = new >> 8, new & 0xFF
    return bytes(body)


def rom(size, code, seed=1, fill=None):
    data = bytearray((k * 7 + seed * 13 + (k >> 8)) & 0xFF for k in range(size)) if fill is None \
        else bytearray([fill]) * size
    if size > 0x148:
        data[0x148] = code
    return data


def dorn_vik_cases():
    d = lambda *a, **k: case("dorn_vik", *a, **k)
    worked = rom(32768, 0, fill=0xFF)
    worked_copy = bytes(worked[:0x14E]) + b"\x7d\x03" + bytes(worked[0x150:])
    worked_report = "new CRC:7D03 Complement:B4\nold CRC:FFFF Complement:FF\n"
    d("usage", [], "dorn_vik <infile> [<outfile>]\n")
    d("worked_example", ["game.gb", "out.gb"], worked_report + "CRC patched !\n",
      files={"game.gb": worked}, expect={"out.gb": worked_copy})
    d("report_only", ["game.gb"], worked_report, files={"game.gb": worked})
    d("patched_copy_verifies", ["out.gb"], "new CRC:7D03 Complement:B4\nold CRC:7D03 Complement:FF\n",
      files={"out.gb": worked_copy})
    d("input_missing", ["absent.gb", "out.gb"], "Error opening absent.gb\n")
    d("empty_file", ["empty.gb", "out.gb"],
      "new CRC:0000 Complement:00\nold CRC:0000 Complement:00\nCRC patched !\n",
      files={"empty.gb": b""}, expect={"out.gb": bytes(32768)})
    image = rom(32768, 0, seed=2)
    image[0x14D:0x150] = b"\x12\xab\xcd"
    headered = b"\x04\x00" + b"\xaa" * 510 + image
    d("leading_header", ["game.img", "out.gb"], report(image, 2) + "CRC patched !\n",
      files={"game.img": headered}, expect={"out.gb": patched(image, 2)})
    looks = rom(32768, 1, seed=3)
    looks[0:2] = b"\x03\x00"
    looks[512 + 0x148] = 1
    d("header_by_size_alone", ["game.gb", "out.gb"], report(looks[512:], 4) + "CRC patched !\n",
      files={"game.gb": looks}, expect={"out.gb": patched(looks[512:], 4)})
    short = bytearray(400)
    d("short_file_never_headered", ["game.gb", "out.gb"], report(short, 2) + "CRC patched !\n",
      files={"game.gb": short}, expect={"out.gb": patched(short, 2)})
    d("header_only", ["game.gb", "out.gb"],
      "new CRC:0000 Complement:00\nold CRC:0000 Complement:00\nCRC patched !\n",
      files={"game.gb": bytes(512)}, expect={"out.gb": bytes(32768)})
    d("image_shorter_than_size_code", ["game.gb", "out.gb"], report(rom(40000, 1), 4) + "CRC patched !\n",
      files={"game.gb": rom(40000, 1)}, expect={"out.gb": patched(rom(40000, 1), 4)})
    d("image_longer_than_size_code", ["game.gb", "out.gb"], report(rom(65536, 0), 2) + "CRC patched !\n",
      files={"game.gb": rom(65536, 0)}, expect={"out.gb": patched(rom(65536, 0), 2)})
    # The size code is read behind the header: 0 there, 5 at file offset 0x148.
    inner = rom(32768, 0, seed=4)
    outer = bytearray(b"\x04\x00" + bytes(510)) + inner
    outer[0x148] = 5
    d("size_code_behind_header", ["game.gb", "out.gb"], report(inner, 2) + "CRC patched !\n",
      files={"game.gb": outer}, expect={"out.gb": patched(inner, 2)})
    big_code = rom(32768, 9, seed=5)
    d("size_code_beyond_table", ["game.gb", "out.gb"], report(big_code, 1) + "CRC patched !\n",
      files={"game.gb": big_code}, expect={"out.gb": patched(big_code, 1)})
    d("names_equal_but_case", ["GAME.IMG", "game.img"], report(image, 2) + "Files MUST be different !\n",
      files={"GAME.IMG": image})
    d("same_file_other_path", ["GAME.GB", "./GAME.GB"], report(image, 2) + "Files MUST be different !\n",
      files={"GAME.GB": image})
    d("same_file_through_link", ["GAME.GB", "copy.gb"], report(image, 2) + "Files MUST be different !\n",
      files={"GAME.GB": image, "copy.gb": Link("GAME.GB")})
    d("same_file_with_drive_letter_windows", ["GAME.GB", "Z:GAME.GB"],
      report(image, 2) + "Files MUST be different !\n", files={"GAME.GB": image}, only="windows")
    d("output_not_created", ["game.gb", "none/out.gb"], report(image, 2) + "Error opening none/out.gb\n",
      files={"game.gb": image})
    d("output_write_fails", ["game.gb", "/dev/full"], report(image, 2) + "Error writing /dev/full\n",
      files={"game.gb": image}, only="posix")
    d("extra_arguments_ignored", ["game.gb", "out.gb", "more"], report(image, 2) + "CRC patched !\n",
      files={"game.gb": image}, expect={"out.gb": patched(image, 2)})


if __name__ == "__main__":
    peltra_cases()
    orvaq_cases()
    dorn_vik_cases()
