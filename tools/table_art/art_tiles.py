"""Tile bodies and the tile sheets of a skin: ivory faces over a coloured back layer, the face
on top and the thickness below (the 3/4 view the frame sizes give), drawn at 4x and scaled down."""

import math

from PIL import Image, ImageDraw

from art_base import SS, down, glyph, lerp, rgba, rounded_mask, vertical_gradient, paste_fill
from art_faces import ART_H, ART_W, CLASSIC_LOOK, ROSEWOOD_LOOK, face_art

COLUMNS = 47
BACK_COLUMN = 46

IVORY_HI = (255, 252, 243)
IVORY_LO = (232, 224, 198)
IVORY_SIDE = (212, 200, 168)
IVORY_SIDE_LO = (190, 176, 140)


class Style:
    """One skin style's tiles: the back layer's colours and its emblem ("diamond" or "coin"),
    the face layer's colours, the outline and the faces' look."""

    def __init__(self, back_hi, back_lo, back_side, emblem="diamond", face_hi=IVORY_HI, face_lo=IVORY_LO,
                 side=IVORY_SIDE, side_lo=IVORY_SIDE_LO, outline=(92, 84, 62, 255), look=CLASSIC_LOOK):
        self.back_hi = back_hi
        self.back_lo = back_lo
        self.back_side = back_side
        self.emblem = emblem
        self.face_hi, self.face_lo = face_hi, face_lo
        self.side, self.side_lo = side, side_lo
        self.outline = outline
        self.look = look


# Ivory tiles with sky-blue backs.
CLASSIC = Style(back_hi=(64, 150, 214), back_lo=(28, 92, 168), back_side=(22, 70, 132))
# Ivory tiles with jade-green backs (the default skin's GDI table).
JADE = Style(back_hi=(62, 168, 120), back_lo=(20, 104, 70), back_side=(14, 78, 52))
# Warm bone tiles with rosewood-red backs stamped with a gold coin, their faces brush-written.
ROSEWOOD = Style(back_hi=(168, 54, 44), back_lo=(104, 24, 26), back_side=(80, 18, 22), emblem="coin",
                 face_hi=(255, 249, 236), face_lo=(240, 226, 196), side=(226, 204, 166), side_lo=(200, 174, 130),
                 outline=(86, 44, 32, 255), look=ROSEWOOD_LOOK)


def _radius(w, h):
    return max(SS * 2, int(min(w, h) * 0.14))


def _fill_round(img, box, radius, top, bottom):
    paste_fill(img, vertical_gradient(img.size, top, bottom) if top != bottom else rgba(img.size, top + (255,)),
               rounded_mask(img.size, box, radius))


def _outline(img, radius, style):
    d = ImageDraw.Draw(img)
    w, h = img.size
    d.rounded_rectangle((0, 0, w - 1, h - 1), radius=radius, outline=style.outline, width=max(2, SS - 1))


# How much flatter than upright a lying tile's face art may be drawn: the face is seen at a slant,
# but squashed further its glyphs run into each other.
MAX_SQUASH = 1.3


def _place_art(img, art, box, max_squash=None):
    """Scales the face art into box (x0, y0, x1, y1) of the supersampled tile; with max_squash the
    art is flattened at most that much to follow a flat box and is centred in it, else it fills
    the box."""
    x0, y0, x1, y1 = box
    bw, bh = x1 - x0, y1 - y0
    w, h = bw, bh
    if max_squash is not None:
        aspect = art.width / art.height
        shape = min(max(bw / bh, aspect), aspect * max_squash)  # the drawn art's width / height
        w, h = min(bw, bh * shape), min(bh, bw / shape)
    size = (max(1, int(w)), max(1, int(h)))
    img.alpha_composite(art.resize(size, Image.LANCZOS), (int(x0 + (bw - w) / 2), int(y0 + (bh - h) / 2)))


