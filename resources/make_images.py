#!/usr/bin/env python3
"""Draws the window icon (tessivar.ico) and the spin/choice box arrows (arrow-*.png).

Standard library only, so anyone can regenerate the committed images:
    python3 resources/make_images.py
The images are committed; the build does not run this script.
"""

import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

# The window's palette.
BG = (0x13, 0x13, 0x2B)
BG2 = (0x1C, 0x1C, 0x3A)
FG = (0xE8, 0xE8, 0xFF)
SEP = (0x2A, 0x2A, 0x52)
ACC = (0x64, 0x8C, 0xFF)
C_GRN = (0x4C, 0xAF, 0x50)
RUN_FG = (0x80, 0xEE, 0x80)


# --- shapes, in a 48-unit square -------------------------------------------------------------

def rounded_rect(x0, y0, x1, y1, r, r_br=None):
    """Inside test for a rectangle with rounded corners (bottom-right radius may differ)."""
    r_br = r if r_br is None else r_br

    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        for cx, cy, rad, dx, dy in ((x0 + r, y0 + r, r, -1, -1), (x1 - r, y0 + r, r, 1, -1),
                                    (x0 + r, y1 - r, r, -1, 1), (x1 - r_br, y1 - r_br, r_br, 1, 1)):
            if (x - cx) * dx > 0 and (y - cy) * dy > 0:
                return (x - cx) ** 2 + (y - cy) ** 2 <= rad * rad
        return True

    return inside


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def ellipse(cx, cy, rx, ry):
    return lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


# A Game Boy seen from the front: body, screen bezel, green screen with an eighth note,
# the d-pad and the A/B buttons. Later layers paint over earlier ones.
LAYERS = [
    (rounded_rect(7, 1, 41, 47, 3, 10), ACC),            # outline
    (rounded_rect(9, 3, 39, 45, 2, 8), BG2),             # body
    (rounded_rect(12, 6, 36, 25, 2), BG),                # screen bezel
    (rect(15, 9, 33, 22), C_GRN),                        # screen
    (union(ellipse(21.5, 19, 3.2, 2.4),                  # note head
           rect(23.4, 10.5, 25, 19),                     # stem
           rect(25, 10.5, 28.5, 12.5)), BG),             # flag
    (union(rect(12.5, 33, 21.5, 36), rect(15.5, 30, 18.5, 39)), FG),  # d-pad
    (ellipse(34.5, 31, 2.6, 2.6), RUN_FG),               # A
    (ellipse(28.5, 35, 2.6, 2.6), RUN_FG),               # B
]


def render(size, supersample=4):
    """RGBA rows, top row first; each pixel is the average of supersample^2 point samples."""
    rows = []
    n = supersample * supersample
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(supersample):
                for sx in range(supersample):
                    x = (px + (sx + 0.5) / supersample) * 48.0 / size
                    y = (py + (sy + 0.5) / supersample) * 48.0 / size
                    colour = None
                    for shape, c in LAYERS:
                        if shape(x, y):
                            colour = c
                    if colour is not None:
                        acc[0] += colour[0]
                        acc[1] += colour[1]
                        acc[2] += colour[2]
                        acc[3] += 255
            covered = acc[3] // 255
            if covered == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append((acc[0] // covered, acc[1] // covered, acc[2] // covered, acc[3] // n))
        rows.append(row)
    return rows


# --- file formats --------------------------------------------------------------------------

def ico_entry_bmp(rows):
    """A 32-bit DIB as stored in an .ico: header with doubled height, BGRA bottom-up, AND mask."""
    size = len(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = bytearray()
    for row in reversed(rows):
        for r, g, b, a in row:
            pixels += bytes((b, g, r, a))
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + bytes(pixels) + bytes(mask)


def write_ico(path, sizes):
    images = [(s, ico_entry_bmp(render(s))) for s in sizes]
    out = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for s, data in images:
        out += struct.pack("<BBBBHHII", s % 256, s % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    for _, data in images:
        out += data
    with open(path, "wb") as f:
        f.write(out)


def write_png(path, rows):
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    height, width = len(rows), len(rows[0])
    raw = bytearray()
    for row in rows:
        raw.append(0)
        for px in row:
            raw += bytes(px)
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def arrow(pointing_up, width=7, height=4, colour=FG):
    """A solid triangle, one pixel wider per row on each side."""
    rows = []
    for i in range(height):
        half = i if pointing_up else height - 1 - i
        centre = width // 2
        rows.append([colour + (255,) if abs(x - centre) <= half else (0, 0, 0, 0)
                     for x in range(width)])
    return rows


def main():
    write_ico(os.path.join(HERE, "tessivar.ico"), (16, 32, 48))
    write_png(os.path.join(HERE, "arrow-up.png"), arrow(True))
    write_png(os.path.join(HERE, "arrow-down.png"), arrow(False))


if __name__ == "__main__":
    main()
