#!/usr/bin/env python3
"""Shows where two binary PPM pictures (golden images) differ.

    ppm_diff.py EXPECTED.ppm ACTUAL.ppm [OUT.png]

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
        w, h, a = read_ppm(argv[1])
        out = argv[2] if len(argv) == 3 else "picture.png"
        write_png(out, w, h, a)
        print(f"wrote {out}")
        return 0
    w, h, a = read_ppm(argv[1])
    w2, h2, b = read_ppm(argv[2])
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
