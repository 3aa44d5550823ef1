"""The chat faces: round faces of 20 x 20 pixels on white (the picker's and the log's mask colour),
each a face colour, a pair of eyes, a mouth and a few marks (tears, sweat, blush...), drawn at
eight times the size and scaled down, with a Chinese name each for face.ini's [Remark]; and the
face button's icon, a smiling face."""

import os

from PIL import Image, ImageDraw, ImageFilter

SIZE = 20
SS = 8  # drawn at 8x and scaled down
WHITE = (255, 255, 255)
NEAR_WHITE = (254, 254, 254)  # a face's own white: never the mask colour

INK = (62, 36, 14)  # eyes and mouths
MOUTH_INSIDE = (150, 40, 40)
TONGUE = (240, 112, 124)
TEETH = (250, 250, 246)
TEAR = (70, 150, 235)
HEART = (228, 40, 70)

# fill, highlight, outline
COLOURS = {
    "yellow": ((255, 208, 70), (255, 238, 150), (170, 104, 16)),
    "orange": ((255, 168, 60), (255, 214, 140), (168, 82, 12)),
    "red": ((238, 92, 62), (255, 158, 128), (140, 36, 18)),
    "green": ((166, 206, 106), (212, 236, 164), (74, 118, 38)),
    "blue": ((140, 194, 240), (204, 230, 255), (44, 96, 160)),
    "purple": ((172, 104, 204), (214, 166, 238), (86, 38, 120)),
    "pale": ((250, 236, 196), (255, 250, 230), (150, 120, 70)),
}

# (name, colour, eyes, mouth, marks): face number n is entry n - 1.
FACES = [
    ("微笑", "yellow", "dot", "smile", ()),
    ("大笑", "yellow", "happy", "laugh", ()),
    ("眨眼", "yellow", "wink", "smile", ()),
    ("流泪", "yellow", "sad", "frown", ("tear",)),
    ("生气", "red", "angry", "frown", ()),
    ("惊讶", "yellow", "wide", "big_o", ()),
    ("害羞", "yellow", "content", "small_smile", ("blush",)),
    ("大哭", "yellow", "tight", "open_sad", ("tears",)),
    ("酷", "yellow", "sunglasses", "smirk", ()),
    ("色", "yellow", "heart", "grin", ()),
    ("调皮", "yellow", "wink", "tongue", ()),
    ("亲亲", "yellow", "content", "kiss", ("heart",)),
    ("睡觉", "yellow", "closed", "o", ("zzz",)),
    ("晕", "yellow", "cross", "wavy", ()),
    ("尴尬", "yellow", "dot", "teeth", ("sweat",)),
    ("难过", "yellow", "sad", "frown", ()),
    ("发怒", "red", "angry", "teeth", ("vein",)),
    ("呲牙", "yellow", "dot", "grin", ()),
    ("憨笑", "yellow", "happy", "big_smile", ("blush",)),
    ("疑问", "yellow", "puzzled", "flat", ()),
    ("冷汗", "yellow", "wide", "frown", ("sweat",)),
    ("抓狂", "orange", "tight", "teeth", ("vein",)),
    ("鄙视", "yellow", "half", "smirk", ()),
    ("委屈", "yellow", "puppy", "wavy", ("tear",)),
    ("流汗", "yellow", "happy", "grin", ("sweat",)),
    ("偷笑", "yellow", "content", "smirk", ("blush",)),
    ("得意", "orange", "content", "big_smile", ()),
    ("闭嘴", "yellow", "dot", "zip", ()),
    ("口罩", "yellow", "dot", "mask", ()),
    ("生病", "green", "closed", "wavy", ()),
    ("好冷", "blue", "wide", "teeth", ()),
    ("恶魔", "purple", "angry", "grin", ("horns",)),
    ("天使", "yellow", "content", "smile", ("halo",)),
    ("书呆子", "yellow", "glasses", "grin", ()),
    ("白眼", "yellow", "roll", "flat", ()),
    ("吐舌", "yellow", "dot", "tongue", ()),
    ("惊恐", "pale", "wide", "open_sad", ()),
    ("无语", "yellow", "flat", "flat", ()),
    ("坏笑", "yellow", "half", "grin", ()),
    ("崇拜", "yellow", "star", "laugh", ()),
    ("笑哭", "yellow", "tight", "laugh", ("tears",)),
    ("打哈欠", "yellow", "closed", "big_o", ()),
    ("发呆", "yellow", "blank", "flat", ()),
    ("哼", "orange", "closed_angry", "frown", ()),
    ("可怜", "yellow", "puppy", "small_frown", ()),
    ("阴险", "purple", "half", "smirk", ()),
    ("冻僵", "blue", "cross", "flat", ()),
    ("吐", "green", "tight", "open_sad", ()),
]


