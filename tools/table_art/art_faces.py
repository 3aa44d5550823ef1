"""Tile face art: the 46 faces of the tile sheets' columns, drawn upright on a clear background
at a large size. The sheets (art_tiles.py) scale, squash and turn them into their frames."""

import math

from PIL import Image, ImageDraw

from art_base import fit_glyph, glyph, rgba

ART_W, ART_H = 200, 280



class Look:
    """The inks and the glyph font of one style's faces; `weight` thickens (or thins) every
    glyph's stroke and `scale` sizes the glyphs, since the fonts differ in weight and size."""

    def __init__(self, ink, red, green, blue, gold, font, weight=0, scale=1.0, paper=(250, 246, 232)):
        self.ink, self.red, self.green, self.blue, self.gold = ink, red, green, blue, gold
        self.font, self.weight, self.scale = font, weight, scale
        self.paper = paper  # the coins' white band

    def stroke(self, base):
        return max(1, base + self.weight)

    def glyphs(self, fonts, size):
        """The look's glyph font at a size (scaled: the fonts draw their glyphs at different sizes
        within the same em)."""
        return fonts.get(self.font, int(round(size * self.scale)))


# Classic: navy numerals and winds in a Ming face, bright red, green and blue.
CLASSIC_LOOK = Look(ink=(22, 32, 78), red=(196, 28, 36), green=(22, 128, 72), blue=(32, 74, 168),
                    gold=(206, 150, 30), font="ming")
# Rosewood: black ink written with a brush (Kai), vermilion, jade and indigo.
ROSEWOOD_LOOK = Look(ink=(30, 24, 22), red=(206, 52, 30), green=(14, 112, 98), blue=(44, 58, 138),
                     gold=(190, 132, 36), font="kai", weight=0, scale=1.12, paper=(252, 244, 226))

NUMERALS = "一二三四五六七八九"
HONOURS = "东南西北中发白"
FLOWERS = "春夏秋冬梅兰竹菊"
SPECIALS = "福禄寿喜"


def _dark(c, f=0.6):
    return tuple(int(v * f) for v in c)


def _light(c, f=0.45):
    return tuple(int(v + (255 - v) * f) for v in c)


# --- Bamboo sticks -------------------------------------------------------------------------------

