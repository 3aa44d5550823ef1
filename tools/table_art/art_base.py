"""Shared helpers of the table art: fonts, supersampled drawing, keyed and alpha output."""

import math
import struct
import subprocess
import zlib

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont, features

SS = 4  # every picture is drawn at 4x and scaled down

MAGENTA = (255, 0, 255)
BLUE_KEY = (0, 0, 255)
GREEN_KEY = (0, 255, 0)

# The felt's mean colour: keyed edges of pictures that lie on the table blend towards it.
FELT = (24, 92, 66)


class Fonts:
    """The faces the art uses, found by fontconfig like every other font of the program."""

    def __init__(self):
        self.ming = self._find("AR PL UMing CN")  # tile glyphs
        self.kai = self._find("AR PL UKai CN")  # brush-written tile glyphs of the Rosewood style
        self.hei = self._find("WenQuanYi Zen Hei")  # captions
        self.sharp = self._find("WenQuanYi Zen Hei Sharp")  # small marks: pixel-made strikes of 12-16 px
        self._cache = {}

    @staticmethod
    def _find(family):
        try:
            out = subprocess.run(["fc-match", "-f", "%{file}\t%{index}", family], check=True,
                                 capture_output=True, text=True).stdout
        except (OSError, subprocess.CalledProcessError) as error:
            raise SystemExit(f"table_art: fc-match cannot find the font {family!r}: {error}")
        path, _, index = out.partition("\t")
        if not path:
            raise SystemExit(f"table_art: no font file for {family!r}")
        return path, int(index or 0)

    def get(self, which, size):
        key = (which, size)
        if key not in self._cache:
            path, index = {"ming": self.ming, "kai": self.kai, "sharp": self.sharp}.get(which, self.hei)
            self._cache[key] = ImageFont.truetype(path, size, index=index)
        return self._cache[key]


def rgba(size, fill=(0, 0, 0, 0)):
    return Image.new("RGBA", size, fill)


def down(img, size):
    """Scales a supersampled picture to its final size with an area filter."""
    return img.resize(size, Image.LANCZOS if img.width >= size[0] * 2 else Image.BICUBIC)


def glyph(draw, centre, text, font, fill, stroke=0, stroke_fill=None, anchor="mm"):
    """Writes text centred on a point; the stroke thickens the light Ming strokes."""
    draw.text(centre, text, font=font, fill=fill, anchor=anchor, stroke_width=stroke,
              stroke_fill=stroke_fill if stroke_fill is not None else fill)


def fit_glyph(img, box, text, font, fill, stroke=0):
    """Writes text centred in box (x0, y0, x1, y1) of img at the font's size, scaled down evenly
    where its ink (stroke included) would pass the box, so a glyph never runs into its neighbour
    or off its face."""
    x0, y0, x1, y1 = box
    pad = stroke + 4
    size = font.size * 2 + 2 * pad
    layer = rgba((size, size))
    glyph(ImageDraw.Draw(layer), (size / 2, size / 2), text, font, fill, stroke=stroke)
    ink = layer.getchannel("A").getbbox()
    if ink is None:
        return
    layer = layer.crop(ink)
    scale = min(1.0, (x1 - x0) / layer.width, (y1 - y0) / layer.height)
    if scale < 1.0:
        layer = layer.resize((max(1, round(layer.width * scale)), max(1, round(layer.height * scale))),
                             Image.LANCZOS)
    img.alpha_composite(layer, (int(round((x0 + x1 - layer.width) / 2)), int(round((y0 + y1 - layer.height) / 2))))


def lerp(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(len(a)))


def vertical_gradient(size, top, bottom):
    w, h = size
    column = Image.new("RGBA", (1, h))
    for y in range(h):
        column.putpixel((0, y), lerp(top, bottom, y / max(1, h - 1)) + ((255,) if len(top) == 3 else ()))
    return column.resize((w, h))


def rounded_mask(size, box, radius):
    mask = Image.new("L", size, 0)
    ImageDraw.Draw(mask).rounded_rectangle(box, radius=radius, fill=255)
    return mask


def paste_fill(img, colour_img, mask):
    """Paints colour_img (an RGBA picture of img's size) through an L mask."""
    img.alpha_composite(Image.composite(colour_img, rgba(img.size), mask))


