#!/usr/bin/env python3
"""Draws every picture of the configuration program's resources.

    make_artwork.py OUT_DIR            writes the .bmp, .ico and .cur files the .rc names
    make_artwork.py OUT_DIR --preview  also writes preview.png, every picture enlarged
    make_artwork.py --list             names the files it writes, one a line (for the build)

The pictures are drawn from code so the build makes them and no binary artwork is kept in the
repository. The output is byte for byte the same on every run (no time stamps, no randomness).

Style: the window is the system's button face colour with a deep blue title bar and a two
pixel blue frame; buttons are pale blue gradients with blue captions. The pictures use the same
blues, a fresh green for "working", amber for warnings and red for errors, each with a darker
outline of its own hue and a gentle top-to-bottom gradient.
"""
import os
import struct
import sys

from PIL import Image, ImageDraw, ImageFont

SS = 8  # supersampling factor for smooth shapes

# --- Palette ---------------------------------------------------------------------------------

WHITE = (255, 255, 255)
MAGENTA = (255, 0, 255)  # transparent colour of the image list strip
BLUE_TEXT = (0, 0, 255)  # the blue of captions and titles

# Title bar: a vertical gradient of the button blue's hue, light edge on top.
TITLE_TOP = (96, 108, 232)
TITLE_BOTTOM = (40, 50, 178)
TITLE_HILITE = (150, 160, 250)
FRAME_OUTER = (28, 34, 128)  # the outer line of the frame
FRAME_INNER = (76, 88, 214)  # the inner line of the frame

BLUE_LIGHT = (120, 150, 245)
BLUE = (46, 92, 220)
BLUE_DARK = (20, 44, 140)
GREEN_LIGHT = (120, 214, 96)
GREEN = (44, 160, 52)
GREEN_DARK = (22, 96, 30)
AMBER_LIGHT = (255, 220, 90)
AMBER = (240, 170, 20)
AMBER_DARK = (150, 96, 0)
RED_LIGHT = (240, 110, 100)
RED = (206, 40, 36)
RED_DARK = (120, 16, 16)
GREY_LIGHT = (224, 226, 232)
GREY = (168, 172, 184)
GREY_DARK = (104, 108, 122)
INK = (60, 64, 80)

WINDOW_W, WINDOW_H = 491, 362
TITLE_H = 25


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def title_row(y):
    """Colour of row y of the title bar."""
    if y == 0:
        return TITLE_HILITE
    if y == TITLE_H - 1:
        return FRAME_OUTER
    return mix(TITLE_TOP, TITLE_BOTTOM, (y - 1) / (TITLE_H - 3))


# --- File writers ----------------------------------------------------------------------------


def write_bmp(path, img):
    """24-bit bottom-up BMP without colour table: what LoadImage and windres expect."""
    img = img.convert("RGB")
    w, h = img.size
    stride = (w * 3 + 3) & ~3
    px = img.load()
    rows = []
    for y in range(h - 1, -1, -1):
        row = bytearray()
        for x in range(w):
            r, g, b = px[x, y]
            row += bytes((b, g, r))
        row += b"\0" * (stride - w * 3)
        rows.append(bytes(row))
    data = b"".join(rows)
    header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(data), 0, 0, 14 + 40)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)