def _stick(img, cx, cy, w, h, colour, angle=0):
    """One bamboo stick: a rounded stalk with three joints, light on its left."""
    pad = 8
    layer = rgba((w + 2 * pad, h + 2 * pad))
    d = ImageDraw.Draw(layer)
    x0, y0, x1, y1 = pad, pad, pad + w, pad + h
    d.rounded_rectangle((x0, y0, x1, y1), radius=w // 2, fill=_dark(colour, 0.55))
    d.rounded_rectangle((x0 + 3, y0 + 3, x1 - 3, y1 - 3), radius=w // 2 - 3, fill=colour)
    d.rounded_rectangle((x0 + 5, y0 + 6, x0 + 5 + max(3, w // 4), y1 - 6), radius=3, fill=_light(colour, 0.5))
    for k in (1, 2):
        jy = y0 + h * k // 3
        d.rectangle((x0 + 1, jy - 3, x1 - 1, jy + 3), fill=_dark(colour, 0.5))
        d.line((x0 + 4, jy - 5, x1 - 4, jy - 5), fill=_light(colour, 0.35), width=2)
    if angle:
        layer = layer.rotate(angle, resample=Image.BICUBIC, expand=True)
    img.alpha_composite(layer, (int(cx - layer.width / 2), int(cy - layer.height / 2)))


def _bamboo_one(img, look):
    d = ImageDraw.Draw(img)
    cx = ART_W // 2
    # Leaves first, the stalk over them, a red bud on top.
    for sign in (-1, 1):
        leaf = rgba((120, 44))
        ImageDraw.Draw(leaf).ellipse((0, 0, 119, 43), fill=look.green, outline=_dark(look.green), width=3)
        ImageDraw.Draw(leaf).line((6, 22, 112, 22), fill=_light(look.green, 0.4), width=3)
        leaf = leaf.rotate(sign * 35, resample=Image.BICUBIC, expand=True)
        img.alpha_composite(leaf, (int(cx + sign * 46 - leaf.width / 2), int(150 - leaf.height / 2)))
    _stick(img, cx, 148, 42, 196, look.green)
    d.ellipse((cx - 20, 30, cx + 20, 70), fill=look.red, outline=_dark(look.red), width=3)
    d.ellipse((cx - 8, 38, cx + 2, 48), fill=_light(look.red, 0.5))


def _bamboo(img, n, look):
    if n == 1:
        _bamboo_one(img, look)
        return
    sw, sh = 36, 100  # one stick
    cx = ART_W // 2
    g, r, b = look.green, look.red, look.blue
    layouts = {
        2: [(cx, 80, g), (cx, 200, b)],
        3: [(cx, 80, g), (cx - 40, 200, b), (cx + 40, 200, b)],
        4: [(cx - 40, 80, g), (cx + 40, 80, b), (cx - 40, 200, b), (cx + 40, 200, g)],
        5: [(cx - 52, 80, g), (cx + 52, 80, b), (cx, 140, r), (cx - 52, 200, b), (cx + 52, 200, g)],
        6: [(x, y, g if y < 140 else b) for y in (80, 200) for x in (cx - 56, cx, cx + 56)],
    }
    if n in layouts:
        for x, y, c in layouts[n]:
            _stick(img, x, y, sw, sh, c)
    elif n == 7:
        _stick(img, cx, 52, sw - 6, 70, r)
        for y in (138, 226):
            for x in (cx - 56, cx, cx + 56):
                _stick(img, x, y, sw - 6, 76, g if y < 180 else b)
    elif n == 8:
        for row, y in enumerate((80, 200)):
            for k, x in enumerate((cx - 66, cx - 22, cx + 22, cx + 66)):
                tilt = 0
                if k in (1, 2):
                    tilt = (18 if k == 1 else -18) * (1 if row == 0 else -1)
                _stick(img, x, y, sw - 8, sh, g if row == 0 else b, tilt)
    else:  # 9
        for y in (58, 140, 222):
            for k, x in enumerate((cx - 56, cx, cx + 56)):
                _stick(img, x, y, sw - 6, 74, r if k == 1 else (g if y != 140 else b))


# --- Circles -------------------------------------------------------------------------------------

def _ring(img, cx, cy, rad, colour, look):
    """One coin: an outer ring, a white band, an inner ring with notches and a centre dot."""
    d = ImageDraw.Draw(img)
    d.ellipse((cx - rad, cy - rad, cx + rad, cy + rad), fill=colour, outline=_dark(colour), width=max(2, rad // 10))
    r2 = rad * 0.72
    d.ellipse((cx - r2, cy - r2, cx + r2, cy + r2), fill=look.paper)
    r3 = rad * 0.55
    d.ellipse((cx - r3, cy - r3, cx + r3, cy + r3), fill=colour)
    for k in range(8):
        a = k * math.pi / 4
        px, py = cx + math.cos(a) * rad * 0.64, cy + math.sin(a) * rad * 0.64
        q = rad * 0.09
        d.ellipse((px - q, py - q, px + q, py + q), fill=colour)
    r4 = rad * 0.22
    d.ellipse((cx - r4, cy - r4, cx + r4, cy + r4), fill=look.paper)
    hl = rad * 0.35
    d.arc((cx - rad + 4, cy - rad + 4, cx + rad - 4, cy + rad - 4), 200, 260, fill=_light(colour, 0.55),
          width=max(2, rad // 9))
    del hl


def _circle_one(img, look):
    d = ImageDraw.Draw(img)
    cx, cy = ART_W // 2, ART_H // 2
    rad = 88
    # Petals around a large coin.
    for k in range(16):
        a = k * math.pi / 8
        px, py = cx + math.cos(a) * rad * 0.92, cy + math.sin(a) * rad * 0.92
        q = rad * 0.16
        d.ellipse((px - q, py - q, px + q, py + q), fill=look.green if k % 2 else look.blue)
    _ring(img, cx, cy, int(rad * 0.82), look.red, look)
    d.ellipse((cx - 14, cy - 14, cx + 14, cy + 14), fill=look.green)


def _circles(img, n, look):
    if n == 1:
        _circle_one(img, look)
        return
    cx = ART_W // 2
    g, r, b = look.green, look.red, look.blue
    layouts = {
        2: [(cx, 76, 52, g), (cx, 204, 52, b)],
        3: [(cx - 56, 62, 42, b), (cx, 140, 42, r), (cx + 56, 218, 42, g)],
        4: [(cx - 48, 84, 42, b), (cx + 48, 84, 42, g), (cx - 48, 196, 42, g), (cx + 48, 196, 42, b)],
        5: [(cx - 54, 70, 36, b), (cx + 54, 70, 36, g), (cx, 140, 36, r), (cx - 54, 210, 36, g),
            (cx + 54, 210, 36, b)],
        6: [(cx - 48, 56, 32, g), (cx + 48, 56, 32, g)] + [(x, y, 32, r) for y in (148, 222) for x in
                                                            (cx - 48, cx + 48)],
        7: [(cx - 62, 40, 26, g), (cx, 64, 26, g), (cx + 62, 88, 26, g)] + [(x, y, 30, r) for y in (160, 230)
                                                                          for x in (cx - 46, cx + 46)],
        8: [(x, y, 28, b) for y in (46, 108, 170, 232) for x in (cx - 44, cx + 44)],
        9: [(x, y, 30, c) for y, c in ((58, b), (140, r), (222, g)) for x in (cx - 62, cx, cx + 62)],
    }
    for x, y, rad, c in layouts[n]:
        _ring(img, x, y, rad, c, look)


# --- Characters, honours, flowers ----------------------------------------------------------------

# The character tiles' two glyphs each keep to their own box, a clear gap between them and a
# margin to the face's edges, so they read apart even on the smallest lying tiles.
NUMERAL_BOX = (20, 16, ART_W - 20, 114)
WAN_BOX = (12, 142, ART_W - 12, ART_H - 14)


def _characters(img, n, fonts, bold, look):
    s = look.stroke(4) + bold
    fit_glyph(img, NUMERAL_BOX, NUMERALS[n - 1], look.glyphs(fonts, 118), look.ink, stroke=s)
    fit_glyph(img, WAN_BOX, "万", look.glyphs(fonts, 132), look.red, stroke=s)


def _honour(img, k, fonts, bold, look):
    d = ImageDraw.Draw(img)
    cx, cy = ART_W // 2, ART_H // 2
    s = look.stroke(5) + bold
    if k < 4:
        glyph(d, (cx, cy), HONOURS[k], look.glyphs(fonts, 176), look.ink, stroke=s)
    elif k == 4:
        glyph(d, (cx, cy), "中", look.glyphs(fonts, 188), look.red, stroke=s + 1)
    elif k == 5:
        glyph(d, (cx, cy), "发", look.glyphs(fonts, 184), look.green, stroke=s)
    else:
        # The white dragon: a blue double frame.
        w = 12 + bold
        d.rounded_rectangle((30, 34, ART_W - 30, ART_H - 34), radius=14, outline=look.blue, width=w)
        d.rounded_rectangle((52, 56, ART_W - 52, ART_H - 56), radius=8, outline=look.blue, width=max(5, w - 5))


def _blossom(d, cx, cy, r, colour, look):
    for k in range(5):
        a = k * 2 * math.pi / 5 - math.pi / 2
        px, py = cx + math.cos(a) * r, cy + math.sin(a) * r
        d.ellipse((px - r * 0.75, py - r * 0.75, px + r * 0.75, py + r * 0.75), fill=colour)
    d.ellipse((cx - r * 0.5, cy - r * 0.5, cx + r * 0.5, cy + r * 0.5), fill=look.gold)


def _flower(img, k, fonts, bold, look):
    d = ImageDraw.Draw(img)
    colour = look.green if k < 4 else look.blue
    _blossom(d, 150, 226, 22, look.red if k < 4 else (214, 90, 150), look)
    glyph(d, (ART_W // 2 - 8, 116), FLOWERS[k], look.glyphs(fonts, 150), colour, stroke=look.stroke(5) + bold)
    glyph(d, (44, 232), str(k % 4 + 1), fonts.get("hei", 58), look.red, stroke=1)


def _special(img, k, fonts, bold, look):
    d = ImageDraw.Draw(img)
    cx, cy = ART_W // 2, ART_H // 2
    d.ellipse((cx - 84, cy - 84, cx + 84, cy + 84), fill=(252, 236, 200), outline=look.gold, width=10)
    glyph(d, (cx, cy + 4), SPECIALS[k], look.glyphs(fonts, 138), look.red, stroke=look.stroke(5) + bold)


def face_art(column, fonts, bold=0, look=CLASSIC_LOOK):
    """The face of a sheet column 0-45 in a style's look on a clear background (ART_W x ART_H);
    bold thickens the glyphs for the small sheets."""
    img = rgba((ART_W, ART_H))
    if column < 9:
        _characters(img, column + 1, fonts, bold, look)
    elif column < 18:
        _bamboo(img, column - 8, look)
    elif column < 27:
        _circles(img, column - 17, look)
    elif column < 34:
        _honour(img, column - 27, fonts, bold, look)
    elif column < 42:
        _flower(img, column - 34, fonts, bold, look)
    else:
        _special(img, column - 42, fonts, bold, look)
    return img
