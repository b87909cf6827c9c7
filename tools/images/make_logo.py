#!/usr/bin/env python3
"""Draws the default skin's logo: the name spelt in bullets, with a ring of
bullets sweeping behind it, on black, as a 16-bit (5-6-5) BMP that fits the
side panel. Run it from the repository root:
    python3 tools/images/make_logo.py gamedata/tree/bmp/default/logo.bmp
"""
import math
import sys

from make_balls import write_bmp

WIDTH, HEIGHT = 154, 72

# 5 x 7 dot letters.
LETTERS = {
    "T": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    "O": [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "R": ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    "V": ["#...#", "#...#", "#...#", "#...#", ".#.#.", ".#.#.", "..#.."],
    "E": ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    "X": ["#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"],
}


def blend(pixels, x, y, colour, alpha):
    if 0 <= x < WIDTH and 0 <= y < HEIGHT and alpha > 0:
        old = pixels[y][x]
        pixels[y][x] = tuple(int(old[i] + (colour[i] - old[i]) * min(alpha, 1.0)) for i in range(3))


def bullet(pixels, cx, cy, radius, rim, core):
    for y in range(int(cy - radius - 1), int(cy + radius + 2)):
        for x in range(int(cx - radius - 1), int(cx + radius + 2)):
            d = math.hypot(x - cx, y - cy)
            if d <= radius + 0.5:
                t = min(1.0, d / radius)
                colour = tuple(int(core[i] + (rim[i] - core[i]) * t) for i in range(3))
                blend(pixels, x, y, colour, radius + 0.5 - d)


def main():
    pixels = [[(0, 0, 0) for _ in range(WIDTH)] for _ in range(HEIGHT)]
    # A sweeping ring of small bullets behind the name, fading to the right.
    for i in range(24):
        a = math.pi * (1.04 + 0.92 * i / 23)
        x = WIDTH / 2 + 72 * math.cos(a)
        y = HEIGHT - 26 + 40 * math.sin(a)
        fade = 0.35 + 0.65 * i / 27
        bullet(pixels, x, y, 1.6, tuple(int(c * fade) for c in (90, 120, 255)), (255, 255, 255))
    # The name: one bullet per dot, red turning to orange along the word.
    word = "TORVEX"
    pitch, dot = 4, 1.7
    left = (WIDTH - (len(word) * 6 - 1) * pitch) / 2 + pitch / 2
    top = HEIGHT - 8 * pitch - 14 + pitch / 2
    for n, letter in enumerate(word):
        t = n / (len(word) - 1)
        rim = (255, int(40 + 120 * t), 40)
        for row, bits in enumerate(LETTERS[letter]):
            for col, bit in enumerate(bits):
                if bit == "#":
                    bullet(pixels, left + (n * 6 + col) * pitch, top + row * pitch, dot, rim, (255, 240, 220))
    # The ship, dodging below the name.
    bullet(pixels, WIDTH / 2, HEIGHT - 7, 2.5, (255, 40, 40), (255, 200, 200))
    write_bmp(sys.argv[1], pixels, WIDTH, HEIGHT)


if __name__ == "__main__":
    main()
