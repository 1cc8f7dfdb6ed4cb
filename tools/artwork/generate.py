#!/usr/bin/python3
"""Draws Zalt's editor artwork and writes its PNGs to resources/img.

Needs Debian's python3-cairo and python3-numpy (run it with /usr/bin/python3)
and the DejaVu fonts. The output is deterministic: textures use a fixed
random seed, and the same zlib gives the same bytes.

    /usr/bin/python3 tools/artwork/generate.py [--out DIR] [--preview FILE]

Every picture is drawn twice from the same drawing code: at 1x (NAME.png)
and at 2x (NAME@2x.png, twice as many pixels each way) for high-density
screens. All geometry below is in 1x pixels; the 2x pass only sets cairo's
device scale, so both sets line up exactly.

Strips of several frames are written with every frame compressed on its
own: the deflate stream is fully flushed at each frame boundary, a frame's
first row uses a filter that needs no row above it, and a private chunk
"frIX" (frame count, then each frame's byte offset in the zlib stream of the
one IDAT chunk) lets the editor inflate only the frames it shows. Any PNG
reader still sees an ordinary image with the same pixels.

--preview also writes the editor as it appears at its default settings
(knobs at their default frames, needle at 0 VU), for looking at the result;
the 2x preview goes next to it with "@2x" before the extension.

Geometry comes from the editor layout: the control rectangles below must
match the ones the editor places its controls at.

VU scale calibration
--------------------
The meter control places the needle's left edge at x = 55 + trunc(190 * n),
where n is the needle value from the level meter:

    raw = 7.943282347242489 * level      (Input and Output modes; +18 dB)
    n   = raw                  for raw <= 0.638
    n   = 0.638 + 0.43 * (raw - 0.638)   above the knee
    n   clamped to 0.015 ... 0.98

0 VU is put at the knee, raw = 0.638. A reading of d VU therefore means
raw = 0.638 * 10^(d / 20). For a steady sine the follower settles at 2A/pi,
so 0 VU is a sine of peak 0.1263, about -18 dBFS (the -18 dBFS sine itself
gives raw 0.6366, 0.02 dB under the mark). In the RMS difference mode the
needle's raw value is 10^((r - 3.95) / 20), so r = 0 dB gives 0.6346 and
the same scale reads the output-minus-input difference in dB to within
0.05 dB below the knee. Each mark is drawn under the needle's centre line,
which is 6 pixels right of its left edge (the needle bitmap is 12 wide).
"""

import argparse
import math
import os
import random
import struct
import sys
import zlib

import cairo
import numpy

W, H = 304, 416

# Control rectangles (left, top, right, bottom) of the editor layout.
LAMPS = [(105, 16, 153, 34), (159, 16, 207, 34), (213, 16, 261, 34)]
SMALL_KNOBS = {"TRIM": (13, 47, 53, 87), "X-TALK": (252, 47, 292, 87)}
LARGE_KNOBS = {
    "DRIVE": (34, 118, 134, 218),
    "OUTPUT": (169, 118, 269, 218),
    "ASYM MIX": (34, 246, 134, 346),
    "RESPONSE": (169, 246, 269, 346),
}
NEEDLE_BAND = (55, 42, 257, 79)
GLASS = (57, 41, 249, 79)       # bypass glass; also the meter window
METER_PANEL = (55, 40, 257, 81)  # opaque part of the meter back panel

# The controls added after the first release sit in the free column between
# the four large knobs (x 135 to 168 touches no knob's rectangle), and the
# readout in the name plate's right half, over the engraved legend it covers
# while it shows.
AUTO_GAIN = (138, 161, 166, 175)
MIX_KNOB = (136, 216, 168, 248)
QUALITY = (145, 284, 159, 308)
READOUT = (146, 375, 286, 407)
MIX_FRAMES = 101

# Readout font: printable ASCII (32 to 126), one fixed cell per character.
FONT_FIRST, FONT_LAST = 32, 126
FONT_CELL_W, FONT_CELL_H = 6, 11
FONT_BASELINE = 8.5
DISPLAY_INK = (1.0, 0.70, 0.24)  # the lit lamp's amber

# Keyboard focus: four corner brackets, one per frame, laid outside the
# focused control's rectangle by FOCUS_GAP. The text field: a frame over the
# readout's glass (editing, then refused), and per-character cells for the
# selection and the caret.
FOCUS_CELL = 6
FOCUS_GAP = 2
ERROR_INK = (0.93, 0.16, 0.10)

# Bitmap table: file name, size, frame count. Frames are stacked vertically.
LARGE_FRAMES = 128
SMALL_FRAMES = 51

# Knob pointer sweep, degrees clockwise from twelve o'clock.
SWEEP_START, SWEEP_END = -135.0, 135.0

# End markings of each knob's travel (the parameters' minimum and maximum).
LARGE_KNOB_ENDS = {
    "DRIVE": ("0", "10"),
    "OUTPUT": ("-20", "+20"),
    "ASYM MIX": ("0", "10"),
    "RESPONSE": ("-10", "+10"),
}

FONT = "DejaVu Sans"
INK = (0.91, 0.87, 0.78)  # engraved label colour on the dark plate
SCALE_INK = (0.10, 0.08, 0.06)
SCALE_RED = (0.72, 0.10, 0.06)

# ---------------------------------------------------------------- meter law

KNEE = 0.638


def needle_law(raw):
    n = KNEE + (raw - KNEE) * 0.43 if raw > KNEE else raw
    return min(max(n, 0.015), 0.98)


def vu_to_raw(db):
    return KNEE * 10.0 ** (db / 20.0)


def needle_left(n):
    return NEEDLE_BAND[0] + int(190.0 * n)


NEEDLE_W, NEEDLE_H = 12, 37
NEEDLE_CENTRE = 6  # pixel columns 5 and 6 carry the needle's line


def mark_x(db):
    """Left edge of the 2-pixel column under the needle line for reading db."""
    return needle_left(needle_law(vu_to_raw(db))) + NEEDLE_CENTRE - 1


SCALE_MARKS = [(-20, True), (-10, True), (-7, True), (-5, True), (-3, True), (-2, False),
               (-1, True), (0, True), (1, True), (2, True), (3, True), (5, False)]
SCALE_NUMBERS = {-20: "20", -10: "10", -7: "7", -5: "5", -3: "3", -1: "1", 0: "0",
                 1: "1", 2: "2", 3: "3", 5: "5"}

# ---------------------------------------------------------------- helpers


# Device pixels per layout pixel of the set being drawn (1 or 2).
SCALE = 1


def new_surface(w, h):
    s = cairo.ImageSurface(cairo.FORMAT_ARGB32, w * SCALE, h * SCALE)
    if SCALE != 1:
        s.set_device_scale(SCALE, SCALE)
    return s, cairo.Context(s)


