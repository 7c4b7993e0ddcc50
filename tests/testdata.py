"""Test data shared by every script that makes or checks test files: the
case writer, the GIF builder and walker, and the model of the checksum
tool, and runs of the tools under faults. Expected bytes come from here or from independent decoders, never
from the tools themselves."""
import os
import resource
import shutil
import signal
import subprocess

# ------------------------------------------------------------ case writer


class Link:
    """A symbolic link to `target`, in place of a file."""

    def __init__(self, target):
        self.target = target


def _bytes(data):
    return data.encode("latin-1") if isinstance(data, str) else bytes(data)


def write_case(path, args, stdout, files=None, expect=None, status=0, only=None):
    """Writes one case directory: `args` one per line, `stdout`, `status`
    (when not 0), `only` ("posix" or "windows": the case holds only on that
    kind of system), files/ before the run and expect/ the files that are
    new or changed after it."""
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    with open(os.path.join(path, "args"), "wb") as f:
        f.write(b"".join(_bytes(a) + b"\n" for a in args))
    with open(os.path.join(path, "stdout"), "wb") as f:
        f.write(_bytes(stdout))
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
                    f.write(_bytes(data))


# ------------------------------------------------------------ shades model

def brightness(r, g, b):
    return 299 * r + 587 * g + 114 * b  # Rec. 601 luma, times 1,000


def nearest_shade(luma):
    """The nearest of the levels 0, 85, 170, 255; halfway goes lighter."""
    return min(range(4), key=lambda s: (abs(luma - (255 - 85 * s) * 1000), s))


def shades_for(colours):
    """Shades of a colour table: up to 4 colours ranked by brightness,
    lightest 0, darkest 3; more colours, each to its nearest level."""
    lumas = [brightness(*c) for c in colours]
    if len(colours) > 4:
        return [nearest_shade(v) for v in lumas]
    levels = sorted(set(lumas), reverse=True)
    if len(levels) == 3:
        middle = 1 if levels[0] - levels[1] <= levels[1] - levels[2] else 2
        shade = {levels[0]: 0, levels[1]: middle, levels[2]: 3}
    else:
        shade = dict(zip(levels, {1: [0], 2: [0, 3], 4: [0, 1, 2, 3]}[len(levels)]))
    return [shade[v] for v in lumas]


def values_of(indices, colours, from_colours):
    if not from_colours or not colours:
        return indices
    shades = shades_for(colours)
    return bytes(shades[i] if i < len(shades) else 4 for i in indices)


def png_palette(data):
    """The PLTE chunk's bytes of a PNG file's `data` (Pillow pads the
    palette it gives to 256 entries)."""
    pos = 8
    while pos + 8 <= len(data):
        length = int.from_bytes(data[pos:pos + 4], "big")
        if data[pos + 4:pos + 8] == b"PLTE":
            return data[pos + 8:pos + 8 + length]
        pos += 12 + length
    return b""


# ------------------------------------------------------------ GIF builder

GREYS4 = bytes([0, 0, 0, 85, 85, 85, 170, 170, 170, 255, 255, 255])


def le16(v):
    return bytes([v & 0xFF, v >> 8])


def gif(width, height, *blocks, packed=0x81, table=GREYS4, trailer=True, signature=b"GIF89a"):
    """A GIF file: header, logical screen, global table, `blocks`, trailer."""
    out = signature + le16(width) + le16(height) + bytes([packed, 0, 0]) + table
    for block in blocks:
        out += block
    return out + (b";" if trailer else b"")


def image(left, top, width, height, data, min_code_size=2, packed=0x00, local_table=b""):
    """An image block with `data` cut into sub-blocks of 255 bytes."""
    chain = b""
    for k in range(0, len(data), 255):
        piece = data[k:k + 255]
        chain += bytes([len(piece)]) + piece
    return (b"," + le16(left) + le16(top) + le16(width) + le16(height) + bytes([packed])
            + local_table + bytes([min_code_size]) + chain + b"\x00")


