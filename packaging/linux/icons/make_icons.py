#!/usr/bin/env python3
"""Draws the program's icon and the icons of its four file kinds, as SVG and as PNG at the usual theme
sizes, from one description of shapes (polygons on a 64 by 64 canvas). Python's standard library only.

    make_icons.py <output folder>     writes <name>.svg and <size>/<name>.png for every icon

The PNGs are committed beside this script; run it again after changing a shape.
"""
import math
import os
import struct
import sys
import zlib

SIZES = (16, 22, 24, 32, 48, 64, 128, 256)


def rounded_rect(x0, y0, x1, y1, r, steps=6):
    points = []
    for cx, cy, start in ((x1 - r, y0 + r, -90), (x1 - r, y1 - r, 0), (x0 + r, y1 - r, 90), (x0 + r, y0 + r, 180)):
        for k in range(steps + 1):
            a = math.radians(start + 90 * k / steps)
            points.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return points


def rect(x0, y0, x1, y1):
    return [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]


def stroke(x0, y0, x1, y1, width):
    """A straight line of the given width as a polygon."""
    dx, dy = x1 - x0, y1 - y0
    length = math.hypot(dx, dy)
    nx, ny = -dy / length * width / 2, dx / length * width / 2
    return [(x0 + nx, y0 + ny), (x1 + nx, y1 + ny), (x1 - nx, y1 - ny), (x0 - nx, y0 - ny)]


def dashed(x0, y0, x1, y1, width, parts):
    out = []
    for k in range(parts):
        a, b = k / parts, (k + 0.6) / parts
        out.append(stroke(x0 + (x1 - x0) * a, y0 + (y1 - y0) * a, x0 + (x1 - x0) * b, y0 + (y1 - y0) * b, width))
    return out


# The program's sign: three crews moving along a site in time, as a time-location chart draws them.
LINES = (((14, 48, 28, 16), "#e0782f"), ((24, 50, 42, 14), "#3a9a4a"), ((36, 50, 50, 22), "#c83c3c"))


def program_icon():
    shapes = [(rounded_rect(3, 3, 61, 61, 10), "#2f5d8a"), (rect(9, 10, 55, 54), "#f4f1e8")]
    for y in (21, 32, 43):
        shapes.append((rect(9, y, 55, y + 0.8), "#c9c3b3"))
    for (x0, y0, x1, y1), colour in LINES:
        shapes.append((stroke(x0, y0, x1, y1, 4.5), colour))
    return shapes


def page(band):
    """A sheet with a folded corner and a band of the file kind's colour."""
    outline = [(10, 3), (44, 3), (56, 15), (56, 61), (10, 61)]
    inner = [(12, 5), (43, 5), (54, 16), (54, 59), (12, 59)]
    return [(outline, "#6b6b6b"), (inner, "#ffffff"), ([(43, 5), (43, 16), (54, 16)], "#c8c8c8"),
            (rect(12, 47, 54, 59), band)]


def small_lines(parts=0):
    shapes = []
    for (x0, y0, x1, y1), colour in LINES:
        sx = lambda x: 12 + (x - 9) * 0.8
        sy = lambda y: 8 + (y - 10) * 0.8
        if parts:
            shapes += [(p, colour) for p in dashed(sx(x0), sy(y0), sx(x1), sy(y1), 3.2, parts)]
        else:
            shapes.append((stroke(sx(x0), sy(y0), sx(x1), sy(y1), 3.2), colour))
    return shapes


def project_icon():
    return page("#2f5d8a") + small_lines()


def zipped_project_icon():
    shapes = page("#8a5a2f") + small_lines()
    for k in range(5):
        y = 49 + k * 2
        shapes.append((rect(30 if k % 2 else 33, y, 33 if k % 2 else 36, y + 1.6), "#f0d9a8"))
    return shapes


def template_icon():
    return page("#3a7a4a") + small_lines(parts=3)


def repository_icon():
    shapes = page("#6a3f8a")
    for k, colour in enumerate(("#6a3f8a", "#8d66ab", "#b196c7")):
        y = 12 + k * 10
        shapes.append((rect(17, y, 49, y + 7), colour))
    return shapes


ICONS = {
    "vqqarta1": program_icon,
    "application-x-vqqarta1-project": project_icon,
    "application-x-vqqarta1-project-zip": zipped_project_icon,
    "application-x-vqqarta1-template": template_icon,
    "application-x-vqqarta1-repository": repository_icon,
}


def svg(shapes):
    body = "\n".join(
        '  <polygon fill="%s" points="%s"/>' % (colour, " ".join("%.2f,%.2f" % p for p in points))
        for points, colour in shapes)
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">\n'
            + body + "\n</svg>\n")


def rgb(colour):
    return tuple(int(colour[i:i + 2], 16) / 255.0 for i in (1, 3, 5))


def render(shapes, size, sub=4):
    """Each polygon filled by scanlines on a grid `sub` times finer, then averaged into pixels."""
    n = size * sub
    scale = n / 64.0
    pixels = [[0.0, 0.0, 0.0, 0.0] for _ in range(size * size)]  # premultiplied r, g, b, a
    for points, colour in shapes:
        cover = [0] * (size * size)
        pts = [(x * scale, y * scale) for x, y in points]
        edges = list(zip(pts, pts[1:] + pts[:1]))
        for row in range(n):
            y = row + 0.5
            xs = []
            for (xa, ya), (xb, yb) in edges:
                if (ya <= y < yb) or (yb <= y < ya):
                    xs.append(xa + (y - ya) * (xb - xa) / (yb - ya))
            xs.sort()
            base = (row // sub) * size
            for a, b in zip(xs[0::2], xs[1::2]):
                first, last = max(0, math.ceil(a - 0.5)), min(n - 1, math.floor(b - 0.5))
                for col in range(first, last + 1):
                    cover[base + col // sub] += 1
        r, g, b = rgb(colour)
        full = sub * sub
        for i, c in enumerate(cover):
            if c:
                a = c / full
                p = pixels[i]
                p[0] = r * a + p[0] * (1 - a)
                p[1] = g * a + p[1] * (1 - a)
                p[2] = b * a + p[2] * (1 - a)
                p[3] = a + p[3] * (1 - a)
    rows = bytearray()
    for y in range(size):
        rows.append(0)
        for x in range(size):
            r, g, b, a = pixels[y * size + x]
            if a > 0:
                r, g, b = r / a, g / a, b / a
            rows += bytes(max(0, min(255, round(v * 255))) for v in (r, g, b, a))
    return png(size, size, bytes(rows))


def png(width, height, raw):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    for name, draw in ICONS.items():
        shapes = draw()
        with open(os.path.join(out, name + ".svg"), "w", encoding="utf-8") as f:
            f.write(svg(shapes))
        for size in SIZES:
            folder = os.path.join(out, str(size))
            os.makedirs(folder, exist_ok=True)
            with open(os.path.join(folder, name + ".png"), "wb") as f:
                f.write(render(shapes, size))


if __name__ == "__main__":
    main()