def _u(v):
    return v * SS


def _w(v):
    """A line width or radius in whole pixels of the big picture."""
    return max(1, round(v * SS))


def _box(x0, y0, x1, y1):
    return (_u(x0), _u(y0), _u(x1), _u(y1))


def _heart(d, cx, cy, r, fill):
    """A heart of about 2r across, centred near (cx, cy)."""
    d.ellipse(_box(cx - r, cy - r * 0.75, cx, cy + r * 0.25), fill=fill)
    d.ellipse(_box(cx, cy - r * 0.75, cx + r, cy + r * 0.25), fill=fill)
    d.polygon([(_u(cx - r * 0.97), _u(cy - 0.1 * r)), (_u(cx + r * 0.97), _u(cy - 0.1 * r)),
               (_u(cx), _u(cy + r * 1.05))], fill=fill)


def _star(d, cx, cy, r, fill):
    import math
    points = []
    for i in range(10):
        rr = r if i % 2 == 0 else r * 0.45
        a = -math.pi / 2 + i * math.pi / 5
        points.append((_u(cx + rr * math.cos(a)), _u(cy + rr * math.sin(a))))
    d.polygon(points, fill=fill)


def _eyes(d, kind, outline):
    w = _w(1.1)
    for side, cx in ((-1, 7.0), (1, 13.0)):
        if kind == "dot" or (kind == "wink" and side < 0):
            d.ellipse(_box(cx - 1.05, 6.8, cx + 1.05, 9.9), fill=INK)
        elif kind == "wink":
            d.arc(_box(cx - 1.9, 7.0, cx + 1.9, 10.6), 200, 340, fill=INK, width=w)
        elif kind == "happy":
            d.arc(_box(cx - 2.0, 6.8, cx + 2.0, 10.8), 190, 350, fill=INK, width=w)
        elif kind == "content":
            d.arc(_box(cx - 2.0, 5.6, cx + 2.0, 9.6), 15, 165, fill=INK, width=w)
        elif kind == "closed":
            d.line([(_u(cx - 1.8), _u(8.8)), (_u(cx + 1.8), _u(8.8))], fill=INK, width=w)
        elif kind == "closed_angry":
            d.line([(_u(cx - 1.8), _u(9.0)), (_u(cx + 1.8), _u(9.0))], fill=INK, width=w)
            inner = cx - side * 1.9
            d.line([(_u(cx + side * 2.0), _u(5.4)), (_u(inner), _u(7.0))], fill=INK, width=w)
        elif kind == "flat":
            d.line([(_u(cx - 2.0), _u(8.6)), (_u(cx + 2.0), _u(8.6))], fill=INK, width=_w(1.5))
        elif kind in ("wide", "roll", "blank", "glasses"):
            r = 2.4
            ring = outline if kind != "glasses" else INK
            d.ellipse(_box(cx - r, 8.3 - r, cx + r, 8.3 + r), fill=NEAR_WHITE, outline=ring,
                      width=_w(0.45 if kind != "glasses" else 0.7))
            py = {"wide": 8.5, "roll": 6.9, "blank": 8.3, "glasses": 8.4}[kind]
            pr = {"wide": 1.05, "roll": 1.0, "blank": 0.55, "glasses": 0.9}[kind]
            d.ellipse(_box(cx - pr, py - pr, cx + pr, py + pr), fill=INK)
        elif kind == "half":
            d.chord(_box(cx - 1.6 + 0.6, 6.8, cx + 1.6 + 0.6, 10.2), 0, 180, fill=INK)
            d.line([(_u(cx - 1.9), _u(8.5)), (_u(cx + 2.3), _u(8.5))], fill=INK, width=_w(0.9))
        elif kind in ("sad", "angry", "puzzled"):
            d.ellipse(_box(cx - 1.0, 7.5, cx + 1.0, 10.3), fill=INK)
            inner, outer = cx - side * 2.0, cx + side * 1.8
            if kind == "sad":
                d.line([(_u(outer), _u(6.4)), (_u(inner), _u(5.2))], fill=INK, width=_w(0.9))
            elif kind == "angry":
                d.line([(_u(outer), _u(4.9)), (_u(inner), _u(6.6))], fill=INK, width=_w(1.1))
            elif side > 0:  # one brow raised
                d.arc(_box(cx - 2.0, 4.2, cx + 2.0, 7.4), 200, 340, fill=INK, width=_w(0.9))
            else:
                d.line([(_u(outer), _u(6.0)), (_u(inner), _u(6.0))], fill=INK, width=_w(0.9))
        elif kind == "tight":
            tip = cx + side * -1.4
            back = cx + side * 1.6
            d.line([(_u(back), _u(6.8)), (_u(tip), _u(8.5)), (_u(back), _u(10.2))], fill=INK, width=w,
                   joint="curve")
        elif kind == "cross":
            d.line([(_u(cx - 1.5), _u(7.0)), (_u(cx + 1.5), _u(10.0))], fill=INK, width=w)
            d.line([(_u(cx - 1.5), _u(10.0)), (_u(cx + 1.5), _u(7.0))], fill=INK, width=w)
        elif kind == "heart":
            _heart(d, cx, 8.5, 2.3, HEART)
        elif kind == "star":
            _star(d, cx, 8.3, 2.6, (232, 120, 10))
        elif kind == "puppy":
            d.ellipse(_box(cx - 1.9, 6.6, cx + 1.9, 10.6), fill=INK)
            d.ellipse(_box(cx - 1.2, 7.2, cx - 0.1, 8.3), fill=NEAR_WHITE)
        elif kind == "sunglasses":
            pass
        else:
            raise ValueError(kind)
    if kind == "sunglasses":
        for cx in (7.0, 13.0):
            d.rounded_rectangle(_box(cx - 2.7, 6.4, cx + 2.7, 10.0), radius=_w(1.2), fill=(24, 24, 30))
            d.line([(_u(cx - 1.8), _u(7.3)), (_u(cx - 0.6), _u(7.3))], fill=(120, 120, 140), width=_w(0.6))
        d.line([(_u(9.6), _u(7.2)), (_u(10.4), _u(7.2))], fill=(24, 24, 30), width=_w(0.8))
    if kind == "glasses":
        d.line([(_u(9.4), _u(8.0)), (_u(10.6), _u(8.0))], fill=INK, width=_w(0.7))


