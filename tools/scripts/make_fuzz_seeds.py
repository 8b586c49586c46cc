#!/usr/bin/env python3
"""Writes small valid seeds for the fuzz targets into fuzz/corpus/<name>/.

    tools/scripts/make_fuzz_seeds.py [path to velmora-datakit]

Seeds are cut from a sample install folder the data kit writes (bitmaps,
definition records, Login.ini, the settings file, the text files and the code
table), so they follow the formats the kit is tested against; the login
frames and run-length streams, which the kit does not write, are built here.
Each seed stays small so that a few seconds of fuzzing get past the headers.
The seed files are committed; run this again after a format changes.
Targets whose seeds were made another way (map_file, object_file,
wave_reader) are left alone.
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CORPUS = os.path.join(ROOT, "fuzz", "corpus")


def put(target, name, data):
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def fresh(target):
    shutil.rmtree(os.path.join(CORPUS, target), ignore_errors=True)


# --- bitmaps -----------------------------------------------------------------

def bmp_rows(data):
    """(width, height, rows top-down as bytes) of a 24-bit bottom-up bitmap."""
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height = struct.unpack_from("<ii", data, 18)
    row = (width * 3 + 3) & ~3
    rows = [data[offset + row * (height - 1 - y):][: width * 3] for y in range(height)]
    return width, height, rows


def bmp(width, height, rows, info_size=40):
    row = (width * 3 + 3) & ~3
    pixels = b"".join(r.ljust(row, b"\0") for r in reversed(rows))
    offset = 14 + info_size
    header = b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", info_size, width, height, 1, 24, 0, len(pixels),
                       2835, 2835, 0, 0).ljust(info_size, b"\0")
    return header + info + pixels


def crop(source, x, y, w, h):
    _, _, rows = bmp_rows(source)
    return [r[x * 3:(x + w) * 3] for r in rows[y:y + h]]


# --- definition files --------------------------------------------------------

def records(data, size, indices):
    return b"".join(data[i * size:(i + 1) * size] for i in indices)


def filled(data, size):
    return [i for i in range(len(data) // size) if any(data[i * size:(i + 1) * size])]


# --- login frames ------------------------------------------------------------

HANDSHAKE = 0x4B4E4C41


def checksum(payload):
    s = 0
    for b in payload:
        s = (s + (b - 256 if b > 127 else b)) & 0xFFFFFFFF
    return s


def frame(kind, kind_type, seq, body, with_sum=True, bad_sum=False):
    payload = struct.pack("<Ii", kind_type, seq) + body
    flags = kind | (4 if with_sum else 0)
    out = struct.pack("<HH", len(payload), flags) + payload
    if with_sum:
        out += struct.pack("<I", (checksum(payload) + (1 if bad_sum else 0)) & 0xFFFFFFFF)
    return out


def buffer_size(n, member_out=True):
    """The target's two leading bytes: receive buffer size 1 + (v % 4200)."""
    v = n - 1
    lo = v & 0xFF
    lo = lo | 1 if member_out else lo & ~1
    return bytes([lo, (v >> 8) & 0xFF])


def member_info():
    # Name, password, then the rest of the 272-byte record as short texts.
    body = b"tester".ljust(13, b"\0") + b"secret1".ljust(13, b"\0")
    body += "홍길동".encode("cp949").ljust(21, b"\0")
    return body.ljust(272, b"\0")


# --- run-length frames -------------------------------------------------------

KEY = 0xF81F


def rle_stream(width, rows):
    """rows: lists of runs, ('t', n) transparent or ('o', n) opaque."""
    tokens = []
    colour = 0x0841
    for runs in rows:
        assert sum(n for _, n in runs) == width
        for kind, n in runs:
            if kind == "t":
                tokens += [KEY, n]
            else:
                tokens.append(n)
                for _ in range(n):
                    tokens.append(colour)
                    colour = (colour * 31 + 0x1234) & 0xFFFF
                    if colour == KEY:
                        colour ^= 1
    return tokens


def rle_seed(mode, w, h, x, y, lmode, tokens, key=None):
    out = bytes([mode | 1, (w - 1) % 200, (h - 1) % 120])
    if key is not None:
        out = bytes([mode | 1 | 4, (w - 1) % 200, (h - 1) % 120]) + struct.pack("<H", key)
    out += struct.pack("<hh", x, y) + bytes([lmode])
    return out + b"".join(struct.pack("<H", t) for t in tokens)


