"""A plain model of the cartridge header as the checksum tool's --check
sees it, for the scripts that write and run its cases: the boot logo, the
cartridge types with the RAM each can have, and the problem lines."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from testdata import analyse, header_checksum  # noqa: E402

# The bytes the boot ROM compares at 0x104: the same in every cartridge.
BOOT_LOGO = bytes.fromhex(
    "CEED6666CC0D000B03730083000C000D0008111F8889000E"
    "DCCC6EE6DDDDD999BBBB67636E0EECCCDDDC999FBBB9333E")

RAM_NAMES = ["none", "2 KiB", "8 KiB", "32 KiB", "128 KiB", "64 KiB"]
ANY = None  # a mapper whose RAM is not checked
NO_RAM, TO_8, TO_32, MBC3_RAM, TO_128 = {0}, {1, 2}, {1, 2, 3}, {1, 2, 3, 5}, {1, 2, 3, 4, 5}
# code: (name, RAM size codes it can have)
CARTRIDGE_TYPES = {
    0x00: ("ROM", NO_RAM), 0x01: ("MBC1", NO_RAM), 0x02: ("MBC1+RAM", TO_32),
    0x03: ("MBC1+RAM+BATTERY", TO_32), 0x05: ("MBC2", NO_RAM), 0x06: ("MBC2+BATTERY", NO_RAM),
    0x08: ("ROM+RAM", TO_8), 0x09: ("ROM+RAM+BATTERY", TO_8), 0x0B: ("MMM01", NO_RAM),
    0x0C: ("MMM01+RAM", TO_128), 0x0D: ("MMM01+RAM+BATTERY", TO_128), 0x0F: ("MBC3+TIMER+BATTERY", NO_RAM),
    0x10: ("MBC3+TIMER+RAM+BATTERY", MBC3_RAM), 0x11: ("MBC3", NO_RAM), 0x12: ("MBC3+RAM", MBC3_RAM),
    0x13: ("MBC3+RAM+BATTERY", MBC3_RAM), 0x19: ("MBC5", NO_RAM), 0x1A: ("MBC5+RAM", TO_128),
    0x1B: ("MBC5+RAM+BATTERY", TO_128), 0x1C: ("MBC5+RUMBLE", NO_RAM), 0x1D: ("MBC5+RUMBLE+RAM", TO_128),
    0x1E: ("MBC5+RUMBLE+RAM+BATTERY", TO_128), 0x20: ("MBC6", ANY), 0x22: ("MBC7+SENSOR+RUMBLE+RAM+BATTERY", ANY),
    0xFC: ("POCKET_CAMERA", ANY), 0xFD: ("BANDAI_TAMA5", ANY), 0xFE: ("HUC3", ANY),
    0xFF: ("HUC1+RAM+BATTERY", TO_32),
}


def with_logo(file):
    data = bytearray(file)
    data[0x104:0x134] = BOOT_LOGO
    return data


def startable(file):
    """The bytes with a header that starts: the boot logo, no colour or
    Super Game Boy flag, ROM alone without RAM (the checksums are the
    caller's)."""
    data = with_logo(file)
    data[0x143] = data[0x146] = data[0x147] = data[0x149] = 0
    return data


def _sizes(codes):
    if codes == NO_RAM:
        return "none"
    kib = sorted(int(RAM_NAMES[c].split()[0]) for c in codes)
    words = [str(k) for k in kib]
    return (", ".join(words[:-1]) + " or " + words[-1] if len(words) > 1 else words[0]) + " KiB"


def problems(file):
    """The lines that --check prints for the header's problems, in order."""
    a = analyse(file)
    bank = a["copy"]
    stored = bytes(file[512:] if a["has_header"] else file)
    stored_14d = stored[0x14D]
    lines = []
    wrong = sum(1 for k in range(48) if bank[0x104 + k] != BOOT_LOGO[k])
    if wrong:
        lines.append(f"boot logo at 0x104: {wrong} of its 48 bytes differ, the cartridge does not start")
    computed = header_checksum(bank)
    if stored_14d != computed:
        lines.append(f"header checksum at 0x14D: stored {stored_14d:02X}, computed {computed:02X}, "
                     "the cartridge does not start")
    kind = CARTRIDGE_TYPES.get(bank[0x147])
    if kind is None:
        lines.append(f"cartridge type {bank[0x147]:02X} at 0x147: no known mapper")
    if a["old_crc"] != a["new_crc"]:
        lines.append(f"global checksum at 0x14E: stored {a['old_crc']:04X}, computed {a['new_crc']:04X}")
    code = bank[0x148]
    if code > 8:
        lines.append(f"size code {code:02X} at 0x148: no known size")
    else:
        gives = 32768 << code
        length = a["image_length"]
        if length < gives or (length > gives and not a["repeats"]):
            lines.append(f"size code {code} at 0x148 gives {gives} bytes, the image holds {length}")
    ram = bank[0x149]
    if ram > 5:
        lines.append(f"RAM size code {ram:02X} at 0x149: no known size")
    elif kind is not None and kind[1] is not ANY and ram not in kind[1]:
        lines.append(f"RAM size {RAM_NAMES[ram]} at 0x149 does not fit {kind[0]}, which takes {_sizes(kind[1])}")
    if bank[0x143] & 0x80 and bank[0x143] not in (0x80, 0xC0):
        lines.append(f"title byte {bank[0x143]:02X} at 0x143 is read as the Game Boy Color flag: "
                     "15 characters fit beside it")
    if bank[0x146] == 0x03 and bank[0x14B] != 0x33:
        lines.append(f"Super Game Boy flag at 0x146 beside old licensee {bank[0x14B]:02X} at 0x14B: "
                     "the Super Game Boy needs 33")
    return [line + "\n" for line in lines]


def verdict(file):
    """The problem lines and the last line of --check, and its status."""
    lines = problems(file)
    if not lines:
        return "checksums match\n", 0
    count = "1 problem" if len(lines) == 1 else f"{len(lines)} problems"
    return "".join(lines) + f"header has {count} !\n", 1