def rounded_rect(cr, x, y, w, h, r):
    cr.new_sub_path()
    cr.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    cr.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    cr.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    cr.arc(x + r, y + r, r, math.pi, 1.5 * math.pi)
    cr.close_path()


def font(cr, size, bold=True):
    cr.select_font_face(FONT, cairo.FONT_SLANT_NORMAL,
                        cairo.FONT_WEIGHT_BOLD if bold else cairo.FONT_WEIGHT_NORMAL)
    cr.set_font_size(size)
    opts = cairo.FontOptions()
    opts.set_antialias(cairo.ANTIALIAS_GRAY)
    opts.set_hint_style(cairo.HINT_STYLE_SLIGHT)
    opts.set_hint_metrics(cairo.HINT_METRICS_OFF)
    cr.set_font_options(opts)


def text_width(cr, text, spacing):
    return sum(cr.text_extents(ch).x_advance for ch in text) + spacing * (len(text) - 1)


def draw_text(cr, text, x, y, spacing=0.0, align="centre"):
    """Draws text with extra letter spacing; y is the baseline."""
    w = text_width(cr, text, spacing)
    if align == "centre":
        x -= w / 2
    elif align == "right":
        x -= w
    for ch in text:
        cr.move_to(x, y)
        cr.show_text(ch)
        x += cr.text_extents(ch).x_advance + spacing


def engraved_text(cr, text, x, y, size, spacing=1.0, align="centre", colour=INK):
    font(cr, size)
    cr.set_source_rgba(0, 0, 0, 0.65)  # cut shadow below the engraving
    draw_text(cr, text, x, y + 1, spacing, align)
    cr.set_source_rgb(*colour)
    draw_text(cr, text, x, y, spacing, align)


def centre(rect):
    l, t, r, b = rect
    return (l + r) / 2.0, (t + b) / 2.0


def knob_angle(frame, frames):
    return math.radians(SWEEP_START + (SWEEP_END - SWEEP_START) * frame / (frames - 1))


def polar(cx, cy, radius, angle):
    """angle in radians, clockwise from twelve o'clock."""
    return cx + radius * math.sin(angle), cy - radius * math.cos(angle)


# ---------------------------------------------------------------- faceplate


def brushed_plate(cr, rng):
    grad = cairo.LinearGradient(0, 0, 0, H)
    grad.add_color_stop_rgb(0, 0.235, 0.240, 0.252)
    grad.add_color_stop_rgb(1, 0.150, 0.154, 0.162)
    cr.set_source(grad)
    cr.paint()
    # Horizontal grain: one faint line per row plus sparse longer streaks.
    cr.set_line_width(1)
    for y in range(H):
        v = rng.uniform(-1, 1)
        cr.set_source_rgba(1, 1, 1, 0.018 + 0.018 * v) if v > 0 else cr.set_source_rgba(0, 0, 0, 0.05 * -v)
        cr.move_to(0, y + 0.5)
        cr.line_to(W, y + 0.5)
        cr.stroke()
    for _ in range(900):
        y = rng.randrange(H) + 0.5
        x = rng.uniform(-40, W)
        length = rng.uniform(15, 90)
        cr.set_source_rgba(1, 1, 1, rng.uniform(0.01, 0.035)) if rng.random() < 0.5 else \
            cr.set_source_rgba(0, 0, 0, rng.uniform(0.02, 0.06))
        cr.move_to(x, y)
        cr.line_to(x + length, y)
        cr.stroke()
    # Soft light from the top.
    glow = cairo.RadialGradient(W * 0.45, -60, 20, W * 0.45, -60, 420)
    glow.add_color_stop_rgba(0, 1, 1, 1, 0.10)
    glow.add_color_stop_rgba(1, 1, 1, 1, 0.0)
    cr.set_source(glow)
    cr.paint()


def plate_edges(cr):
    cr.set_line_width(1)
    for i, (a_light, a_dark) in enumerate([(0.22, 0.55), (0.10, 0.30)]):
        o = i + 0.5
        cr.set_source_rgba(1, 1, 1, a_light)
        cr.move_to(o, H - o)
        cr.line_to(o, o)
        cr.line_to(W - o, o)
        cr.stroke()
        cr.set_source_rgba(0, 0, 0, a_dark)
        cr.move_to(W - o, o)
        cr.line_to(W - o, H - o)
        cr.line_to(o, H - o)
        cr.stroke()


def screw(cr, cx, cy, angle):
    r = 4.5
    sh = cairo.RadialGradient(cx + 0.8, cy + 1.2, 0, cx + 0.8, cy + 1.2, r + 2)
    sh.add_color_stop_rgba(0.6, 0, 0, 0, 0.6)
    sh.add_color_stop_rgba(1, 0, 0, 0, 0)
    cr.set_source(sh)
    cr.arc(cx + 0.8, cy + 1.2, r + 2, 0, 2 * math.pi)
    cr.fill()
    g = cairo.LinearGradient(cx - r, cy - r, cx + r, cy + r)
    g.add_color_stop_rgb(0, 0.86, 0.86, 0.84)
    g.add_color_stop_rgb(1, 0.38, 0.38, 0.38)
    cr.set_source(g)
    cr.arc(cx, cy, r, 0, 2 * math.pi)
    cr.fill()
    cr.set_source_rgba(0, 0, 0, 0.5)
    cr.set_line_width(0.8)
    cr.arc(cx, cy, r - 0.4, 0, 2 * math.pi)
    cr.stroke()
    # Slot.
    dx, dy = math.cos(angle) * (r - 1), math.sin(angle) * (r - 1)
    cr.set_line_width(1.3)
    cr.set_source_rgba(0.12, 0.12, 0.12, 0.9)
    cr.move_to(cx - dx, cy - dy)
    cr.line_to(cx + dx, cy + dy)
    cr.stroke()
    cr.set_source_rgba(1, 1, 1, 0.35)
    cr.set_line_width(0.6)
    cr.move_to(cx - dx + 0.6, cy - dy + 0.9)
    cr.line_to(cx + dx + 0.6, cy + dy + 0.9)
    cr.stroke()


def groove(cr, x0, x1, y):
    cr.set_line_width(1)
    cr.set_source_rgba(0, 0, 0, 0.55)
    cr.move_to(x0, y + 0.5)
    cr.line_to(x1, y + 0.5)
    cr.stroke()
    cr.set_source_rgba(1, 1, 1, 0.10)
    cr.move_to(x0, y + 1.5)
    cr.line_to(x1, y + 1.5)
    cr.stroke()


