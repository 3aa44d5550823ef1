"""The stand-in portrait: a head-and-shoulders silhouette, and the icon file that carries it."""

import struct

from PIL import Image, ImageChops, ImageDraw, ImageFilter

SS = 8  # drawn at 8x and scaled down


def silhouette(size):
    """A slate-blue figure, lit from the upper left, with a thin darker rim; clear around it."""
    big = size * SS
    u = big / 256  # the shapes are laid out on a 256 grid
    shape = Image.new("L", (big, big), 0)
    d = ImageDraw.Draw(shape)
    d.ellipse((78 * u, 30 * u, 178 * u, 140 * u), fill=255)  # head
    d.rounded_rectangle((112 * u, 120 * u, 144 * u, 170 * u), radius=10 * u, fill=255)  # neck
    d.chord((22 * u, 150 * u, 234 * u, 330 * u), 180, 360, fill=255)  # shoulders
    d.rectangle((22 * u, 240 * u, 234 * u, 256 * u), fill=255)
    # Light from the upper left: a lighter blue there, a deeper one below and to the right.
    light = Image.new("RGB", (big, big), (132, 156, 196))
    dark = Image.new("RGB", (big, big), (58, 78, 122))
    ramp = Image.linear_gradient("L").resize((big, big)).rotate(45, resample=Image.BICUBIC, expand=False,
                                                                 fillcolor=128)
    body = Image.composite(dark, light, ramp)
    rim = ImageChops.subtract(shape, shape.filter(ImageFilter.MinFilter(2 * SS - 1)))
    body.paste((40, 54, 90), mask=rim)
    out = body.convert("RGBA")
    out.putalpha(shape)
    return out.resize((size, size), Image.LANCZOS)


def _dib_entry(img):
    """One icon picture as a DIB: a 32-bit colour plane bottom-up (alpha kept) and the 1-bit mask
    (set where clear), rows padded to four bytes."""
    w, h = img.size
    px = img.convert("RGBA").load()
    colour = bytearray()
    mask = bytearray()
    mask_row = ((w + 31) // 32) * 4
    for y in range(h - 1, -1, -1):
        bits = bytearray(mask_row)
        for x in range(w):
            r, g, b, a = px[x, y]
            colour += bytes((b, g, r, a))
            if a < 128:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    head = struct.pack("<IiiHHIIiiII", 40, w, 2 * h, 1, 32, 0, len(colour) + len(mask), 0, 0, 0, 0)
    return head + bytes(colour) + bytes(mask)


def ico_bytes(pictures):
    """An icon file of the pictures in order (the first is the one a plain load takes)."""
    entries = [_dib_entry(p) for p in pictures]
    out = struct.pack("<HHH", 0, 1, len(entries))
    offset = 6 + 16 * len(entries)
    for p, data in zip(pictures, entries):
        w, h = p.size
        out += struct.pack("<BBBBHHII", w % 256, h % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(entries)
