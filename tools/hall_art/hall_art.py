#!/usr/bin/env python3
"""Draws the hall's pictures that the client reads from the hall folder (the players' portraits,
Share/Image/portrait/<n>_0.bmp; the chat faces, Share/Image/face/<n>.bmp with face.ini) and the
program's stand-in portrait icon and face button icon.

    hall_art.py HALL_DIR [--icon ICON.ico] [--avatar AVATAR.bmp] [--sheet CONTACT_SHEET.png]
                [--face-icon ICON.ico] [--face-sheet FACE_SHEET.png]

Needs Python 3 with Pillow. Every run writes the same bytes. A new kind of hall picture is one more
function in PACKAGES that writes through the Writer."""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from PIL import Image, ImageDraw  # noqa: E402

import hall_avatar  # noqa: E402
import hall_faces  # noqa: E402
import hall_icon  # noqa: E402
import hall_people  # noqa: E402

# The portraits' mask colour, COLORREF 0x808000 (red 0, green 128, blue 128).
PORTRAIT_KEY = (0, 128, 128)
# What the portraits' soft edges are mixed with: the light faces of lists and dialogs.
PORTRAIT_BENEATH = (236, 236, 232)
PORTRAIT_SIZE = 32


class Writer:
    """Writes each picture under the hall folder and remembers it for the contact sheet."""

    def __init__(self, root):
        self.root = root
        self.written = []  # (name, picture as it will look, key or None)

    def path(self, relative):
        path = os.path.join(self.root, *relative.split("/"))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        return path

    def keyed_bmp(self, relative, img, key, beneath):
        out = keyed(img, key, beneath)
        save_atomically(out, self.path(relative), "BMP")
        self.written.append((relative, out, key))


def save_atomically(img, path, fmt):
    tmp = path + ".tmp"
    img.save(tmp, fmt)
    os.replace(tmp, path)


def keyed(img, key, beneath, threshold=100):
    """A 24-bit picture for a colour key: every pixel is the key exactly or opaque; edge pixels
    are mixed with what lies beneath, and an opaque pixel that would equal the key is moved one
    step off it."""
    img = img.convert("RGBA")
    mixed = Image.alpha_composite(Image.new("RGBA", img.size, tuple(beneath) + (255,)), img).convert("RGB")
    px = mixed.load()
    alpha = img.getchannel("A").load()
    out = Image.new("RGB", img.size, key)
    po = out.load()
    for y in range(img.height):
        for x in range(img.width):
            if alpha[x, y] >= threshold:
                c = px[x, y]
                po[x, y] = c if c != tuple(key) else (c[0], c[1], c[2] - 1)
    return out


def portraits(w):
    for n, person in enumerate(hall_people.PEOPLE):
        img = hall_people.draw(person, PORTRAIT_SIZE)
        w.keyed_bmp(f"Share/Image/portrait/{n}_0.bmp", img, PORTRAIT_KEY, PORTRAIT_BENEATH)


# Each writes one kind of the hall's pictures.
PACKAGES = [portraits, hall_faces.faces]


def default_avatar(path):
    """The pop-ups' default avatar (bitmap 162): a 24-bit BMP on the pop-ups' teal, which is the
    portraits' mask colour, so it sits on them as the portraits do. Returns the picture."""
    img = keyed(hall_avatar.default_avatar(PORTRAIT_SIZE), PORTRAIT_KEY, PORTRAIT_KEY)
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    save_atomically(img, path, "BMP")
    return img


def contact_sheet(written, icon, path):
    """Every picture at its own size and four times enlarged, keyed pixels left out, on the light
    face the client shows them on; the icon last."""
    scale, pad = 4, 10
    items = [(name, img, key) for name, img, key in written] + [("icon", icon, None)]
    cols = 8
    cell_w = 32 * scale + pad
    cell_h = 32 * scale + 32 + pad
    rows = (len(items) + cols - 1) // cols
    sheet = Image.new("RGB", (cols * cell_w + pad, rows * cell_h + pad), PORTRAIT_BENEATH)
    draw = ImageDraw.Draw(sheet)
    for i, (name, img, key) in enumerate(items):
        x = pad + (i % cols) * cell_w
        y = pad + (i // cols) * cell_h
        pic = img.convert("RGBA")
        if key is not None:
            mask = Image.new("L", img.size, 0)
            src, pm = img.load(), mask.load()
            for yy in range(img.height):
                for xx in range(img.width):
                    pm[xx, yy] = 0 if src[xx, yy] == tuple(key) else 255
            pic.putalpha(mask)
        sheet.paste(pic.resize((pic.width * scale, pic.height * scale), Image.NEAREST), (x, y), pic.resize(
            (pic.width * scale, pic.height * scale), Image.NEAREST))
        sheet.paste(pic, (x, y + 32 * scale + 4), pic)
        label = os.path.basename(name)
        draw.text((x + 40, y + 32 * scale + 12), label, fill=(40, 40, 40))
    sheet.save(path, "PNG")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("hall_dir")
    parser.add_argument("--icon", help="also write the portrait icon here (an ICO file)")
    parser.add_argument("--avatar", help="also write the default avatar here (a BMP file)")
    parser.add_argument("--sheet", help="also write a contact sheet of every picture here")
    parser.add_argument("--face-icon", help="also write the face button's icon here (an ICO file)")
    parser.add_argument("--face-sheet", help="also write a contact sheet of the chat faces here")
    args = parser.parse_args()
    w = Writer(args.hall_dir)
    for package in PACKAGES:
        package(w)
    icon = hall_icon.silhouette(PORTRAIT_SIZE)
    if args.icon:
        os.makedirs(os.path.dirname(os.path.abspath(args.icon)), exist_ok=True)
        data = hall_icon.ico_bytes([icon, hall_icon.silhouette(16)])
        tmp = args.icon + ".tmp"
        with open(tmp, "wb") as f:
            f.write(data)
        os.replace(tmp, args.icon)
    if args.avatar:
        w.written.append(("avatar 162", default_avatar(args.avatar), None))
    if args.sheet:
        contact_sheet(w.written, icon, args.sheet)
    if args.face_icon:
        os.makedirs(os.path.dirname(os.path.abspath(args.face_icon)), exist_ok=True)
        tmp = args.face_icon + ".tmp"
        with open(tmp, "wb") as f:
            f.write(hall_icon.ico_bytes(hall_faces.face_icon()))
        os.replace(tmp, args.face_icon)
    if args.face_sheet:
        hall_faces.contact_sheet(hall_faces.WRITTEN, args.face_sheet)
    return 0


if __name__ == "__main__":
    sys.exit(main())
