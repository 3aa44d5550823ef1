#!/usr/bin/env python3
"""Draws the table's pictures into a program folder: skins/Common/ (dice, felt, clock digits,
marks, signs) and skins/<style>/ for each style (tile sheets, clock, operation buttons, bar
frames), and names the styles in the game ini Qubo.ini there.

    table_art.py PROGRAM_DIR [--sheet CONTACT_SHEET.png]

With --sheet it also writes style_<name>.png beside the sheet: each style's tiles on the felt.

Needs Python 3 with Pillow and the fonts AR PL UMing and WenQuanYi Zen Hei (found by fc-match).
Every run writes the same bytes."""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from PIL import Image, ImageChops, ImageDraw  # noqa: E402

import art_common as common  # noqa: E402
import art_tiles as tiles  # noqa: E402
from art_base import (BLUE_KEY, FELT, GREEN_KEY, MAGENTA, Fonts, hard_alpha, keyed, palette_picture, pps_bytes,  # noqa: E402
                      rgba)

# The styles the style button cycles through, in the order the game ini lists them.
STYLES = {"Classic": tiles.CLASSIC, "Rosewood": tiles.ROSEWOOD}
GAME_INI = "Qubo.ini"


# Palette pictures made so far, by the drawn picture, key and beneath colour.
PALETTE_PICTURES = {}


class Writer:
    """Writes each picture in its file format and remembers it for the contact sheet."""

    def __init__(self, root, sub="skins"):
        self.root = root
        self.sub = sub
        self.written = []  # (folder, file, picture as it will look, key or None)

    def _path(self, folder, name):
        path = os.path.join(self.root, self.sub, folder)
        os.makedirs(path, exist_ok=True)
        return os.path.join(path, name)

    def bmp(self, folder, name, img, key=MAGENTA, beneath=FELT, palette=False):
        """palette: an 8-bit palette picture (see palette_picture), the same one each time the
        picture is written."""
        out = keyed(img, key, beneath) if img.mode == "RGBA" else img
        if palette:
            memo = (id(img), key, beneath)
            if memo not in PALETTE_PICTURES:
                PALETTE_PICTURES[memo] = (img, palette_picture(out, key))  # img held: its id stays its own
            out = PALETTE_PICTURES[memo][1]
        self._save(out, self._path(folder, name), "BMP")
        self.written.append((folder, name, out.convert("RGB"), key))

    def png(self, folder, name, img, hard=None):
        out = hard_alpha(img, hard) if hard else img
        self._save(out, self._path(folder, name), "PNG")
        self.written.append((folder, name, out, None))

    def pps(self, folder, name, img, palette=False):
        """palette: an opaque picture as an 8-bit palette picture (see palette_picture)."""
        if palette:
            img = palette_picture(img.convert("RGB"))
        data = pps_bytes(img)
        with open(self._path(folder, name), "wb") as f:
            f.write(data)
        self.written.append((folder, name, img.convert("RGBA"), None))

    @staticmethod
    def _save(img, path, fmt):
        tmp = path + ".tmp"
        img.save(tmp, fmt)
        os.replace(tmp, path)


def keyed_pieces(pieces, size, key):
    """One keyed picture from parts that lie over different things (each part: picture, x,
    beneath colour)."""
    out = Image.new("RGB", size, key)
    for img, x, beneath in pieces:
        out.paste(keyed(img, key, beneath), (x, 0))
    return out


def common_package(w, fonts):
    c = "Common"
    for value in range(1, 13):
        w.bmp(c, f"dice{value}.bmp", shared(f"dice{value}", lambda v=value: common.dice_strip((v - 1) % 6 + 1, right=v > 6)),
              key=BLUE_KEY, palette=True)
    w.pps(c, "DestTop.pps", common.felt(744, 710), palette=True)
    w.pps(c, "baopai.pps", common.baopai(fonts))
    w.pps(c, "logo2.pps", common.logo(fonts))
    w.pps(c, "STen.pps", common.bonus(fonts, "-1", gain=False))
    w.pps(c, "DTen.pps", common.bonus(fonts, "+1", gain=True))
    w.pps(c, "DThrity.pps", common.bonus(fonts, "+3", gain=True))
    w.pps(c, "准备.pps", common.plaque(fonts, 76, 32, ["准备"], (90, 200, 110), (20, 120, 50), size=18, radius=15))
    w.bmp(c, "start.bmp", shared("start", lambda: common.glossy_button(fonts, 80, 30, "开始", (255, 200, 90),
                                                                      (214, 110, 20))))
    w.bmp(c, "AskKanPai.bmp", common.glossy_button(fonts, 80, 30, "看牌", (110, 170, 250), (30, 80, 180)))
    w.bmp(c, "clock_digit.bmp", shared("clock_digit", lambda: common.clock_digits(fonts)), key=GREEN_KEY,
          beneath=(10, 16, 32))
    w.png(c, "dnxb.png", common.winds(fonts))
    parts = common.buff(fonts)
    buff = keyed_pieces([(parts.crop((0, 0, 60, 30)), 0, FELT), (parts.crop((60, 0, 180, 30)), 60, common.BAR_FACE)],
                        (180, 30), MAGENTA)
    w.bmp(c, "buff.bmp", buff)
    # The win sign at both own tile sizes; the loader takes the screen's one.
    w.bmp(c, "hu1024.bmp", HU_SHEET[0], palette=True)
    w.bmp(c, "hu800.bmp", HU_SHEET[1], palette=True)
    w.bmp(c, "arrowhead.bmp", common.arrowhead())
    w.bmp(c, "Autoplay.bmp", common.autoplay_sign(fonts))
    w.bmp(c, "note.bmp", common.note_board())
    w.png(c, "hand.png", common.hand_pointer())
    w.png(c, "partical.png", common.particles())


