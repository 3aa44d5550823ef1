"""The players' portraits: sixteen people, head and shoulders, each described by one Person
record (skin, hair, clothes, face, extras) and drawn on a 256 grid at 8x, then scaled down with
an area filter. A new person is one more record in PEOPLE; a new hair style, collar or extra is
one more function in its table."""

from dataclasses import dataclass, field

from PIL import Image, ImageChops, ImageDraw, ImageFilter

GRID = 256

# Skin tones: (lit, shaded).
SKIN = {
    "fair": ((250, 222, 200), (222, 176, 150)),
    "light": ((242, 204, 172), (206, 156, 122)),
    "warm": ((226, 180, 138), (186, 132, 94)),
    "tan": ((204, 150, 106), (160, 106, 70)),
    "brown": ((160, 108, 72), (116, 72, 44)),
    "deep": ((120, 78, 52), (82, 50, 32)),
}

HAIR = {
    "black": (40, 36, 40),
    "dark": (70, 48, 34),
    "brown": (116, 76, 44),
    "auburn": (150, 70, 40),
    "honey": (196, 150, 84),
    "grey": (150, 150, 154),
    "white": (226, 226, 228),
}


@dataclass
class Person:
    skin: str
    hair: str          # a HAIR colour name
    style: str         # a HAIR_STYLES name
    clothes: tuple     # main colour of the clothes
    collar: str        # a COLLARS name
    trim: tuple = (245, 245, 240)  # second colour of the clothes (shirt, tie, buttons, cap)
    mouth: str = "smile"           # smile, grin, calm
    extras: list = field(default_factory=list)  # EXTRAS names
    extra_colour: tuple = (200, 40, 50)


PEOPLE = [
    Person("fair", "black", "long", (200, 44, 56), "tee", extras=["earrings"]),
    Person("light", "black", "side", (34, 46, 86), "suit", trim=(190, 30, 40)),
    Person("light", "grey", "bald", (136, 96, 60), "vneck", trim=(236, 230, 214), mouth="calm",
           extras=["glasses", "moustache"]),
    Person("fair", "dark", "bob", (28, 128, 92), "mandarin", trim=(236, 196, 90)),
    Person("tan", "brown", "spiky", (236, 128, 40), "hoodie", trim=(250, 236, 220), mouth="grin"),
    Person("light", "auburn", "ponytail", (120, 176, 226), "polo", trim=(250, 250, 250)),
    Person("light", "grey", "bun", (128, 72, 150), "vneck", trim=(232, 220, 240), extras=["glasses", "earrings"]),
    Person("deep", "black", "buzz", (96, 112, 56), "turtleneck", mouth="calm", extras=["beard"]),
    Person("fair", "brown", "long", (236, 140, 170), "tee", extras=["bow"], extra_colour=(220, 50, 90)),
    Person("brown", "black", "curly", (242, 196, 52), "tee", mouth="grin"),
    Person("tan", "black", "cap", (150, 150, 158), "tee", trim=(40, 90, 180)),
    Person("light", "honey", "pixie", (232, 108, 86), "vneck", trim=(250, 240, 230), extras=["earrings"]),
    Person("warm", "dark", "side", (70, 140, 84), "polo", trim=(236, 244, 236), extras=["glasses"]),
    Person("brown", "black", "long", (128, 32, 48), "turtleneck", extras=["headband"], extra_colour=(246, 244, 236)),
    Person("light", "white", "short", (30, 58, 120), "mandarin", trim=(226, 182, 70), mouth="calm",
           extras=["beard"]),
    Person("warm", "black", "fringe", (60, 96, 150), "jacket", trim=(246, 246, 246), mouth="grin"),
]


# --- Drawing helpers -----------------------------------------------------------------------------

def _mask():
    return Image.new("L", (GRID, GRID), 0)


def _paint(canvas, colour, mask):
    layer = Image.new("RGBA", canvas.size, tuple(colour) + (255,))
    clear = Image.new("RGBA", canvas.size, (0, 0, 0, 0))
    canvas.alpha_composite(Image.composite(layer, clear, mask))


