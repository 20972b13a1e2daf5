#!/usr/bin/env python3
"""Wraps a square PNG into an .ico file (one image, stored as PNG inside),
for the browser page's favicon.
  png_to_ico.py IN.png OUT.ico"""
import struct
import sys

source, target = sys.argv[1:3]
png = open(source, 'rb').read()
if png[:8] != b'\x89PNG\r\n\x1a\n':
    sys.exit(f'png_to_ico: {source}: not a PNG')
width, height = struct.unpack('>II', png[16:24])
header = struct.pack('<HHH', 0, 1, 1)
entry = struct.pack('<BBBBHHII', width % 256, height % 256, 0, 0, 1, 32, len(png), 6 + 16)
with open(target + '.part', 'wb') as out:
    out.write(header + entry + png)
import os
os.replace(target + '.part', target)