def pack(*codes):
    """LZW codes of (value, width), least significant bit first."""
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


def roots(*values, clears=1, m=2):
    """Clear codes, then each value as a root code, then end, with the
    widths an encoder uses (every code after the first makes an entry)."""
    clear = 1 << m
    codes, width, next_code = [(clear, m + 1)] * clears, m + 1, clear + 2
    for k, value in enumerate(values):
        codes.append((value, width))
        if k > 0:
            next_code += 1
            if next_code >= 1 << width:
                width += 1
    return pack(*codes, (clear + 1, width))


def images_of(data):
    """(minimum code size, colour bits, joined data) of each image of a GIF
    file, walked as the converter walks it."""
    if len(data) < 13 or data[:3].upper() != b"GIF":
        return
    bits = (data[10] & 7) + 1
    pos = 13 + (3 << bits if data[10] & 0x80 else 0)
    while pos < len(data):
        block = data[pos]
        pos += 1
        if block == 0x21:
            pos += 1
            while pos < len(data) and data[pos]:
                pos += data[pos] + 1
            pos += 1
        elif block == 0x2C:
            if pos + 9 > len(data):
                return
            packed = data[pos + 8]
            pos += 9
            local = (packed & 7) + 1
            if packed & 0x80:
                pos += 3 << local
            if pos >= len(data):
                return
            m = data[pos]
            pos += 1
            joined = b""
            while pos < len(data) and data[pos]:
                joined += data[pos + 1:pos + 1 + data[pos]]
                pos += data[pos] + 1
            pos += 1
            yield m, (local if packed & 0x80 else bits), joined
        elif block == 0x3B:
            return


# ------------------------------------------------- checksum tool's model

BANK = 16384


def banks_for(code):
    return 2 << code if code <= 8 else 0


