"""ORVAQ's hand-made end-to-end cases."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from testdata import Link  # noqa: E402
from case_writer import case, error_cases  # noqa: E402


RULE = "; " + "=" * 76 + "\r\n"
HEAD = RULE + ";  Symbols\r\n" + RULE + "\r\n"
TAIL = "\r\n" + RULE


def include(*lines):
    return HEAD + "".join(line + "\r\n" for line in lines) + TAIL


ORVAQ_HELP = "ORVAQ <infile> <outfile>\n" + (
    "  <infile>       the symbol list: words separated by white space, taken two at\n"
    "                 a time as a name and its value; - reads standard input\n"
    "  <outfile>      the include file to write: a banner and one line a symbol,\n"
    "                 with DOS line ends\n"
    "  --syntax=NAME  the form of each line: classic (NAME EQU 0VALUEh, the\n"
    "                 default), rgbasm, wla, sdas or asmotor (hexadecimal values)\n"
    "  --sym          read <infile> as a linker's symbol file: rgblink's (BB:AAAA\n"
    "                 NAME lines), WLA-DX's ([labels], [definitions]) or sdcc's\n"
    "                 (.noi: DEF name 0xVALUE), told from the content\n"
    "  --banks        with --sym, also each symbol's bank as NAME_BANK, where the\n"
    "                 file gives one\n"
    "  --help         show this text;  --version  show the version\n")
LONGEST_WORD = 65536


def orvaq_cases():
    o = lambda *a, **k: case("orvaq", *a, **k)
    usage = "ORVAQ <infile> <outfile>\n"
    one = {"list.txt": "A 1\n"}
    error_cases("orvaq", [
        ("usage_no_argument", [], {}, usage, 1, {}, None),
        ("usage_one_argument", ["list.txt"], one, usage, 1, {}, None),
        ("usage_three_arguments", ["list.txt", "a.inc", "b.inc"], one, usage, 1, {}, None),
        ("list_missing", ["absent.txt", "out.inc"], {}, "Error reading absent.txt !", 1, {}, None),
        ("include_not_created", ["list.txt", "none/out.inc"], one, "Error opening none/out.inc !", 1, {}, None),
        ("same_name_twice", ["list.txt", "list.txt"], one, "Error opening list.txt: it is the symbol list !", 1, {}, None),
        ("same_file_other_path", ["list.txt", "./sub/../list.txt"], {**one, "sub/keep": ""},
         "Error opening ./sub/../list.txt: it is the symbol list !", 1, {}, None),
        ("same_file_through_link", ["list.txt", "link.inc"], {**one, "link.inc": Link("list.txt")},
         "Error opening link.inc: it is the symbol list !", 1, {}, None),
        # The include file would go where the messages go.
        ("include_is_standard_output", ["list.txt", "/dev/stdout"], one, "Error opening /dev/stdout !", 1, {},
         "posix"),
        # A folder opens as a file on POSIX systems and then fails to read: the
        # include file begun for it is taken away again. On Windows a folder
        # does not open at all.
        ("list_read_fails", ["folder", "out.inc"], {"folder/keep": ""}, "Error reading folder !", 1, {}, "posix"),
        ("list_is_folder_windows", ["folder", "out.inc"], {"folder/keep": ""}, "Error reading folder !", 1, {},
         "windows"),
        # A word longer than the longest that is held is a read error, and no
        # include file is left behind.
        ("word_too_long", ["list.txt", "out.inc"],
         {"list.txt": "A 1\nB " + "7" * (LONGEST_WORD + 1) + "\n"},
         "Error reading list.txt !", 1, {}, None),
        ("include_write_fails", ["list.txt", "/dev/full"], one, "Error writing /dev/full !", 1, {}, "posix"),
        # A failed run leaves the include file that was there as it was.
        ("old_include_kept_after_read_error", ["list.txt", "out.inc"],
         {"list.txt": "A 1\nB " + "7" * (LONGEST_WORD + 1) + "\n", "out.inc": "old include\n"},
         "Error reading list.txt !", 1, {}, None),
        ("old_include_kept_after_bad_value", ["--syntax=sdas", "list.txt", "out.inc"],
         {"list.txt": "N 1\nP 1G\n", "out.inc": "old include\n"},
         "Error in list.txt: value 1G is not hexadecimal !\n", 1, {}, None),
    ])
    # Options: the syntax of the lines, and symbol files.
    values = "Start $0150\nVBlank 0x40\nwCounter C000h\nBig ff\n"
    names = ("Start", "VBlank", "wCounter", "Big")
    digits = ("0150", "40", "C000", "ff")
    forms = {"rgbasm": "DEF {:<16} EQU ${}", "wla": ".DEFINE {:<16} ${}", "sdas": "{:<16} = 0x{}",
             "asmotor": "{:<16} EQU ${}"}
    for syntax, form in forms.items():
        o(f"syntax_{syntax}", [f"--syntax={syntax}", "list.txt", "out.inc"], "", files={"list.txt": values},
          expect={"out.inc": include(*(form.format(n, d) for n, d in zip(names, digits)))})
    o("include_over_longer_file", ["list.txt", "out.inc"], "",
      files={"list.txt": "START 0150\n", "out.inc": "X" * 70000},
      expect={"out.inc": include("START            EQU 00150h")})
    o("syntax_classic_as_before", ["--syntax=classic", "list.txt", "out.inc"], "", files={"list.txt": "START 0150\n"},
      expect={"out.inc": include("START            EQU 00150h")})
    sym = ("; File generated by rgblink\n00:0100 EntryPoint\n00:0150 Start\n00:0150 Start.loop\n\n"
           "   01:4000 BankedThing   ; a comment\n00:c001 _under@sc#\r\n00:c002 name.with.dots\n")
    o("sym_rgbasm", ["--sym", "--syntax=rgbasm", "game.sym", "game.inc"],
      "symbols left out (names that rgbasm cannot define): 2\n", files={"game.sym": sym},
      expect={"game.inc": include("DEF EntryPoint       EQU $0100", "DEF Start            EQU $0150",
                                  "DEF BankedThing      EQU $4000", "DEF _under@sc#       EQU $c001")})
    o("sym_classic", ["--sym", "game.sym", "game.inc"],
      "symbols left out (names that classic cannot define): 3\n", files={"game.sym": sym},
      expect={"game.inc": include("EntryPoint       EQU 00100h", "Start            EQU 00150h",
                                  "BankedThing      EQU 04000h")})
    # rgblink's banks, with --banks: a constant NAME_BANK after each symbol.
    o("sym_banks", ["--sym", "--banks", "--syntax=rgbasm", "game.sym", "game.inc"],
      "symbols left out (names that rgbasm cannot define): 2\n", files={"game.sym": sym},
      expect={"game.inc": include("DEF EntryPoint       EQU $0100", "DEF EntryPoint_BANK  EQU $00",
                                  "DEF Start            EQU $0150", "DEF Start_BANK       EQU $00",
                                  "DEF BankedThing      EQU $4000", "DEF BankedThing_BANK EQU $01",
                                  "DEF _under@sc#       EQU $c001", "DEF _under@sc#_BANK  EQU $00")})
    # WLA-DX (wlalink -S): labels with banks, definitions with 8-digit
    # values, every other section passed over; the kind from the content.
    wla = ("; this file was created with wlalink by ville helin <ville.helin@iki.fi>.\n"
           "; wla symbolic information for \"game.gb\".\n\n[information]\nversion 3\nwlasymbol true\n\n"
           "[labels]\n00:0150 Start\n00:0151 Start@loop\n02:4000 Far\n\n[definitions]\n"
           "00000003 _sizeof_Start\n00001234 MAGIC ; a comment\n\n[breakpoints]\n0000 0150\n")
    o("sym_wla", ["--sym", "--banks", "--syntax=wla", "game.sym", "game.inc"],
      "symbols left out (names that wla cannot define): 1\n", files={"game.sym": wla},
      expect={"game.inc": include(".DEFINE Start            $0150", ".DEFINE Start_BANK       $00",
                                  ".DEFINE Far              $4000", ".DEFINE Far_BANK         $02",
                                  ".DEFINE _sizeof_Start    $00000003", ".DEFINE MAGIC            $00001234")})
    # sdcc's NoICE file (sdldgb -j): DEF lines, other commands passed over.
    noi = "DEF .__.ABS. 0x0\nDEF s__CODE 0x0\nDEF l__CODE 0x4\nDEF CONST 0x1234\nDEF _main 0x150\nLOAD game.ihx\n"
    o("sym_noi", ["--sym", "--banks", "--syntax=sdas", "game.noi", "game.inc"],
      "symbols left out (names that sdas cannot define): 1\n", files={"game.noi": noi},
      expect={"game.inc": include("s__CODE          = 0x0", "l__CODE          = 0x4", "CONST            = 0x1234",
                                  "_main            = 0x150")})
    error_cases("orvaq", [
        ("banks_without_sym", ["--banks", "list.txt", "out.inc"], one,
         "--banks takes the banks from a symbol file: give --sym too\n", 1, {}, None),
        ("sym_wla_line_outside_section", ["--sym", "game.sym", "game.inc"],
         {"game.sym": "[labels]\n00:0150 Start\n[definitions]\n12G4 BAD\n"},
         "Error in game.sym: line 4 is not a symbol !\n", 1, {}, None),
        ("sym_wla_unclosed_section", ["--sym", "game.sym", "game.inc"], {"game.sym": "[labels\n00:0150 Start\n"},
         "Error in game.sym: line 1 is not a symbol !\n", 1, {}, None),
        ("sym_noi_value_without_0x", ["--sym", "game.noi", "game.inc"], {"game.noi": "DEF _main 0x150\nDEF _x 150\n"},
         "Error in game.noi: line 2 is not a symbol !\n", 1, {}, None),
        ("sym_noi_then_rgblink_line", ["--sym", "game.noi", "game.inc"], {"game.noi": "DEF _main 0x150\n00:0150 Start\n"},
         "Error in game.noi: line 2 is not a symbol !\n", 1, {}, None),
        # A text of capital words is no NoICE file, nor anything else.
        ("sym_capital_words", ["--sym", "notes.txt", "game.inc"], {"notes.txt": "HELLO WORLD\n"},
         "Error in notes.txt: line 1 is not a symbol !\n", 1, {}, None),
        ("sym_noi_unknown_command", ["--sym", "game.noi", "game.inc"], {"game.noi": "DEF _main 0x150\nHELLO x\n"},
         "Error in game.noi: line 2 is not a symbol !\n", 1, {}, None),
    ])
    o("sym_every_name_defined", ["--syntax=sdas", "--sym", "game.sym", "game.inc"], "",
      files={"game.sym": "00:0150 Start\n01:4000 Other"},
      expect={"game.inc": include("Start            = 0x0150", "Other            = 0x4000")})
    o("file_named_like_option", ["./--sym", "out.inc"], "", files={"--sym": "A 1\n"},
      expect={"out.inc": include("A                EQU 01h")})
    error_cases("orvaq", [
        ("unknown_syntax", ["--syntax=masm", "list.txt", "out.inc"], one,
         "unknown syntax masm: classic, rgbasm, wla, sdas or asmotor\n", 1, {}, None),
        ("empty_syntax", ["--syntax=", "list.txt", "out.inc"], one,
         "unknown syntax : classic, rgbasm, wla, sdas or asmotor\n", 1, {}, None),
        ("unknown_option_flag", ["--quiet", "list.txt", "out.inc"], one, "unknown option --quiet\n" + usage, 1, {},
         None),
        ("option_after_names", ["list.txt", "out.inc", "--sym"], one, usage, 1, {}, None),
        ("options_without_names", ["--sym", "list.txt"], one, usage, 1, {}, None),
        ("value_not_hexadecimal", ["--syntax=rgbasm", "list.txt", "out.inc"],
         {"list.txt": "N $0150\nP 12G4\nQ 1\n"}, "Error in list.txt: value 12G4 is not hexadecimal !\n", 1, {},
         None),
        ("value_with_two_forms", ["--syntax=wla", "list.txt", "out.inc"], {"list.txt": "N $0150h\n"},
         "Error in list.txt: value $0150h is not hexadecimal !\n", 1, {}, None),
        ("sym_line_not_a_symbol", ["--sym", "game.sym", "game.inc"],
         {"game.sym": "; ok\n00:0150 Start\n\n0150 Start\n"}, "Error in game.sym: line 4 is not a symbol !\n", 1,
         {}, None),
        ("sym_short_address", ["--sym", "--syntax=rgbasm", "game.sym", "game.inc"],
         {"game.sym": "00:150 Start\n"}, "Error in game.sym: line 1 is not a symbol !\n", 1, {}, None),
        ("sym_two_names", ["--sym", "--syntax=rgbasm", "game.sym", "game.inc"],
         {"game.sym": "00:0150 Start Again\n"}, "Error in game.sym: line 1 is not a symbol !\n", 1, {}, None),
    ])
    o("help", ["--help"], ORVAQ_HELP)
    o("version", ["--version"], "ORVAQ 1.1\n")
    o("longest_word_held", ["list.txt", "out.inc"], "",
      files={"list.txt": "N" * LONGEST_WORD + " 1\n"},
      expect={"out.inc": include("N" * LONGEST_WORD + " EQU 01h")})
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
    # A symbolic link is written through: its target gets the include file,
    # and the link stays.
    o("include_through_link", ["list.txt", "link.inc"], "",
      files={"list.txt": "A 1\n", "link.inc": Link("real.inc"), "real.inc": "old"},
      expect={"real.inc": include("A                EQU 01h"), "link.inc": include("A                EQU 01h")},
      only="posix")
    # "-" is standard input (empty in a case run).
    o("list_from_standard_input", ["-", "out.inc"], "", expect={"out.inc": include()})
    o("include_replaced", ["list.txt", "out.inc"], "",
      files={"list.txt": "A 1\n", "out.inc": "old content that is longer than the new file" * 20},
      expect={"out.inc": include("A                EQU 01h")})
    # A long option that is none, or a value that is none, is refused before
    # anything is read or written; the nearest option or value is named.
    old = {**one, "out.inc": "old include\n"}
    near_options = [
        ("unknown_option_near_sym", "--sim", "--sym"),
        ("unknown_option_in_capitals", "--SYM", "--sym"),
        ("unknown_option_near_banks", "--bank", "--banks"),
        ("unknown_option_given_a_value", "--banks=yes", "--banks"),
        ("unknown_option_near_syntax", "--syntx=wla", "--syntax=wla"),
        ("unknown_option_near_syntax_and_value", "--syntx=rgbds", "--syntax=rgbasm"),
        ("unknown_option_near_syntax_far_value", "--syntx=masm", "--syntax=NAME"),
        ("syntax_without_a_value", "--syntax", "--syntax=NAME"),
    ]
    error_cases("orvaq", [
        (name, [typed, "list.txt", "out.inc"], old, f"unknown option {typed} (did you mean {near}?)\n" + usage, 1, {},
         None) for name, typed, near in near_options] + [
        ("misspelt_help_alone", ["--hepl"], {}, "unknown option --hepl (did you mean --help?)\n" + usage, 1, {}, None),
        # --help answers only alone; among file names it is no option, and
        # naming itself would not help.
        ("help_among_names", ["--help", "list.txt", "out.inc"], old, "unknown option --help\n" + usage, 1, {}, None),
    ] + [
        (name, [f"--syntax={typed}", "list.txt", "out.inc"], old,
         f"unknown option --syntax={typed} (did you mean --syntax={near}?)\n", 1, {}, None)
        for name, typed, near in (("misspelt_syntax", "rgbds", "rgbasm"), ("syntax_in_capitals", "WLA", "wla"),
                                  ("syntax_named_after_the_program", "sdasgb", "sdas"))])
    # With --syntax, a list whose words do not pair up is told: a value is
    # missing somewhere. The include file is written without the last word
    # (over the one that was there), and the run fails.
    for name, syntax, text, lines in (
            ("last_name_without_value", "rgbasm", "START 0150\nDEAD\nBEEF 20\n",
             ("DEF START            EQU $0150", "DEF DEAD             EQU $BEEF")),
            ("last_name_without_value_classic", "classic", "START 0150\nLONELY\n", ("START            EQU 00150h",)),
            ("last_name_before_ctrl_z", "wla", "Start 0150 VBlank\x1a 40\n", (".DEFINE Start            $0150",))):
        last = text.split("\x1a")[0].split()[-1]
        o(name, [f"--syntax={syntax}", "list.txt", "out.inc"], f"list.txt: the last name {last} has no value !\n",
          files={"list.txt": text, "out.inc": "old include\n"}, expect={"out.inc": include(*lines)}, status=1)
    # A name that the assembler reserves is refused, and nothing is written:
    # keywords in any case, built-in symbols as they stand, registers and
    # conditions.
    error_cases("orvaq", [
        (name, [f"--syntax={syntax}", "list.txt", "out.inc"], {**old, "list.txt": f"Start 0150\n{word} 8000\n"},
         f"list.txt: {word} is a word {syntax} reserves !\n", 1, {}, None)
        for name, syntax, word in (("reserved_keyword_rgbasm", "rgbasm", "VRAM"),
                                   ("reserved_keyword_in_lower_case", "rgbasm", "ld"),
                                   ("reserved_symbol_rgbasm", "rgbasm", "_NARG"),
                                   ("reserved_definition_wla", "wla", "NARGS"),
                                   ("reserved_register_wla", "wla", "b"),
                                   ("reserved_condition_sdas", "sdas", "nz"),
                                   ("reserved_register_asmotor", "asmotor", "HL"))])
    # Each assembler has its own words: what one reserves, another takes;
    # a built-in symbol's name in other case is a name like any other.
    for syntax, text, lines in (
            ("rgbasm", "_narg 1\nNARGS 2\nVRAM_START 8000\n",
             ("DEF _narg            EQU $1", "DEF NARGS            EQU $2", "DEF VRAM_START       EQU $8000")),
            ("wla", "ld 1\nNZ 2\nVRAM 3\n", (".DEFINE ld               $1", ".DEFINE NZ               $2",
                                           ".DEFINE VRAM             $3")),
            ("sdas", "ld 1\nVRAM 2\nNARGS 3\n", ("ld               = 0x1", "VRAM             = 0x2",
                                                 "NARGS            = 0x3"))):
        o(f"words_another_assembler_reserves_{syntax}", [f"--syntax={syntax}", "list.txt", "out.inc"], "",
          files={"list.txt": text}, expect={"out.inc": include(*lines)})