def knob_well(cr, cx, cy, radius):
    """A shallow recess the knob sits in, so it reads as mounted in the plate."""
    g = cairo.RadialGradient(cx, cy - 2, radius * 0.6, cx, cy, radius)
    g.add_color_stop_rgba(0, 0, 0, 0, 0.40)
    g.add_color_stop_rgba(0.85, 0, 0, 0, 0.22)
    g.add_color_stop_rgba(1, 0, 0, 0, 0.0)
    cr.set_source(g)
    cr.arc(cx, cy, radius, 0, 2 * math.pi)
    cr.fill()


def knob_scale(cr, cx, cy, r_in, r_out, ticks, major_every, width):
    cr.set_line_cap(cairo.LINE_CAP_ROUND)
    for i in range(ticks):
        a = math.radians(SWEEP_START + (SWEEP_END - SWEEP_START) * i / (ticks - 1))
        major = i % major_every == 0
        ri = r_in if major else r_in + (r_out - r_in) * 0.4
        x0, y0 = polar(cx, cy, ri, a)
        x1, y1 = polar(cx, cy, r_out, a)
        cr.set_line_width(width * (1.25 if major else 0.8))
        cr.set_source_rgba(0, 0, 0, 0.6)
        cr.move_to(x0, y0 + 1)
        cr.line_to(x1, y1 + 1)
        cr.stroke()
        cr.set_source_rgba(*INK, 0.95 if major else 0.7)
        cr.move_to(x0, y0)
        cr.line_to(x1, y1)
        cr.stroke()
    cr.set_line_cap(cairo.LINE_CAP_BUTT)


def meter_bezel(cr):
    l, t, r, b = GLASS
    # Dark frame with a bright lower-right lip: the window is sunk into the plate.
    rounded_rect(cr, l - 5, t - 5, (r - l) + 9, (b - t) + 10, 4)
    g = cairo.LinearGradient(0, t - 5, 0, b + 5)
    g.add_color_stop_rgb(0, 0.05, 0.05, 0.055)
    g.add_color_stop_rgb(1, 0.20, 0.20, 0.21)
    cr.set_source(g)
    cr.fill()
    rounded_rect(cr, l - 5.5, t - 5.5, (r - l) + 10, (b - t) + 11, 4.5)
    cr.set_line_width(1)
    cr.set_source_rgba(1, 1, 1, 0.14)
    cr.stroke()
    rounded_rect(cr, l - 2, t - 2, (r - l) + 4, (b - t) + 4, 2)
    cr.set_source_rgb(0.02, 0.02, 0.02)
    cr.fill()


def meter_glass_and_scale(cr):
    """Cuts the meter window and prints the scale on its glass."""
    l, t, r, b = GLASS
    cr.save()
    cr.rectangle(l, t, r - l, b - t)
    cr.clip()
    cr.set_operator(cairo.OPERATOR_CLEAR)
    cr.paint()
    cr.set_operator(cairo.OPERATOR_OVER)
    # Faint smoke on the glass: the plate is never fully transparent.
    cr.set_source_rgba(0.10, 0.07, 0.02, 0.07)
    cr.paint()
    # Shadow cast by the bezel on the face, deeper at the top.
    for edge, depth, alpha in (("top", 6, 0.38), ("left", 4, 0.28), ("right", 4, 0.28), ("bottom", 3, 0.18)):
        if edge == "top":
            g = cairo.LinearGradient(0, t, 0, t + depth)
        elif edge == "bottom":
            g = cairo.LinearGradient(0, b, 0, b - depth)
        elif edge == "left":
            g = cairo.LinearGradient(l, 0, l + depth, 0)
        else:
            g = cairo.LinearGradient(r, 0, r - depth, 0)
        g.add_color_stop_rgba(0, 0, 0, 0, alpha)
        g.add_color_stop_rgba(1, 0, 0, 0, 0)
        cr.set_source(g)
        cr.paint()

    baseline = 61
    x_low = mark_x(-20)
    x_zero = mark_x(0)
    x_high = mark_x(5) + 2
    # Scale arc drawn as a straight rule: black to 0 VU, then a red band.
    cr.set_source_rgb(*SCALE_INK)
    cr.rectangle(x_low, baseline, x_zero + 2 - x_low, 1)
    cr.fill()
    cr.set_source_rgb(*SCALE_RED)
    cr.rectangle(x_zero, baseline - 2, x_high - x_zero, 3)
    cr.fill()

    font(cr, 7.5)
    for db, numbered in SCALE_MARKS:
        x = mark_x(db)
        red = db > 0
        cr.set_source_rgb(*(SCALE_RED if red else SCALE_INK))
        tall = 7 if numbered else 4
        if db == 0:
            tall = 9
        cr.rectangle(x, baseline - tall, 2, tall)
        cr.fill()
        if db in SCALE_NUMBERS:
            draw_text(cr, SCALE_NUMBERS[db], x + 1, baseline - tall - 2 if db != 0 else baseline - 11)
    # Minor ticks every 2.5 VU between -20 and -10 help the sparse low end.
    for db in (-17.5, -15, -12.5):
        x = mark_x(db)
        cr.set_source_rgb(*SCALE_INK)
        cr.rectangle(x, baseline - 3, 1.5, 3)
        cr.fill()

    font(cr, 6)
    cr.set_source_rgb(*SCALE_INK)
    draw_text(cr, "\u2212", l + 5, 52)
    cr.set_source_rgb(*SCALE_RED)
    draw_text(cr, "+", r - 5, 52)
    font(cr, 11)
    cr.set_source_rgb(*SCALE_INK)
    draw_text(cr, "VU", (l + r) / 2 - 8, 75, spacing=1)
    font(cr, 5.5, bold=False)
    draw_text(cr, "dB", (l + r) / 2 + 16, 75)
    # A soft reflection across the top of the glass.
    g = cairo.LinearGradient(0, t, 0, t + 16)
    g.add_color_stop_rgba(0, 1, 1, 1, 0.09)
    g.add_color_stop_rgba(1, 1, 1, 1, 0.0)
    cr.set_source(g)
    cr.rectangle(l, t, r - l, 16)
    cr.fill()
    cr.restore()