def _mouth(d, kind):
    w = _w(1.1)
    if kind == "smile":
        d.arc(_box(5.6, 8.6, 14.4, 15.2), 25, 155, fill=INK, width=w)
    elif kind == "small_smile":
        d.arc(_box(7.4, 10.6, 12.6, 14.6), 25, 155, fill=INK, width=w)
    elif kind == "big_smile":
        d.arc(_box(4.6, 7.6, 15.4, 16.0), 18, 162, fill=INK, width=_w(1.3))
    elif kind == "grin":
        d.chord(_box(5.4, 9.0, 14.6, 16.6), 0, 180, fill=TEETH, outline=INK, width=_w(0.9))
        d.line([(_u(6.2), _u(14.1)), (_u(13.8), _u(14.1))], fill=INK, width=_w(0.6))
    elif kind == "laugh":
        d.chord(_box(5.0, 9.2, 15.0, 17.6), 0, 180, fill=MOUTH_INSIDE, outline=INK, width=_w(0.9))
        d.chord(_box(7.6, 14.4, 12.4, 18.2), 180, 360, fill=TONGUE)
    elif kind == "frown":
        d.arc(_box(6.2, 12.6, 13.8, 18.2), 200, 340, fill=INK, width=w)
    elif kind == "small_frown":
        d.arc(_box(7.6, 13.2, 12.4, 16.8), 205, 335, fill=INK, width=w)
    elif kind == "o":
        d.ellipse(_box(8.9, 12.8, 11.1, 15.4), fill=MOUTH_INSIDE, outline=INK, width=_w(0.7))
    elif kind == "big_o":
        d.ellipse(_box(7.8, 11.6, 12.2, 16.8), fill=MOUTH_INSIDE, outline=INK, width=_w(0.8))
    elif kind == "flat":
        d.line([(_u(7.0), _u(14.0)), (_u(13.0), _u(14.0))], fill=INK, width=w)
    elif kind == "wavy":
        pts = [(6.0, 14.4), (7.5, 13.2), (9.0, 14.4), (10.5, 13.2), (12.0, 14.4), (13.6, 13.2)]
        d.line([(_u(x), _u(y)) for x, y in pts], fill=INK, width=_w(0.9), joint="curve")
    elif kind == "tongue":
        d.arc(_box(5.8, 8.4, 14.2, 14.8), 25, 155, fill=INK, width=w)
        d.chord(_box(9.2, 11.6, 13.4, 17.6), 0, 180, fill=TONGUE, outline=(170, 50, 70), width=_w(0.6))
    elif kind == "kiss":
        d.arc(_box(8.6, 11.4, 11.4, 13.8), 270, 90, fill=INK, width=_w(0.9))
        d.arc(_box(8.6, 13.4, 11.4, 15.8), 270, 90, fill=INK, width=_w(0.9))
    elif kind == "teeth":
        d.rounded_rectangle(_box(5.8, 11.8, 14.2, 15.8), radius=_w(1.2), fill=TEETH, outline=INK, width=_w(0.8))
        d.line([(_u(6.2), _u(13.8)), (_u(13.8), _u(13.8))], fill=INK, width=_w(0.5))
        for x in (8.6, 11.4):
            d.line([(_u(x), _u(12.0)), (_u(x), _u(15.6))], fill=INK, width=_w(0.5))
    elif kind == "open_sad":
        d.chord(_box(6.0, 12.0, 14.0, 19.6), 180, 360, fill=MOUTH_INSIDE, outline=INK, width=_w(0.9))
    elif kind == "smirk":
        d.arc(_box(8.4, 8.4, 15.0, 14.4), 20, 115, fill=INK, width=w)
    elif kind == "zip":
        d.line([(_u(6.4), _u(13.8)), (_u(13.6), _u(13.8))], fill=INK, width=_w(0.9))
        for x in (7.6, 9.2, 10.8, 12.4):
            d.line([(_u(x), _u(12.8)), (_u(x), _u(14.8))], fill=INK, width=_w(0.6))
    elif kind == "mask":
        d.line([(_u(3.6), _u(11.6)), (_u(1.4), _u(9.8))], fill=(150, 150, 160), width=_w(0.6))
        d.line([(_u(16.4), _u(11.6)), (_u(18.6), _u(9.8))], fill=(150, 150, 160), width=_w(0.6))
        d.rounded_rectangle(_box(3.8, 10.6, 16.2, 17.0), radius=_w(2.0), fill=(236, 240, 246),
                            outline=(150, 150, 160), width=_w(0.6))
        for y in (12.8, 14.8):
            d.line([(_u(5.4), _u(y)), (_u(14.6), _u(y))], fill=(190, 196, 206), width=_w(0.5))
    else:
        raise ValueError(kind)