def _turn(art, direction):
    """Turns upright face art for a tile direction: 1 upright, 3 upside down, 2 top to the
    right, 0 top to the left."""
    return {1: art, 3: art.rotate(180), 0: art.rotate(90, expand=True), 2: art.rotate(-90, expand=True)}[direction]


def lying_tile(w, h, fh, style, art=None, direction=1):
    """A tile lying on the table, w x h with a top of height fh and the thickness below it; art is
    the face (None: the tile lies face down)."""
    W, H, FH = w * SS, h * SS, fh * SS
    img = rgba((W, H))
    r = _radius(W, FH)
    split = FH + (H - FH) * (0.45 if art is not None else 0.55)
    if art is not None:
        _fill_round(img, (0, 0, W - 1, H - 1), r, style.back_side, style.back_lo)
        _fill_round(img, (0, 0, W - 1, split), r, style.side, style.side_lo)
        _fill_round(img, (0, 0, W - 1, FH), r, style.face_hi, style.face_lo)
        mx, my = W * 0.1, FH * 0.1
        _place_art(img, _turn(art, direction), (mx, my, W - mx, FH - my), MAX_SQUASH)
    else:
        _fill_round(img, (0, 0, W - 1, H - 1), r, style.side, style.side_lo)
        _fill_round(img, (0, 0, W - 1, split), r, style.back_side, style.back_side)
        _fill_round(img, (0, 0, W - 1, FH), r, style.back_hi, style.back_lo)
        _back_pattern(img, (0, 0, W - 1, FH), style)
    d = ImageDraw.Draw(img)
    # A light rim along the top edge and the line between the top and the side.
    d.line((r, SS, W - r, SS), fill=(255, 255, 255, 150), width=SS)
    d.line((SS, FH, W - SS, FH), fill=(60, 50, 30, 90), width=max(2, SS // 2))
    _outline(img, r, style)
    return down(img, (w, h))


def _back_pattern(img, box, style):
    """The emblem in the middle of a back: a faint embossed diamond, or a gold coin with its
    square hole inside a thin gold frame."""
    x0, y0, x1, y1 = box
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    d = ImageDraw.Draw(img)
    if style.emblem == "coin":
        gold, line = (226, 178, 82, 210), max(2, SS // 2)
        m = min(x1 - x0, y1 - y0) * 0.12
        d.rounded_rectangle((x0 + m, y0 + m, x1 - m, y1 - m), radius=m, outline=gold[:3] + (120,), width=line)
        r = min(x1 - x0, y1 - y0) * 0.24
        d.ellipse((cx - r, cy - r, cx + r, cy + r), outline=gold, width=max(2, SS * 3 // 4))
        h = r * 0.38
        d.rectangle((cx - h, cy - h, cx + h, cy + h), outline=gold, width=line)
        return
    rx, ry = (x1 - x0) * 0.22, (y1 - y0) * 0.22
    hi = lerp(style.back_hi, (255, 255, 255), 0.35) + (120,)
    d.polygon([(cx, cy - ry), (cx + rx, cy), (cx, cy + ry), (cx - rx, cy)], outline=hi, width=max(2, SS // 2))


def standing_tile(w, h, style, art=None):
    """An own tile standing upright: the back layer shows as a strip along the top; art None
    draws the tile's back (a looker-on sees the own hand so)."""
    W, H = w * SS, h * SS
    img = rgba((W, H))
    r = _radius(W, H)
    top = int(H * 0.085)
    if art is not None:
        _fill_round(img, (0, 0, W - 1, H - 1), r, style.back_hi, style.back_lo)
        _fill_round(img, (0, top, W - 1, H - 1), r, style.side, style.side_lo)
        inset = W * 0.045
        _fill_round(img, (inset, top + inset * 0.6, W - 1 - inset, H - 1 - inset), int(r * 0.8), style.face_hi, style.face_lo)
        mx = W * 0.1
        _place_art(img, art, (mx, top + H * 0.06, W - mx, H - H * 0.06))
    else:
        _fill_round(img, (0, 0, W - 1, H - 1), r, style.side, style.side_lo)
        _fill_round(img, (0, top, W - 1, H - 1), r, style.back_hi, style.back_lo)
        _back_pattern(img, (0, top, W - 1, H - 1), style)
    d = ImageDraw.Draw(img)
    d.line((r, SS, W - r, SS), fill=(255, 255, 255, 140), width=SS)
    _outline(img, r, style)
    return down(img, (w, h))


def standing_side(w, h, top_h, style, inner_right):
    """A standing tile of a side seat seen from the own seat: its top edge (top_h high) and its
    near end below; the ivory face layer lies on the player's side, the back layer towards the
    table's centre (right for the left seat)."""
    W, H, TH = w * SS, h * SS, top_h * SS
    img = rgba((W, H))
    r = _radius(W, W)
    _fill_round(img, (0, 0, W - 1, H - 1), r, style.side, style.side_lo)
    split = int(W * 0.42)
    back_box = (split, 0, W - 1, H - 1) if inner_right else (0, 0, W - split, H - 1)
    _fill_round(img, back_box, r, style.back_side, style.back_side)
    # The top edge is lit; the near end lies in shade.
    top_box = (0, 0, W - 1, TH)
    _fill_round(img, top_box, r, style.face_hi, style.face_lo)
    tb = (split, 0, W - 1, TH) if inner_right else (0, 0, W - split, TH)
    _fill_round(img, tb, r, style.back_hi, style.back_lo)
    d = ImageDraw.Draw(img)
    d.line((SS, TH, W - SS, TH), fill=(40, 30, 20, 110), width=max(2, SS // 2))
    _outline(img, r, style)
    return down(img, (w, h))


def standing_far(w, h, top_h, style):
    """A standing tile of the opposite seat: its top edge above its back, which faces us."""
    W, H, TH = w * SS, h * SS, top_h * SS
    img = rgba((W, H))
    r = _radius(W, H)
    _fill_round(img, (0, 0, W - 1, H - 1), r, style.face_hi, style.face_lo)
    _fill_round(img, (0, int(TH * 0.45), W - 1, H - 1), r, style.back_side, style.back_side)
    _fill_round(img, (0, TH, W - 1, H - 1), r, style.back_hi, style.back_lo)
    _back_pattern(img, (0, TH, W - 1, H - 1), style)
    d = ImageDraw.Draw(img)
    d.line((SS, TH, W - SS, TH), fill=(255, 255, 255, 90), width=max(2, SS // 2))
    _outline(img, r, style)
    return down(img, (w, h))


# --- Sheets --------------------------------------------------------------------------------------

class FaceCache:
    """The face art of one look, drawn once per column and weight."""

    def __init__(self, fonts, look=CLASSIC_LOOK):
        self.fonts = fonts
        self.look = look
        self._art = {}

    def art(self, column, bold):
        key = (column, bold)
        if key not in self._art:
            self._art[key] = face_art(column, self.fonts, bold, self.look)
        return self._art[key]


def strip(frames):
    w, h = frames[0].size
    out = rgba((w * len(frames), h))
    for i, f in enumerate(frames):
        out.alpha_composite(f, (i * w, 0))
    return out


def lying_sheet(faces, style, w, h, fh, direction, bold):
    frames = [lying_tile(w, h, fh, style, faces.art(c, bold), direction) for c in range(BACK_COLUMN)]
    frames.append(lying_tile(w, h, fh, style, None))
    return strip(frames)


def standing_sheet(faces, style, w, h):
    frames = [standing_tile(w, h, style, faces.art(c, 0)) for c in range(BACK_COLUMN)]
    frames.append(standing_tile(w, h, style, None))
    return strip(frames)


def hu_sheet(large_frames_sheet, fonts, w, h):
    """The win sign: every large face with a red 胡 seal, and column 46 the burst."""
    out = large_frames_sheet.copy()
    seal = rgba((w * SS, h * SS))
    d = ImageDraw.Draw(seal)
    s = int(w * SS * 0.46)
    x0, y0 = w * SS - s - SS * 2, h * SS - s - SS * 2
    d.rounded_rectangle((x0, y0, x0 + s, y0 + s), radius=SS * 3, fill=(200, 24, 30, 235),
                        outline=(255, 220, 160, 255), width=SS)
    glyph(d, (x0 + s / 2, y0 + s / 2), "胡", fonts.get("hei", int(s * 0.78)), (255, 246, 220))
    seal = seal.resize((w, h), Image.LANCZOS)
    for c in range(BACK_COLUMN):
        out.alpha_composite(seal, (c * w, 0))
    burst = rgba((w, h))
    burst.alpha_composite(win_burst(fonts, w, h))
    out.paste(burst, (BACK_COLUMN * w, 0))
    return out


def win_burst(fonts, w, h):
    W, H = w * SS, h * SS
    img = rgba((W, H))
    d = ImageDraw.Draw(img)
    cx, cy = W / 2, H / 2
    rays = 16
    pts = []
    for k in range(rays * 2):
        a = k * math.pi / rays - math.pi / 2
        rad = (min(W, H) * 0.5 - SS) if k % 2 == 0 else min(W, H) * 0.3
        pts.append((cx + math.cos(a) * rad, cy + math.sin(a) * rad * H / W))
    d.polygon(pts, fill=(255, 196, 40, 255), outline=(214, 90, 20, 255))
    rr = min(W, H) * 0.3
    d.ellipse((cx - rr, cy - rr, cx + rr, cy + rr), fill=(210, 30, 30, 255), outline=(255, 230, 150, 255), width=SS)
    glyph(d, (cx, cy), "胡", fonts.get("hei", int(rr * 1.3)), (255, 240, 200), stroke=SS // 2,
          stroke_fill=(120, 10, 10))
    return down(img, (w, h))


def joker_mark(fonts, w, h):
    """The wild tile mark: a gold 财 badge for the top-right corner of an own tile."""
    W, H = w * SS, h * SS
    img = rgba((W, H))
    d = ImageDraw.Draw(img)
    s = int(W * 0.5)
    x0, y0 = W - s - SS, SS
    d.ellipse((x0, y0, x0 + s, y0 + s), fill=(250, 196, 40, 255), outline=(150, 70, 10, 255), width=SS)
    glyph(d, (x0 + s / 2, y0 + s / 2), "财", fonts.get("hei", int(s * 0.66)), (170, 20, 20))
    return down(img, (w, h))


def joker_face(fonts):
    """The wild tile's whole face for the GDI table: a gold 财 medallion over 百搭."""
    img = rgba((ART_W, ART_H))
    d = ImageDraw.Draw(img)
    r = ART_W * 0.4
    cx, cy = ART_W / 2, ART_H * 0.4
    d.ellipse((cx - r, cy - r, cx + r, cy + r), fill=(250, 196, 40, 255), outline=(150, 70, 10, 255),
              width=max(4, int(r * 0.08)))
    d.ellipse((cx - r * 0.78, cy - r * 0.78, cx + r * 0.78, cy + r * 0.78), outline=(200, 120, 20, 255),
              width=max(2, int(r * 0.04)))
    glyph(d, (cx, cy), "财", fonts.get("hei", int(r * 1.15)), (170, 20, 20))
    glyph(d, (cx, ART_H * 0.86), "百搭", fonts.get("hei", int(ART_H * 0.15)), (170, 20, 20))
    return img


def dimmed(sheet, amount=0.42, grey=(96, 96, 96)):
    """The same tiles plainly dimmed: every opaque pixel mixed towards a grey."""
    rgb = sheet.convert("RGB")
    out = Image.blend(rgb, Image.new("RGB", sheet.size, grey), amount).convert("RGBA")
    out.putalpha(sheet.getchannel("A"))
    return out