def faceplate():
    s, cr = new_surface(W, H)
    rng = random.Random(20240611)
    brushed_plate(cr, rng)
    plate_edges(cr)
    for (x, y), a in zip([(9, 9), (W - 9, 9), (9, H - 9), (W - 9, H - 9)], [0.4, 1.9, 2.6, 0.9]):
        screw(cr, x, y, a)

    meter_bezel(cr)

    # VU-mode selector.
    lamp_centres = [centre(r)[0] for r in LAMPS]
    for text, x in zip(("IN", "OUT-IN", "OUT"), lamp_centres):
        engraved_text(cr, text, x, 12, 7.5, spacing=0.8)
    engraved_text(cr, "VU-MODE", LAMPS[0][0] - 7, 28.5, 8.5, spacing=1.2, align="right")
    for l, t, r, b in LAMPS:  # shallow recess behind each lamp
        rounded_rect(cr, l - 1, t - 1, (r - l) + 2, (b - t) + 2, 3)
        cr.set_source_rgba(0, 0, 0, 0.55)
        cr.fill()

    # Small knobs beside the meter.
    for name, rect in SMALL_KNOBS.items():
        cx, cy = centre(rect)
        knob_well(cr, cx, cy + 1, 18)
        knob_scale(cr, cx, cy, 16.5, 19.5, 11, 5, 1.0)
        engraved_text(cr, name, cx, rect[3] + 9, 8.5, spacing=1.0)

    # Large knobs.
    for name, rect in LARGE_KNOBS.items():
        cx, cy = centre(rect)
        knob_well(cr, cx, cy + 1, 44)
        knob_scale(cr, cx, cy, 41, 47, 21, 2, 1.3)
        engraved_text(cr, name, cx, rect[1] - 5, 9.5, spacing=1.6)
        lo, hi = LARGE_KNOB_ENDS[name]
        font(cr, 7)
        cr.set_source_rgba(*INK, 0.85)
        x, y = polar(cx, cy, 52, math.radians(SWEEP_START))
        draw_text(cr, lo, x - 1, y + 7)
        x, y = polar(cx, cy, 52, math.radians(SWEEP_END))
        draw_text(cr, hi, x + 1, y + 7)

    # Divider between the meter section and the knobs, and the name plate.
    groove(cr, 14, W - 14, 102)
    groove(cr, 14, W - 14, 368)
    engraved_text(cr, "ZALT", 24, 396, 20, spacing=4.0, align="left")
    engraved_text(cr, "ANALOGUE SATURATION", W - 22, 389, 7, spacing=1.3, align="right",
                  colour=(0.70, 0.67, 0.60))
    engraved_text(cr, "STAGE", W - 22, 399, 7, spacing=1.3, align="right", colour=(0.70, 0.67, 0.60))
    # An amber accent under the name.
    cr.set_source_rgb(0.85, 0.55, 0.15)
    cr.rectangle(25, 401, 74, 1.5)
    cr.fill()

    new_controls_panel(cr)
    meter_glass_and_scale(cr)
    return s


def new_controls_panel(cr):
    """Labels, scale and recesses of Auto Gain, Mix and Quality."""
    cx = centre(AUTO_GAIN)[0]
    engraved_text(cr, "AUTO", cx, 148, 7, spacing=0.8)
    engraved_text(cr, "GAIN", cx, 157, 7, spacing=0.8)
    l, t, r, b = AUTO_GAIN
    rounded_rect(cr, l - 1, t - 1, (r - l) + 2, (b - t) + 2, 3)
    cr.set_source_rgba(0, 0, 0, 0.55)
    cr.fill()

    mx, my = centre(MIX_KNOB)
    knob_well(cr, mx, my + 1, 15)
    knob_scale(cr, mx, my, 14, 16.5, 11, 5, 0.9)
    engraved_text(cr, "MIX", mx, MIX_KNOB[1] - 5, 7.5, spacing=1.0)
    font(cr, 6)
    cr.set_source_rgba(*INK, 0.85)
    # Inside the column, so no earlier control's rectangle changes.
    _, y = polar(mx, my, 19, math.radians(SWEEP_START))
    draw_text(cr, "0", MIX_KNOB[0] + 1, y + 6, align="left")
    draw_text(cr, "100", MIX_KNOB[2], y + 6, align="right")

    qx, qy = centre(QUALITY)
    engraved_text(cr, "QUALITY", qx, QUALITY[1] - 14, 6.5, spacing=0.4)
    engraved_text(cr, "HIGH", qx, QUALITY[1] - 3, 6, spacing=0.6)
    engraved_text(cr, "STD", qx, QUALITY[3] + 9, 6, spacing=0.6)
    # The lever's mounting plate.
    cr.set_source_rgba(0, 0, 0, 0.45)
    cr.arc(qx, qy + 0.5, 7.5, 0, 2 * math.pi)
    cr.fill()


# ---------------------------------------------------------------- meter back panel


def meter_panel():
    s, cr = new_surface(W, H)
    l, t, r, b = METER_PANEL
    cr.rectangle(l, t, r - l, b - t)
    cr.clip()
    # Warm back-lit card: brightest in the middle, falling off to the sides.
    g = cairo.LinearGradient(0, t, 0, b)
    g.add_color_stop_rgb(0, 0.96, 0.85, 0.58)
    g.add_color_stop_rgb(0.55, 1.0, 0.93, 0.70)
    g.add_color_stop_rgb(1, 0.93, 0.80, 0.50)
    cr.set_source(g)
    cr.paint()
    glow = cairo.RadialGradient((l + r) / 2, b + 10, 10, (l + r) / 2, b + 10, 150)
    glow.add_color_stop_rgba(0, 1, 0.97, 0.80, 0.55)
    glow.add_color_stop_rgba(1, 1, 0.97, 0.80, 0.0)
    cr.set_source(glow)
    cr.paint()
    for x0, x1 in ((l, l + 50), (r, r - 50)):
        v = cairo.LinearGradient(x0, 0, x1, 0)
        v.add_color_stop_rgba(0, 0.35, 0.20, 0.05, 0.45)
        v.add_color_stop_rgba(1, 0.35, 0.20, 0.05, 0.0)
        cr.set_source(v)
        cr.paint()
    return s


# ---------------------------------------------------------------- knobs


def metal_disc(cr, cx, cy, radius, light=1.0):
    """Spun aluminium: wedges of varying brightness fake the conical sheen."""
    steps = 120
    for i in range(steps):
        a0 = 2 * math.pi * i / steps
        a1 = 2 * math.pi * (i + 1) / steps
        mid = (a0 + a1) / 2
        v = 0.56 + 0.16 * math.cos(2 * (mid - 0.6)) + 0.07 * math.cos(4 * mid + 0.3)
        v *= light
        cr.set_source_rgb(v, v, v * 1.01)
        cr.move_to(cx, cy)
        cr.arc(cx, cy, radius, a0 - 0.004, a1 + 0.004)
        cr.close_path()
        cr.fill()
    g = cairo.RadialGradient(cx - radius * 0.3, cy - radius * 0.4, 0, cx, cy, radius)
    g.add_color_stop_rgba(0, 1, 1, 1, 0.18)
    g.add_color_stop_rgba(1, 0, 0, 0, 0.22)
    cr.set_source(g)
    cr.arc(cx, cy, radius, 0, 2 * math.pi)
    cr.fill()


