"""Shared helpers of the table art: fonts, supersampled drawing, keyed and alpha output."""

import math
import struct
import subprocess
import zlib

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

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
            path, index = {"ming": self.ming, "kai": self.kai}.get(which, self.hei)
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
    """The engine's own picture file: one true-colour frame, zlib colour and alpha planes."""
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
