#!/usr/bin/env python3
"""What a virtual display shows: Xvfb -fbdir keeps its screen as an XWD file.

  xvfb_screen.py SCREEN_FILE png OUT.png [X Y W H]   the screen (or a part) as a PNG
  xvfb_screen.py SCREEN_FILE lit X Y W H             how many pixels of the part are not black
  xvfb_screen.py SCREEN_FILE box X Y W H             the bounding box "x y w h" of the lit pixels
  xvfb_screen.py - pointer                           "grabbed" if a client holds the pointer, else "free"
  xvfb_screen.py - wm                                "yes" if a window manager has announced itself, else "no"
  xvfb_screen.py PNG_FILE png-lit                    how many pixels of an 8-bit indexed PNG are not black
  xvfb_screen.py SCREEN_FILE lost X Y W H PNG_FILE   how many bright pixels of the indexed PNG, scaled to
                                                     the part, land on black there (of how many)
"""
import struct
import sys
import zlib


def read_screen(path):
    with open(path, 'rb') as f:
        data = f.read()
    header = struct.unpack('>25I', data[:100])
    header_size, width, height = header[0], header[4], header[5]
    bits_per_pixel, bytes_per_line, ncolors = header[11], header[12], header[19]
    if bits_per_pixel != 32:
        sys.exit('only 32-bit screens are read')
    start = header_size + ncolors * 12
    return width, height, bytes_per_line, data[start:]


def pixel(screen, x, y):
    width, height, pitch, pixels = screen
    b, g, r = pixels[y * pitch + x * 4: y * pitch + x * 4 + 3]  # little-endian 0x00RRGGBB
    return r, g, b


def region(screen, args):
    x, y, w, h = (int(a) for a in args) if args else (0, 0, screen[0], screen[1])
    return x, y, min(w, screen[0] - x), min(h, screen[1] - y)


def write_png(path, screen, x0, y0, w, h):
    rows = b''.join(b'\0' + b''.join(bytes(pixel(screen, x, y)) for x in range(x0, x0 + w))
                    for y in range(y0, y0 + h))

    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))
    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0)) +
                chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b''))


def pointer_state():
    """Asks for the pointer as another client would: refused while grabbed."""
    import ctypes
    x = ctypes.CDLL('libX11.so.6')
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XGrabPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_uint, ctypes.c_int,
                               ctypes.c_int, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong]
    x.XUngrabPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x.XOpenDisplay(None)
    if not display:
        sys.exit('no display')
    answer = x.XGrabPointer(display, x.XDefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0)
    x.XUngrabPointer(display, 0)
    x.XCloseDisplay(display)
    print('free' if answer == 0 else 'grabbed')


def window_manager_state():
    """An EWMH window manager names its check window on the root window."""
    import ctypes
    x = ctypes.CDLL('libX11.so.6')
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
                                     ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                     ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
                                     ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x.XOpenDisplay(None)
    if not display:
        sys.exit('no display')
    atom = x.XInternAtom(display, b'_NET_SUPPORTING_WM_CHECK', 1)
    count = ctypes.c_ulong(0)
    if atom:
        kind, fmt, after, data = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_void_p()
        x.XGetWindowProperty(display, x.XDefaultRootWindow(display), atom, 0, 1, 0, 33, ctypes.byref(kind),
                             ctypes.byref(fmt), ctypes.byref(count), ctypes.byref(after), ctypes.byref(data))
    x.XCloseDisplay(display)
    print('yes' if count.value else 'no')


def read_indexed_png(path):
    """The rows of an 8-bit indexed PNG, and its palette as (r, g, b)s."""
    with open(path, 'rb') as f:
        data = f.read()
    pos, idat, palette = 8, b'', b''
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b'IHDR':
            width, height, depth, colour = struct.unpack('>IIBB', body[:10])
            if depth != 8 or colour != 3:
                sys.exit('not an 8-bit indexed PNG')
        elif kind == b'PLTE':
            palette = body
        elif kind == b'IDAT':
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    rows, stride, previous = [], width + 1, bytearray(width)
    for y in range(height):
        kind, line = raw[y * stride], bytearray(raw[y * stride + 1:(y + 1) * stride])
        for i in range(width):  # undo the row filter (one byte a pixel)
            a = line[i - 1] if i else 0
            b, c = previous[i], previous[i - 1] if i else 0
            if kind == 1: line[i] = (line[i] + a) & 255
            elif kind == 2: line[i] = (line[i] + b) & 255
            elif kind == 3: line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        previous = line
    colours = [tuple(palette[i * 3:i * 3 + 3]) for i in range(len(palette) // 3)]
    return width, height, colours, rows


def indexed_png_lit(path):
    width, height, colours, rows = read_indexed_png(path)
    print(sum(1 for line in rows for v in line if colours[v] != (0, 0, 0)))


def lost_pixels(screen, x0, y0, w, h, path):
    """Each bright pixel of the picture, at the place its centre lands when
    the picture is scaled to the part: lost when that place is black."""
    width, height, colours, rows = read_indexed_png(path)
    lost = bright = 0
    for y, line in enumerate(rows):
        oy = y0 + int((y + 0.5) * h / height)
        for x, v in enumerate(line):
            if max(colours[v]) < 96:
                continue
            bright += 1
            lost += pixel(screen, x0 + int((x + 0.5) * w / width), oy) == (0, 0, 0)
    print(lost, 'of', bright)


def main():
    if sys.argv[2] == 'pointer':
        return pointer_state()
    if sys.argv[2] == 'wm':
        return window_manager_state()
    if sys.argv[2] == 'png-lit':
        return indexed_png_lit(sys.argv[1])
    screen = read_screen(sys.argv[1])
    what = sys.argv[2]
    if what == 'png':
        write_png(sys.argv[3], screen, *region(screen, sys.argv[4:]))
        return
    x0, y0, w, h = region(screen, sys.argv[3:7])
    if what == 'lost':
        return lost_pixels(screen, x0, y0, w, h, sys.argv[7])
    if what == 'lit':
        width, height, pitch, pixels = screen
        rows = (memoryview(pixels)[y * pitch + x0 * 4:y * pitch + (x0 + w) * 4].cast('I') for y in range(y0, y0 + h))
        print(sum(1 for row in rows for v in row if v & 0xFFFFFF))
        return
    if what == 'box':  # the unused fourth byte of each pixel is 0, so zero bytes are black
        width, height, pitch, pixels = screen
        left, right, top, bottom = w, -1, None, None
        for y in range(y0, y0 + h):
            row = pixels[y * pitch + x0 * 4:y * pitch + (x0 + w) * 4]
            stripped = row.lstrip(b'\0')
            if not stripped:
                continue
            left = min(left, (len(row) - len(stripped)) // 4)
            right = max(right, (len(row.rstrip(b'\0')) - 1) // 4)
            top = y if top is None else top
            bottom = y
        if top is None:
            print('0 0 0 0')
        else:
            print(x0 + left, top, right - left + 1, bottom - top + 1)


main()