def large_knob(cr, angle):
    cx, cy = 50.0, 50.0
    # Cast shadow on the plate.
    sh = cairo.RadialGradient(cx + 1.5, cy + 4, 30, cx + 1.5, cy + 4, 44)
    sh.add_color_stop_rgba(0, 0, 0, 0, 0.65)
    sh.add_color_stop_rgba(1, 0, 0, 0, 0.0)
    cr.set_source(sh)
    cr.arc(cx + 1.5, cy + 4, 44, 0, 2 * math.pi)
    cr.fill()
    # Skirt, black with a lit upper rim.
    g = cairo.LinearGradient(0, cy - 37, 0, cy + 37)
    g.add_color_stop_rgb(0, 0.30, 0.31, 0.33)
    g.add_color_stop_rgb(0.5, 0.11, 0.115, 0.12)
    g.add_color_stop_rgb(1, 0.05, 0.05, 0.055)
    cr.set_source(g)
    cr.arc(cx, cy, 37, 0, 2 * math.pi)
    cr.fill()
    # Knurled grip: ridges turn with the knob, the lighting does not.
    ridges = 48
    for i in range(ridges):
        a = angle + 2 * math.pi * i / ridges
        lit = 0.5 + 0.5 * math.cos(a - math.radians(-30))  # light from upper left
        x0, y0 = polar(cx, cy, 30.5, a)
        x1, y1 = polar(cx, cy, 36.2, a)
        cr.set_line_width(1.4)
        cr.set_source_rgba(1, 1, 1, 0.05 + 0.16 * lit)
        cr.move_to(x0, y0)
        cr.line_to(x1, y1)
        cr.stroke()
    cr.set_line_width(1)
    cr.set_source_rgba(0, 0, 0, 0.8)
    cr.arc(cx, cy, 37, 0, 2 * math.pi)
    cr.stroke()
    # Cap.
    g = cairo.LinearGradient(0, cy - 29, 0, cy + 29)
    g.add_color_stop_rgb(0, 0.24, 0.25, 0.27)
    g.add_color_stop_rgb(1, 0.07, 0.07, 0.075)
    cr.set_source(g)
    cr.arc(cx, cy, 29.5, 0, 2 * math.pi)
    cr.fill()
    cr.set_source_rgba(1, 1, 1, 0.22)
    cr.set_line_width(1)
    cr.arc(cx, cy, 29, math.radians(200), math.radians(340))
    cr.stroke()
    metal_disc(cr, cx, cy, 19)
    cr.set_source_rgba(0, 0, 0, 0.55)
    cr.set_line_width(1)
    cr.arc(cx, cy, 19, 0, 2 * math.pi)
    cr.stroke()
    # Pointer: an inlaid cream line across cap and skirt.
    cr.set_line_cap(cairo.LINE_CAP_ROUND)
    x0, y0 = polar(cx, cy, 21.5, angle)
    x1, y1 = polar(cx, cy, 35.0, angle)
    cr.set_line_width(4.2)
    cr.set_source_rgba(0, 0, 0, 0.7)
    cr.move_to(x0, y0)
    cr.line_to(x1, y1)
    cr.stroke()
    cr.set_line_width(2.6)
    cr.set_source_rgb(0.96, 0.92, 0.82)
    cr.move_to(x0, y0)
    cr.line_to(x1, y1)
    cr.stroke()
    # Dimple on the metal disc, also showing the position.
    x2, y2 = polar(cx, cy, 12.5, angle)
    cr.set_source_rgba(0, 0, 0, 0.45)
    cr.arc(x2, y2, 2.3, 0, 2 * math.pi)
    cr.fill()
    cr.set_line_cap(cairo.LINE_CAP_BUTT)


def small_knob(cr, angle):
    cx, cy = 20.0, 20.0
    sh = cairo.RadialGradient(cx + 0.8, cy + 2, 11, cx + 0.8, cy + 2, 17.5)
    sh.add_color_stop_rgba(0, 0, 0, 0, 0.65)
    sh.add_color_stop_rgba(1, 0, 0, 0, 0.0)
    cr.set_source(sh)
    cr.arc(cx + 0.8, cy + 2, 17.5, 0, 2 * math.pi)
    cr.fill()
    g = cairo.LinearGradient(0, cy - 14, 0, cy + 14)
    g.add_color_stop_rgb(0, 0.32, 0.33, 0.35)
    g.add_color_stop_rgb(1, 0.05, 0.05, 0.055)
    cr.set_source(g)
    cr.arc(cx, cy, 14.2, 0, 2 * math.pi)
    cr.fill()
    ridges = 24
    for i in range(ridges):
        a = angle + 2 * math.pi * i / ridges
        lit = 0.5 + 0.5 * math.cos(a - math.radians(-30))
        x0, y0 = polar(cx, cy, 11.3, a)
        x1, y1 = polar(cx, cy, 13.8, a)
        cr.set_line_width(1.0)
        cr.set_source_rgba(1, 1, 1, 0.05 + 0.18 * lit)
        cr.move_to(x0, y0)
        cr.line_to(x1, y1)
        cr.stroke()
    metal_disc(cr, cx, cy, 10.2)
    cr.set_source_rgba(0, 0, 0, 0.6)
    cr.set_line_width(0.8)
    cr.arc(cx, cy, 10.2, 0, 2 * math.pi)
    cr.stroke()
    cr.set_line_cap(cairo.LINE_CAP_ROUND)
    x0, y0 = polar(cx, cy, 3.0, angle)
    x1, y1 = polar(cx, cy, 13.2, angle)
    cr.set_line_width(3.0)
    cr.set_source_rgba(0, 0, 0, 0.6)
    cr.move_to(x0, y0)
    cr.line_to(x1, y1)
    cr.stroke()
    cr.set_line_width(1.7)
    cr.set_source_rgb(0.98, 0.94, 0.84)
    cr.move_to(x0, y0)
    cr.line_to(x1, y1)
    cr.stroke()
    cr.set_line_cap(cairo.LINE_CAP_BUTT)


def knob_strip(draw, size, frames):
    s, cr = new_surface(size, size * frames)
    for i in range(frames):
        cr.save()
        cr.translate(0, i * size)
        cr.rectangle(0, 0, size, size)
        cr.clip()
        draw(cr, knob_angle(i, frames))
        cr.restore()
    return s


# ---------------------------------------------------------------- lamp, needle, glass