HU_SHEET = []
# Pictures drawn once and written more than once (the GDI sets take them too), by name.
SHARED = {}


def shared(name, draw):
    if name not in SHARED:
        SHARED[name] = draw()
    return SHARED[name]


FACE_CACHES = {}


def tile_sheets(fonts, style, large=True):
    """A style's tile pictures (RGBA) by file stem: the standing sheets (54 x 77 only with large),
    the lying faces by direction (0 top to the left, 1 upright, 2 top to the right, 3 upside
    down), the backs, the other seats' standing backs and the wall's faces and backs."""
    faces = FACE_CACHES.setdefault(id(style.look), tiles.FaceCache(fonts, style.look))
    out = {}
    if large:
        out["mj_large1024"] = tiles.standing_sheet(faces, style, 54, 77)
    out["mj_large800"] = tiles.standing_sheet(faces, style, 42, 60)
    out["mj_middle0"] = tiles.lying_sheet(faces, style, 33, 32, 21, 0, 2)
    out["mj_middle1"] = tiles.lying_sheet(faces, style, 26, 36, 25, 1, 2)
    out["mj_middle2"] = tiles.lying_sheet(faces, style, 33, 32, 21, 2, 2)
    out["mj_middle3"] = tiles.lying_sheet(faces, style, 26, 36, 25, 3, 2)
    out["mj_back0"] = tiles.lying_tile(33, 32, 21, style)
    out["mj_back1"] = tiles.lying_tile(26, 36, 25, style)
    out["mj_side0"] = tiles.standing_side(19, 49, 26, style, inner_right=True)
    out["mj_side1"] = tiles.standing_far(26, 37, 12, style)
    out["mj_side2"] = tiles.standing_side(19, 49, 26, style, inner_right=False)
    out["mj_small0"] = tiles.lying_sheet(faces, style, 22, 23, 13, 0, 3)
    out["mj_small1"] = tiles.lying_sheet(faces, style, 17, 26, 16, 1, 3)
    out["mj_smallback0"] = tiles.lying_tile(22, 23, 13, style)
    out["mj_smallback1"] = tiles.lying_tile(17, 26, 16, style)
    return out


STYLE_SHEETS = {}
# The strips of 47 tiles, the game's largest pictures, kept at a byte a pixel.
PALETTE_SHEETS = {"mj_large1024", "mj_large800", "mj_middle0", "mj_middle1", "mj_middle2", "mj_middle3", "mj_small0",
                  "mj_small1"}


def style_package(w, fonts, name, style):
    sheets = tile_sheets(fonts, style)
    STYLE_SHEETS[name] = sheets
    large, small = sheets["mj_large1024"], sheets["mj_large800"]
    if not HU_SHEET:
        HU_SHEET.append(tiles.hu_sheet(large, fonts, 54, 77))
        HU_SHEET.append(tiles.hu_sheet(small, fonts, 42, 60))
    for stem, img in sheets.items():
        w.bmp(name, stem + ".bmp", img, palette=stem in PALETTE_SHEETS)
    w.bmp(name, "clock.bmp", shared("clock", common.clock_face))
    w.bmp(name, "clock_hand.bmp", shared("clock_hand", common.clock_hands), beneath=common.CLOCK_FACE)
    w.bmp(name, "mj_joker.bmp", tiles.joker_mark(fonts, 54, 77), beneath=style.face_lo)
    w.png(name, "PGCHG.png", common.op_buttons(fonts), hard=common.BAR_FACE)
    for bar, (end, tile, height, hole) in (("frame0", (12, 48, 48, 40)), ("frame1", (10, 36, 38, 30))):
        left, main, right = common.bar_parts(end, tile, height, hole)
        w.bmp(name, f"{bar}_left.bmp", left)
        w.bmp(name, f"{bar}_main.bmp", main)
        w.bmp(name, f"{bar}_right.bmp", right)


