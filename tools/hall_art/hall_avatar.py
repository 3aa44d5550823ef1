"""The default avatar (bitmap 162): the face a pop-up shows for a player without a portrait file, a
pale guest figure in a light collar that reads well on the pop-ups' teal."""

from PIL import Image, ImageChops, ImageDraw, ImageFilter

SS = 8  # drawn at 8x and scaled down


def default_avatar(size):
    """A guest figure lit from the upper left: an ivory head, a cool grey-blue jacket over a white
    collar, a soft darker rim; clear around it."""
    big = size * SS
    u = big / 256  # the shapes are laid out on a 256 grid

    def mask(draw_shape):
        m = Image.new("L", (big, big), 0)
        draw_shape(ImageDraw.Draw(m))
        return m

    head = mask(lambda d: d.ellipse((76 * u, 20 * u, 180 * u, 138 * u), fill=255))
    neck = mask(lambda d: d.rounded_rectangle((104 * u, 118 * u, 152 * u, 160 * u), radius=14 * u, fill=255))
    body = mask(lambda d: (d.chord((10 * u, 134 * u, 246 * u, 350 * u), 180, 360, fill=255),
                           d.rectangle((10 * u, 240 * u, 246 * u, 256 * u), fill=255)))
    collar = mask(lambda d: d.polygon([(90 * u, 142 * u), (128 * u, 204 * u), (166 * u, 142 * u),
                                       (152 * u, 138 * u), (128 * u, 170 * u), (104 * u, 138 * u)], fill=255))
    ramp = Image.linear_gradient("L").resize((big, big)).rotate(40, resample=Image.BICUBIC, fillcolor=128)

    def lit(light, dark, shape):
        layer = Image.composite(Image.new("RGB", (big, big), dark), Image.new("RGB", (big, big), light), ramp)
        out = layer.convert("RGBA")
        out.putalpha(shape)
        return out

    canvas = Image.new("RGBA", (big, big), (0, 0, 0, 0))
    canvas.alpha_composite(lit((206, 218, 232), (112, 132, 160), body))
    canvas.alpha_composite(lit((250, 250, 248), (206, 212, 220), collar))
    canvas.alpha_composite(lit((246, 232, 212), (210, 186, 160), neck))
    canvas.alpha_composite(lit((252, 242, 226), (222, 200, 176), head))
    shape = ImageChops.lighter(ImageChops.lighter(head, neck), body)
    rim = ImageChops.subtract(shape, shape.filter(ImageFilter.MinFilter(2 * SS - 1)))
    rim_layer = Image.new("RGBA", (big, big), (60, 76, 100, 255))
    rim_layer.putalpha(rim)
    canvas.alpha_composite(rim_layer)
    return canvas.resize((size, size), Image.LANCZOS)