def lamp_strip(w=48, h=18):
    s, cr = new_surface(w, h * 2)
    for frame, lit in ((0, False), (1, True)):
        cr.save()
        cr.translate(0, frame * h)
        # Bezel.
        rounded_rect(cr, 0.5, 0.5, w - 1, h - 1, 3)
        g = cairo.LinearGradient(0, 0, 0, h)
        g.add_color_stop_rgb(0, 0.42, 0.42, 0.43)
        g.add_color_stop_rgb(1, 0.12, 0.12, 0.13)
        cr.set_source(g)
        cr.fill_preserve()
        cr.set_source_rgba(0, 0, 0, 0.8)
        cr.set_line_width(1)
        cr.stroke()
        # Lens.
        rounded_rect(cr, 4, 4, w - 8, h - 8, 2)
        if lit:
            g = cairo.RadialGradient(w / 2, h / 2, 1, w / 2, h / 2, 22)
            g.add_color_stop_rgb(0, 1.0, 0.93, 0.62)
            g.add_color_stop_rgb(0.45, 1.0, 0.66, 0.16)
            g.add_color_stop_rgb(1, 0.80, 0.36, 0.04)
        else:
            g = cairo.LinearGradient(0, 4, 0, h - 4)
            g.add_color_stop_rgb(0, 0.30, 0.19, 0.07)
            g.add_color_stop_rgb(1, 0.16, 0.09, 0.03)
        cr.set_source(g)
        cr.fill()
        # Glass highlight on the upper half of the lens.
        rounded_rect(cr, 6, 5, w - 12, 3, 1.5)
        cr.set_source_rgba(1, 1, 1, 0.45 if lit else 0.14)
        cr.fill()
        rounded_rect(cr, 4, 4, w - 8, h - 8, 2)
        cr.set_source_rgba(0, 0, 0, 0.7)
        cr.set_line_width(1)
        cr.stroke()
        cr.restore()
    return s


def needle():
    s, cr = new_surface(NEEDLE_W, NEEDLE_H)
    # Soft shadow on the card, one pixel right.
    cr.set_source_rgba(0.25, 0.15, 0.05, 0.28)
    cr.rectangle(NEEDLE_CENTRE + 1, 5, 1.5, NEEDLE_H - 5)
    cr.fill()
    # Line in pixel columns 5 and 6 with a pointed tip at the top.
    cr.set_source_rgb(0.08, 0.06, 0.05)
    cr.move_to(NEEDLE_CENTRE - 1, NEEDLE_H)
    cr.line_to(NEEDLE_CENTRE - 1, 6)
    cr.line_to(NEEDLE_CENTRE, 2)
    cr.line_to(NEEDLE_CENTRE + 1, 6)
    cr.line_to(NEEDLE_CENTRE + 1, NEEDLE_H)
    cr.close_path()
    cr.fill()
    return s


GLASS_MAX_ALPHA = 185


def bypass_glass():
    l, t, r, b = GLASS
    w, h = r - l, b - t
    s, cr = new_surface(w, h * 2)  # frame 1 stays fully transparent
    cr.translate(0, h)
    cr.rectangle(0, 0, w, h)
    cr.clip()
    g = cairo.LinearGradient(0, 0, 0, h)
    g.add_color_stop_rgba(0, 0.03, 0.03, 0.05, 0.62)
    g.add_color_stop_rgba(1, 0.02, 0.02, 0.03, 0.52)
    cr.set_source(g)
    cr.paint()
    # Diagonal reflection.
    cr.move_to(40, 0)
    cr.line_to(72, 0)
    cr.line_to(50, h)
    cr.line_to(18, h)
    cr.close_path()
    cr.set_source_rgba(1, 1, 1, 0.05)
    cr.fill()
    # Legend in the plain lower-right corner of the face, clear of the scale.
    font(cr, 8)
    cr.set_source_rgba(1.0, 0.42, 0.25, 0.30)
    draw_text(cr, "BYPASS", w - 8, h - 5, spacing=2.0, align="right")
    s.flush()
    # The pane must stay see-through; enforce the ceiling rather than trust
    # the sum of the layers above.
    data = s.get_data()
    stride = s.get_stride()
    for y in range(h * SCALE, 2 * h * SCALE):
        for x in range(w * SCALE):
            a = data[y * stride + 4 * x + 3]
            if a > GLASS_MAX_ALPHA:
                raise SystemExit("bypass glass alpha %d exceeds %d" % (a, GLASS_MAX_ALPHA))
    return s


# ---------------------------------------------------------------- added controls, readout


def mix_knob(cr, angle):
    """The small knob at four fifths of its size."""
    cr.scale(0.8, 0.8)
    small_knob(cr, angle)


def lever_strip():
    """Quality: a bat-handle toggle, frame 1 down (Standard), frame 2 up (High)."""
    l, t, r, b = QUALITY
    w, h = r - l, b - t
    s, cr = new_surface(w, h * 2)
    for frame, up in ((0, False), (1, True)):
        cr.save()
        cr.translate(0, frame * h)
        cx, cy = w / 2.0, h / 2.0
        # Hex nut.
        cr.move_to(cx + 6, cy)
        for k in range(1, 6):
            a = k * math.pi / 3
            cr.line_to(cx + 6 * math.cos(a), cy + 6 * math.sin(a))
        cr.close_path()
        g = cairo.LinearGradient(cx - 6, cy - 6, cx + 6, cy + 6)
        g.add_color_stop_rgb(0, 0.82, 0.82, 0.80)
        g.add_color_stop_rgb(1, 0.30, 0.30, 0.31)
        cr.set_source(g)
        cr.fill_preserve()
        cr.set_source_rgba(0, 0, 0, 0.6)
        cr.set_line_width(0.7)
        cr.stroke()
        # Bat handle, tapering to a round tip.
        tip = cy - 9.5 if up else cy + 9.5
        cr.set_line_cap(cairo.LINE_CAP_ROUND)
        cr.set_source_rgba(0, 0, 0, 0.5)
        cr.set_line_width(3.6)
        cr.move_to(cx + 0.8, cy + 1)
        cr.line_to(cx + 0.8, tip + 1)
        cr.stroke()
        g = cairo.LinearGradient(cx - 2, 0, cx + 2, 0)
        g.add_color_stop_rgb(0, 0.95, 0.95, 0.93)
        g.add_color_stop_rgb(1, 0.45, 0.45, 0.46)
        cr.set_source(g)
        cr.set_line_width(2.6)
        cr.move_to(cx, cy)
        cr.line_to(cx, tip)
        cr.stroke()
        cr.arc(cx, tip, 2.2, 0, 2 * math.pi)
        cr.fill()
        cr.set_source_rgba(1, 1, 1, 0.6)
        cr.arc(cx - 0.6, tip - 0.6, 0.8, 0, 2 * math.pi)
        cr.fill()
        cr.set_line_cap(cairo.LINE_CAP_BUTT)
        cr.restore()
    return s


