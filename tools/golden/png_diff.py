#!/usr/bin/env python3
"""Shows where two pictures (golden images, PNG or binary PPM) differ.

    png_diff.py EXPECTED.png ACTUAL.png [OUT.png]

Prints the number of differing pixels and their bounding box, and writes
OUT.png (default: diff.png): expected | actual | difference, where the
difference shows the expected picture dimmed with every differing pixel in
red. With one picture only, it is converted to OUT.png for viewing.
"""
import struct
import sys
import zlib


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at) + 1
            continue
        start = at
        while not data[at:at + 1].isspace():
            at += 1
        fields.append(data[start:at])
    if fields[0] != b"P6" or int(fields[3]) != 255:
        raise SystemExit(f"{path}: not a binary 8-bit PPM")
    w, h = int(fields[1]), int(fields[2])
    return w, h, data[at + 1:at + 1 + w * h * 3]


def read_png(path):
    """8-bit RGB or RGBA, non-interlaced PNG files, as the tests write them."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit(f"{path}: not a PNG file")
    at, idat, w = 8, b"", 0
    while at < len(data):
        n, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + n]
        if kind == b"IHDR":
            w, h, bits, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if bits != 8 or colour not in (2, 6) or interlace:
                raise SystemExit(f"{path}: only 8-bit RGB/RGBA, non-interlaced")
            bpp = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        at += 12 + n
    raw, stride = zlib.decompress(idat), w * bpp
    out, prev = bytearray(), bytearray(stride)
    for y in range(h):
        line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        ftype, row = line[0], bytearray(line[1:])
        for x in range(stride):
            a = row[x - bpp] if x >= bpp else 0
            b = prev[x]
            c = prev[x - bpp] if x >= bpp else 0
            if ftype == 1:
                row[x] = (row[x] + a) & 255
            elif ftype == 2:
                row[x] = (row[x] + b) & 255
            elif ftype == 3:
                row[x] = (row[x] + (a + b) // 2) & 255
            elif ftype == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                row[x] = (row[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        prev = row
        out += row if bpp == 3 else bytes(v for k, v in enumerate(row) if k % 4 != 3)
    return w, h, bytes(out)


def read_picture(path):
    with open(path, "rb") as f:
        head = f.read(2)
    return read_ppm(path) if head == b"P6" else read_png(path)


def write_png(path, w, h, rgb):
    raw = b"".join(b"\0" + rgb[y * w * 3:(y + 1) * w * 3] for y in range(h))

    def chunk(kind, body):
        c = struct.pack(">I", len(body)) + kind + body
        return c + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def main(argv):
    if len(argv) < 2:
        raise SystemExit(__doc__)
    if len(argv) == 2 or (len(argv) == 3 and argv[2].endswith(".png")):
        w, h, a = read_picture(argv[1])
        out = argv[2] if len(argv) == 3 else "picture.png"
        write_png(out, w, h, a)
        print(f"wrote {out}")
        return 0
    w, h, a = read_picture(argv[1])
    w2, h2, b = read_picture(argv[2])
    out = argv[3] if len(argv) > 3 else "diff.png"
    if (w, h) != (w2, h2):
        print(f"sizes differ: {w}x{h} and {w2}x{h2}")
        return 1
    diff = bytearray(len(a))
    count, box = 0, [w, h, -1, -1]
    for i in range(0, len(a), 3):
        if a[i:i + 3] != b[i:i + 3]:
            count += 1
            x, y = (i // 3) % w, (i // 3) // w
            box = [min(box[0], x), min(box[1], y), max(box[2], x), max(box[3], y)]
            diff[i:i + 3] = b"\xff\x00\x00"
        else:
            diff[i:i + 3] = bytes(v // 3 for v in a[i:i + 3])
    rows = b"".join(a[y * w * 3:(y + 1) * w * 3] + b[y * w * 3:(y + 1) * w * 3] +
                    bytes(diff[y * w * 3:(y + 1) * w * 3]) for y in range(h))
    write_png(out, 3 * w, h, rows)
    if count:
        print(f"{count} pixels differ, within x {box[0]}..{box[2]}, y {box[1]}..{box[3]}; see {out}")
    else:
        print(f"the pictures are equal; see {out}")
    return 1 if count else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