def _lit(mask, lit, shaded, centre=(104, 70), reach=1.0):
    """A fill through the mask lit from a point: the lit colour there, the shaded one far off."""
    ramp = Image.radial_gradient("L").resize((int(GRID * 2 * reach), int(GRID * 2 * reach)))
    ramp = ramp.crop((ramp.width // 2 - centre[0], ramp.height // 2 - centre[1],
                      ramp.width // 2 - centre[0] + GRID, ramp.height // 2 - centre[1] + GRID))
    ramp = ramp.point(lambda v: min(255, int(v * 1.6)))
    body = Image.composite(Image.new("RGB", (GRID, GRID), shaded), Image.new("RGB", (GRID, GRID), lit), ramp)
    out = body.convert("RGBA")
    out.putalpha(mask)
    return out


def _dark(c, f=0.72):
    return tuple(int(v * f) for v in c)


def _light(c, f=0.35):
    return tuple(int(v + (255 - v) * f) for v in c)


def _ellipse(box):
    m = _mask()
    ImageDraw.Draw(m).ellipse(box, fill=255)
    return m


def _polygon(points):
    m = _mask()
    ImageDraw.Draw(m).polygon(points, fill=255)
    return m


def _union(*masks):
    out = masks[0]
    for m in masks[1:]:
        out = ImageChops.lighter(out, m)
    return out


def _cut(mask, away):
    return ImageChops.subtract(mask, away)


HEAD = (80, 44, 176, 166)


def _head_mask():
    return _ellipse(HEAD)


def _rect(box, radius=0):
    m = _mask()
    ImageDraw.Draw(m).rounded_rectangle(box, radius=radius, fill=255)
    return m


def _above(y):
    return _rect((0, 0, GRID, y))


# --- Hair styles: each gives (behind the head, over the head) masks -------------------------------

def _cap(hairline=84, grow=8):
    dome = _ellipse((HEAD[0] - grow, HEAD[1] - grow - 4, HEAD[2] + grow, HEAD[3]))
    return ImageChops.multiply(dome, _above(hairline))


def _sides(bottom=116, width=12):
    return _union(_rect((HEAD[0] - 6, 70, HEAD[0] + width, bottom), radius=6),
                  _rect((HEAD[2] - width, 70, HEAD[2] + 6, bottom), radius=6))


def hair_short(p):
    return _mask(), _union(_cap(82), _sides(108, 10))


def hair_side(p):
    sweep = _polygon([(78, 96), (84, 66), (120, 48), (170, 58), (182, 92), (160, 76), (124, 82), (100, 84)])
    return _mask(), _union(_cap(80), sweep, _sides(110, 9))


def hair_fringe(p):
    fringe = _polygon([(76, 104), (80, 60), (128, 40), (178, 60), (182, 104), (168, 96), (150, 100),
                       (134, 94), (114, 100), (96, 94)])
    return _mask(), _union(_cap(84), fringe)


def hair_long(p):
    back = _rect((62, 52, 194, 236), radius=48)
    part = _union(_polygon([(128, 46), (78, 70), (72, 150), (86, 150), (92, 96), (124, 62)]),
                  _polygon([(128, 46), (178, 70), (184, 150), (170, 150), (164, 96), (132, 62)]))
    return back, _union(_cap(70), part)


def hair_bob(p):
    back = _rect((66, 50, 190, 172), radius=40)
    bangs = _rect((80, 46, 176, 98), radius=20)
    return back, _union(_cap(98), bangs, _rect((70, 70, 90, 168), radius=10), _rect((166, 70, 186, 168), radius=10))


def hair_pixie(p):
    swept = _polygon([(76, 110), (78, 64), (118, 42), (168, 50), (184, 84), (182, 108), (170, 86), (140, 74),
                      (108, 92), (92, 88)])
    return _mask(), _union(_cap(80), swept)


def hair_ponytail(p):
    tail = _union(_ellipse((160, 64, 214, 120)), _polygon([(176, 100), (214, 104), (206, 196), (184, 170)]))
    return tail, _union(_cap(84), _sides(104, 8))


def hair_bun(p):
    bun = _ellipse((100, 6, 156, 56))
    return bun, _union(_cap(82), _sides(106, 8))


def hair_spiky(p):
    spikes = _polygon([(74, 96), (70, 64), (84, 62), (82, 40), (100, 46), (104, 24), (118, 40), (130, 18),
                       (140, 38), (156, 24), (160, 44), (178, 36), (174, 58), (188, 62), (184, 96), (170, 80),
                       (150, 74), (130, 82), (108, 76), (90, 84)])
    return _mask(), _union(_cap(82), spikes)


def hair_curly(p):
    m = _mask()
    d = ImageDraw.Draw(m)
    for cx, cy, r in [(84, 84, 16), (92, 60, 18), (112, 44, 19), (136, 40, 20), (158, 50, 19), (174, 70, 17),
                      (178, 94, 14), (80, 104, 12), (128, 58, 22)]:
        d.ellipse((cx - r, cy - r, cx + r, cy + r), fill=255)
    return _mask(), _union(m, _cap(80))


def hair_bald(p):
    return _mask(), _union(_rect((HEAD[0] - 4, 84, HEAD[0] + 10, 118), radius=6),
                           _rect((HEAD[2] - 10, 84, HEAD[2] + 4, 118), radius=6))


def hair_buzz(p):
    return _mask(), _cap(78, grow=3)


def hair_cap(p):
    # The cap is drawn as an extra; below it only the hair at the sides shows.
    return _mask(), _sides(112, 9)


HAIR_STYLES = {
    "short": hair_short, "side": hair_side, "fringe": hair_fringe, "long": hair_long, "bob": hair_bob,
    "pixie": hair_pixie, "ponytail": hair_ponytail, "bun": hair_bun, "spiky": hair_spiky,
    "curly": hair_curly, "bald": hair_bald, "buzz": hair_buzz, "cap": hair_cap,
}


# --- Clothes ---------------------------------------------------------------------------------------

def _shoulders():
    m = _mask()
    d = ImageDraw.Draw(m)
    d.chord((14, 178, 242, 380), 180, 360, fill=255)
    d.rectangle((14, 278, 242, GRID), fill=255)
    return m


NECK = (108, 146, 148, 200)


def collar_tee(canvas, p):
    _paint(canvas, _dark(p.clothes, 0.8), _ellipse((100, 170, 156, 210)))
    _paint(canvas, SKIN[p.skin][1], _ellipse((106, 166, 150, 202)))


def collar_vneck(canvas, p):
    _paint(canvas, _dark(p.clothes, 0.78), _polygon([(100, 178), (156, 178), (128, 226)]))
    _paint(canvas, SKIN[p.skin][1], _polygon([(106, 176), (150, 176), (128, 216)]))
    if p.trim:
        _paint(canvas, p.trim, _polygon([(112, 200), (144, 200), (128, 222)]))


def collar_suit(canvas, p):
    _paint(canvas, (246, 246, 246), _polygon([(100, 180), (156, 180), (128, 256)]))
    _paint(canvas, p.trim, _polygon([(122, 196), (134, 196), (140, 256), (128, 256), (116, 256)]))
    _paint(canvas, _dark(p.trim, 0.8), _polygon([(120, 186), (136, 186), (134, 198), (122, 198)]))
    lapel = _dark(p.clothes, 0.7)
    _paint(canvas, lapel, _polygon([(96, 182), (114, 182), (124, 256), (104, 256), (88, 214)]))
    _paint(canvas, lapel, _polygon([(160, 182), (142, 182), (132, 256), (152, 256), (168, 214)]))
    _paint(canvas, (250, 250, 250), _polygon([(104, 176), (126, 190), (110, 204)]))
    _paint(canvas, (250, 250, 250), _polygon([(152, 176), (130, 190), (146, 204)]))


def collar_polo(canvas, p):
    _paint(canvas, SKIN[p.skin][1], _polygon([(108, 176), (148, 176), (128, 206)]))
    _paint(canvas, p.trim, _polygon([(98, 174), (126, 190), (108, 208)]))
    _paint(canvas, p.trim, _polygon([(158, 174), (130, 190), (148, 208)]))
    _paint(canvas, _dark(p.clothes, 0.75), _rect((125, 204, 131, 236)))


def collar_turtleneck(canvas, p):
    band = _rect((104, 156, 152, 202), radius=14)
    canvas.alpha_composite(_lit(band, _light(p.clothes, 0.1), _dark(p.clothes, 0.7), centre=(112, 166), reach=0.3))
    d = ImageDraw.Draw(canvas)
    for y in (170, 182, 194):
        d.line((108, y, 148, y), fill=_dark(p.clothes, 0.72) + (255,), width=3)


def collar_mandarin(canvas, p):
    _paint(canvas, SKIN[p.skin][1], _ellipse((110, 168, 146, 196)))
    _paint(canvas, _dark(p.clothes, 0.8), _rect((104, 176, 152, 198), radius=8))
    _paint(canvas, p.trim, _rect((104, 194, 152, 199)))
    _paint(canvas, p.trim, _rect((126, 198, 131, 256)))
    d = ImageDraw.Draw(canvas)
    for y in (212, 232):
        d.ellipse((122, y - 5, 135, y + 5), fill=p.trim + (255,))


def collar_hoodie(canvas, p):
    hood = _dark(p.clothes, 0.82)
    _paint(canvas, hood, _ellipse((90, 170, 166, 222)))
    _paint(canvas, SKIN[p.skin][1], _ellipse((110, 174, 146, 204)))
    d = ImageDraw.Draw(canvas)
    d.line((114, 208, 110, 246), fill=p.trim + (255,), width=5)
    d.line((142, 208, 146, 246), fill=p.trim + (255,), width=5)


def collar_jacket(canvas, p):
    _paint(canvas, p.trim, _polygon([(100, 180), (156, 180), (146, 256), (110, 256)]))
    _paint(canvas, SKIN[p.skin][1], _ellipse((108, 168, 148, 200)))
    edge = _dark(p.clothes, 0.7)
    _paint(canvas, edge, _polygon([(92, 180), (110, 180), (118, 256), (100, 256)]))
    _paint(canvas, edge, _polygon([(164, 180), (146, 180), (138, 256), (156, 256)]))


COLLARS = {
    "tee": collar_tee, "vneck": collar_vneck, "suit": collar_suit, "polo": collar_polo,
    "turtleneck": collar_turtleneck, "mandarin": collar_mandarin, "hoodie": collar_hoodie,
    "jacket": collar_jacket,
}


# --- Face ------------------------------------------------------------------------------------------

def _face(canvas, p):
    d = ImageDraw.Draw(canvas)
    lit, shaded = SKIN[p.skin]
    brow = _dark(HAIR[p.hair], 0.8) if p.hair not in ("white", "grey") else (110, 104, 100)
    for x in (108, 148):
        d.line((x - 12, 94, x + 10, 92), fill=brow + (255,), width=6)
    # Eyes: dark almonds with a small light.
    for x in (108, 148):
        d.ellipse((x - 8, 104, x + 8, 120), fill=(250, 250, 250, 255))
        d.ellipse((x - 6, 104, x + 6, 120), fill=(46, 34, 30, 255))
        d.ellipse((x - 3, 106, x + 1, 110), fill=(255, 255, 255, 255))
    # The nose: a shade below and to the right.
    d.line((130, 116, 134, 132), fill=_dark(shaded, 0.95) + (255,), width=4)
    d.line((122, 134, 134, 134), fill=_dark(shaded, 0.92) + (255,), width=4)
    # Cheeks.
    blush = Image.new("RGBA", canvas.size, (0, 0, 0, 0))
    bd = ImageDraw.Draw(blush)
    for x in (100, 156):
        bd.ellipse((x - 12, 124, x + 12, 140), fill=(236, 120, 120, 70))
    canvas.alpha_composite(blush.filter(ImageFilter.GaussianBlur(4)))
    lips = (186, 78, 82) if p.skin in ("fair", "light", "warm") else (150, 64, 60)
    if p.mouth == "grin":
        d.chord((110, 136, 146, 160), 0, 180, fill=lips + (255,))
        d.chord((114, 138, 142, 152), 0, 180, fill=(250, 250, 250, 255))
    elif p.mouth == "calm":
        d.line((116, 148, 140, 148), fill=lips + (255,), width=5)
    else:
        d.arc((112, 132, 144, 154), 20, 160, fill=lips + (255,), width=5)


# --- Extras ----------------------------------------------------------------------------------------

def extra_glasses(canvas, p):
    d = ImageDraw.Draw(canvas)
    frame = (50, 44, 44, 255)
    for x in (108, 148):
        d.rounded_rectangle((x - 16, 100, x + 16, 124), radius=8, outline=frame, width=4)
    d.line((124, 108, 132, 108), fill=frame, width=4)


def extra_moustache(canvas, p):
    _paint(canvas, HAIR[p.hair], _polygon([(110, 142), (128, 136), (146, 142), (142, 148), (128, 144),
                                           (114, 148)]))


def extra_beard(canvas, p):
    jaw = ImageChops.multiply(_ellipse((HEAD[0] + 2, HEAD[1], HEAD[2] - 2, HEAD[3] + 6)), _rect((0, 128, GRID, GRID)))
    mouth = _ellipse((112, 140, 144, 156))
    colour = HAIR[p.hair]
    _paint(canvas, colour, _cut(jaw, _union(mouth, _rect((96, 128, 160, 138)))))
    d = ImageDraw.Draw(canvas)
    d.line((116, 148, 140, 148), fill=(150, 64, 60, 255), width=5)


def extra_earrings(canvas, p):
    d = ImageDraw.Draw(canvas)
    for x in (78, 178):
        d.ellipse((x - 6, 128, x + 6, 140), fill=(236, 196, 70, 255))


def extra_bow(canvas, p):
    c = p.extra_colour
    _paint(canvas, c, _polygon([(150, 52), (180, 36), (182, 72)]))
    _paint(canvas, c, _polygon([(150, 52), (126, 34), (128, 70)]))
    _paint(canvas, _dark(c), _ellipse((144, 44, 160, 60)))


def extra_headband(canvas, p):
    band = ImageChops.multiply(_ellipse((HEAD[0] - 8, HEAD[1] - 12, HEAD[2] + 8, HEAD[3])),
                               _cut(_rect((0, 60, GRID, 74)), _mask()))
    _paint(canvas, p.extra_colour, band)


def extra_cap(canvas, p):
    crown = ImageChops.multiply(_ellipse((HEAD[0] - 6, HEAD[1] - 14, HEAD[2] + 6, HEAD[3] - 20)), _above(90))
    canvas.alpha_composite(_lit(crown, _light(p.trim, 0.2), _dark(p.trim, 0.6), centre=(110, 40), reach=0.5))
    _paint(canvas, _dark(p.trim, 0.75), _rect((70, 82, 190, 94), radius=6))
    _paint(canvas, (250, 250, 250), _ellipse((120, 48, 136, 64)))


EXTRAS = {
    "glasses": extra_glasses, "moustache": extra_moustache, "beard": extra_beard,
    "earrings": extra_earrings, "bow": extra_bow, "headband": extra_headband,
}


# --- The person ------------------------------------------------------------------------------------

def draw(p, size):
    """The person as an RGBA picture of size x size, clear around the figure."""
    canvas = Image.new("RGBA", (GRID, GRID), (0, 0, 0, 0))
    lit, shaded = SKIN[p.skin]
    hair = HAIR[p.hair]
    behind, over = HAIR_STYLES[p.style](p)
    hair_lit, hair_dark = _light(hair, 0.25), _dark(hair, 0.6)
    canvas.alpha_composite(_lit(behind, hair_lit, hair_dark, centre=(100, 60), reach=0.7))
    # Clothes, lit from the upper left.
    canvas.alpha_composite(_lit(_shoulders(), _light(p.clothes, 0.18), _dark(p.clothes, 0.62), centre=(80, 190),
                                reach=0.8))
    # The neck, in shade under the chin.
    canvas.alpha_composite(_lit(_rect(NECK, radius=10), lit, shaded, centre=(118, 200), reach=0.25))
    _paint(canvas, shaded, ImageChops.multiply(_rect(NECK), _ellipse((96, 136, 160, 176))))
    COLLARS[p.collar](canvas, p)
    # Ears, then the head.
    for box in ((70, 98, 92, 132), (164, 98, 186, 132)):
        canvas.alpha_composite(_lit(_ellipse(box), lit, shaded, centre=(box[0] + 8, box[1] + 8), reach=0.15))
    canvas.alpha_composite(_lit(_head_mask(), lit, shaded, centre=(108, 84), reach=0.55))
    _face(canvas, p)
    for extra in p.extras:
        if extra in ("glasses",):
            continue
        if extra in ("beard", "moustache"):
            EXTRAS[extra](canvas, p)
    canvas.alpha_composite(_lit(over, hair_lit, hair_dark, centre=(104, 48), reach=0.6))
    # A soft light streak on the hair.
    streak = ImageChops.multiply(over, _ellipse((92, 46, 132, 66)))
    shine = Image.new("RGBA", canvas.size, _light(hair, 0.45) + (0,))
    shine.putalpha(streak.point(lambda v: v * 90 // 255).filter(ImageFilter.GaussianBlur(3)))
    canvas.alpha_composite(shine)
    if p.style == "cap":
        extra_cap(canvas, p)
    for extra in p.extras:
        if extra not in ("beard", "moustache"):
            EXTRAS[extra](canvas, p)
    # A little closer than the grid: the figure fills the frame, the shoulders run off its foot.
    return canvas.crop((12, 4, 244, 236)).resize((size, size), Image.LANCZOS)