def radial_light(size, centre, radius, colour, strength):
    """An RGBA layer: colour at the centre fading out at radius (a soft light)."""
    w, h = size
    small = (max(1, w // 8), max(1, h // 8))
    layer = Image.new("L", small, 0)
    cx, cy = centre[0] / 8, centre[1] / 8
    r = radius / 8
    px = layer.load()
    for y in range(small[1]):
        for x in range(small[0]):
            t = max(0.0, 1.0 - math.hypot(x - cx, y - cy) / r)
            px[x, y] = int(255 * strength * t * t * (3 - 2 * t))  # smooth, without a bright peak
    mask = layer.resize(size, Image.BICUBIC).filter(ImageFilter.GaussianBlur(4))
    out = rgba(size, colour + (0,))
    out.putalpha(mask)
    return out


# --- Output ------------------------------------------------------------------------------------

def _opaque_mask(alpha, threshold):
    return alpha.point(lambda v: 255 if v >= threshold else 0)


def _nudge(img, key):
    """The opaque pixels that happen to equal the key (they are moved one step off it)."""
    diff = ImageChops.difference(img.convert("RGB"), Image.new("RGB", img.size, key)).convert("L")
    hit = diff.point(lambda v: 255 if v == 0 else 0)
    return hit


def keyed(img, key, beneath, threshold=110):
    """A 24-bit picture for a colour key: every pixel is the key exactly or opaque. Edge pixels
    are mixed with the colour that lies beneath the picture on the table, never with the key."""
    img = img.convert("RGBA")
    mixed = Image.alpha_composite(Image.new("RGBA", img.size, tuple(beneath) + (255,)), img).convert("RGB")
    hit = _nudge(mixed, key)
    if hit.getbbox():
        bump = (key[0], key[1], key[2] - 1) if key[2] else (key[0], key[1] - 1, key[2])
        mixed.paste(bump, mask=hit)
    out = Image.new("RGB", img.size, key)
    out.paste(mixed, mask=_opaque_mask(img.getchannel("A"), threshold))
    return out


def palette_picture(img, key=None):
    """A 24-bit picture as an 8-bit palette picture, which the game keeps at one byte a pixel.
    With a key, entry 0 is the key colour exactly and only key pixels take it. The other entries
    are chosen for the picture's own colours (by libimagequant where Pillow has it, else by median
    cut) and every other pixel takes its nearest entry. No dithering: at these small errors it would
    only add noise that shimmers in an animation."""
    img = img.convert("RGB")
    key = tuple(key) if key is not None else None
    reserved = [key] if key else []
    room = 256 - len(reserved)
    colours = [rgb for _, rgb in img.getcolors(img.width * img.height) if rgb != key]
    if len(colours) <= room:
        entries = sorted(colours)
    else:
        source = img.convert("RGBA")
        if key:
            # The key pixels stay out of the choice: as clear ones they take one entry of their
            # own, which is dropped.
            differ = ImageChops.difference(img, Image.new("RGB", img.size, key)).convert("L")
            source.putalpha(differ.point(lambda v: 255 if v else 0))
        if features.check("libimagequant"):
            chosen = source.quantize(room + len(reserved), method=Image.Quantize.LIBIMAGEQUANT)
            clear_index = chosen.info.get("transparency") if key else None
        else:
            chosen = source.convert("RGB").quantize(room, method=Image.Quantize.MEDIANCUT)
            clear_index = None
        flat = chosen.getpalette()
        used = {i for _, i in chosen.getcolors(256)}
        entries = sorted({tuple(flat[3 * i:3 * i + 3]) for i in used if i != clear_index} - {key})[:room]
    nearest = _nearest(colours, entries, len(reserved))
    out = Image.new("P", img.size)
    flat = [v for e in reserved + entries for v in e]
    out.putpalette(flat + [0] * (768 - len(flat)))
    out.putdata([0 if p == key else nearest[p] for p in img.getdata()])
    return out


def _nearest(colours, entries, first):
    """Each colour's nearest entry (squared distance; the lower index on a tie), numbered from
    first. Entries are looked up in cubes of 16 levels a side, nearest cubes first."""
    cells = {}
    for i, (r, g, b) in enumerate(entries):
        cells.setdefault((r >> 4, g >> 4, b >> 4), []).append(i)
    out = {}
    for c in colours:
        r, g, b = c
        cr, cg, cb = r >> 4, g >> 4, b >> 4
        best = None
        ring = 0
        while ring < 16:
            for dr in range(-ring, ring + 1):
                for dg in range(-ring, ring + 1):
                    flat = max(abs(dr), abs(dg)) < ring
                    for db in ((-ring, ring) if flat else range(-ring, ring + 1)):
                        for i in cells.get((cr + dr, cg + dg, cb + db), ()):
                            er, eg, eb = entries[i]
                            d = (r - er) * (r - er) + (g - eg) * (g - eg) + (b - eb) * (b - eb)
                            if best is None or (d, i) < best:
                                best = (d, i)
            # Every entry not yet seen lies outside the cubes searched, at least this far away.
            reach = min(min(v - ((cv - ring) << 4) + 1, ((cv + ring + 1) << 4) - v)
                        for v, cv in ((r, cr), (g, cg), (b, cb)))
            if best is not None and best[0] < reach * reach:
                break
            ring += 1
        out[c] = first + best[1]
    return out


def hard_alpha(img, beneath, threshold=110):
    """An RGBA picture whose alpha is 0 or 255 only (a matte may tint it): edge pixels are mixed
    with what lies beneath."""
    img = img.convert("RGBA")
    mixed = Image.alpha_composite(Image.new("RGBA", img.size, tuple(beneath) + (255,)), img)
    mask = _opaque_mask(img.getchannel("A"), threshold)
    out = rgba(img.size)
    out.paste(mixed, mask=mask)
    return out


def pps_bytes(img):
    """The engine's own picture file: one frame, zlib coded. A palette picture is written as one
    plane of indices with its own palette and no colour key (an opaque picture); any other as true
    colour and alpha planes."""
    if img.mode == "P":
        w, h = img.size
        colour = zlib.compress(img.tobytes(), 9)
        decoded = w * h
        flags = 0x04  # own palette
        palette = bytes(img.getpalette()[:768]).ljust(768, b"\0")
        head = b"pps" + struct.pack("<BIHHHHIIIHH", 5, flags, 1, w, h, 0, 256, decoded, 0, 256, 0)
        frame = struct.pack("<HHIIII", 0x01, 0, 0, len(colour), 0, decoded)  # indexed, no alpha plane
        return head + palette + frame + colour
    img = img.convert("RGBA")
    w, h = img.size
    r, g, b, a = img.split()
    bgr = Image.merge("RGB", (b, g, r)).tobytes()
    colour = zlib.compress(bgr, 9)
    alpha = zlib.compress(a.tobytes(), 9)
    flags = 0x01 | 0x08  # transparent, per-pixel alpha
    decoded = w * h * 4
    head = b"pps" + struct.pack("<BIHHHHIIIHH", 5, flags, 1, w, h, 0, 0xFF00FF, decoded, 0, 0, 0)
    frame = struct.pack("<HHIIII", 0x04, 0, 0, len(colour), len(alpha), decoded)
    return head + frame + colour + alpha