def dib_entry(img):
    """One icon or cursor image: 32-bit colour with alpha plus the 1-bit AND mask, bottom-up.
    Systems without alpha blending use the mask; fully transparent pixels are black so the
    XOR step leaves the screen as it is."""
    img = img.convert("RGBA")
    w, h = img.size
    px = img.load()
    color = bytearray()
    for y in range(h - 1, -1, -1):
        for x in range(w):
            r, g, b, a = px[x, y]
            if a == 0:
                r = g = b = 0
            color += bytes((b, g, r, a))
    mask_stride = ((w + 31) // 32) * 4
    mask = bytearray()
    for y in range(h - 1, -1, -1):
        row = bytearray(mask_stride)
        for x in range(w):
            if px[x, y][3] < 128:
                row[x // 8] |= 0x80 >> (x % 8)
        mask += row
    info = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, 32, 0, len(color) + len(mask), 0, 0,
                       0, 0)
    return info + bytes(color) + bytes(mask)


def write_icon(path, images, hotspot=None):
    """An .ico file of several sizes, or a .cur file when a hot spot is given."""
    kind = 2 if hotspot else 1
    entries = [dib_entry(im) for im in images]
    out = struct.pack("<HHH", 0, kind, len(images))
    offset = 6 + 16 * len(images)
    for im, data in zip(images, entries):
        w, h = im.size
        if hotspot:
            planes, bits = hotspot
        else:
            planes, bits = 1, 32
        out += struct.pack("<BBBBHHII", w % 256, h % 256, 0, 0, planes, bits, len(data), offset)
        offset += len(data)
    with open(path, "wb") as f:
        f.write(out + b"".join(entries))


# --- Drawing helpers -------------------------------------------------------------------------


class Canvas:
    """An RGBA picture drawn SS times larger and reduced at the end, for smooth edges.
    Coordinates are in final pixels (floats allowed)."""

    def __init__(self, w, h):
        self.w, self.h = w, h
        self.img = Image.new("RGBA", (w * SS, h * SS), (0, 0, 0, 0))

    def layer(self):
        return Image.new("RGBA", self.img.size, (0, 0, 0, 0))

    def paste(self, layer):
        self.img = Image.alpha_composite(self.img, layer)

    def box(self, x0, y0, x1, y1):
        return [round(x0 * SS), round(y0 * SS), round(x1 * SS) - 1, round(y1 * SS) - 1]

    def shape(self, kind, rect, fill_top, fill_bottom=None, outline=None, width=1.0,
              radius=0):
        """A filled ellipse, rectangle or rounded rectangle with a vertical gradient and an
        outline drawn inside its edge."""
        fill_bottom = fill_bottom or fill_top
        mask = Image.new("L", self.img.size, 0)
        d = ImageDraw.Draw(mask)
        self._draw(d, kind, self.box(*rect), radius * SS, 255)
        grad = self.gradient(rect[1], rect[3], fill_top, fill_bottom)
        layer = self.layer()
        layer.paste(grad, (0, 0), mask)
        if outline:
            inner = Image.new("L", self.img.size, 0)
            di = ImageDraw.Draw(inner)
            x0, y0, x1, y1 = rect
            self._draw(di, kind, self.box(x0 + width, y0 + width, x1 - width, y1 - width),
                       max(0, radius - width) * SS, 255)
            ring = Image.new("L", self.img.size, 0)
            ring.paste(mask, (0, 0))
            ring.paste(0, (0, 0), inner)
            layer.paste(Image.new("RGBA", self.img.size, outline + (255,)), (0, 0), ring)
        self.paste(layer)

    @staticmethod
    def _draw(d, kind, box, radius, fill):
        if kind == "ellipse":
            d.ellipse(box, fill=fill)
        elif kind == "round":
            d.rounded_rectangle(box, radius=radius, fill=fill)
        else:
            d.rectangle(box, fill=fill)

    def gradient(self, y0, y1, top, bottom):
        g = Image.new("RGBA", self.img.size)
        d = ImageDraw.Draw(g)
        span = max(1, (y1 - y0) * SS)
        for yy in range(self.img.size[1]):
            t = min(1.0, max(0.0, (yy - y0 * SS) / span))
            d.line([(0, yy), (self.img.size[0], yy)], fill=mix(top, bottom, t) + (255,))
        return g

    def poly(self, points, fill, alpha=255):
        layer = self.layer()
        d = ImageDraw.Draw(layer)
        d.polygon([(x * SS, y * SS) for x, y in points], fill=fill + (alpha,))
        self.paste(layer)

    def line(self, points, fill, width, alpha=255, round_caps=True):
        layer = self.layer()
        d = ImageDraw.Draw(layer)
        pts = [(x * SS, y * SS) for x, y in points]
        d.line(pts, fill=fill + (alpha,), width=round(width * SS), joint="curve")
        if round_caps:
            r = width * SS / 2
            for x, y in (pts[0], pts[-1]):
                d.ellipse([x - r, y - r, x + r, y + r], fill=fill + (alpha,))
        self.paste(layer)

    def arc(self, rect, start, end, fill, width):
        layer = self.layer()
        d = ImageDraw.Draw(layer)
        d.arc(self.box(*rect), start, end, fill=fill + (255,), width=round(width * SS))
        self.paste(layer)

    def text(self, xy, text, font_path, size, fill, anchor="mm"):
        layer = self.layer()
        d = ImageDraw.Draw(layer)
        font = ImageFont.truetype(font_path, round(size * SS))
        d.text((xy[0] * SS, xy[1] * SS), text, font=font, fill=fill + (255,), anchor=anchor)
        self.paste(layer)

    def result(self):
        return self.img.resize((self.w, self.h), Image.BOX)


def on_background(rgba, bg):
    """Flattens a picture onto a plain colour."""
    base = Image.new("RGBA", rgba.size, bg + (255,))
    return Image.alpha_composite(base, rgba).convert("RGB")


FONT_DIR = "/usr/share/fonts/truetype/dejavu"
SANS_BOLD = os.path.join(FONT_DIR, "DejaVuSans-Bold.ttf")
SANS = os.path.join(FONT_DIR, "DejaVuSans.ttf")
SERIF_BOLD = os.path.join(FONT_DIR, "DejaVuSerif-Bold.ttf")


# --- Frame and title bar ---------------------------------------------------------------------


def title_piece(w):
    img = Image.new("RGB", (w, TITLE_H))
    d = ImageDraw.Draw(img)
    for y in range(TITLE_H):
        d.line([(0, y), (w - 1, y)], fill=title_row(y))
    return img


def title_left():
    img = title_piece(16)
    px = img.load()
    for y in range(1, TITLE_H):
        px[0, y] = FRAME_OUTER
        px[1, y] = mix(title_row(y), FRAME_INNER, 0.5)
    return img


def title_right():
    img = title_piece(16)
    px = img.load()
    for y in range(1, TITLE_H):
        px[13, y] = mix(title_row(y), FRAME_INNER, 0.5)
        px[14, y] = FRAME_OUTER
        px[15, y] = FRAME_OUTER
    return img


def edge_vertical(left_side):
    img = Image.new("RGB", (2, 25))
    d = ImageDraw.Draw(img)
    outer, inner = (0, 1) if left_side else (1, 0)
    d.line([(outer, 0), (outer, 24)], fill=FRAME_OUTER)
    d.line([(inner, 0), (inner, 24)], fill=FRAME_INNER)
    return img


def edge_bottom():
    img = Image.new("RGB", (25, 2))
    d = ImageDraw.Draw(img)
    d.line([(0, 0), (24, 0)], fill=FRAME_INNER)
    d.line([(0, 1), (24, 1)], fill=FRAME_OUTER)
    return img


def corner(left_side):
    """The bottom corner: the two frame lines turning round the window's rounded corner.
    The window's outline has corner ellipses of 12 by 12 pixels."""
    c = Canvas(16, 16)
    # Outer line: quarter ring between radius 6 and 5, inner line between 5 and 4, centred so
    # that the vertical line lies in columns 0-1 and the horizontal one in rows 14-15.
    cx, cy = 6.0, 10.0
    rings = [(6.0, FRAME_OUTER), (5.0, FRAME_INNER)]
    layer = c.layer()
    d = ImageDraw.Draw(layer)
    for r, col in rings:
        box = [(cx - r) * SS, (cy - r) * SS, (cx + r) * SS - 1, (cy + r) * SS - 1]
        d.pieslice(box, 90, 180, fill=col + (255,))
    # Clear the inside of the inner ring.
    r = 4.0
    box = [(cx - r) * SS, (cy - r) * SS, (cx + r) * SS - 1, (cy + r) * SS - 1]
    d.pieslice(box, 90, 180, fill=(0, 0, 0, 0))
    # Straight parts.
    d.rectangle([0, 0, 1 * SS - 1, cy * SS - 1], fill=FRAME_OUTER + (255,))
    d.rectangle([1 * SS, 0, 2 * SS - 1, cy * SS - 1], fill=FRAME_INNER + (255,))
    d.rectangle([cx * SS, 15 * SS, 16 * SS - 1, 16 * SS - 1], fill=FRAME_OUTER + (255,))
    d.rectangle([cx * SS, 14 * SS, 16 * SS - 1, 15 * SS - 1], fill=FRAME_INNER + (255,))
    c.paste(layer)
    img = c.result()
    if not left_side:
        img = img.transpose(Image.FLIP_LEFT_RIGHT)
    return img


# --- Title-bar marks (10 by 16) ----------------------------------------------------------------

# Each glyph is 8 by 8 pixels; its top row lies at window row 9 whatever the mark's own top, so
# that the five marks line up although two of them sit one pixel higher.
GLYPHS = {
    "close": ["XX....XX",
              "XXX..XXX",
              ".XXXXXX.",
              "..XXXX..",
              "..XXXX..",
              ".XXXXXX.",
              "XXX..XXX",
              "XX....XX"],
    "minimize": ["........",
                 "........",
                 "........",
                 "........",
                 "........",
                 "........",
                 "XXXXXXXX",
                 "XXXXXXXX"],
    "help": [".XXXXX..",
             "XX...XX.",
             ".....XX.",
             "....XX..",
             "...XX...",
             "...XX...",
             "........",
             "...XX..."],
    "log": ["XXXXX...",
            "X...XX..",
            "X.XX.XX.",
            "X.....X.",
            "X.XXX.X.",
            "X.....X.",
            "X.XXX.X.",
            "XXXXXXX."],
    "info": ["...XX...",
             "...XX...",
             "........",
             "..XXX...",
             "...XX...",
             "...XX...",
             "...XX...",
             "..XXXX.."],
}
GLYPH_TOP = 9  # window row of a glyph's first row


def mark(name, top):
    img = Image.new("RGB", (10, 16))
    px = img.load()
    for y in range(16):
        for x in range(10):
            px[x, y] = title_row(top + y)
    glyph = GLYPHS[name]
    gy = GLYPH_TOP - top
    # A soft shadow one pixel down and right, then the white glyph.
    for dy, dx, colour, t in ((1, 1, FRAME_OUTER, 0.55), (0, 0, WHITE, 1.0)):
        for r, row in enumerate(glyph):
            for c, ch in enumerate(row):
                if ch == "X":
                    x, y = 1 + c + dx, gy + r + dy
                    if 0 <= x < 10 and 0 <= y < 16:
                        px[x, y] = mix(px[x, y], colour, t)
    return img


# --- Image list (eleven 16 by 16 images) -----------------------------------------------------


def badge(c, top, bottom, outline):
    c.shape("ellipse", (0.5, 0.5, 15.5, 15.5), top, bottom, outline, 1.0)


def img_globe():
    c = Canvas(16, 16)
    badge(c, BLUE_LIGHT, BLUE, BLUE_DARK)
    c.arc((4.5, 1.5, 11.5, 14.5), 0, 360, WHITE, 0.9)
    c.line([(1.8, 8), (14.2, 8)], WHITE, 0.9, round_caps=False)
    c.line([(8, 1.5), (8, 14.5)], WHITE, 0.9, round_caps=False)
    return c.result()


def img_adapter(expanded):
    """A network adapter: a card with a port, and a small chevron that says open or closed."""
    c = Canvas(16, 16)
    c.shape("round", (4.5, 2.5, 15.5, 13.5), BLUE_LIGHT, BLUE, BLUE_DARK, 1.0, radius=2)
    # The network port.
    c.shape("rect", (7.5, 5.5, 12.5, 10.5), WHITE, GREY_LIGHT, BLUE_DARK, 1.0)
    c.shape("rect", (9, 10.5, 11, 11.8), BLUE_DARK)
    if expanded:
        c.poly([(0.2, 6.0), (4.2, 6.0), (2.2, 9.5)], INK)
    else:
        c.poly([(0.8, 5.8), (3.9, 8.0), (0.8, 10.2)], INK)
    return c.result()


def img_branch(last):
    """Tree lines: a dotted line from the top down to the middle (and on for a sibling),
    then right to the entry's picture."""
    img = Image.new("RGBA", (16, 16), (0, 0, 0, 0))
    px = img.load()
    dot = GREY_DARK + (255,)
    x = 7
    bottom = 8 if last else 15
    for y in range(0, bottom + 1, 2):
        px[x, y] = dot
    for xx in range(x + 2, 16, 2):
        px[xx, 8] = dot
    return img


def img_entry():
    """An address entry: a small grey tag."""
    c = Canvas(16, 16)
    c.shape("round", (3.5, 5.5, 14.5, 11.5), WHITE, GREY_LIGHT, GREY_DARK, 1.0, radius=1.5)
    c.shape("rect", (5.5, 7.5, 12.5, 8.5), GREY)
    c.shape("rect", (5.5, 9.0, 10.5, 10.0), GREY)
    return c.result()


def img_check():
    """Success, and the adapter identifier that can be chosen: a green badge with a tick."""
    c = Canvas(16, 16)
    badge(c, GREEN_LIGHT, GREEN, GREEN_DARK)
    c.line([(4.3, 8.2), (6.9, 10.8), (11.8, 5.2)], WHITE, 2.0)
    return c.result()


def img_clock():
    c = Canvas(16, 16)
    badge(c, WHITE, GREY_LIGHT, GREY_DARK)
    c.line([(8, 4), (8, 8.3), (11, 9.8)], INK, 1.3)
    return c.result()


def img_no_info():
    """No information yet: a grey badge with three dots."""
    c = Canvas(16, 16)
    badge(c, GREY_LIGHT, GREY, GREY_DARK)
    for x in (4.6, 8.0, 11.4):
        c.shape("ellipse", (x - 1.1, 6.9, x + 1.1, 9.1), WHITE)
    return c.result()


def img_warning():
    c = Canvas(16, 16)
    layer_pts = [(8, 0.6), (15.6, 14.6), (0.4, 14.6)]
    c.poly(layer_pts, AMBER_DARK)
    c.poly([(8, 2.6), (14.0, 13.6), (2.0, 13.6)], AMBER)
    c.poly([(8, 2.6), (11.0, 8.1), (5.0, 8.1)], AMBER_LIGHT, alpha=140)
    c.shape("round", (7.1, 5.4, 8.9, 10.4), INK, radius=0.9)
    c.shape("ellipse", (7.05, 11.1, 8.95, 13.0), INK)
    return c.result()


def img_error():
    c = Canvas(16, 16)
    badge(c, RED_LIGHT, RED, RED_DARK)
    c.line([(5.3, 5.3), (10.7, 10.7)], WHITE, 2.0)
    c.line([(10.7, 5.3), (5.3, 10.7)], WHITE, 2.0)
    return c.result()


# Index -> (meaning, picture). 0 and 6 are not used by the program; they are kept in the same
# style so the list is complete.
IMAGE_LIST = [
    ("spare: domain", img_globe),
    ("adapter, collapsed", lambda: img_adapter(False)),
    ("last branch", lambda: img_branch(True)),
    ("branch with a following sibling", lambda: img_branch(False)),
    ("plain entry", img_entry),
    ("adapter, expanded", lambda: img_adapter(True)),
    ("spare: waiting", img_clock),
    ("success / adapter identifier that can be chosen", img_check),
    ("no information yet", img_no_info),
    ("warning", img_warning),
    ("error", img_error),
]


def image_strip(images):
    """The image list as one 24-bit strip; magenta is transparent. Half-transparent edge pixels
    are blended with white, the background of the list and the tree."""
    strip = Image.new("RGB", (16 * len(images), 16), MAGENTA)
    for i, im in enumerate(images):
        px = im.load()
        for y in range(16):
            for x in range(16):
                r, g, b, a = px[x, y]
                if a >= 64:
                    strip.putpixel((16 * i + x, y), mix(WHITE, (r, g, b), a / 255))
    return strip


# --- Icons and cursor ------------------------------------------------------------------------


def refresh_arrows(c, cx, cy, r, width, colour):
    """Two circular arrows chasing each other: the updater's sign."""
    box = (cx - r, cy - r, cx + r, cy + r)
    head = width * 1.9
    for start in (200, 20):
        end = start + 125
        c.arc(box, start, end, colour, width)
        import math
        a = math.radians(end)
        tip = (cx + r * math.cos(a), cy + r * math.sin(a))
        # Tangent direction (clockwise in screen coordinates).
        tx, ty = -math.sin(a), math.cos(a)
        nx, ny = math.cos(a), math.sin(a)
        c.poly([(tip[0] + tx * head, tip[1] + ty * head),
                (tip[0] + nx * head * 0.95 - tx * head * 0.2,
                 tip[1] + ny * head * 0.95 - ty * head * 0.2),
                (tip[0] - nx * head * 0.95 - tx * head * 0.2,
                 tip[1] - ny * head * 0.95 - ty * head * 0.2)], colour)


def tray_green(size):
    c = Canvas(size, size)
    s = size / 16
    c.shape("ellipse", (0.5 * s, 0.5 * s, size - 0.5 * s, size - 0.5 * s), GREEN_LIGHT, GREEN,
            GREEN_DARK, max(1.0, s * 0.9))
    refresh_arrows(c, size / 2, size / 2, 4.1 * s, 1.5 * s, WHITE)
    return c.result()


def program_icon(size):
    """A blue globe with the green update badge at its lower right."""
    c = Canvas(size, size)
    s = size / 32
    g = (1 * s, 1 * s, 27 * s, 27 * s)
    c.shape("ellipse", g, BLUE_LIGHT, BLUE, BLUE_DARK, max(1.0, 1.2 * s))
    w = max(0.9, 1.3 * s)
    cx, cy, r = 14 * s, 14 * s, 13 * s
    c.arc((cx - r * 0.45, cy - r + 1.2 * s, cx + r * 0.45, cy + r - 1.2 * s), 0, 360, WHITE, w)
    c.line([(cx, cy - r + 1.5 * s), (cx, cy + r - 1.5 * s)], WHITE, w, round_caps=False)
    c.line([(cx - r + 1.5 * s, cy), (cx + r - 1.5 * s, cy)], WHITE, w, round_caps=False)
    if size >= 32:
        for dy in (-6.5 * s, 6.5 * s):
            half = (r * r - dy * dy) ** 0.5 - 1.6 * s
            c.line([(cx - half, cy + dy), (cx + half, cy + dy)], WHITE, w, round_caps=False)
    b = (15 * s, 15 * s, 31.5 * s, 31.5 * s)
    c.shape("ellipse", b, GREEN_LIGHT, GREEN, GREEN_DARK, max(1.0, 1.1 * s))
    refresh_arrows(c, 23.25 * s, 23.25 * s, 4.3 * s, 1.6 * s, WHITE)
    return c.result()


def info_icon():
    """Icon 201: a blue letter i in a white speech bubble, 32 by 32."""
    c = Canvas(32, 32)
    # Bubble body and tail, outlined in grey blue.
    outline = (90, 100, 140)
    c.shape("ellipse", (1, 1, 31, 25), outline)
    c.poly([(7, 19), (14, 22), (5, 30.5)], outline)
    c.shape("ellipse", (2.2, 2.2, 29.8, 23.8), WHITE, (226, 232, 250))
    c.poly([(8.2, 19.2), (13.0, 21.6), (6.8, 28.0)], (228, 233, 250))
    # The i.
    c.shape("ellipse", (14.0, 5.0, 18.0, 9.0), BLUE_TEXT, BLUE)
    c.shape("round", (14.2, 10.5, 17.8, 20.5), BLUE_TEXT, BLUE, radius=0.8)
    c.shape("rect", (12.5, 10.5, 16, 12.0), BLUE_TEXT)
    c.shape("rect", (12.5, 19.0, 19.5, 20.5), BLUE)
    return c.result()


def hand_cursor():
    """The pointing hand, 32 by 32, its index finger's tip at the hot spot (10, 10)."""
    c = Canvas(32, 32)
    black, white = (0, 0, 0), WHITE
    # Shapes in final pixels; drawn black one pixel larger, then white inside.
    def hand(grow, colour):
        g = grow
        c.shape("round", (8.5 - g, 9.5 - g, 12.5 + g, 22 + g), colour, radius=2 + g)  # index
        c.shape("round", (12 - g, 15 - g, 16 + g, 23 + g), colour, radius=2 + g)  # middle
        c.shape("round", (15.5 - g, 16 - g, 19.5 + g, 23.5 + g), colour, radius=2 + g)  # ring
        c.shape("round", (19 - g, 17.5 - g, 22.5 + g, 24.5 + g), colour, radius=1.8 + g)  # little
        c.shape("round", (8.5 - g, 20 - g, 22.5 + g, 30 + g), colour, radius=3 + g)  # palm
        c.poly([(8.6 - g, 27 + g), (3.6 - g * 1.2, 20.5 - g * 0.2), (5.0 - g * 0.4, 18.2 - g),
                (7.4 + g * 0.2, 18.6 - g), (9.0, 21)], colour)  # thumb
    hand(1.0, black)
    hand(0.0, white)
    # Finger creases.
    for x, y0, y1 in ((12.25, 18.5, 22), (15.75, 19, 22.5), (19.25, 20, 23.5)):
        c.line([(x, y0), (x, y1)], black, 0.7, round_caps=False)
    img = c.result()
    # Cursors stay crisp: every pixel is either fully there or not.
    px = img.load()
    for y in range(32):
        for x in range(32):
            r, g, b, a = px[x, y]
            if a < 110:
                px[x, y] = (0, 0, 0, 0)
            else:
                v = 0 if (r + g + b) / 3 < 128 else 255
                px[x, y] = (v, v, v, 255)
    return img


# --- Logo ------------------------------------------------------------------------------------


def logo():
    """The provider's logo, 316 by 40: a pale blue card like the buttons, a globe with the
    update badge, and the name."""
    w, h = 316, 40
    c = Canvas(w, h)
    c.shape("rect", (0, 0, w, h), (250, 251, 255), (204, 210, 255), (136, 140, 170), 1.0)
    icon = program_icon(32)
    layer = c.layer()
    layer.paste(icon.resize((32 * SS, 32 * SS), Image.NEAREST), (6 * SS, 4 * SS))
    c.paste(layer)
    c.text((46, 20.5), "RevEve", SANS_BOLD, 21, BLUE_DARK, anchor="lm")
    c.text((140, 14.5), "Dynamic DNS", SANS_BOLD, 10, BLUE_TEXT, anchor="lm")
    c.text((140, 27), "IPv4 und IPv6 Updates", SANS, 9, INK, anchor="lm")
    return on_background(c.result(), WHITE)


# --- Output ----------------------------------------------------------------------------------

BITMAPS = {
    "title_left.bmp": title_left,
    "title_right.bmp": title_right,
    "title_middle.bmp": lambda: title_piece(35),
    "edge_left.bmp": lambda: edge_vertical(True),
    "edge_right.bmp": lambda: edge_vertical(False),
    "edge_bottom.bmp": edge_bottom,
    "mark_close.bmp": lambda: mark("close", 6),
    "mark_minimize.bmp": lambda: mark("minimize", 6),
    "mark_help.bmp": lambda: mark("help", 6),
    "mark_log.bmp": lambda: mark("log", 5),
    "mark_info.bmp": lambda: mark("info", 5),
    "logo.bmp": logo,
    "imagelist.bmp": lambda: image_strip([f() for _, f in IMAGE_LIST]),
}

ICONS = {
    "corner_left.ico": lambda: [corner(True)],
    "corner_right.ico": lambda: [corner(False)],
    "traygreen.ico": lambda: [tray_green(16), tray_green(32)],
    "info.ico": lambda: [info_icon()],
    "program.ico": lambda: [program_icon(16), program_icon(32), program_icon(48)],
}

CURSORS = {
    "hand.cur": (hand_cursor, (10, 10)),
}


def window_mockup(pictures):
    """The frame pieces where the window puts them, on a button face, to judge them together."""
    face = (240, 240, 240)
    win = Image.new("RGBA", (WINDOW_W, WINDOW_H), face + (255,))
    W, H = WINDOW_W, WINDOW_H
    win.paste(pictures["title_left.bmp"], (0, 0))
    win.paste(pictures["title_middle.bmp"].resize((W - 32, TITLE_H)), (16, 0))
    win.paste(pictures["title_right.bmp"], (W - 16, 0))
    win.paste(pictures["edge_left.bmp"].resize((2, H - 40)), (0, 24))
    win.paste(pictures["edge_right.bmp"].resize((2, H - 35)), (W - 3, 24))
    win.paste(pictures["edge_bottom.bmp"].resize((W - 32, 2)), (16, H - 3))
    for name, pos in (("corner_left.ico", (0, H - 17)), ("corner_right.ico", (W - 17, H - 17))):
        win.alpha_composite(pictures[name][0], pos)
    for name, pos in (("mark_close.bmp", (472, 6)), ("mark_minimize.bmp", (458, 6)),
                      ("mark_help.bmp", (446, 6)), ("mark_log.bmp", (434, 5)),
                      ("mark_info.bmp", (422, 5))):
        win.paste(pictures[name], pos)
    win.paste(pictures["logo.bmp"], (12 + 18, 240 + 56))
    # The rounded outline the window gets (12 by 12 corner ellipses).
    mask = Image.new("L", (W, H), 0)
    ImageDraw.Draw(mask).rounded_rectangle([0, 0, W - 1, H - 1], radius=6, fill=255)
    out = Image.new("RGBA", (W, H), (255, 255, 255, 255))
    out.paste(win, (0, 0), mask)
    return out


def preview(pictures, path):
    scale = 4
    items = []
    for name in list(BITMAPS) + list(ICONS) + list(CURSORS):
        pic = pictures[name]
        for im in (pic if isinstance(pic, list) else [pic]):
            items.append((name, im.convert("RGBA")))
    pad = 12
    font = ImageFont.truetype(SANS, 12)
    sheet_w = 1600
    x = y = pad
    row_h = 0
    placed = []
    for name, im in items:
        s = scale if im.size[0] <= 64 else 2
        w, h = im.size[0] * s, im.size[1] * s
        if x + w + pad > sheet_w:
            x, y = pad, y + row_h + pad + 16
            row_h = 0
        placed.append((name, im, s, x, y))
        x += max(w, 90) + pad
        row_h = max(row_h, h)
    mock = pictures["__mockup"]
    total_h = y + row_h + pad + 16 + mock.size[1] * 2 + pad
    sheet = Image.new("RGBA", (sheet_w, total_h), (240, 240, 240, 255))
    d = ImageDraw.Draw(sheet)
    for name, im, s, x, y in placed:
        big = im.resize((im.size[0] * s, im.size[1] * s), Image.NEAREST)
        # A checker behind transparent pictures.
        checker = Image.new("RGBA", big.size, (255, 255, 255, 255))
        cd = ImageDraw.Draw(checker)
        for cy in range(0, big.size[1], 8):
            for cx in range(0, big.size[0], 8):
                if (cx // 8 + cy // 8) % 2:
                    cd.rectangle([cx, cy, cx + 7, cy + 7], fill=(220, 220, 220, 255))
        sheet.alpha_composite(Image.alpha_composite(checker, big), (x, y))
        d.text((x, y + big.size[1] + 2), name, fill=(0, 0, 0), font=font)
    sheet.alpha_composite(mock.resize((mock.size[0] * 2, mock.size[1] * 2), Image.NEAREST),
                          (pad, total_h - mock.size[1] * 2 - pad))
    sheet.convert("RGB").save(path)


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    if argv[1] == "--list":
        print("\n".join(list(BITMAPS) + list(ICONS) + list(CURSORS)))
        return 0
    out = argv[1]
    os.makedirs(out, exist_ok=True)
    pictures = {}
    for name, make in BITMAPS.items():
        img = make()
        pictures[name] = img
        write_bmp(os.path.join(out, name), img)
    for name, make in ICONS.items():
        imgs = make()
        pictures[name] = imgs
        write_icon(os.path.join(out, name), imgs)
    for name, (make, hotspot) in CURSORS.items():
        img = make()
        pictures[name] = img
        write_icon(os.path.join(out, name), [img], hotspot)
    if "--preview" in argv:
        pictures["__mockup"] = window_mockup(pictures)
        preview(pictures, os.path.join(out, "preview.png"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