def _marks_before(d, marks, colour):
    """What lies behind the face: horns."""
    if "horns" in marks:
        dark = tuple(max(0, c - 60) for c in COLOURS[colour][2])
        d.polygon([(_u(2.2), _u(0.2)), (_u(6.8), _u(3.4)), (_u(3.4), _u(6.2))], fill=dark)
        d.polygon([(_u(17.8), _u(0.2)), (_u(13.2), _u(3.4)), (_u(16.6), _u(6.2))], fill=dark)


def _marks(d, marks):
    if "blush" in marks:
        for cx in (4.6, 15.4):
            d.ellipse(_box(cx - 1.6, 10.6, cx + 1.6, 12.6), fill=(250, 128, 140))
    if "tear" in marks:
        d.polygon([(_u(5.4), _u(10.0)), (_u(4.3), _u(12.8)), (_u(6.5), _u(12.8))], fill=TEAR)
        d.ellipse(_box(4.3, 11.8, 6.5, 14.4), fill=TEAR)
    if "tears" in marks:
        for x in (4.6, 13.4):
            d.rounded_rectangle(_box(x, 10.0, x + 2.0, 18.0), radius=_w(0.9), fill=TEAR)
    if "sweat" in marks:
        d.polygon([(_u(16.2), _u(1.8)), (_u(14.8), _u(5.2)), (_u(17.6), _u(5.2))], fill=TEAR)
        d.ellipse(_box(14.8, 4.0, 17.6, 7.0), fill=TEAR)
    if "vein" in marks:
        red = (214, 20, 30)
        for a, b in (((14.2, 2.2), (15.6, 3.6)), ((17.6, 2.2), (16.2, 3.6)), ((14.2, 6.2), (15.6, 4.8)),
                     ((17.6, 6.2), (16.2, 4.8))):
            d.line([(_u(a[0]), _u(a[1])), (_u(b[0]), _u(b[1]))], fill=red, width=_w(1.0))
    if "zzz" in marks:
        blue = (40, 70, 170)
        d.line([(_u(14.6), _u(1.0)), (_u(18.0), _u(1.0)), (_u(14.6), _u(4.4)), (_u(18.0), _u(4.4))], fill=blue,
               width=_w(0.9))
    if "heart" in marks:
        _heart(d, 16.4, 3.2, 2.2, HEART)
    if "halo" in marks:
        d.ellipse(_box(4.4, 0.2, 15.6, 3.4), outline=(236, 176, 20), width=_w(1.1))


