"""Small pictures that declare canvases far larger than their bytes.

A list answer under the fault "huge_pictures" names one of these in place of
every picture of every entry. Each is made once per shape and kept
(kept_pictures.py): the grey PNG takes seconds to compress.
"""

import json
import struct
import zlib

import wire
from kept_pictures import kept

# Each picture's shape when the fault gives none: (width, height, frames).
DEFAULT_SHAPES = {
    "gif": (23000, 23000, 1),      # one frame over the whole canvas, its data cut short
    "png": (23170, 23170, 1),      # grey, every row the same
    "frames": (1000, 1000, 500),   # an animated GIF of one-pixel frames
}
EXTENSIONS = {"gif": ".gif", "png": ".png", "frames": ".gif"}
# Every picture field of the lists' entries: a category's five, an item's icon.
PICTURE_FIELDS = ("icon", "big_icon", "slide_url", "logo", "bg_img")
# A GIF dimension is 16-bit; a PNG's is below 2^31.
LARGEST_SIDE = {"gif": 0xFFFF, "png": 0x7FFFFFFF, "frames": 0xFFFF}
LARGEST_FRAMES = 100000

def shape(picture: str, width: int, height: int, frames: int) -> tuple[int, int, int]:
    """The fault's numbers, 0 standing for the picture's own; ValueError for a bad one."""
    if picture not in DEFAULT_SHAPES:
        raise ValueError("picture must be one of %s" % ", ".join(DEFAULT_SHAPES))
    default = DEFAULT_SHAPES[picture]
    width, height = width or default[0], height or default[1]
    frames = (frames or default[2]) if picture == "frames" else 1
    if not (0 < width <= LARGEST_SIDE[picture] and 0 < height <= LARGEST_SIDE[picture]):
        raise ValueError("width and height must lie between 1 and %d" % LARGEST_SIDE[picture])
    if not 0 < frames <= LARGEST_FRAMES:
        raise ValueError("frames must lie between 1 and %d" % LARGEST_FRAMES)
    return width, height, frames


def picture_bytes(picture: str, width: int, height: int, frames: int) -> bytes:
    return kept(("huge", picture, width, height, frames), lambda: _MAKERS[picture](width, height, frames))


def with_pictures(result: str, url: str) -> str:
    """The list result with every picture of every entry naming url; other results unchanged."""
    entries = json.loads(result)
    if not isinstance(entries, list):
        return result
    for entry in entries:
        if isinstance(entry, dict):
            for field in PICTURE_FIELDS:
                if field in entry:
                    entry[field] = url
    return wire.to_result_text(entries)


def _gif_screen(width: int, height: int) -> bytes:
    # A two-colour global palette: black and grey.
    return b"GIF89a" + struct.pack("<HHBBB", width, height, 0x80, 0, 0) + b"\x00\x00\x00\x80\x80\x80"


def _still_gif(width: int, height: int, _frames: int) -> bytes:
    # The clear code and the end code at once: the frame covers the canvas
    # and names no pixel.
    image = b"\x2C" + struct.pack("<HHHHB", 0, 0, width, height, 0) + b"\x02\x01\x2C\x00"
    return _gif_screen(width, height) + image + b"\x3B"


def _frames_gif(width: int, height: int, frames: int) -> bytes:
    out = [_gif_screen(width, height)]
    for index in range(frames):
        control = b"\x21\xF9\x04\x00" + struct.pack("<H", 10) + b"\x00\x00"
        # One grey pixel: the clear code, index 1, the end code.
        place = struct.pack("<HHHHB", index % width, index // width % height, 1, 1, 0)
        pixel = b"\x2C" + place + b"\x02\x02\x4C\x01\x00"
        out.append(control + pixel)
    out.append(b"\x3B")
    return b"".join(out)


def _png_chunk(kind: bytes, data: bytes) -> bytes:
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def _grey_png(width: int, height: int, _frames: int) -> bytes:
    header = struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)
    row = b"\x00" + b"\x80" * width
    compressor = zlib.compressobj(9)
    data = [compressor.compress(row) for _ in range(height)]
    data.append(compressor.flush())
    return (b"\x89PNG\r\n\x1a\n" + _png_chunk(b"IHDR", header) + _png_chunk(b"IDAT", b"".join(data)) +
            _png_chunk(b"IEND", b""))


_MAKERS = {"gif": _still_gif, "png": _grey_png, "frames": _frames_gif}
