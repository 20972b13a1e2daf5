#!/usr/bin/env python3
"""Each icon can be seen and told from the others at its size.

  icons_apart.py ICON.png...   8-bit RGB or RGBA PNGs of one size

Fails (status 1, one line each) when an icon's mean brightness is below
8 % (a near-black square), or when two icons differ by less than 8 % of
full brightness on average, pixel by pixel (two that look alike)."""
import itertools
import struct
import sys
import zlib

least_brightness = 0.08
least_difference = 0.08


def read_rgb(path):
    with open(path, 'rb') as f:
        data = f.read()
    pos, idat = 8, b''
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b'IHDR':
            width, height, depth, colour = struct.unpack('>IIBB', body[:10])
        elif kind == b'IDAT':
            idat += body
    if depth != 8 or colour not in (2, 6):
        sys.exit(f'{path}: not an 8-bit RGB or RGBA PNG')
    bpp = 3 if colour == 2 else 4
    raw, stride = zlib.decompress(idat), width * bpp
    prev, pixels, at = bytearray(stride), [], 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b, c = prev[x], prev[x - bpp] if x >= bpp else 0
            if kind == 1: line[x] = (line[x] + a) & 255
            elif kind == 2: line[x] = (line[x] + b) & 255
            elif kind == 3: line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        pixels += [line[x * bpp + k] for x in range(width) for k in range(3)]
        prev = line
    return pixels


def main():
    icons = {path: read_rgb(path) for path in sys.argv[1:]}
    failures = 0
    for path, pixels in icons.items():
        brightness = sum(pixels) / len(pixels) / 255
        print(f'{path}: mean brightness {brightness:.1%}')
        if brightness < least_brightness:
            print(f'FAIL: {path} is near black ({brightness:.1%})')
            failures += 1
    for (a, pa), (b, pb) in itertools.combinations(icons.items(), 2):
        if len(pa) != len(pb):
            sys.exit(f'{a} and {b} differ in size')
        difference = sum(abs(x - y) for x, y in zip(pa, pb)) / len(pa) / 255
        print(f"{a} / {b}: differ by {difference:.1%}")
        if difference < least_difference:
            print(f'FAIL: {a} and {b} look alike (they differ by {difference:.1%})')
            failures += 1
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