# The GDI table's pictures of each installed skin (the skin generator copies them into the skin's
# folder): the default skin's tiles have jade backs, the second's the classic blue.
GDI_SKINS = {"skin1": tiles.JADE, "skin2": "Classic"}


def gdi_package(w, fonts, folder, style):
    """One skin's GDI pictures, named as its skin.ini lists them: the tiles keyed pure blue, the
    clock keyed pure green, frames as the GDI table cuts them."""
    if isinstance(style, str):
        sheets, style = STYLE_SHEETS[style], STYLES[style]
    else:
        sheets = tile_sheets(fonts, style, large=False)
    blue = dict(key=BLUE_KEY)
    for stem in ("mj_smallback0", "mj_smallback1", "mj_small0", "mj_small1", "mj_back0", "mj_back1", "mj_middle0",
                 "mj_middle1", "mj_middle2", "mj_middle3", "mj_side0", "mj_side1", "mj_side2"):
        w.bmp(folder, stem.upper() + ".bmp", sheets[stem], **blue)
    small = sheets["mj_large800"]
    w.bmp(folder, "MJ_LARGE1.bmp", small, **blue)
    w.bmp(folder, "MJ_LARGE2.bmp", tiles.dimmed(small), **blue)
    w.bmp(folder, "MJ_JOKER.bmp", tiles.standing_tile(42, 60, style, tiles.joker_face(fonts)), **blue)
    w.bmp(folder, "MJ_HU.bmp", tiles.hu_sheet(small, fonts, 42, 60), **blue)
    for value in range(1, 13):
        w.bmp(folder, f"DICE{value}.bmp", SHARED[f"dice{value}"], palette=True, **blue)
    w.bmp(folder, "CLOCK.bmp", SHARED["clock"], key=GREEN_KEY)
    w.bmp(folder, "CLOCK_HAND.bmp", SHARED["clock_hand"], key=GREEN_KEY, beneath=common.CLOCK_FACE)
    w.bmp(folder, "CLOCK_DIGIT.bmp", SHARED["clock_digit"], key=GREEN_KEY, beneath=(10, 16, 32))
    # The GDI view's start button and its claim buttons' faces, keyed blue like the tiles.
    w.bmp(folder, "MJ_START.bmp", shared("start", lambda: common.glossy_button(fonts, 80, 30, "开始", (255, 200, 90),
                                                                           (214, 110, 20))), **blue)
    w.bmp(folder, "MJ_BUTTON.bmp", shared("table_buttons", lambda: common.table_button_faces(48, 30)), **blue)


def list_styles(program_dir, names):
    """Names the styles in the game ini's [SKIN] Style0..Style2 (the rest repeat the first), so
    that the style button finds them. Keys the ini already has are left as they are: they are
    the user's, and so is every other line."""
    names = (list(names) + [names[0]] * 3)[:3]
    path = os.path.join(program_dir, GAME_INI)
    try:
        with open(path, encoding="utf-8") as f:
            lines = f.read().splitlines()
    except FileNotFoundError:
        lines = []
    section = None
    have = set()
    skin_end = None
    for i, line in enumerate(lines):
        text = line.strip()
        if text.startswith("[") and text.endswith("]"):
            section = text[1:-1].strip().upper()
            if section == "SKIN":
                skin_end = i + 1
        elif section == "SKIN":
            key = text.split("=", 1)[0].strip().upper()
            have.add(key)
            if text:
                skin_end = i + 1
    missing = [f"Style{i}={n}" for i, n in enumerate(names) if f"STYLE{i}" not in have]
    if not missing:
        return
    if skin_end is None:
        if lines and lines[-1].strip():
            lines.append("")
        lines.append("[SKIN]")
        skin_end = len(lines)
    lines[skin_end:skin_end] = missing
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(lines) + "\n")
    os.replace(tmp, path)


def _clear_key(img, key):
    """A keyed picture as RGBA with its key colour clear."""
    out = img.convert("RGBA")
    if key is not None:
        diff = ImageChops.difference(img.convert("RGB"), Image.new("RGB", img.size, key)).convert("L")
        out.putalpha(diff.point(lambda v: 255 if v else 0))
    return out


