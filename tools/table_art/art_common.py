"""The common package and the per-style pictures that are not tiles: felt, dice, clock, buttons,
bars, marks and signs."""

import math
import random

from PIL import Image, ImageDraw, ImageFilter

from art_base import SS, FELT, down, glyph, lerp, radial_light, rgba, rounded_mask, vertical_gradient, paste_fill

BAR_DARK = (44, 30, 18)
BAR_MID = (92, 62, 34)
BAR_FACE = (70, 46, 26)   # what lies under the buttons of the bars
TRIM = (226, 178, 82)
CLOCK_FACE = (24, 34, 62)
CAPTION_FILL = (14, 69, 55)  # the caption buttons' fill (0x37450E)


# --- Felt ----------------------------------------------------------------------------------------

def felt(w, h):
    """The table cloth: green felt with a soft light in the middle and darker corners. The
    engine stretches it by nearest pixel, so it holds no thin lines and only a faint, broad grain."""
    base = vertical_gradient((w, h), (30, 108, 76), (18, 78, 54))
    img = base.copy()
    img.alpha_composite(radial_light((w, h), (w / 2, h * 0.46), max(w, h) * 0.8, (110, 190, 140), 0.3))
    shade = radial_light((w, h), (w / 2, h / 2), max(w, h) * 0.95, (0, 0, 0), 1.0)
    # Invert the light into a vignette: dark outside, clear in the middle.
    a = shade.getchannel("A").point(lambda v: int((255 - v) * 0.55))
    vignette = rgba((w, h), (4, 20, 12, 0))
    vignette.putalpha(a)
    img.alpha_composite(vignette)
    rnd = random.Random(20261212)
    grain = Image.new("L", (w // 6, h // 6))
    grain.putdata([rnd.randint(0, 255) for _ in range(grain.width * grain.height)])
    grain = grain.resize((w, h), Image.BICUBIC).filter(ImageFilter.GaussianBlur(2))
    tint = rgba((w, h), (160, 220, 180, 0))
    tint.putalpha(grain.point(lambda v: int(abs(v - 128) * 0.09)))
    img.alpha_composite(tint)
    return img


# --- Dice ----------------------------------------------------------------------------------------

_PIPS = {
    1: [(0, 0)],
    2: [(-0.5, -0.5), (0.5, 0.5)],
    3: [(-0.5, -0.5), (0, 0), (0.5, 0.5)],
    4: [(-0.5, -0.5), (0.5, -0.5), (-0.5, 0.5), (0.5, 0.5)],
    5: [(-0.5, -0.5), (0.5, -0.5), (0, 0), (-0.5, 0.5), (0.5, 0.5)],
    6: [(-0.5, -0.55), (0.5, -0.55), (-0.5, 0), (0.5, 0), (-0.5, 0.55), (0.5, 0.55)],
}
# Face normal -> value in the die's own frame; opposite faces add up to 7.
_FACES = [((0, 0, 1), 1), ((0, 0, -1), 6), ((1, 0, 0), 2), ((-1, 0, 0), 5), ((0, 1, 0), 3), ((0, -1, 0), 4)]


def _rot(axis, angle):
    x, y, z = axis
    n = math.sqrt(x * x + y * y + z * z)
    x, y, z = x / n, y / n, z / n
    c, s, t = math.cos(angle), math.sin(angle), 1 - math.cos(angle)
    return [[t * x * x + c, t * x * y - s * z, t * x * z + s * y],
            [t * x * y + s * z, t * y * y + c, t * y * z - s * x],
            [t * x * z - s * y, t * y * z + s * x, t * z * z + c]]


def _mul(a, b):
    return [[sum(a[i][k] * b[k][j] for k in range(3)) for j in range(3)] for i in range(3)]


def _apply(m, v):
    return tuple(sum(m[i][k] * v[k] for k in range(3)) for i in range(3))


def _rest(value):
    """A rotation that brings the face of value up (+z) and turns it a little about the vertical."""
    normal = dict((v, n) for n, v in _FACES)[value]
    target = (0, 0, 1)
    cx = normal[1] * target[2] - normal[2] * target[1]
    cy = normal[2] * target[0] - normal[0] * target[2]
    cz = normal[0] * target[1] - normal[1] * target[0]
    dot = sum(a * b for a, b in zip(normal, target))
    if abs(dot) > 0.999:
        base = _rot((1, 0, 0), 0 if dot > 0 else math.pi)
    else:
        base = _rot((cx, cy, cz), math.acos(dot))
    return _mul(_rot((0, 0, 1), math.radians(24)), base)


def _project(p, centre, scale):
    """Screen point and depth of p: the camera looks down at the table, tilted 38 degrees towards
    the player, so the top face shows large and the front face below it."""
    t = math.radians(38)
    x, y, z = p
    up = y * math.cos(t) + z * math.sin(t)
    depth = -y * math.sin(t) + z * math.cos(t)
    return centre[0] + x * scale, centre[1] - up * scale, depth


def _die(img, centre, scale, rotation):
    d = ImageDraw.Draw(img)
    light = (-0.35, 0.45, 0.82)
    faces = []
    for normal, value in _FACES:
        n = _apply(rotation, normal)
        # View direction after the camera tilt.
        t = math.radians(38)
        nz = -n[1] * math.sin(t) + n[2] * math.cos(t)
        if nz <= 0.02:
            continue
        # The face's own axes.
        u = (normal[1], normal[2], normal[0]) if normal[0] == 0 else (0, 1, 0)
        if abs(sum(a * b for a, b in zip(u, normal))) > 0.5:
            u = (1, 0, 0) if normal[0] == 0 else (0, 0, 1)
        vx = (normal[1] * u[2] - normal[2] * u[1], normal[2] * u[0] - normal[0] * u[2],
              normal[0] * u[1] - normal[1] * u[0])
        corners = []
        for a, b in ((-1, -1), (1, -1), (1, 1), (-1, 1)):
            p = tuple(normal[i] + a * u[i] * 0.999 + b * vx[i] * 0.999 for i in range(3))
            corners.append(_apply(rotation, p))
        shade = max(0.0, sum(a * b for a, b in zip(n, light)))
        faces.append((nz, value, normal, u, vx, corners, shade))
    faces.sort(key=lambda f: f[0])
    for nz, value, normal, u, vx, corners, shade in faces:
        pts = [_project(c, centre, scale)[:2] for c in corners]
        body = lerp((150, 146, 138), (255, 253, 248), 0.35 + 0.65 * shade)
        d.polygon(pts, fill=body + (255,), outline=(90, 84, 76, 255))
        d.line(pts + [pts[0]], fill=(90, 84, 76, 255), width=SS)
        pip_colour = (200, 20, 30) if value in (1, 4) else (24, 24, 30)
        radius = 0.34 if value == 1 else 0.19
        for a, b in _PIPS[value]:
            ring = []
            for k in range(20):
                ang = k * 2 * math.pi / 20
                pa, pb = a + math.cos(ang) * radius, b + math.sin(ang) * radius
                p = tuple(normal[i] * 1.001 + pa * u[i] + pb * vx[i] for i in range(3))
                ring.append(_project(_apply(rotation, p), centre, scale)[:2])
            d.polygon(ring, fill=lerp(pip_colour, (0, 0, 0), 0.2 * (1 - shade)) + (255,))


def dice_strip(value, right):
    """Nine 106 x 99 frames: the die tumbles in from its side and comes to rest showing value."""
    w, h = 106, 99
    frames = []
    rest = _rest(value)
    axis = (0.6, -0.8, 0.35) if not right else (0.7, 0.7, -0.3)
    for f in range(9):
        t = f / 8
        angle = (1 - t) ** 1.3 * 5.2 * math.pi
        rotation = _mul(_rot(axis, angle), rest) if f < 8 else rest
        img = rgba((w * SS, h * SS))
        start_x = 0.4 if not right else 0.6
        x = (start_x + (0.5 - start_x) * (1 - (1 - t) ** 2)) * w
        bounce = abs(math.sin(t * math.pi * 2.2)) * (1 - t) * 16
        y = h * 0.56 - bounce
        _die(img, (x * SS, y * SS), 23 * SS, rotation)
        frames.append(down(img, (w, h)))
    out = rgba((w * 9, h))
    for i, fr in enumerate(frames):
        out.alpha_composite(fr, (i * w, 0))
    return out


# --- Buttons, bars and signs ---------------------------------------------------------------------

def glossy_button(fonts, w, h, text, top, bottom, text_colour=(255, 255, 255), size=None):
    """A rounded button with a glassy upper half and its caption in the middle."""
    W, H = w * SS, h * SS
    img = rgba((W, H))
    r = H // 2 - SS
    paste_fill(img, rgba((W, H), lerp(bottom, (0, 0, 0), 0.45) + (255,)), rounded_mask((W, H), (0, SS, W - 1, H - 1), r))
    paste_fill(img, vertical_gradient((W, H), top, bottom), rounded_mask((W, H), (0, 0, W - 1, H - 1 - SS), r))
    gloss = vertical_gradient((W, H), (255, 255, 255), lerp(top, (255, 255, 255), 0.2))
    gloss.putalpha(rounded_mask((W, H), (SS * 2, SS, W - 1 - SS * 2, H // 2), r // 2).point(lambda v: v * 95 // 255))
    img.alpha_composite(gloss)
    d = ImageDraw.Draw(img)
    d.rounded_rectangle((0, 0, W - 1, H - 1 - SS), radius=r, outline=lerp(bottom, (0, 0, 0), 0.5) + (255,),
                        width=SS)
    if text:
        font = fonts.get("hei", size or int(H * 0.56))
        glyph(d, (W / 2 + SS // 2, H / 2 + SS // 2), text, font, (0, 0, 0, 120))
        glyph(d, (W / 2, H / 2 - SS // 2), text, font, text_colour)
    return down(img, (w, h))


def table_button_faces(w, h):
    """The GDI table's claim buttons without their captions, which the buttons write on them:
    lacquered gold (ready), red (the claim offered) and grey (not offered), one frame each."""
    specs = [((236, 196, 110), (150, 92, 30)), ((255, 112, 92), (178, 18, 22)), ((176, 178, 172), (96, 98, 96))]
    out = rgba((w * len(specs), h))
    for i, (top, bottom) in enumerate(specs):
        out.alpha_composite(glossy_button(None, w, h, "", top, bottom), (i * w, 0))
    return out


def op_buttons(fonts):
    """PGCHG.png: 碰 杠 吃 胡 过 and the cancel look, 40 x 40 each."""
    specs = [("碰", (90, 150, 240), (26, 74, 170)), ("杠", (90, 200, 120), (20, 120, 60)),
             ("吃", (255, 190, 80), (200, 110, 20)), ("胡", (255, 96, 90), (180, 20, 30)),
             ("过", (190, 196, 204), (100, 108, 120)), ("取消", (170, 150, 190), (90, 70, 120))]
    out = rgba((40 * len(specs), 40))
    for i, (text, top, bottom) in enumerate(specs):
        W = 40 * SS
        img = rgba((W, W))
        d = ImageDraw.Draw(img)
        d.ellipse((SS, 2 * SS, W - SS, W - SS), fill=lerp(bottom, (0, 0, 0), 0.5) + (255,))
        paste_fill(img, vertical_gradient((W, W), top, bottom), rounded_mask((W, W), (SS, SS, W - SS, W - 2 * SS), W))
        gloss = rgba((W, W), (255, 255, 255, 0))
        gloss.putalpha(rounded_mask((W, W), (W * 0.22, W * 0.1, W * 0.78, W * 0.42), W).point(lambda v: v * 80 // 255))
        img.alpha_composite(gloss)
        d.ellipse((SS, SS, W - SS, W - 2 * SS), outline=TRIM + (255,), width=SS)
        size = int(W * (0.56 if len(text) == 1 else 0.32))
        glyph(d, (W / 2 + SS // 2, W / 2 + SS // 2), text, fonts.get("hei", size), (0, 0, 0, 130))
        glyph(d, (W / 2, W / 2 - SS // 2), text, fonts.get("hei", size), (255, 255, 255))
        out.alpha_composite(down(img, (40, 40)), (i * 40, 0))
    return out


def bar_parts(end_w, tile_w, h, hole):
    """A button bar's left end, middle tile and right end: dark wood with a gold trim; each tile
    holds one button of size hole in a soft recess."""
    def part(w, kind):
        W, H = w * SS, h * SS
        img = rgba((W, H))
        box = (0, 0, W - 1, H - 1)
        if kind == "left":
            box = (0, 0, W * 3, H - 1)
        elif kind == "right":
            box = (-W * 3, 0, W - 1, H - 1)
        else:
            box = (-W, 0, W * 2, H - 1)
        r = H // 3
        paste_fill(img, vertical_gradient((W, H), BAR_MID, BAR_DARK), rounded_mask((W, H), box, r))
        d = ImageDraw.Draw(img)
        d.rounded_rectangle(box, radius=r, outline=TRIM + (255,), width=SS)
        inner = (box[0] + 3 * SS, box[1] + 3 * SS, box[2] - 3 * SS, box[3] - 3 * SS)
        d.rounded_rectangle(inner, radius=max(SS, r - 3 * SS), outline=(255, 220, 140, 60), width=SS // 2)
        if kind == "main":
            hs = hole * SS
            cx, cy = W / 2, H / 2
            recess = rgba((W, H), (0, 0, 0, 0))
            ImageDraw.Draw(recess).rounded_rectangle((cx - hs / 2 - SS, cy - hs / 2 - SS, cx + hs / 2 + SS,
                                                      cy + hs / 2 + SS), radius=hs // 4, fill=(0, 0, 0, 70))
            img.alpha_composite(recess.filter(ImageFilter.GaussianBlur(SS)))
        if kind == "left":
            d.ellipse((W * 0.35, H / 2 - 2 * SS, W * 0.35 + 4 * SS, H / 2 + 2 * SS), fill=TRIM + (255,))
        if kind == "right":
            d.ellipse((W * 0.65 - 4 * SS, H / 2 - 2 * SS, W * 0.65, H / 2 + 2 * SS), fill=TRIM + (255,))
        return down(img, (w, h))
    return part(end_w, "left"), part(tile_w, "main"), part(end_w, "right")


def icon_square(fonts, kind):
    """A 30 x 30 system bar button: the caption buttons' green with a light symbol."""
    W = 30 * SS
    img = rgba((W, W))
    d = ImageDraw.Draw(img)
    paste_fill(img, vertical_gradient((W, W), lerp(CAPTION_FILL, (255, 255, 255), 0.25), CAPTION_FILL),
               rounded_mask((W, W), (SS, SS, W - SS, W - SS), 6 * SS))
    d.rounded_rectangle((SS, SS, W - SS, W - SS), radius=6 * SS, outline=TRIM + (255,), width=SS)
    ink = (243, 236, 210, 255)
    c = W / 2
    if kind == "music":
        d.ellipse((c - 11 * SS, c + 2 * SS, c - 3 * SS, c + 8 * SS), fill=ink)
        d.ellipse((c + 2 * SS, c, c + 10 * SS, c + 6 * SS), fill=ink)
        d.line((c - 4 * SS, c + 5 * SS, c - 4 * SS, c - 9 * SS), fill=ink, width=2 * SS)
        d.line((c + 9 * SS, c + 3 * SS, c + 9 * SS, c - 11 * SS), fill=ink, width=2 * SS)
        d.polygon([(c - 4 * SS, c - 9 * SS), (c + 9 * SS, c - 11 * SS), (c + 9 * SS, c - 7 * SS),
                   (c - 4 * SS, c - 5 * SS)], fill=ink)
    elif kind == "skin":
        for k, col in enumerate(((230, 80, 80), (250, 200, 60), (80, 190, 110), (90, 140, 240))):
            a = math.radians(-135 + k * 70)
            x, y = c + math.cos(a) * 6 * SS, c + math.sin(a) * 6 * SS
            d.ellipse((x - 4 * SS, y - 4 * SS, x + 4 * SS, y + 4 * SS), fill=col + (255,))
        d.ellipse((c - 3 * SS, c + 4 * SS, c + 5 * SS, c + 11 * SS), fill=ink)
    elif kind == "sort":
        for k in range(4):
            x = c - 10 * SS + k * 6 * SS
            top = c + 9 * SS - (k + 1) * 4 * SS
            d.rectangle((x, top, x + 4 * SS, c + 9 * SS), fill=ink)
        d.polygon([(c - 10 * SS, c - 7 * SS), (c + 2 * SS, c - 12 * SS), (c - 2 * SS, c - 5 * SS)], fill=TRIM + (255,))
    else:  # automatic play
        glyph(d, (c, c), "托", fonts.get("hei", 19 * SS), ink[:3])
    return down(img, (30, 30))


# The seal's character: the largest size the Sharp face draws from its own pixels.
SEAL_GLYPH_PX = 16


def seal(fonts, text, fill, size=30):
    """A round seal with one character. The character is set at the seal's own size from the
    font's pixel-made strike, in whole pixels: an outline drawn large and scaled down to some 16
    pixels smears its strokes together ('庄' reads as '用')."""
    W = size * SS
    img = rgba((W, W))
    d = ImageDraw.Draw(img)
    d.ellipse((SS, SS, W - SS, W - SS), fill=fill + (255,), outline=(255, 224, 150, 255), width=2 * SS)
    img = down(img, (size, size))
    d = ImageDraw.Draw(img)
    d.fontmode = "1"
    glyph(d, (size // 2, size // 2), text, fonts.get("sharp", SEAL_GLYPH_PX), (255, 246, 226))
    return img


def stake_icon():
    """A silver ingot (the stake)."""
    W = 30 * SS
    img = rgba((W, W))
    d = ImageDraw.Draw(img)
    d.chord((3 * SS, 8 * SS, W - 3 * SS, W - 4 * SS), 0, 180, fill=(150, 156, 168, 255))
    d.ellipse((3 * SS, 11 * SS, W - 3 * SS, 21 * SS), fill=(214, 220, 230, 255), outline=(110, 116, 130, 255),
              width=SS)
    d.ellipse((10 * SS, 6 * SS, W - 10 * SS, 18 * SS), fill=(236, 240, 246, 255), outline=(110, 116, 130, 255),
              width=SS)
    d.chord((3 * SS, 8 * SS, W - 3 * SS, W - 4 * SS), 0, 180, outline=(110, 116, 130, 255), width=SS)
    return down(img, (30, 30))


def buff(fonts):
    out = rgba((180, 30))
    out.alpha_composite(seal(fonts, "庄", (196, 30, 36)), (0, 0))
    out.alpha_composite(stake_icon(), (30, 0))
    for i, kind in enumerate(("music", "skin", "sort", "auto")):
        out.alpha_composite(icon_square(fonts, kind), (60 + 30 * i, 0))
    return out


# --- Clock ---------------------------------------------------------------------------------------

def clock_face():
    W = 65 * SS
    img = rgba((W, W))
    d = ImageDraw.Draw(img)
    c = W / 2
    d.ellipse((SS, SS, W - SS, W - SS), fill=(120, 80, 20, 255))
    paste_fill(img, vertical_gradient((W, W), (255, 222, 130), (170, 110, 30)),
               rounded_mask((W, W), (2 * SS, 2 * SS, W - 3 * SS, W - 3 * SS), W))
    r = W / 2 - 6 * SS
    paste_fill(img, vertical_gradient((W, W), (40, 56, 96), CLOCK_FACE), rounded_mask((W, W), (c - r, c - r, c + r, c + r), W))
    for k in range(8):
        a = k * math.pi / 4
        big = k % 2 == 0
        r0, r1 = r - (6 if big else 3) * SS, r - SS
        d.line((c + math.cos(a) * r0, c + math.sin(a) * r0, c + math.cos(a) * r1, c + math.sin(a) * r1),
               fill=(255, 226, 150, 255), width=(2 if big else 1) * SS)
    d.rounded_rectangle((c - 10 * SS, c - 11 * SS, c + 10 * SS, c + 11 * SS), radius=3 * SS, fill=(10, 16, 32, 255),
                        outline=(90, 110, 150, 255), width=SS // 2)
    return down(img, (65, 65))


def clock_hands():
    """Eight 56 x 56 frames; frame i points at position i (0 left, 2 up, 4 right, 6 down)."""
    out = rgba((56 * 8, 56))
    for i in range(8):
        W = 56 * SS
        img = rgba((W, W))
        d = ImageDraw.Draw(img)
        a = math.pi + i * math.pi / 4  # 0 left, then clockwise on the screen
        c = W / 2
        def at(rad, off=0.0):
            return (c + math.cos(a + off) * rad, c + math.sin(a + off) * rad)
        tip, base, tail = 27 * SS, 15 * SS, 11 * SS
        wing = 0.42
        d.polygon([at(tip), at(base, wing), at(tail), at(base, -wing)], fill=(230, 36, 30, 255),
                  outline=(255, 220, 160, 255))
        d.polygon([at(tip - SS), at(base + SS, wing * 0.5), at(tail + 2 * SS)], fill=(255, 120, 90, 255))
        out.alpha_composite(down(img, (56, 56)), (i * 56, 0))
    return out


def clock_digits(fonts):
    out = rgba((80, 17))
    for n in range(10):
        W, H = 8 * SS, 17 * SS
        img = rgba((W, H))
        d = ImageDraw.Draw(img)
        glyph(d, (W / 2, H / 2 + SS // 2), str(n), fonts.get("hei", int(H * 1.0)), (255, 226, 120),
              stroke=SS // 2, stroke_fill=(120, 60, 0))
        out.alpha_composite(img.resize((8, 17), Image.LANCZOS), (n * 8, 0))
    return out


# --- Seat marks and signs ------------------------------------------------------------------------

def winds(fonts):
    out = rgba((59 * 4, 61))
    for i, text in enumerate("东南西北"):
        W, H = 59 * SS, 61 * SS
        img = rgba((W, H))
        d = ImageDraw.Draw(img)
        c = (W / 2, H / 2)
        r = 27 * SS
        d.ellipse((c[0] - r, c[1] - r + 2 * SS, c[0] + r, c[1] + r + 2 * SS), fill=(0, 0, 0, 90))
        d.ellipse((c[0] - r, c[1] - r, c[0] + r, c[1] + r), fill=(170, 120, 30, 255))
        r2 = r - 3 * SS
        paste_fill(img, vertical_gradient((W, H), (214, 56, 44) if i == 0 else (60, 80, 130),
                                          (130, 16, 20) if i == 0 else (22, 30, 62)),
                   rounded_mask((W, H), (c[0] - r2, c[1] - r2, c[0] + r2, c[1] + r2), W))
        glyph(d, (c[0], c[1] + SS), text, fonts.get("ming", 36 * SS), (255, 234, 170), stroke=int(1.5 * SS),
              stroke_fill=(255, 234, 170))
        out.alpha_composite(down(img, (59, 61)), (i * 59, 0))
    return out


def plaque(fonts, w, h, lines, top, bottom, text_colour=(255, 240, 200), size=None, radius=None):
    W, H = w * SS, h * SS
    img = rgba((W, H))
    r = radius * SS if radius else H // 4
    paste_fill(img, vertical_gradient((W, H), top, bottom), rounded_mask((W, H), (SS, SS, W - SS, H - SS), r))
    d = ImageDraw.Draw(img)
    d.rounded_rectangle((SS, SS, W - SS, H - SS), radius=r, outline=TRIM + (255,), width=SS)
    size = size or int(H * 0.55 / max(1, len(lines)))
    for k, text in enumerate(lines):
        y = H * (k + 0.5) / len(lines)
        glyph(d, (W / 2, y), text, fonts.get("hei", size * SS if size < 40 else size), text_colour)
    return down(img, (w, h))


def baopai(fonts):
    """The treasure caption: 宝 牌 down the left and a gold frame where the wild tile is drawn."""
    W, H = 97 * SS, 83 * SS
    img = rgba((W, H))
    paste_fill(img, vertical_gradient((W, H), (150, 30, 30), (90, 12, 16)), rounded_mask((W, H), (0, 0, W - 1, H - 1), 8 * SS))
    d = ImageDraw.Draw(img)
    d.rounded_rectangle((0, 0, W - 1, H - 1), radius=8 * SS, outline=TRIM + (255,), width=SS)
    glyph(d, (19 * SS, 24 * SS), "宝", fonts.get("hei", 22 * SS), (255, 226, 140))
    glyph(d, (19 * SS, 56 * SS), "牌", fonts.get("hei", 22 * SS), (255, 226, 140))
    d.rounded_rectangle((35 * SS, 1 * SS, 93 * SS, 81 * SS), radius=4 * SS, fill=(60, 8, 10, 255),
                        outline=TRIM + (255,), width=SS)
    return down(img, (97, 83))


def logo(fonts):
    """The table's emblem, faint on the felt: a ring with 雀 and the name."""
    W, H = 149 * SS, 132 * SS
    img = rgba((W, H))
    d = ImageDraw.Draw(img)
    c = (W / 2, H / 2 - 6 * SS)
    r = 48 * SS
    gold = (250, 220, 140)
    d.ellipse((c[0] - r, c[1] - r, c[0] + r, c[1] + r), outline=gold + (120,), width=3 * SS)
    d.ellipse((c[0] - r + 6 * SS, c[1] - r + 6 * SS, c[0] + r - 6 * SS, c[1] + r - 6 * SS), outline=gold + (80,),
              width=SS)
    glyph(d, c, "雀", fonts.get("ming", 62 * SS), gold + (110,), stroke=2 * SS, stroke_fill=gold + (110,))
    glyph(d, (W / 2, H - 10 * SS), "QUBO 麻将", fonts.get("hei", 15 * SS), gold + (120,))
    return down(img, (149, 132))


def bonus(fonts, text, gain):
    W, H = 60 * SS, 46 * SS
    img = rgba((W, H))
    top, bottom = ((255, 210, 80), (200, 120, 20)) if gain else ((150, 160, 180), (70, 80, 100))
    paste_fill(img, vertical_gradient((W, H), top, bottom), rounded_mask((W, H), (SS, SS, W - SS, H - SS), 10 * SS))
    d = ImageDraw.Draw(img)
    d.rounded_rectangle((SS, SS, W - SS, H - SS), radius=10 * SS, outline=(255, 250, 220, 255), width=SS)
    ink = (150, 20, 20) if gain else (240, 244, 250)
    glyph(d, (W / 2, 17 * SS), text, fonts.get("hei", 22 * SS), ink)
    glyph(d, (W / 2, 36 * SS), "梭子", fonts.get("hei", 12 * SS), ink)
    return down(img, (60, 46))


def note_board():
    """The tooltip board: pale parchment, room for one line of blue text from (w/4, h/4)."""
    W, H = 128 * SS, 40 * SS
    img = rgba((W, H))
    paste_fill(img, vertical_gradient((W, H), (255, 252, 230), (240, 228, 190)), rounded_mask((W, H), (SS, SS, W - SS, H - SS), 8 * SS))
    ImageDraw.Draw(img).rounded_rectangle((SS, SS, W - SS, H - SS), radius=8 * SS, outline=(170, 140, 80, 255), width=SS)
    return down(img, (128, 40))


def arrowhead():
    """The small-screen system bar's tab: a chevron that pulls the bar in."""
    W, H = 22 * SS, 38 * SS
    img = rgba((W, H))
    paste_fill(img, vertical_gradient((W, H), BAR_MID, BAR_DARK), rounded_mask((W, H), (SS, 0, W * 2, H - 1), 8 * SS))
    d = ImageDraw.Draw(img)
    d.rounded_rectangle((SS, 0, W * 2, H - 1), radius=8 * SS, outline=TRIM + (255,), width=SS)
    c = (W / 2 + SS, H / 2)
    d.line([(c[0] + 3 * SS, c[1] - 7 * SS), (c[0] - 4 * SS, c[1]), (c[0] + 3 * SS, c[1] + 7 * SS)], fill=TRIM + (255,),
           width=3 * SS, joint="curve")
    return down(img, (22, 38))


# The automatic-play sign's lettering: one exact colour, which the table replaces by a random one
# every 100 ms while the sign shows (the game names the same colour).
AUTOPLAY_LETTERS = (255, 240, 200)


def autoplay_sign(fonts):
    img = plaque(fonts, 132, 44, ["托管中"], (60, 110, 190), (20, 50, 120), AUTOPLAY_LETTERS, size=24, radius=12)
    # The scaling leaves the strokes' insides near the lettering's colour, not on it: they are set
    # to it exactly, so the whole lettering changes colour and only its soft edges stay.
    px = img.load()
    for y in range(img.height):
        for x in range(img.width):
            r, g, b, a = px[x, y]
            if a == 255 and max(abs(r - AUTOPLAY_LETTERS[0]), abs(g - AUTOPLAY_LETTERS[1]),
                                abs(b - AUTOPLAY_LETTERS[2])) <= 48:
                px[x, y] = AUTOPLAY_LETTERS + (255,)
    return img


def hand_pointer():
    """The sort sparkle: a white glove pointing up at the right end and a trail of gold sparkles
    behind it. The table shows it three own tiles wide and one tall (162 x 77) as it sweeps right
    along the own row, so it is drawn at that size and never stretched."""
    W, H = 162 * SS, 77 * SS
    img = rgba((W, H))
    d = ImageDraw.Draw(img)
    ink = (60, 40, 30, 255)
    glove = (255, 252, 246, 255)
    # The glove of 40 x 44 design units, scaled to 1.4 and standing in the right part.
    k = 1.4 * SS
    ox, oy = W - 44 * k, (H - 44 * k) / 2

    def box(x0, y0, x1, y1):
        return (ox + x0 * k, oy + y0 * k, ox + x1 * k, oy + y1 * k)

    d.rounded_rectangle(box(9, 18, 33, 40), radius=7 * k, fill=glove, outline=ink, width=int(2 * k))
    d.rounded_rectangle(box(14, 2, 21, 26), radius=4 * k, fill=glove, outline=ink, width=int(2 * k))
    for i, top in enumerate((16, 18, 21)):
        x = 21 + i * 4
        d.rounded_rectangle(box(x, top, x + 6, 28), radius=3 * k, fill=glove, outline=ink, width=int(1.5 * k))
    d.rounded_rectangle(box(4, 22, 13, 30), radius=4 * k, fill=glove, outline=ink, width=int(1.5 * k))
    d.rectangle(box(11, 36, 31, 42), fill=(240, 200, 80, 255), outline=ink, width=int(k))
    # The trail: four-pointed sparkles, smaller and fainter the further behind the glove.
    rnd = random.Random(20261213)
    trail = ox - 4 * SS
    for i in range(9):
        t = i / 8
        cx = trail - t * (trail - 8 * SS)
        cy = H / 2 + rnd.uniform(-0.3, 0.3) * H
        r = (9 - 5 * t) * SS
        alpha = int(255 * (1 - 0.7 * t))
        col = (255, 226, 120, alpha) if i % 2 == 0 else (255, 255, 255, alpha)
        w = r * 0.28
        d.polygon([(cx, cy - r), (cx + w, cy - w), (cx + r, cy), (cx + w, cy + w), (cx, cy + r),
                   (cx - w, cy + w), (cx - r, cy), (cx - w, cy - w)], fill=col)
    return down(img, (162, 77))


def particles():
    out = rgba((80, 20))
    for i, col in enumerate(((255, 220, 90), (255, 255, 255), (255, 140, 200), (120, 220, 255))):
        W = 20 * SS
        img = rgba((W, W))
        glow = rgba((W, W))
        ImageDraw.Draw(glow).ellipse((3 * SS, 3 * SS, W - 3 * SS, W - 3 * SS), fill=col + (120,))
        img.alpha_composite(glow.filter(ImageFilter.GaussianBlur(3 * SS)))
        d = ImageDraw.Draw(img)
        c = W / 2
        pts = []
        for k in range(8):
            a = k * math.pi / 4 - math.pi / 2
            rad = (9 if k % 2 == 0 else 3) * SS
            pts.append((c + math.cos(a) * rad, c + math.sin(a) * rad))
        d.polygon(pts, fill=col + (255,))
        d.ellipse((c - 2 * SS, c - 2 * SS, c + 2 * SS, c + 2 * SS), fill=(255, 255, 255, 255))
        out.alpha_composite(down(img, (20, 20)), (i * 20, 0))
    return out