def main():
    datakit = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        ROOT, "build", "tools", "datakit", "velmora-datakit")
    with tempfile.TemporaryDirectory() as tmp:
        kit = os.path.join(tmp, "kit")
        subprocess.run([datakit, kit], check=True)

        def read(name):
            with open(os.path.join(kit, name), "rb") as f:
                return f.read()

        # A 24-bit bitmap: pieces of the kit's colour sheet, one with padded
        # rows, one with a larger (V4) header, one whose size is odd (the
        # target reads odd sizes as RGB555).
        sheet = read("colorbar.bmp")
        fresh("bmp_reader")
        put("bmp_reader", "sheet_13x9", bmp(13, 9, crop(sheet, 20, 10, 13, 9)))
        put("bmp_reader", "sheet_8x4_v4_header", bmp(8, 4, crop(sheet, 150, 60, 8, 4), 108))
        put("bmp_reader", "sheet_5x3_odd_size", bmp(5, 3, crop(sheet, 95, 45, 5, 3)) + b"\0")

        # Definition files: the first byte picks items (0), spells (1) or
        # monsters (2); whole records of the kit's files follow.
        items, spells, monsters = read("Item.Iif"), read("Magic.Mgf"), read("Monster.mif")
        fresh("defs_loader")
        put("defs_loader", "items_packed", b"\0" + records(items, 172, filled(items, 172)))
        put("defs_loader", "spells_0_1", b"\1" + spells[:2 * 102])
        put("defs_loader", "spells_packed", b"\4" + records(spells, 102, filled(spells, 102)))
        put("defs_loader", "monsters_0_9", b"\2" + monsters[:10 * 66])
        put("defs_loader", "monsters_all", b"\5" + monsters)

        # Login.ini as the kit writes it, with CR LF ends, and one missing keys.
        ini = read("Login.ini")
        fresh("authlink_ini")
        put("authlink_ini", "login_ini", ini)
        put("authlink_ini", "login_ini_crlf", ini.replace(b"\n", b"\r\n"))
        put("authlink_ini", "client_only_address",
            b":CLIENT\naddress\t192.168.0.7\nport\t15100\n")

        # The settings store file, pointing at a fixed folder.
        reg = read("velmora.reg").decode("utf-8")
        lines = [('"Path"="/opt/velmora"' if l.startswith('"Path"=') else l)
                 for l in reg.replace("\r\n", "\n").split("\n")]
        fresh("settings_file")
        put("settings_file", "velmora_reg", "\r\n".join(lines).encode("utf-8"))
        put("settings_file", "velmora_reg_lf_two_keys",
            ("\n".join(lines) + "\n[HKEY_CURRENT_USER\\SoftWare\\other]\n\"Path\"=\"/x\"\n")
            .encode("utf-8"))

        # notice.txt, mun.txt and the head of jotowan.dat (whole entries).
        notice, guilds, table = read("notice.txt"), read("mun.txt"), read("jotowan.dat")
        fresh("text_files")
        put("text_files", "notice_txt", notice)
        put("text_files", "mun_txt", guilds)
        put("text_files", "jotowan_head", table[:4096])

        # Wansung and Johab texts, converted from the kit's notice.
        text = notice.decode("cp949")
        first = text.split("\r\n")[0] + " " + text.split("\r\n")[2]
        wansung, johab = first.encode("cp949"), first.encode("johab")
        fresh("text_conversion")
        put("text_conversion", "wansung", wansung)
        put("text_conversion", "johab", johab)
        put("text_conversion", "guild_names", guilds)

        # Text drawing: x, y, number, cells, the clip rectangle word, text.
        def drawing(x, y, number, cells, text_bytes):
            clip = 10 | 20 << 8 | 51455 << 16  # 10..354 x 20..220
            return struct.pack("<iiiiI", x, y, number, cells, clip) + text_bytes

        fresh("text_drawing")
        put("text_drawing", "johab", drawing(30, 40, 12345, 6, johab))
        put("text_drawing", "wansung", drawing(30, 40, -987, 8, wansung))
        put("text_drawing", "clipped_left", drawing(-20, 15, 65000, 5, johab[:24]))

        # Login frames: the two leading bytes set the receive buffer, the
        # frames are the server's answers to request 1.
        fresh("authlink_frames")
        put("authlink_frames", "handshake",
            buffer_size(4096) + frame(3, 0, 1, struct.pack("<I", HANDSHAKE)))
        put("authlink_frames", "login_no_checksum",
            buffer_size(4096) + frame(3, 105, 1, struct.pack("<i", 1), with_sum=False))
        put("authlink_frames", "member_info", buffer_size(4096) + frame(3, 103, 1, member_info()))
        put("authlink_frames", "stale_then_current",
            buffer_size(4096) + frame(3, 100, 0, struct.pack("<i", 7)) +
            frame(3, 100, 1, struct.pack("<i", 3)))
        put("authlink_frames", "split_small_buffer",
            buffer_size(40) + frame(3, 103, 1, member_info()))
        put("authlink_frames", "bad_checksum",
            buffer_size(4096) + frame(3, 116, 1, struct.pack("<i", 0), bad_sum=True))
        put("authlink_frames", "request_kind_and_unknown_type",
            buffer_size(4096) + frame(2, 105, 1, struct.pack("<i", 1)) +
            frame(3, 999, 1, struct.pack("<i", 1)))

        # Run-length frames as raw token streams (mode bit 0).
        fresh("rle_walk")
        diamond = rle_stream(8, [[("t", 3), ("o", 2), ("t", 3)],
                                 [("t", 2), ("o", 4), ("t", 2)],
                                 [("t", 1), ("o", 6), ("t", 1)],
                                 [("o", 8)],
                                 [("t", 1), ("o", 6), ("t", 1)],
                                 [("t", 2), ("o", 4), ("t", 2)],
                                 [("t", 3), ("o", 2), ("t", 3)]])
        put("rle_walk", "diamond_8x7", rle_seed(0, 8, 7, 100, 100, 0, diamond))
        put("rle_walk", "diamond_clipped_top_left", rle_seed(0, 8, 7, -3, -2, 0, diamond))
        put("rle_walk", "diamond_at_right_edge_555", rle_seed(8 | 16, 8, 7, 636, 415, 0, diamond))
        gaps = rle_stream(20, [[("o", 5), ("t", 4), ("o", 11)] for _ in range(9)])
        put("rle_walk", "gaps_20x9_half_tokens", rle_seed(0, 20, 9, 50, 60, 160, gaps))
        put("rle_walk", "gaps_20x9_own_key", rle_seed(0, 20, 9, 5, 5, 3, gaps, key=KEY))
    print("seeds written under", CORPUS)


if __name__ == "__main__":
    main()