def draw(face, size=SIZE):
    """One face as an RGBA picture of size x size, clear around the circle."""
    _, colour, eyes, mouth, marks = face
    fill, light, outline = COLOURS[colour]
    big = SIZE * SS
    img = Image.new("RGBA", (big, big), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    _marks_before(d, marks, colour)
    shape = Image.new("L", (big, big), 0)
    ImageDraw.Draw(shape).ellipse(_box(0.8, 0.8, 19.2, 19.2), fill=255)
    # The face: its colour, lighter towards the upper left, a clean darker rim.
    body = Image.new("RGBA", (big, big), fill + (255,))
    glow = Image.new("L", (big, big), 0)
    ImageDraw.Draw(glow).ellipse(_box(3.0, 2.2, 12.0, 10.0), fill=200)
    glow = glow.filter(ImageFilter.GaussianBlur(_u(2.2)))
    body = Image.composite(Image.new("RGBA", (big, big), light + (255,)), body, glow)
    img.paste(body, (0, 0), shape)
    d = ImageDraw.Draw(img)
    d.ellipse(_box(0.8, 0.8, 19.2, 19.2), outline=outline, width=_w(1.1))
    _eyes(d, eyes, outline)
    _mouth(d, mouth)
    _marks(d, marks)
    return img.resize((size, size), Image.LANCZOS)


def on_white(img):
    """The face as a 24-bit picture on white: what the face covers never turns the mask's white,
    and the barely covered rim becomes white exactly, so the mask's edge stays clean."""
    back = Image.new("RGBA", img.size, WHITE + (255,))
    out = Image.alpha_composite(back, img).convert("RGB")
    alpha = img.getchannel("A").load()
    px = out.load()
    for y in range(img.height):
        for x in range(img.width):
            if alpha[x, y] < 10:
                px[x, y] = WHITE
            elif px[x, y] == WHITE:
                px[x, y] = NEAR_WHITE
    return out


# The faces the last run wrote, (number, name, picture), for the contact sheet.
WRITTEN = []


def faces(w):
    """Writes Share/Image/face/<n>.bmp for every face and face.ini with their names."""
    names = set()
    for face in FACES:
        key = face[1:]
        if key in names:
            raise ValueError("two faces alike: %s" % (face,))
        names.add(key)
    lines = ["[Remark]"]
    for n, face in enumerate(FACES, 1):
        pic = on_white(draw(face))
        path = w.path("Share/Image/face/%d.bmp" % n)
        tmp = path + ".tmp"
        pic.save(tmp, "BMP")
        os.replace(tmp, path)
        WRITTEN.append((n, face[0], pic))
        lines.append("%d=%s" % (n, face[0]))
    ini = w.path("Share/Image/face/face.ini")
    with open(ini + ".tmp", "w", encoding="utf-8", newline="\r\n") as f:
        f.write("\n".join(lines) + "\n")
    os.replace(ini + ".tmp", ini)


def face_icon():
    """The face button's icon pictures: the smiling face at 16 x 16 (the one a plain load takes)
    and 32 x 32."""
    return [draw(FACES[0], 16), draw(FACES[0], 32)]


def contact_sheet(faces_written, path):
    """Every face at its size and six times enlarged (nearest pixels) on white, numbered."""
    scale, pad = 6, 8
    cols = 8
    cell_w = SIZE * scale + pad
    cell_h = SIZE * scale + SIZE + 18 + pad
    rows = (len(faces_written) + cols - 1) // cols
    sheet = Image.new("RGB", (cols * cell_w + pad, rows * cell_h + pad), WHITE)
    d = ImageDraw.Draw(sheet)
    for i, (n, _, pic) in enumerate(faces_written):
        x = pad + (i % cols) * cell_w
        y = pad + (i // cols) * cell_h
        sheet.paste(pic.resize((SIZE * scale, SIZE * scale), Image.NEAREST), (x, y))
        sheet.paste(pic, (x, y + SIZE * scale + 4))
        d.text((x + SIZE + 8, y + SIZE * scale + 8), str(n), fill=(40, 40, 40))
    sheet.save(path, "PNG")
