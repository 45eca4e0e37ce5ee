#!/usr/bin/env python3
"""Checks a matte that a plug-in drew as grey (white for people, black for the rest): the mean
grey inside the box where the person stands must be bright, and the mean in each corner dark.

    check_matte_picture.py MATTE.png LEFT,TOP,RIGHT,BOTTOM

The box is given in fractions of the picture's width and height, from its top-left corner; a
corner is a tenth of the width by a tenth of the height. Runs on the build machine with only
Python's standard library (the PNG is read with zlib). Prints what it measures; exits 1 when a
region is off.
"""
import struct
import sys
import zlib

# A person's mean grey must reach this, a corner's stay below the other: the network's matte
# is near 1 inside a person and near 0 on open background; the margins leave room for soft
# edges and a few stray pixels, not for a matte that misses the person or covers the picture.
BRIGHT_AT_LEAST = 0.8
DARK_AT_MOST = 0.1
CORNER_FRACTION = 0.1

CHANNELS = {0: 1, 2: 3, 4: 2, 6: 4}  # PNG colour type -> samples per pixel (8-bit only)


def read_png(path):
    """The picture's width, height, samples per pixel and rows (top-down, unfiltered bytes)."""
    with open(path, "rb") as file:
        data = file.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path} is not a PNG")
    position, compressed, header = 8, bytearray(), None
    while position < len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        body = data[position + 8:position + 8 + length]
        position += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            compressed += body
        elif kind == b"IEND":
            break
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in CHANNELS or interlace:
        raise ValueError(f"{path}: only 8-bit, non-interlaced grey, RGB or RGBA PNGs are read here")
    channels = CHANNELS[colour]
    stride = width * channels
    raw = zlib.decompress(bytes(compressed))
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        row = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            left = row[x - channels] if x >= channels else 0
            up = previous[x]
            upper_left = previous[x - channels] if x >= channels else 0
            if kind == 1:
                row[x] = (row[x] + left) & 0xFF
            elif kind == 2:
                row[x] = (row[x] + up) & 0xFF
            elif kind == 3:
                row[x] = (row[x] + (left + up) // 2) & 0xFF
            elif kind == 4:
                estimate = left + up - upper_left
                distances = (abs(estimate - left), abs(estimate - up), abs(estimate - upper_left))
                nearest = (left, up, upper_left)[distances.index(min(distances))]
                row[x] = (row[x] + nearest) & 0xFF
        rows.append(row)
        previous = row
    return width, height, channels, rows


def mean_grey(rows, channels, left, top, right, bottom):
    """Mean of the first sample (grey, or red for a grey matte drawn in colour), 0..1."""
    total = sum(rows[y][x * channels] for y in range(top, bottom) for x in range(left, right))
    return total / (255.0 * (right - left) * (bottom - top))


def main(arguments):
    if len(arguments) != 2:
        print("usage: check_matte_picture.py MATTE.png LEFT,TOP,RIGHT,BOTTOM", file=sys.stderr)
        return 2
    width, height, channels, rows = read_png(arguments[0])
    box = [float(value) for value in arguments[1].split(",")]
    person = (round(box[0] * width), round(box[1] * height), round(box[2] * width), round(box[3] * height))
    corner_width, corner_height = round(CORNER_FRACTION * width), round(CORNER_FRACTION * height)
    corners = {
        "top-left": (0, 0, corner_width, corner_height),
        "top-right": (width - corner_width, 0, width, corner_height),
        "bottom-left": (0, height - corner_height, corner_width, height),
        "bottom-right": (width - corner_width, height - corner_height, width, height),
    }
    status = 0
    value = mean_grey(rows, channels, *person)
    verdict = "ok" if value >= BRIGHT_AT_LEAST else f"too dark (at least {BRIGHT_AT_LEAST})"
    print(f"{arguments[0]} ({width}x{height}): person box {person}: mean {value:.3f} {verdict}")
    status |= value < BRIGHT_AT_LEAST
    for name, region in corners.items():
        value = mean_grey(rows, channels, *region)
        verdict = "ok" if value <= DARK_AT_MOST else f"too bright (at most {DARK_AT_MOST})"
        print(f"  {name} corner {region}: mean {value:.3f} {verdict}")
        status |= value > DARK_AT_MOST
    return 1 if status else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