def readout_panel():
    """The readout's display: a dark amber-tinted glass sunk into the plate."""
    l, t, r, b = READOUT
    w, h = r - l, b - t
    s, cr = new_surface(w, h)
    rounded_rect(cr, 0, 0, w, h, 4)
    g = cairo.LinearGradient(0, 0, 0, h)
    g.add_color_stop_rgb(0, 0.04, 0.04, 0.045)
    g.add_color_stop_rgb(1, 0.19, 0.19, 0.20)
    cr.set_source(g)
    cr.fill()
    rounded_rect(cr, 2, 2, w - 4, h - 4, 2.5)
    g = cairo.LinearGradient(0, 2, 0, h - 2)
    g.add_color_stop_rgb(0, 0.05, 0.030, 0.012)
    g.add_color_stop_rgb(1, 0.10, 0.060, 0.020)
    cr.set_source(g)
    cr.fill()
    # Shadow of the bezel on the glass, and a faint reflection.
    g = cairo.LinearGradient(0, 2, 0, 7)
    g.add_color_stop_rgba(0, 0, 0, 0, 0.5)
    g.add_color_stop_rgba(1, 0, 0, 0, 0)
    cr.set_source(g)
    cr.rectangle(2, 2, w - 4, 5)
    cr.fill()
    cr.move_to(w * 0.55, 2)
    cr.line_to(w * 0.70, 2)
    cr.line_to(w * 0.62, h - 2)
    cr.line_to(w * 0.47, h - 2)
    cr.close_path()
    cr.set_source_rgba(1, 1, 1, 0.035)
    cr.fill()
    return s


def font_strip():
    """The readout's characters in amber on transparent, one cell each."""
    n = FONT_LAST - FONT_FIRST + 1
    s, cr = new_surface(FONT_CELL_W, FONT_CELL_H * n)
    cr.select_font_face("DejaVu Sans Mono", cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_BOLD)
    cr.set_font_size(9.2)
    opts = cairo.FontOptions()
    opts.set_antialias(cairo.ANTIALIAS_GRAY)
    opts.set_hint_style(cairo.HINT_STYLE_SLIGHT)
    opts.set_hint_metrics(cairo.HINT_METRICS_OFF)
    cr.set_font_options(opts)
    for i in range(n):
        ch = chr(FONT_FIRST + i)
        cr.save()
        cr.rectangle(0, i * FONT_CELL_H, FONT_CELL_W, FONT_CELL_H)
        cr.clip()
        ext = cr.text_extents(ch)
        x = (FONT_CELL_W - ext.x_advance) / 2.0
        cr.set_source_rgb(*DISPLAY_INK)
        cr.move_to(x, i * FONT_CELL_H + FONT_BASELINE)
        cr.show_text(ch)
        cr.restore()
    return s


def focus_corners():
    """Amber corner brackets (top left, top right, bottom left, bottom right)
    with a dark rim, so they read on the bright plate and on the dark glass."""
    c = FOCUS_CELL
    s, cr = new_surface(c, c * 4)
    for frame in range(4):
        cr.save()
        cr.translate(0, frame * c)
        # Mirror the top-left bracket into each corner.
        if frame in (1, 3):
            cr.translate(c, 0)
            cr.scale(-1, 1)
        if frame in (2, 3):
            cr.translate(0, c)
            cr.scale(1, -1)
        for width, colour in ((3.0, (0.05, 0.03, 0.01, 0.85)), (1.4, DISPLAY_INK + (1.0,))):
            cr.move_to(1.5, c - 0.5)
            cr.line_to(1.5, 1.5)
            cr.line_to(c - 0.5, 1.5)
            cr.set_line_width(width)
            cr.set_line_cap(cairo.LINE_CAP_SQUARE if width < 2 else cairo.LINE_CAP_BUTT)
            cr.set_line_join(cairo.LINE_JOIN_MITER)
            cr.set_source_rgba(*colour)
            cr.stroke()
        cr.restore()
    return s


def field_frames():
    """The readout as a text field: a lit rim while editing, a red one when
    the typed text was refused."""
    l, t, r, b = READOUT
    w, h = r - l, b - t
    s, cr = new_surface(w, h * 2)
    for frame, ink in ((0, DISPLAY_INK), (1, ERROR_INK)):
        cr.save()
        cr.translate(0, frame * h)
        rounded_rect(cr, 1.5, 1.5, w - 3, h - 3, 3)
        cr.set_source_rgba(ink[0], ink[1], ink[2], 0.95)
        cr.set_line_width(1.2)
        cr.stroke()
        cr.restore()
    return s


def caret_cells():
    """One character cell of the selection's glow, then one with the caret
    on its left edge."""
    s, cr = new_surface(FONT_CELL_W, FONT_CELL_H * 2)
    cr.rectangle(0, 0, FONT_CELL_W, FONT_CELL_H)
    cr.set_source_rgba(0.55, 0.30, 0.06, 0.9)
    cr.fill()
    cr.rectangle(0, FONT_CELL_H + 0.5, 1, FONT_CELL_H - 1)
    cr.set_source_rgb(*DISPLAY_INK)
    cr.fill()
    return s


# ---------------------------------------------------------------- preview


def preview(images, path):
    s, cr = new_surface(W, H)
    cr.set_operator(cairo.OPERATOR_SOURCE)
    cr.set_source_surface(images["VUBG1.png"], 0, 0)
    cr.paint()
    cr.set_operator(cairo.OPERATOR_OVER)

    def frame(img, x, y, fw, fh, index):
        cr.save()
        cr.rectangle(x, y, fw, fh)
        cr.clip()
        cr.set_source_surface(img, x, y - index * fh)
        cr.paint()
        cr.restore()

    n = needle_law(vu_to_raw(0))
    frame(images["Needle1.png"], needle_left(n), NEEDLE_BAND[1], NEEDLE_W, NEEDLE_H, 0)
    frame(images["BG1.png"], 0, 0, W, H, 0)
    for i, (l, t, r, b) in enumerate(LAMPS):
        frame(images["LED.png"], l, t, 48, 18, 1 if i == 0 else 0)
    mid_small = round(0.5 * (SMALL_FRAMES - 1))
    mid_large = round(0.5 * (LARGE_FRAMES - 1))
    for rect in SMALL_KNOBS.values():
        frame(images["InGain1.png"], rect[0], rect[1], 40, 40, mid_small)
    defaults = {"DRIVE": 0, "OUTPUT": mid_large, "ASYM MIX": mid_large, "RESPONSE": mid_large}
    for name, rect in LARGE_KNOBS.items():
        frame(images["KnobS1.png"], rect[0], rect[1], 100, 100, defaults[name])
    frame(images["Bypass.png"], GLASS[0], GLASS[1], GLASS[2] - GLASS[0], GLASS[3] - GLASS[1], 0)
    l, t, r, b = AUTO_GAIN
    frame(images["AutoGain.png"], l, t, r - l, b - t, 0)
    l, t, r, b = MIX_KNOB
    frame(images["Mix1.png"], l, t, r - l, b - t, MIX_FRAMES - 1)
    l, t, r, b = QUALITY
    frame(images["Quality.png"], l, t, r - l, b - t, 0)
    s.write_to_png(path)