def style_preview(written, name, path, fonts):
    """One style's tiles as a table shows them: the own hand standing, a meld and discards lying,
    the wall, the side seats' and the far seat's standing tiles, on the felt."""
    pictures = {file: _clear_key(img, key) for folder, file, img, key in written if folder == name}
    sheet = common.felt(860, 330)
    d = ImageDraw.Draw(sheet)
    d.text((12, 8), f"{name}", font=fonts.get("hei", 18), fill=(255, 240, 200, 255))

    def frame(file, column, w):
        return pictures[file].crop((column * w, 0, (column + 1) * w, pictures[file].height))

    # The own hand: a suit each, the honours, the flowers' first, and the drawn tile's back.
    hand = [0, 1, 2, 12, 13, 14, 21, 22, 23, 27, 31, 32, 33, 34]
    for i, c in enumerate(hand):
        sheet.alpha_composite(frame("mj_large1024.bmp", c, 54), (20 + i * 54, 240))
    sheet.alpha_composite(frame("mj_large1024.bmp", tiles.BACK_COLUMN, 54), (20 + 14 * 54 + 12, 240))
    sheet.alpha_composite(pictures["mj_joker.bmp"], (20 + 9 * 54, 240))
    # Discards lying face up, a row of the wall, backs at both sizes.
    for i, c in enumerate([4, 17, 26, 28, 30, 38, 42, 8, 19]):
        sheet.alpha_composite(frame("mj_middle1.bmp", c, 26), (180 + i * 26, 150))
    for i in range(12):
        sheet.alpha_composite(pictures["mj_back1.bmp"], (180 + i * 26, 100))
    for i in range(12):
        sheet.alpha_composite(pictures["mj_smallback1.bmp"], (180 + i * 17, 60))
    for i, c in enumerate([0, 9, 18, 27, 31, 33]):
        sheet.alpha_composite(frame("mj_small1.bmp", c, 17), (400 + i * 17, 60))
    # The left and right seats' standing tiles, the far seat's row, the lying turned faces.
    for i in range(4):
        sheet.alpha_composite(pictures["mj_side0.bmp"], (40, 40 + i * 26))
        sheet.alpha_composite(pictures["mj_side2.bmp"], (800, 40 + i * 26))
    for i in range(8):
        sheet.alpha_composite(pictures["mj_side1.bmp"], (180 + i * 26, 14))
    for i, c in enumerate([5, 15, 25]):
        sheet.alpha_composite(frame("mj_middle0.bmp", c, 33), (80, 60 + i * 21))
        sheet.alpha_composite(frame("mj_middle2.bmp", c, 33), (740, 60 + i * 21))
    sheet.convert("RGB").save(path, "PNG")


def contact_sheet(written, path, fonts):
    """Every picture on the felt, keyed pixels left out, each with its file name."""
    pad, label = 8, 14
    width = 1100
    x = y = pad
    row_h = 0
    placed = []
    for folder, name, img, key in written:
        pic = img.convert("RGBA")
        if key is not None:
            keyimg = Image.new("RGB", img.size, key)
            diff = ImageChops.difference(img.convert("RGB"), keyimg).convert("L").point(lambda v: 255 if v else 0)
            pic.putalpha(diff)
        if pic.width > width - 2 * pad:
            scale = (width - 2 * pad) / pic.width
            pic = pic.resize((width - 2 * pad, max(1, int(pic.height * scale))), Image.NEAREST)
        if x + pic.width > width - pad:
            x, y = pad, y + row_h + label + pad
            row_h = 0
        placed.append((x, y, pic, f"{folder}/{name}"))
        x += max(pic.width, 90) + pad
        row_h = max(row_h, pic.height)
    height = y + row_h + label + pad
    sheet = common.felt(width, height)
    d = ImageDraw.Draw(sheet)
    for px, py, pic, text in placed:
        sheet.alpha_composite(pic, (px, py))
        d.text((px, py + pic.height + 1), text, font=fonts.get("hei", 11), fill=(255, 255, 255, 255))
    sheet.convert("RGB").save(path, "PNG")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program_dir")
    parser.add_argument("--sheet", help="also write a contact sheet of every picture here")
    parser.add_argument("--gdi", help="also write each installed skin's GDI pictures into GDI/<skin>/")
    args = parser.parse_args()
    fonts = Fonts()
    w = Writer(args.program_dir)
    for name, style in STYLES.items():
        style_package(w, fonts, name, style)
    common_package(w, fonts)
    list_styles(args.program_dir, list(STYLES))
    if args.gdi:
        g = Writer(args.gdi, sub="")
        for folder, style in GDI_SKINS.items():
            gdi_package(g, fonts, folder, style)
    if args.sheet:
        contact_sheet(w.written, args.sheet, fonts)
        for name in STYLES:
            style_preview(w.written, name, os.path.join(os.path.dirname(args.sheet), f"style_{name}.png"), fonts)
    return 0


if __name__ == "__main__":
    sys.exit(main())
