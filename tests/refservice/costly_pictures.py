"""Small pictures within the picture limit's canvas that are dear to decode, and a plain animation.

A list answer under the fault "costly_pictures" names one of these in place of
every picture of every entry, as "huge_pictures" does with its own. Each is
made once per shape and kept (kept_pictures.py).
"""

import struct

from kept_pictures import kept

# Each picture's shape when the fault gives none: (width, height, frames or scans, data bytes).
DEFAULTS = {
    "scans": (2048, 2048, 1000, 0),       # a grey progressive JPEG of one-byte refinement scans, 11 KB
    "overhang": (64, 64, 1, 1 << 20),     # a GIF canvas whose one interlaced frame declares 65535 x 65535
    "animation": (800, 600, 30, 0),       # a plain animated GIF: a box moving over a flat colour
}
EXTENSIONS = {"scans": ".jpg", "overhang": ".gif", "animation": ".gif"}
OVERHANG_SIDE = 0xFFFF
LARGEST_SCANS = 100000
LARGEST_FRAMES = 1000
LARGEST_DATA_BYTES = 16 << 20

def shape(picture: str, width: int, height: int, frames: int, data_bytes: int) -> tuple[int, int, int, int]:
    """The fault's numbers, 0 standing for the picture's own; ValueError for a bad one."""
    if picture not in DEFAULTS:
        raise ValueError("picture must be one of %s" % ", ".join(DEFAULTS))
    default = DEFAULTS[picture]
    width, height = width or default[0], height or default[1]
    frames, data_bytes = frames or default[2], data_bytes or default[3]
    if not (0 < width <= 0xFFFF and 0 < height <= 0xFFFF):
        raise ValueError("width and height must lie between 1 and 65535")
    if not 0 < frames <= (LARGEST_SCANS if picture == "scans" else LARGEST_FRAMES):
        raise ValueError("frames must be positive and not too many")
    if picture == "overhang" and not 0 < data_bytes <= LARGEST_DATA_BYTES:
        raise ValueError("bytes must lie between 1 and %d" % LARGEST_DATA_BYTES)
    return width, height, frames, data_bytes


def picture_bytes(picture: str, width: int, height: int, frames: int, data_bytes: int) -> bytes:
    return kept(("costly", picture, width, height, frames, data_bytes),
                lambda: _MAKERS[picture](width, height, frames, data_bytes))


def _jpeg_segment(marker: int, body: bytes) -> bytes:
    return struct.pack(">BBH", 0xFF, marker, len(body) + 2) + body


def _one_symbol_table(table_class: int, symbol: int) -> bytes:
    # The one code is the bit 0, so the zero bits a decoder reads past a
    # scan's one data byte keep naming the symbol.
    return bytes([table_class, 1] + [0] * 15 + [symbol])


def _progressive_jpeg(width: int, height: int, scans: int, _data_bytes: int) -> bytes:
    out = [b"\xFF\xD8", _jpeg_segment(0xDB, b"\x00" + b"\x01" * 64),
           _jpeg_segment(0xC2, struct.pack(">BHHB", 8, height, width, 1) + b"\x01\x11\x00"),
           # DC: difference 0; AC: an end-of-band run of 16384 blocks.
           _jpeg_segment(0xC4, _one_symbol_table(0x00, 0x00)),
           _jpeg_segment(0xC4, _one_symbol_table(0x10, 0xE0)),
           _jpeg_segment(0xDA, b"\x01\x01\x00\x00\x00\x00") + b"\x00"]
    refinement = _jpeg_segment(0xDA, b"\x01\x01\x00\x01\x3F\x10") + b"\x00"
    out.extend([refinement] * (scans - 1))
    out.append(b"\xFF\xD9")
    return b"".join(out)


class _CodeWriter:
    """LZW codes of varying width, least significant bit first, in GIF sub-blocks."""

    def __init__(self):
        self._data = bytearray()
        self._bits = 0
        self._count = 0

    def put(self, code: int, width: int):
        self._bits |= code << self._count
        self._count += width
        while self._count >= 8:
            self._data.append(self._bits & 0xFF)
            self._bits >>= 8
            self._count -= 8

    def __len__(self):
        return len(self._data)

    def sub_blocks(self) -> bytes:
        if self._count:
            self._data.append(self._bits & 0xFF)
        data = bytes(self._data)
        return b"".join(bytes([len(data[i:i + 255])]) + data[i:i + 255] for i in range(0, len(data), 255)) + b"\x00"


