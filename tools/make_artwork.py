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


def mono_entry(img):
    """One black-and-white cursor image: colour table, XOR bits (1 = white) and AND mask
    (1 = transparent), bottom-up; every system draws it the same."""
    w, h = img.size
    px = img.convert("RGBA").load()
    stride = ((w + 31) // 32) * 4
    xor, mask = bytearray(), bytearray()
    for y in range(h - 1, -1, -1):
        xrow, mrow = bytearray(stride), bytearray(stride)
        for x in range(w):
            r, g, b, a = px[x, y]
            bit = 0x80 >> (x % 8)
            if a < 128:
                mrow[x // 8] |= bit
            elif r + g + b > 384:
                xrow[x // 8] |= bit
        xor += xrow
        mask += mrow
    info = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, 1, 0, len(xor) + len(mask), 0, 0, 2, 0)
    palette = bytes((0, 0, 0, 0, 255, 255, 255, 0))
    return info + palette + bytes(xor) + bytes(mask)


def write_cursor(path, img, hotspot):
    data = mono_entry(img)
    w, h = img.size
    out = struct.pack("<HHH", 0, 2, 1)
    out += struct.pack("<BBBBHHII", w % 256, h % 256, 2, 0, hotspot[0], hotspot[1], len(data),
                       6 + 16)
    with open(path, "wb") as f:
        f.write(out + data)


def write_icon(path, images):
    """An .ico file holding the images, one per size."""
    entries = [dib_entry(im) for im in images]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for im, data in zip(images, entries):
        w, h = im.size
        out += struct.pack("<BBBBHHII", w % 256, h % 256, 0, 0, 1, 32, len(data), offset)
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


# The window's outline is CreateRoundRectRgn(0, 0, W, H, 12, 12): it covers columns 0 to W - 2
# and rows 0 to H - 2, and at each corner it leaves out 4, 2, 1 and 1 pixels of the four rows
# nearest the top or bottom. The frame's lines follow exactly that outline.
CORNER_CUT = [4, 2, 1, 1]


def corner_inside(x, y, size):
    """Whether pixel (x, y) of a size-by-size piece lies inside the window, for the piece at the
    window's top-left corner (mirror and flip the coordinates for the others)."""
    if x < 0 or y < 0:
        return False
    return y >= len(CORNER_CUT) or x >= CORNER_CUT[y]


def corner_layers(w, h):
    """The outer and inner line of the frame in a w-by-h piece at the top-left corner: the
    pixels inside the window that touch the outside, and those that touch the outer line."""
    outer, inner = set(), set()
    for y in range(h):
        for x in range(w):
            if corner_inside(x, y, w) and any(not corner_inside(x + dx, y + dy, w)
                                              for dx, dy in ((-1, 0), (0, -1))):
                outer.add((x, y))
    for y in range(h):
        for x in range(w):
            if (corner_inside(x, y, w) and (x, y) not in outer and
                    any((x + dx, y + dy) in outer
                        for dx, dy in ((-1, 0), (0, -1), (-1, -1)))):
                inner.add((x, y))
    return outer, inner


def frame_columns(y):
    """The frame's outer and inner colours at row y of the title bar: a soft bevel down the
    bar that becomes the frame's own two lines on the bar's last row, where the edges start."""
    if y == TITLE_H - 1:
        return FRAME_OUTER, FRAME_INNER
    return FRAME_OUTER, mix(title_row(y), FRAME_INNER, 0.5)


def title_left():
    """The title bar's left end: the frame's two lines come up the side and turn into the
    bar's light top row along the rounded corner."""
    img = title_piece(16)
    px = img.load()
    outer, inner = corner_layers(16, TITLE_H)
    for (x, y) in outer:
        if y > 1 and x < 2:
            px[x, y] = FRAME_OUTER
        elif y > 1:
            px[x, y] = mix(FRAME_OUTER, TITLE_HILITE, 0.5)
        else:
            px[x, y] = TITLE_HILITE
    for (x, y) in inner:
        if y > 1:
            px[x, y] = frame_columns(y)[1]
    for y in range(len(CORNER_CUT)):
        for x in range(CORNER_CUT[y]):
            px[x, y] = FRAME_OUTER  # outside the window
    return img


def title_right():
    """The mirror of the left end, one column further in: columns 13 and 14 lie over the
    right edge (the window's columns W - 3 and W - 2); column 15 is outside the window."""
    left = title_left()
    img = title_piece(16)
    img.paste(left.transpose(Image.FLIP_LEFT_RIGHT).crop((1, 0, 16, TITLE_H)), (0, 0))
    px = img.load()
    for y in range(TITLE_H):
        px[15, y] = px[14, y]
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
    """A bottom corner: the frame's two lines turning round the window's rounded corner, the
    rest transparent. The left one's lines are its columns 0-1 and rows 14-15; the right one
    is its mirror (the window's last visible column is W - 2, its last row H - 2)."""
    img = Image.new("RGBA", (16, 16), (0, 0, 0, 0))
    px = img.load()
    outer, inner = corner_layers(16, 16)
    for layer, colour in ((outer, FRAME_OUTER), (inner, FRAME_INNER)):
        for (x, y) in layer:
            px[x, 15 - y] = colour + (255,)
    if not left_side:
        img = img.transpose(Image.FLIP_LEFT_RIGHT)
    return img


# --- Title-bar marks (10 by 16) ----------------------------------------------------------------

# Each glyph is 7 by 7 pixels in columns 1 to 7 of its mark, its shadow reaching column 8, so
# that the marks' outer columns are the plain title bar. Its top row lies at window row 9
# whatever the mark's own top, so the five marks line up although two sit one pixel higher.
GLYPHS = {
    "close": ["##...##",
              "###.###",
              ".#####.",
              "..###..",
              ".#####.",
              "###.###",
              "##...##"],
    "minimize": [".......",
                 ".......",
                 ".......",
                 ".......",
                 ".......",
                 "#######",
                 "#######"],
    "help": [".####..",
             "##..##.",
             "....##.",
             "...##..",
             "...##..",
             ".......",
             "...##.."],
    "log": ["#####..",
            "#...##.",
            "#.....#",
            "#.###.#",
            "#.....#",
            "#.###.#",
            "#######"],
    "info": ["...##..",
             ".......",
             "..###..",
             "...##..",
             "...##..",
             "...##..",
             "..####."],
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
                if ch == "#":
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
    c.arc((4.5, 1.5, 11.5, 14.5), 0, 360, WHITE, 1.0)
    c.shape("rect", (1.5, 7.5, 14.5, 8.5), WHITE)
    c.shape("rect", (7.5, 1.5, 8.5, 14.5), WHITE)
    return c.result()


def img_adapter(expanded):
    """A network adapter: a blue card with a network socket, and at its lower right the small
    box of a tree, "+" while its entries are hidden and "-" while they are shown."""
    c = Canvas(16, 16)
    c.shape("round", (0, 1, 14, 13), BLUE_LIGHT, BLUE, BLUE_DARK, 1.0, radius=2.5)
    # The socket: a white opening with the latch notch at its foot.
    c.poly([(3, 4), (11, 4), (11, 9), (9, 9), (9, 10), (5, 10), (5, 9), (3, 9)], WHITE)
    c.shape("rect", (4, 5, 10, 6), GREY)
    # The tree box, on whole pixels so its sign stays sharp.
    c.shape("rect", (9, 9, 16, 16), WHITE, GREY_LIGHT, GREY_DARK, 1.0)
    c.shape("rect", (11, 12, 14, 13), BLUE_DARK)
    if not expanded:
        c.shape("rect", (12, 11, 13, 14), BLUE_DARK)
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
    """An entry under an adapter (an address, the identifier): a small white card with two
    lines of text."""
    c = Canvas(16, 16)
    c.shape("round", (2.5, 3.5, 14.5, 12.5), WHITE, GREY_LIGHT, GREY_DARK, 1.0, radius=1.5)
    c.shape("rect", (4.5, 5.5, 6.5, 10.5), BLUE_LIGHT, BLUE)
    c.shape("rect", (7.5, 6.0, 12.5, 7.0), GREY)
    c.shape("rect", (7.5, 9.0, 11.0, 10.0), GREY)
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
    if size < 32:
        # Small: a larger badge with bolder arrows, or they turn to mush.
        c.shape("ellipse", (5.5, 5.5, 16, 16), GREEN_LIGHT, GREEN, GREEN_DARK, 1.0)
        refresh_arrows(c, 10.75, 10.75, 2.7, 1.25, WHITE)
        return c.result()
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


# The pointing hand, one character a pixel: "#" outline, "o" white, "." transparent. The first
# row is row 10 of the cursor; the top of the index finger's outline is the hot spot (10, 10).
HAND = [
    "..........##",
    ".........#oo#",
    ".........#oo#",
    ".........#oo#",
    ".........#oo###",
    ".........#oo#oo###",
    ".........#oo#oo#oo#",
    ".........#oo#oo#oo###",
    ".........#oo#oo#oo#oo#",
    "....##...#oo#oo#oo#oo#",
    "...#oo#..#oo#oo#oo#oo#",
    "...#ooo#.#ooooooooooo#",
    "....#oooooooooooooooo#",
    ".....#ooooooooooooooo#",
    "......#oooooooooooooo#",
    ".......#ooooooooooooo#",
    "........#oooooooooooo#",
    ".........#ooooooooooo#",
    ".........#ooooooooooo#",
    "..........#ooooooooo#",
    "..........###########",
]
HAND_TOP = 10


def hand_cursor():
    """The pointing hand, 32 by 32, crisp black and white like the system's cursors."""
    img = Image.new("RGBA", (32, 32), (0, 0, 0, 0))
    px = img.load()
    for r, row in enumerate(HAND):
        for x, ch in enumerate(row):
            if ch == "#":
                px[x, HAND_TOP + r] = (0, 0, 0, 255)
            elif ch == "o":
                px[x, HAND_TOP + r] = (255, 255, 255, 255)
    return img


# --- Logo ------------------------------------------------------------------------------------


def logo():
    """The provider's logo, 316 by 40: a pale blue card like the buttons, and centred on it the
    globe with the update badge, the name, a thin rule and the two lines of what it does."""
    w, h = 316, 40
    c = Canvas(w, h)
    c.shape("rect", (0, 0, w, h), (250, 251, 255), (204, 210, 255), (136, 140, 170), 1.0)
    name, line1, line2 = "RevEve", "Dynamic DNS", "IPv4 und IPv6 Updates"
    name_w = ImageFont.truetype(SANS_BOLD, 21).getlength(name)
    text_w = max(ImageFont.truetype(SANS_BOLD, 10).getlength(line1),
                 ImageFont.truetype(SANS, 9).getlength(line2))
    total = 32 + 8 + name_w + 10 + 1 + 10 + text_w
    x = round((w - total) / 2)
    layer = c.layer()
    layer.paste(program_icon(32).resize((32 * SS, 32 * SS), Image.NEAREST), (x * SS, 4 * SS))
    c.paste(layer)
    x += 32 + 8
    c.text((x, 20.5), name, SANS_BOLD, 21, BLUE_DARK, anchor="lm")
    x += name_w + 10
    c.shape("rect", (round(x), 9, round(x) + 1, 31), (150, 156, 200))
    x += 1 + 10
    c.text((x, 14.5), line1, SANS_BOLD, 10, BLUE_TEXT, anchor="lm")
    c.text((x, 27), line2, SANS, 9, INK, anchor="lm")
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


def _font(path, size, fallback):
    try:
        return ImageFont.truetype(path, size)
    except OSError:
        return ImageFont.truetype(fallback, size)


def window_mockup(pictures, ipv6):
    """The pictures where the window puts them, with rough stand-ins for its controls, on a
    button face: to judge the artwork in its place. Only for the preview; the real window is
    drawn by the program."""
    W, H = WINDOW_W, WINDOW_H
    face = (240, 240, 240)
    lib = "/usr/share/fonts/truetype/liberation/"
    mono11 = _font(lib + "LiberationMono-Regular.ttf", 11, SANS)
    mono12 = _font(lib + "LiberationMono-Regular.ttf", 12, SANS)
    serif11 = _font(lib + "LiberationSerif-Regular.ttf", 11, SANS)
    sans11 = _font(SANS, 11, SANS)
    win = Image.new("RGBA", (W, H), face + (255,))
    d = ImageDraw.Draw(win)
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
    d.text((10, 6), "Vorlanek RevEve Updater", font=mono11, fill=WHITE)

    def sunken(x, y, w, h):
        d.rectangle([x, y, x + w - 1, y + h - 1], fill=WHITE)
        d.line([(x, y + h - 1), (x, y), (x + w - 1, y)], fill=(160, 160, 160))
        d.line([(x + 1, y + h - 2), (x + 1, y + 1), (x + w - 2, y + 1)], fill=(105, 105, 105))

    for y, text in ((32, "RevEve Domainname"), (84, "RevEve Benutzername"),
                    (136, "RevEve Passwort"), (188, "IPV6 Netzwerk Adapter ID")):
        d.text((12, y), text, font=mono12, fill=(0, 0, 0))
    for y, w, text in ((52, 185, "home.example.net"), (104, 185, "user"), (156, 249, "******")):
        sunken(12, y, w, 21)
        d.text((16, y + 4), text, font=sans11, fill=(0, 0, 0))
    sunken(204, 52, 58, 22)
    d.text((208, 56), "IPV4" if not ipv6 else "IPV6", font=mono11, fill=(0, 0, 0))
    d.rectangle([212, 107, 224, 119], outline=(105, 105, 105), fill=WHITE)
    d.text((228, 105), "Log", font=mono12, fill=(0, 0, 0))

    strip = pictures["imagelist.bmp"]

    def image(index, x, y):
        tile = strip.crop((16 * index, 0, 16 * index + 16, 16)).convert("RGBA")
        px = tile.load()
        for yy in range(16):
            for xx in range(16):
                if px[xx, yy][:3] == MAGENTA:
                    px[xx, yy] = (0, 0, 0, 0)
        win.alpha_composite(tile, (x, y))

    sunken(276, 36, 205, 161)
    for n, (index, text) in enumerate(((7, "home.example.net"), (8, "+office.example.net"),
                                       (9, "cam.example.org"), (10, "old.example.com"))):
        image(index, 280, 40 + 18 * n)
        d.text((299, 42 + 18 * n), text, font=sans11, fill=(0, 0, 0))

    def button(x, y, caption, enabled=True):
        bw, bh = 100, 20
        if enabled:
            v = 190
            for i in range(bh):
                v = v + 3 if v < 252 else v
                d.line([(x, y + i), (x + bw - 1, y + i)], fill=(v, v, 255))
        mask = Image.new("L", (bw, bh), 0)
        ImageDraw.Draw(mask).rounded_rectangle([0, 0, bw - 1, bh - 1], radius=2, fill=255)
        below = Image.new("RGBA", (bw, bh), face + (255,))
        region = win.crop((x, y, x + bw, y + bh))
        win.paste(Image.composite(region, below, mask), (x, y))
        ImageDraw.Draw(win).rounded_rectangle([x, y, x + bw - 1, y + bh - 1], radius=2,
                                              outline=(136, 136, 136))
        colour = (0, 0, 255) if enabled else (136, 136, 136)
        ImageDraw.Draw(win).text((x + bw / 2, y + bh / 2), caption, font=serif11, fill=colour,
                                 anchor="mm")

    button(W - 220, 210, "Konto Speichern")
    button(W - 112, 210, "Konto Loeschen", enabled=False)
    for n, caption in enumerate(("Install Service", "Uninstall Service", "Start Service",
                                 "Stop Service")):
        button(W - 112, 240 + 30 * n, caption, enabled=n in (1, 3))
    d = ImageDraw.Draw(win)

    if ipv6:
        sunken(12, 240, 357, 109)
        rows = [(0, "Ethernet", None, True), (1, "fe80:0000:0000:0000:0211:22ff:fe33:4455", None,
                                               False),
                (1, "2001:0db8:0000:0001:0211:22ff:fe33:4455", 2, False),
                (1, "{4D36E972-E325-11CE-BFC1-08002BE10318}", 4, True),
                (0, "WLAN", None, False)]
        y = 242
        for n, (level, text, kind, last) in enumerate(rows):
            left = 20 if level == 0 else 39
            if level == 0:
                image(5 if n == 0 else 1, 12 + left - 16, y)
            else:
                image(2 if last else 3, 12 + 2, y)
                image(7 if kind == 4 else 4, 12 + left - 16, y)
            colour = (0, 0, 255) if kind in (2, 4) else (0, 0, 0)
            d.text((12 + left + 4, y + 2), text, font=mono12, fill=colour)
            y += 17
    else:
        d.rectangle([12, 240, 368, 348], outline=(128, 128, 128))
        d.text((18, 246), "Server stopped", font=mono12, fill=(0, 0, 0))
        d.text((18, 269), "...", font=mono12, fill=(0, 0, 0))
        win.paste(pictures["logo.bmp"], (12 + 18, 240 + 56))
    # The rounded outline the window gets (12 by 12 corner ellipses).
    mask = Image.new("L", (W, H), 0)
    ImageDraw.Draw(mask).rectangle([0, 0, W - 2, H - 2], fill=255)
    for y, cut in enumerate(CORNER_CUT):
        for yy in (y, H - 2 - y):
            ImageDraw.Draw(mask).line([(0, yy), (cut - 1, yy)], fill=0)
            ImageDraw.Draw(mask).line([(W - 1 - cut, yy), (W - 2, yy)], fill=0)
    out = Image.new("RGBA", (W, H), (58, 110, 165, 255))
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
        write_cursor(os.path.join(out, name), img, hotspot)
    if "--preview" in argv:
        pictures["__mockup"] = window_mockup(pictures, ipv6=False)
        preview(pictures, os.path.join(out, "preview.png"))
        pictures["__mockup"].convert("RGB").save(os.path.join(out, "mockup.png"))
        window_mockup(pictures, ipv6=True).convert("RGB").save(
            os.path.join(out, "mockup_ipv6.png"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
