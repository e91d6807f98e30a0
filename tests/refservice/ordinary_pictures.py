"""Pictures in the ordinary formats a web service sends, for the catalogue.

A list answer under the fault "ordinary_pictures" gives its entries, in turn,
one format each, every picture field of an entry drawn at the size the client
shows it: a flat colour of the format's own with a white box outlined in black
(moving along the bottom in the animations). Each format's colour is far from
its complement, so a CMYK picture read with its inks the wrong way round shows
another colour; the grey one has no colour at all. The JPEGs and GIFs come
from ImageMagick's `convert`, the APNG from here. Made once and kept
(kept_pictures.py).
"""

import json
import struct
import subprocess
import zlib

import wire
from costly_pictures import gif_code_blocks
from kept_pictures import kept

FORMATS = ("progressive_jpeg", "cmyk_jpeg", "grey_jpeg", "gif_30", "gif_100", "apng")
EXTENSIONS = {"progressive_jpeg": ".jpg", "cmyk_jpeg": ".jpg", "grey_jpeg": ".jpg", "gif_30": ".gif",
              "gif_100": ".gif", "apng": ".png"}
# Each format's flat colour (RGB); the CMYK one's complement is orange.
COLOURS = {"progressive_jpeg": (230, 110, 30), "cmyk_jpeg": (30, 90, 210), "grey_jpeg": (128, 128, 128),
           "gif_30": (40, 170, 60), "gif_100": (190, 40, 170), "apng": (230, 200, 30)}
FRAMES = {"gif_30": 30, "gif_100": 100, "apng": 12}
# Every picture field of a category, at the size the client draws it.
SIZES = {"icon": (30, 30), "big_icon": (139, 199), "slide_url": (180, 240), "logo": (180, 100),
         "bg_img": (1200, 800)}
# Hundredths of a second each animation frame shows.
FRAME_DELAY = 8

def picture_bytes(form: str, field: str) -> bytes:
    width, height = SIZES[field]
    return kept(("ordinary", form, width, height), lambda: _MAKERS[form[:3]](form, width, height))


def with_pictures(result: str, urls: dict[tuple[str, str], str]) -> str:
    """The list result with entry n's pictures in format n (in turn) at urls[(format, field)].

    A list shorter than the formats gives its entries again, in order, until
    every format has one; other results are unchanged."""
    entries = json.loads(result)
    if not isinstance(entries, list) or not entries:
        return result
    entries = [dict(entries[index % len(entries)]) for index in range(max(len(entries), len(FORMATS)))]
    for index, entry in enumerate(entries):
        form = FORMATS[index % len(FORMATS)]
        for field in SIZES:
            if field in entry:
                entry[field] = urls[(form, field)]
    return wire.to_result_text(entries)


def _box(width: int, height: int, frame: int, frames: int) -> tuple[int, int, int, int]:
    # A fifth of each side, in the bottom band; it crosses the width once over the frames.
    side_x, side_y = max(width // 5, 2), max(height // 5, 2)
    travel = width - side_x - 1
    left = travel * frame // max(frames - 1, 1) if frames > 1 else width // 10
    top = height - side_y - max(height // 10, 1)
    return left, top, left + side_x, top + side_y


def _convert(form: str, width: int, height: int) -> bytes:
    colour = "rgb(%d,%d,%d)" % COLOURS[form]
    left, top, right, bottom = _box(width, height, 0, 1)
    command = ["convert", "-size", "%dx%d" % (width, height), "xc:" + colour, "-fill", "white", "-stroke", "black",
               "-draw", "rectangle %d,%d %d,%d" % (left, top, right, bottom), "-quality", "90"]
    if form == "progressive_jpeg":
        command += ["-interlace", "JPEG"]
    elif form == "cmyk_jpeg":
        # ImageMagick writes CMYK as Adobe programs do: an Adobe marker and
        # every ink inverted.
        command += ["-colorspace", "CMYK"]
    else:
        command += ["-colorspace", "Gray"]
    return subprocess.run(command + ["jpeg:-"], check=True, capture_output=True).stdout


def _box_pixels(width: int, height: int, box: tuple[int, int, int, int]) -> list[bytes]:
    """Rows of palette indices (0 flat, 1 white, 2 black): the box, outlined, on the flat colour."""
    left, top, right, bottom = box
    rows = []
    for y in range(height):
        row = bytearray(width)
        if top <= y <= bottom:
            row[left:right + 1] = b"\x02" * (right - left + 1)
            if y not in (top, bottom) and right - left > 1:
                row[left + 1:right] = b"\x01" * (right - left - 1)
        rows.append(bytes(row))
    return rows


def _gif(form: str, width: int, height: int) -> bytes:
    frames = FRAMES[form]
    palette = bytes(COLOURS[form]) + b"\xff\xff\xff" + b"\x00\x00\x00" + b"\x00\x00\x00"
    out = [b"GIF89a", struct.pack("<HHBBB", width, height, 0xF1, 0, 0), palette,
           b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"]
    box = _box(width, height, 0, frames)
    place, pixels = (0, 0, width, height), _box_pixels(width, height, box)
    for frame in range(frames):
        if frame:
            # As an image editor writes an animation: after the whole canvas,
            # each frame only the strip where the box was and now is, kept
            # under the next one.
            was = box[0]
            box = _box(width, height, frame, frames)
            strip = (was, box[1], box[2] - was + 1, box[3] - box[1] + 1)
            place = strip
            pixels = _box_pixels(strip[2], strip[3], (box[0] - was, 0, box[2] - was, strip[3] - 1))
        out.append(b"\x21\xF9\x04\x04" + struct.pack("<H", FRAME_DELAY) + b"\x00\x00")
        out.append(b"\x2C" + struct.pack("<HHHHB", *place, 0) + b"\x02")
        out.append(gif_code_blocks(b"".join(pixels), 2))
    out.append(b"\x3B")
    return b"".join(out)


def _png_chunk(kind: bytes, data: bytes) -> bytes:
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def _apng_pixels(width: int, height: int, frame: int, frames: int) -> bytes:
    left, top, right, bottom = _box(width, height, frame, frames)
    flat, white, black = bytes(COLOURS["apng"]), b"\xff\xff\xff", b"\x00\x00\x00"
    rows = []
    for y in range(height):
        if top <= y <= bottom:
            edge = y in (top, bottom)
            inner = white * (right - left - 1)
            box = black * (right - left + 1) if edge else black + inner + black
            row = flat * left + box + flat * (width - right - 1)
        else:
            row = flat * width
        rows.append(b"\x00" + row)
    return zlib.compress(b"".join(rows), 6)


def _apng(_form: str, width: int, height: int) -> bytes:
    frames = FRAMES["apng"]
    out = [b"\x89PNG\r\n\x1a\n", _png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)),
           _png_chunk(b"acTL", struct.pack(">II", frames, 0))]
    sequence = 0
    for frame in range(frames):
        # Every frame whole over the canvas, replacing the one before.
        out.append(_png_chunk(b"fcTL", struct.pack(">IIIIIHHBB", sequence, width, height, 0, 0, FRAME_DELAY, 100,
                                                   0, 0)))
        sequence += 1
        data = _apng_pixels(width, height, frame, frames)
        if frame == 0:
            out.append(_png_chunk(b"IDAT", data))
        else:
            out.append(_png_chunk(b"fdAT", struct.pack(">I", sequence) + data))
            sequence += 1
    out.append(_png_chunk(b"IEND", b""))
    return b"".join(out)


_MAKERS = {"pro": _convert, "cmy": _convert, "gre": _convert, "gif": _gif, "apn": _apng}