def gif_code_blocks(indices: bytes, min_code_size: int) -> bytes:
    """A GIF encoder's codes for the indices, with a clear code whenever the table fills."""
    clear = 1 << min_code_size
    writer = _CodeWriter()

    def reset():
        return {bytes([i]): i for i in range(clear)}, clear + 2

    table, next_code = reset()
    width = min_code_size + 1
    writer.put(clear, width)
    run = b""
    for index in indices:
        longer = run + bytes([index])
        if longer in table:
            run = longer
            continue
        writer.put(table[run], width)
        table[longer] = next_code
        next_code += 1
        width = max(min_code_size + 1, (next_code - 1).bit_length())
        if next_code == 4096:
            writer.put(clear, width)
            table, next_code = reset()
            width = min_code_size + 1
        run = bytes([index])
    if run:
        writer.put(table[run], width)
        next_code += 1
        width = max(min_code_size + 1, min((next_code - 1).bit_length(), 12))
    writer.put(clear + 1, width)
    return writer.sub_blocks()


def _zero_runs(data_bytes: int) -> bytes:
    """Codes of ever longer runs of index 0, then of the longest over and over: few bytes, many pixels."""
    writer = _CodeWriter()
    writer.put(4, 3)  # the clear code of a 2-bit table
    writer.put(0, 3)
    width = 3
    for code in range(6, 4096):
        writer.put(code, width)  # each names the run before it and one 0 more
        if code + 1 == 1 << width and width < 12:
            width += 1
    while len(writer) < data_bytes:
        writer.put(4095, 12)
    return writer.sub_blocks()


def _gif_screen(width: int, height: int, colours: list[int]) -> bytes:
    # A global palette of four colours.
    palette = b"".join(struct.pack(">I", c)[1:] for c in (colours + [0] * 4)[:4])
    return b"GIF89a" + struct.pack("<HHBBB", width, height, 0x81, 0, 0) + palette


def _overhanging_gif(width: int, height: int, _frames: int, data_bytes: int) -> bytes:
    image = b"\x2C" + struct.pack("<HHHHB", 0, 0, OVERHANG_SIDE, OVERHANG_SIDE, 0x40) + b"\x02"
    return _gif_screen(width, height, [0x808080, 0]) + image + _zero_runs(data_bytes) + b"\x3B"


def _animation_gif(width: int, height: int, frames: int, _data_bytes: int) -> bytes:
    """A flat blue canvas, then a yellow box moving down and right, each frame only the box at its place."""
    box_w, box_h = max(1, min(100, width // 8)), max(1, min(80, height // 8))
    out = [_gif_screen(width, height, [0x2050A0, 0xF0C020]), b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"]
    control = b"\x21\xF9\x04" + bytes([1 << 2]) + struct.pack("<H", 4) + b"\x00\x00"  # keep, 40 ms
    out.append(control + b"\x2C" + struct.pack("<HHHHB", 0, 0, width, height, 0) + b"\x02" +
               gif_code_blocks(bytes(width * height), 2))
    box = gif_code_blocks(bytes([1]) * (box_w * box_h), 2)
    for index in range(1, frames):
        left = index * 20 % max(1, width - box_w)
        top = index * 12 % max(1, height - box_h)
        # Every third box goes back to the background once shown, as optimisers write it.
        disposal = 2 if index % 3 == 0 else 1
        control = b"\x21\xF9\x04" + bytes([disposal << 2]) + struct.pack("<H", 4) + b"\x00\x00"
        out.append(control + b"\x2C" + struct.pack("<HHHHB", left, top, box_w, box_h, 0) + b"\x02" + box)
    out.append(b"\x3B")
    return b"".join(out)


_MAKERS = {"scans": _progressive_jpeg, "overhang": _overhanging_gif, "animation": _animation_gif}
