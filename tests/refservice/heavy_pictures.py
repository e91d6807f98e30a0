"""Tiles whose pictures are within the picture limit but dear to decode.

A list answer under the fault "heavy_tiles" is a list of `entries` categories
(40 when none given) whose five pictures are all the category's own picture
of the kind the fault names, no two categories' alike:
  - "distinct_png": a flat 2048 x 2048 RGB PNG of a colour of its own;
  - "progressive_jpeg": a grey 2048 x 2048 progressive JPEG of `frames` scans
    (1,000 when none given) and one more per category before it, the first
    for the DC values, each further one a one-byte refinement of every
    block's AC values;
  - "overhanging_gif": a GIF of a 64 x 64 canvas whose one interlaced frame
    declares 65535 x 65535, less one per category before it;
  - "animation": the plain animated GIF of costly_pictures.py, 800 x 600 of
    `frames` frames (30 when none given), on a background colour of its own.
Width and height, when given, replace 2048 x 2048 (800 x 600 for the
animation; the overhanging GIF keeps its shape). Every picture is made once
per shape and kept (kept_pictures.py).
"""

import struct
import zlib

import costly_pictures
import wire
from kept_pictures import kept

KINDS = ("distinct_png", "progressive_jpeg", "overhanging_gif", "animation")
EXTENSIONS = {"distinct_png": ".png", "progressive_jpeg": ".jpg", "overhanging_gif": ".gif", "animation": ".gif"}
DEFAULT_SIDE = 2048
DEFAULT_SCANS = 1000
# Where the animation's global palette holds its background colour.
PALETTE_START = 13
LARGEST_SIDE = 0xFFFF
LARGEST_ENTRIES = 1000
LARGEST_SCANS = 100000

def check(picture: str, entries: int, width: int, height: int, scans: int) -> tuple[int, int, int, int]:
    """The fault's numbers with their defaults; ValueError for a bad one."""
    if picture not in KINDS:
        raise ValueError("picture must be one of %s" % ", ".join(KINDS))
    entries = entries or 40
    if not 0 < entries <= LARGEST_ENTRIES or (picture == "overhanging_gif" and entries > 0x8000):
        raise ValueError("entries must lie between 1 and %d" % LARGEST_ENTRIES)
    if picture == "animation":
        return (entries,) + costly_pictures.shape("animation", width, height, scans, 0)[:3]
    width, height = width or DEFAULT_SIDE, height or DEFAULT_SIDE
    scans = scans or DEFAULT_SCANS
    if not (0 < width <= LARGEST_SIDE and 0 < height <= LARGEST_SIDE):
        raise ValueError("width and height must lie between 1 and %d" % LARGEST_SIDE)
    if not 0 < scans <= LARGEST_SCANS:
        raise ValueError("frames (the scans) must lie between 1 and %d" % LARGEST_SCANS)
    return entries, width, height, scans


def picture_bytes(picture: str, index: int, width: int, height: int, scans: int) -> bytes:
    """The picture of the category at that index."""
    if picture == "progressive_jpeg":
        return costly_pictures.picture_bytes("scans", width, height, scans + index, 0)
    if picture == "animation":
        animation = costly_pictures.picture_bytes("animation", width, height, scans, 0)
        return animation[:PALETTE_START] + _colour(index) + animation[PALETTE_START + 3:]
    if picture == "distinct_png":
        return kept(("heavy", picture, index, width, height), lambda: _flat_png(width, height, _colour(index)))
    return kept(("heavy", picture, index), lambda: _overhanging_gif(64, 64, 0xFFFF - index, 0xFFFF - index))


def category_list(urls: list[str]) -> str:
    """The list result of one category per picture address, every picture field naming it."""
    entries = [dict(category_id="8%d" % i, name="重图%d" % i, server="一区", icon=url, big_icon=url, slide_url=url,
                    logo=url, bg_img=url) for i, url in enumerate(urls)]
    return wire.to_result_text(entries)


def _colour(index: int) -> bytes:
    return bytes(((index * 37) % 200 + 30, (index * 91) % 200 + 30, (index * 53) % 200 + 30))


def _png_chunk(kind: bytes, data: bytes) -> bytes:
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def _flat_png(width: int, height: int, colour: bytes) -> bytes:
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    # The first row plain, every further one "the same as above": zeros that
    # compress at once.
    compressor = zlib.compressobj(6)
    data = [compressor.compress(b"\x00" + colour * width)]
    same = b"\x02" + b"\x00" * (3 * width)
    data.extend(compressor.compress(same) for _ in range(height - 1))
    data.append(compressor.flush())
    return (b"\x89PNG\r\n\x1a\n" + _png_chunk(b"IHDR", header) + _png_chunk(b"IDAT", b"".join(data)) +
            _png_chunk(b"IEND", b""))


def _overhanging_gif(width: int, height: int, frame_width: int, frame_height: int) -> bytes:
    screen = b"GIF89a" + struct.pack("<HHBBB", width, height, 0x80, 0, 0) + b"\x00\x00\x00\x80\x80\x80"
    # Interlaced, at the canvas's corner; its data ends at once.
    image = b"\x2C" + struct.pack("<HHHHB", 0, 0, frame_width, frame_height, 0x40) + b"\x02\x01\x2C\x00"
    return screen + image + b"\x3B"