def analyse(file):
    """What the checksum tool finds in the bytes of a file: a dict of
    has_header, banks, new_crc, new_complement, old_crc, old_complement and
    the patched copy, worked out plainly."""
    file = bytes(file)
    blocks = file[0] | file[1] << 8 if len(file) >= 2 else 0
    has_header = len(file) >= 512 and (len(file) - 512) // 8192 == blocks
    body = file[512:] if has_header else file
    code = body[0x148] if len(body) > 0x148 else 0
    banks = banks_for(code)
    size = max(banks, 1) * BANK
    copy = bytearray(body[:size]) + bytes(max(0, size - len(body)))
    old_crc = copy[0x14E] << 8 | copy[0x14F]
    old_complement = copy[0x14D]
    copy[0x14E] = copy[0x14F] = 0
    new_crc = sum(copy) & 0xFFFF
    new_complement = sum(copy[0x100:0x14D]) & 0xFF
    copy[0x14E], copy[0x14F] = new_crc >> 8, new_crc & 0xFF
    # The bytes past the kept banks repeat them when each equals the kept
    # byte at its offset modulo the kept length (an overdump).
    past = body[size:]
    repeats = past == (body[:size] * (len(past) // size + 1))[:len(past)]
    return {"has_header": has_header, "banks": banks, "new_crc": new_crc,
            "new_complement": new_complement, "old_crc": old_crc,
            "old_complement": old_complement, "copy": bytes(copy),
            "code": code, "image_length": len(body), "kept": size, "past": len(past),
            "repeats": repeats}


def header_checksum(bank_0):
    """The header checksum that the boot ROM checks: x = x - byte - 1 over
    0x134 to 0x14C, modulo 256."""
    x = 0
    for byte in bytes(bank_0[0x134:0x14D]).ljust(0x14D - 0x134, b"\0"):
        x = (x - byte - 1) & 0xFF
    return x


def analyse_fixed(file):
    """As analyse, with --fix-header: the copy gets the header checksum at
    0x14D, and the global checksum counts it."""
    a = analyse(file)
    copy = bytearray(a["copy"])
    header = header_checksum(copy)
    new_crc = (a["new_crc"] - copy[0x14D] + header) & 0xFFFF
    copy[0x14D] = header
    copy[0x14E], copy[0x14F] = new_crc >> 8, new_crc & 0xFF
    return dict(a, new_crc=new_crc, header=header, copy=bytes(copy))


def report(file, fix_header=False, check=False):
    """The checksum tool's report lines for the bytes of a file: the two
    lines, and with --fix-header or --check the header checksum line."""
    a = analyse_fixed(file) if fix_header else analyse(file)
    text = (f"new CRC:{a['new_crc']:04X} Complement:{a['new_complement']:02X}\n"
            f"old CRC:{a['old_crc']:04X} Complement:{a['old_complement']:02X}\n")
    if fix_header or check:
        text += f"header checksum new:{header_checksum(a['copy']) if not fix_header else a['header']:02X} " \
                f"old:{a['old_complement']:02X}\n"
    return text


def no_cartridge(name, file):
    """The line that replaces the report for a file whose image is shorter
    than a cartridge header, or "" when it is long enough."""
    length = analyse(file)["image_length"]
    return f"{name} is no cartridge image: {length} bytes, a header ends at 0x150 !\n" if length < 0x150 else ""


def left_out(name, file):
    """The line after the report for bytes past the kept banks that are no
    repetition of them, or "" when there are none."""
    a = analyse(file)
    if not a["past"] or a["repeats"]:
        return ""
    return (f"{name} holds {a['past']} bytes past the {a['kept']} bytes that its size code {a['code']} gives: "
            "the copy leaves them out !\n")


def checks_out(file):
    """True when both stored checksums are the ones computed."""
    a = analyse(file)
    return a["old_crc"] == a["new_crc"] and a["old_complement"] == header_checksum(a["copy"])


def patched(file, fix_header=False):
    """The patched copy of the bytes of a file."""
    return (analyse_fixed(file) if fix_header else analyse(file))["copy"]


def rom(size, code, seed=1, fill=None):
    """`size` bytes of a made-up image with size code `code` at 0x148."""
    data = (bytearray((k * 7 + seed * 13 + (k >> 8)) & 0xFF for k in range(size)) if fill is None
            else bytearray([fill]) * size)
    if size > 0x148:
        data[0x148] = code
    return data


# ------------------------------------------------------ checking scripts


def read_file(path):
    with open(path, "rb") as f:
        return f.read()


def write_file(path, data):
    with open(path, "wb") as f:
        f.write(data.encode() if isinstance(data, str) else data)


class Checks:
    """Collects the failed expectations of a script that runs the tools."""

    def __init__(self):
        self.failures = []

    def expect(self, name, got, want):
        if got != want:
            self.failures.append(f"{name}: got {got!r:.300}, want {want!r:.300}")

    def finish(self, title):
        """Prints the failures; the script's exit status."""
        for failure in self.failures:
            print("FAIL " + failure)
        print(f"{title}: {len(self.failures)} failed")
        return 1 if self.failures else 0


# ------------------------------------------------------ runs under faults

def start_limited(program, *args, cwd, stdout=subprocess.PIPE, limit=None, ignore_limit_signal=False):
    """Starts a run; `limit` caps the size of any file it writes, and the run
    is killed on passing it (or, with `ignore_limit_signal`, its write fails
    as on a full disk)."""
    def prepare():
        if ignore_limit_signal:
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        if limit is not None:
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, resource.RLIM_INFINITY))
    return subprocess.Popen([program, *args], cwd=cwd, stdin=subprocess.DEVNULL, stdout=stdout,
                            stderr=subprocess.PIPE, preexec_fn=prepare)


def mount_small(folder, size):
    """Makes `folder` and mounts a tmpfs of `size` bytes there, where this
    process may mount; false when it cannot."""
    os.makedirs(folder, exist_ok=True)
    if not hasattr(os, "geteuid") or os.geteuid() != 0:
        return False
    return subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size}", "tmpfs", folder],
                          capture_output=True).returncode == 0
