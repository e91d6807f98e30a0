"""Pictures that are dear to make, made once and kept.

The faults' pictures (a 1200 x 800 GIF of 100 frames, a grey PNG of 23170 x
23170, 2048 x 2048 posters) take seconds each to make, and far longer on a
busy machine: made inside a request, they kept the request's answer past its
caller's time limit. Each picture is made once and kept in memory for the
service's life and on disk in a folder that outlives it (main.py's
--picture-store), named by its shape and by a digest of the makers' sources,
so that a changed maker never serves an old picture.

    python3 kept_pictures.py FOLDER

makes every picture that the test suite's faults ask for into FOLDER before
any service answers them (CTest's fixture "refservice_pictures").
"""

import hashlib
import os
import sys
import tempfile
import threading
from pathlib import Path

HERE = Path(__file__).resolve().parent
# Every module whose code decides a kept picture's bytes.
MAKERS = ("kept_pictures.py", "costly_pictures.py", "huge_pictures.py", "heavy_pictures.py",
          "ordinary_pictures.py")
# The catalogue test's tiles of distinct posters (heavy_tiles "distinct_png").
SUITE_DISTINCT_POSTERS = 120

_made: dict[str, bytes] = {}
_lock = threading.RLock()  # a maker may ask for another kept picture
_store: Path | None = None
_sources_digest = ""


def keep_in(folder: Path) -> None:
    """Keeps the pictures in that folder too, made if missing."""
    global _store
    folder.mkdir(parents=True, exist_ok=True)
    _store = folder


def kept(key: tuple, make) -> bytes:
    """The picture of that key (its maker and shape): from memory, from the store, or made by make() once."""
    name = _file_name(key)
    with _lock:
        if name not in _made:
            content = _read(name)
            if content is None:
                content = make()
                _write(name, content)
            _made[name] = content
        return _made[name]


def _file_name(key: tuple) -> str:
    global _sources_digest
    if not _sources_digest:
        digest = hashlib.sha256()
        for maker in MAKERS:
            digest.update((HERE / maker).read_bytes())
        _sources_digest = digest.hexdigest()
    return hashlib.sha256((_sources_digest + repr(key)).encode()).hexdigest()[:40] + ".picture"


def _read(name: str) -> bytes | None:
    if _store is None:
        return None
    try:
        return (_store / name).read_bytes()
    except FileNotFoundError:
        return None


def _write(name: str, content: bytes) -> None:
    """Whole or not at all: another service may read the store meanwhile."""
    if _store is None:
        return
    handle, part = tempfile.mkstemp(dir=_store, prefix=".part-")
    with os.fdopen(handle, "wb") as out:
        out.write(content)
    os.replace(part, _store / name)


def make_for_the_suite() -> None:
    """Makes (or finds kept) every picture that the suite's faults ask for."""
    import costly_pictures
    import heavy_pictures
    import huge_pictures
    import ordinary_pictures

    for form in ordinary_pictures.FORMATS:
        for field in ordinary_pictures.SIZES:
            ordinary_pictures.picture_bytes(form, field)
    for picture in huge_pictures.DEFAULT_SHAPES:
        huge_pictures.picture_bytes(picture, *huge_pictures.shape(picture, 0, 0, 0))
    for picture in costly_pictures.DEFAULTS:
        costly_pictures.picture_bytes(picture, *costly_pictures.shape(picture, 0, 0, 0, 0))
    _, width, height, scans = heavy_pictures.check("distinct_png", SUITE_DISTINCT_POSTERS, 0, 0, 0)
    for index in range(SUITE_DISTINCT_POSTERS):
        heavy_pictures.picture_bytes("distinct_png", index, width, height, scans)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: kept_pictures.py FOLDER")
    sys.path.insert(0, str(HERE))
    # The module that the makers import, not this script's own copy of it.
    import kept_pictures

    kept_pictures.keep_in(Path(sys.argv[1]))
    kept_pictures.make_for_the_suite()
