#!/usr/bin/env python3
"""Draws the bullet images of a skin: shaded discs on the transparent
magenta, written as 16-bit (5-6-5) BMP files. That is the screen's own pixel
format, so blits need no conversion and SDL can use its run-length path. Run it from the repository root:
    python3 tools/images/make_balls.py gamedata/tree/bmp/default
    python3 tools/images/make_balls.py gamedata/tree/bmp/dusk dusk
"""
import struct
import sys

MAGENTA = (255, 0, 255)

# Each skin: name -> (diameter, rim colour, core colour). The ship must be
# found at a glance among any number of bullets, so in every skin its image
# differs from every bullet image both in hue and in brightness (a test
# holds the shipped images to that): the default skin's bullets are
# white-cored and bright, its ship a darker, fully saturated amber.
SKINS = {
    "default": {
        "ball_r.bmp": (7, (220, 110, 0), (255, 170, 20)),      # the ship
        "ball_g.bmp": (15, (40, 200, 40), (200, 255, 200)),    # bosses
        "ball_wg.bmp": (9, (80, 230, 80), (255, 255, 255)),    # enemies that fire
        "ball_wr.bmp": (9, (230, 80, 80), (255, 255, 255)),    # enemies that do not
        "ball_w.bmp": (7, (190, 190, 190), (255, 255, 255)),   # shots, even generation
        "ball_wb.bmp": (7, (90, 120, 255), (255, 255, 255)),   # shots, odd generation
    },
    # Warm, dimmer bullets and a pale cyan ship: the other way round.
    "dusk": {
        "ball_r.bmp": (7, (110, 255, 255), (225, 255, 255)),
        "ball_g.bmp": (15, (150, 90, 220), (230, 210, 255)),
        "ball_wg.bmp": (9, (210, 180, 30), (250, 235, 170)),
        "ball_wr.bmp": (9, (200, 50, 110), (250, 190, 215)),
        "ball_w.bmp": (7, (235, 150, 50), (255, 225, 170)),
        "ball_wb.bmp": (7, (230, 80, 30), (255, 200, 160)),
    },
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
    skin = sys.argv[2] if len(sys.argv) > 2 else "default"
    for name, (diameter, rim, core) in SKINS[skin].items():
        write_bmp(f"{folder}/{name}", disc(diameter, rim, core), diameter, diameter)


if __name__ == "__main__":
    main()