def straight_rgba(surface):
    """The surface's pixels as PNG rows (R, G, B, A), colour divided by alpha
    exactly as cairo's own PNG writer does it."""
    surface.flush()
    w, h, stride = surface.get_width(), surface.get_height(), surface.get_stride()
    data = numpy.frombuffer(surface.get_data(), dtype=numpy.uint8).reshape(h, stride)[:, :w * 4]
    px = data.reshape(h, w, 4).astype(numpy.uint32)
    if sys.byteorder == "little":
        b, g, r, a = px[..., 0], px[..., 1], px[..., 2], px[..., 3]
    else:
        a, r, g, b = px[..., 0], px[..., 1], px[..., 2], px[..., 3]
    safe = numpy.maximum(a, 1)
    out = numpy.zeros((h, w, 4), dtype=numpy.uint8)
    for i, c in enumerate((r, g, b)):
        out[..., i] = numpy.where(a == 0, 0, (c * 255 + a // 2) // safe)
    out[..., 3] = a
    return out.reshape(h, w * 4)


def filtered_rows(rgba):
    """Each row of one frame with the PNG filter whose output has the
    smallest sum of magnitudes (the usual heuristic); the first row only None
    or Sub, as it may not look at the frame above."""
    h, n = rgba.shape
    x = rgba.astype(numpy.int16)
    up = numpy.zeros_like(x)
    up[1:] = x[:-1]
    left = numpy.zeros_like(x)
    left[:, 4:] = x[:, :-4]
    upleft = numpy.zeros_like(x)
    upleft[1:, 4:] = x[:-1, :-4]
    p = left + up - upleft
    pa, pb, pc = numpy.abs(p - left), numpy.abs(p - up), numpy.abs(p - upleft)
    paeth = numpy.where((pa <= pb) & (pa <= pc), left, numpy.where(pb <= pc, up, upleft))
    candidates = numpy.stack([x, x - left, x - up, x - (left + up) // 2, x - paeth]) & 0xFF
    signed = numpy.minimum(candidates, 256 - candidates)
    cost = signed.sum(axis=2)
    cost[2:, 0] = numpy.iinfo(cost.dtype).max
    choice = cost.argmin(axis=0)
    rows = numpy.empty((h, n + 1), dtype=numpy.uint8)
    rows[:, 0] = choice
    rows[:, 1:] = candidates[choice, numpy.arange(h)]
    return rows


def png_chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


def write_strip_png(surface, frames, path):
    rgba = straight_rgba(surface)
    h, w = rgba.shape[0], rgba.shape[1] // 4
    fh = h // frames
    z = zlib.compressobj(9)
    stream, offsets = b"", []
    for f in range(frames):
        # A frame at a time keeps the filter candidates small.
        stream += z.compress(filtered_rows(rgba[f * fh:(f + 1) * fh]).tobytes())
        stream += z.flush(zlib.Z_FULL_FLUSH if f + 1 < frames else zlib.Z_FINISH)
        if f + 1 < frames:
            offsets.append(len(stream))
    offsets.insert(0, 2)  # after the two-byte zlib header
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(png_chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)))
        out.write(png_chunk(b"frIX", struct.pack(">I%dI" % frames, frames, *offsets)))
        out.write(png_chunk(b"IDAT", stream))
        out.write(png_chunk(b"IEND", b""))


def scaled_name(name, scale):
    if scale == 1:
        return name
    stem, ext = os.path.splitext(name)
    return "%s@%dx%s" % (stem, scale, ext)


# Frames stacked in each picture.
FRAMES = {
    "VUBG1.png": 1, "BG1.png": 1, "LED.png": 2, "KnobS1.png": LARGE_FRAMES, "InGain1.png": SMALL_FRAMES,
    "Needle1.png": 1, "Bypass.png": 2, "Mix1.png": MIX_FRAMES, "AutoGain.png": 2, "Quality.png": 2,
    "Readout.png": 1, "Font.png": FONT_LAST - FONT_FIRST + 1, "Focus.png": 4, "Field.png": 2, "Caret.png": 2,
}


def draw_set(scale, out, preview_path):
    global SCALE
    SCALE = scale
    images = {
        "VUBG1.png": meter_panel(),
        "BG1.png": faceplate(),
        "LED.png": lamp_strip(),
        "KnobS1.png": knob_strip(large_knob, 100, LARGE_FRAMES),
        "InGain1.png": knob_strip(small_knob, 40, SMALL_FRAMES),
        "Needle1.png": needle(),
        "Bypass.png": bypass_glass(),
        "Mix1.png": knob_strip(mix_knob, MIX_KNOB[2] - MIX_KNOB[0], MIX_FRAMES),
        "AutoGain.png": lamp_strip(AUTO_GAIN[2] - AUTO_GAIN[0], AUTO_GAIN[3] - AUTO_GAIN[1]),
        "Quality.png": lever_strip(),
        "Readout.png": readout_panel(),
        "Font.png": font_strip(),
        "Focus.png": focus_corners(),
        "Field.png": field_frames(),
        "Caret.png": caret_cells(),
    }
    expected = {
        "VUBG1.png": (304, 416), "BG1.png": (304, 416), "LED.png": (48, 36),
        "KnobS1.png": (100, 12800), "InGain1.png": (40, 2040), "Needle1.png": (12, 37),
        "Bypass.png": (192, 76), "Mix1.png": (32, 32 * MIX_FRAMES), "AutoGain.png": (28, 28),
        "Quality.png": (14, 48), "Readout.png": (140, 32),
        "Font.png": (FONT_CELL_W, FONT_CELL_H * (FONT_LAST - FONT_FIRST + 1)),
        "Focus.png": (FOCUS_CELL, FOCUS_CELL * 4), "Field.png": (READOUT[2] - READOUT[0], 2 * (READOUT[3] - READOUT[1])),
        "Caret.png": (FONT_CELL_W, 2 * FONT_CELL_H),
    }
    for name, surface in images.items():
        size = (surface.get_width(), surface.get_height())
        want = (expected[name][0] * scale, expected[name][1] * scale)
        if size != want:
            sys.exit("%s at %dx is %dx%d, expected %dx%d" % ((name, scale) + size + want))
        path = os.path.join(out, scaled_name(name, scale))
        if FRAMES[name] > 1:
            write_strip_png(surface, FRAMES[name], path)
        else:
            surface.write_to_png(path)
    if preview_path:
        preview(images, scaled_name(preview_path, scale))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--out", default=os.path.join(here, "..", "..", "resources", "img"))
    parser.add_argument("--preview")
    args = parser.parse_args()

    os.makedirs(args.out, exist_ok=True)
    for scale in (1, 2):
        draw_set(scale, args.out, args.preview)
    for db, _ in SCALE_MARKS:
        print("VU %+3d  raw %.4f  needle %.4f  mark centre x %d" %
              (db, vu_to_raw(db), needle_law(vu_to_raw(db)), mark_x(db) + 1))


if __name__ == "__main__":
    main()
