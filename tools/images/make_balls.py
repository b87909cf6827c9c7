#!/usr/bin/env python3
"""Draws the default skin's bullet images: shaded discs on the transparent
magenta, written as 16-bit (5-6-5) BMP files. That is the screen's own pixel
format, so blits need no conversion and SDL can use its run-length path. Run it from the repository root:
    python3 tools/images/make_balls.py gamedata/tree/bmp/default
"""
import struct
import sys

MAGENTA = (255, 0, 255)

# name: (diameter, rim colour, core colour)
BALLS = {
    "ball_r.bmp": (7, (255, 40, 40), (255, 200, 200)),    # the ship
    "ball_g.bmp": (15, (40, 200, 40), (200, 255, 200)),   # bosses
    "ball_wg.bmp": (9, (80, 230, 80), (255, 255, 255)),   # enemies that fire
    "ball_wr.bmp": (9, (230, 80, 80), (255, 255, 255)),   # enemies that do not
    "ball_w.bmp": (7, (190, 190, 190), (255, 255, 255)),  # shots, even generation
    "ball_wb.bmp": (7, (90, 120, 255), (255, 255, 255)),  # shots, odd generation
}


def write_bmp(path, pixels, width, height):
    row_size = (width * 2 + 3) & ~3
    data = bytearray()
    for y in reversed(range(height)):
        row = bytearray()
        for x in range(width):
            r, g, b = pixels[y][x]
            row += struct.pack("<H", (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3))
        row += b"\0" * (row_size - len(row))
        data += row
    masks = struct.pack("<III", 0xF800, 0x07E0, 0x001F)
    offset = 14 + 40 + len(masks)
    header = struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 16, 3, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + masks + data)


def disc(diameter, rim, core):
    c = (diameter - 1) / 2.0
    radius = diameter / 2.0
    pixels = []
    for y in range(diameter):
        row = []
        for x in range(diameter):
            d = ((x - c) ** 2 + (y - c) ** 2) ** 0.5
            if d > radius - 0.25:
                row.append(MAGENTA)
            else:
                t = min(1.0, d / radius)
                row.append(tuple(int(core[i] + (rim[i] - core[i]) * t) for i in range(3)))
        pixels.append(row)
    return pixels


def main():
    folder = sys.argv[1]
    for name, (diameter, rim, core) in BALLS.items():
        write_bmp(f"{folder}/{name}", disc(diameter, rim, core), diameter, diameter)


if __name__ == "__main__":
    main()
