"""Failures that tests ask for, per path and listener, for a number of requests or until cleared."""

import threading
from dataclasses import asdict, dataclass

LISTENERS = ("api", "fallback", "both")

# Each kind, and whether the service still carries out the request (and so
# changes its state) before the fault shapes the answer. Kinds that stand for
# a lost or unusable answer leave the state alone, so that the client's retry
# meets the same state as its first attempt.
KINDS = {
    "status": None,             # the given status; carried out only for 200 to 300
    "empty": False,             # status 200, empty body
    "drop": False,              # connection closed without an answer
    "slow": True,               # the normal answer after the given seconds
    "not_json": False,          # an HTML error page with status 200
    "json_array": False,        # a JSON array as the whole body
    "null": False,              # the body "null"
    "code_string": False,       # "code" as the string "10001", with valid "data"
    "bad_data": False,          # code 10001 and a "data" that does not decipher
    "short_data": False,        # code 10001 and a plaintext shorter than 10 bytes
    "prefix_only": False,       # code 10001 and a plaintext of exactly the 10-byte prefix
    "empty_data": False,        # code 10001 and an empty "data"
    "code": False,              # the given failure code and message
    "long_message": False,      # the given failure code and message, repeated to the given characters
    "result": False,            # code 10001 with the given result text in "data"
    "raw": False,               # the given status and body, verbatim
    "gzip": True,               # the normal answer, gzip-encoded
    "redirect": False,          # 302 (or the given status) to the given location
    "truncate": True,           # the normal headers, then only the given bytes of the body
    "throttle": True,           # the normal answer at the given bytes per second
    "reset": False,             # status 200 headers, then the connection reset
    "stall": True,              # the normal headers, then the body only once cleared
    "ignore_range": True,       # a file's whole content with 200, whatever range was asked
    "large": False,             # status 200 and a made-up picture of the given bytes
    "gzip_large": False,        # status 200 and a small gzip stream that decodes to the given bytes
    "longer_than_announced": False,  # a HEAD announces the given bytes; a GET gets zeros without a length
    "unannounced": False,       # neither a HEAD nor a GET names a length; a GET gets zeros
    "nested": False,            # status 200, a body of arrays nested NESTING_DEPTH deep
    "nested_result": False,     # code 10001 with arrays nested NESTING_DEPTH deep in "data"
    "long_list_result": False,  # code 10001 with a list of the given number of entries in "data"
    "range_416": True,          # a range answered 416, as if it lay beyond the file
    "range_416_bare": True,     # the same 416 without a Content-Range
    "range_short_200": True,    # a range answered 200 with a body as long as the skipped part
    "range_short_206": True,    # a range answered 206 with fewer bytes than the rest of the file
    "huge_pictures": True,      # a list whose every picture is one that declares a huge canvas
    "costly_pictures": True,    # a list whose every picture is one that is dear to decode, or an animation
    "ordinary_pictures": True,  # a list whose entries' pictures come in the ordinary formats, one format each
    "heavy_tiles": False,       # code 10001 with categories whose pictures are dear to decode (heavy_pictures.py)
}

# Deeper than a JSON reader's usual limit of 1,000 levels.
NESTING_DEPTH = 1100

# The length a HEAD announces when a longer_than_announced fault names no bytes.
ANNOUNCED_BYTES = 1000

# How long a stalled answer waits at most when the fault names no seconds.
STALL_SECONDS = 300


@dataclass
class Fault:
    path: str
    kind: str
    listener: str = "both"
    count: int | None = None
    status: int | None = None
    code: int = 10000
    message: str = "服务器错误"
    seconds: float = 0
    text: str = ""
    body: str = ""
    location: str = ""
    bytes: int = 0
    rate: int = 1024
    entries: int = 0
    entry: str = "{}"
    picture: str = "gif"
    width: int = 0
    height: int = 0
    frames: int = 0
    characters: int = 0

    def carries_out_request(self) -> bool:
        if self.kind == "status":
            return 200 <= self.status_or(500) <= 300
        return KINDS[self.kind]

    def status_or(self, default: int) -> int:
        return default if self.status is None else self.status

    def applies_to(self, paths: tuple[str, ...], listener: str) -> bool:
        return self.path in paths and self.listener in (listener, "both")


NUMBER_FIELDS = ("count", "status", "code", "seconds", "bytes", "rate", "entries", "width", "height", "frames",
                 "characters")


def _check_numbers(fault: Fault):
    for name in NUMBER_FIELDS:
        value = getattr(fault, name)
        if value is not None and (isinstance(value, bool) or not isinstance(value, (int, float))):
            raise ValueError("%s must be a number" % name)


class FaultTable:
    def __init__(self):
        self._lock = threading.Lock()
        self._faults: list[Fault] = []
        # Faults whose count is spent but whose stalled answers may still wait
        # for a clear: clearing goes on releasing them.
        self._spent: list[Fault] = []

    def add(self, fields: dict, prepare=None) -> Fault:
        """A new fault from a test's JSON object; raises ValueError for a bad one.

        prepare(fault), when given, runs before the fault is in force."""
        unknown = set(fields) - set(Fault.__dataclass_fields__)
        if unknown:
            raise ValueError("unknown fault fields: %s" % ", ".join(sorted(unknown)))
        try:
            fault = Fault(**fields)
        except TypeError as error:
            raise ValueError(str(error)) from error
        _check_numbers(fault)
        if fault.kind not in KINDS:
            raise ValueError("unknown fault kind %r" % fault.kind)
        if fault.listener not in LISTENERS:
            raise ValueError("listener must be one of %s" % ", ".join(LISTENERS))
        if fault.count is not None and fault.count < 1:
            fault.count = None
        # Set when the fault is cleared: a stalled answer goes on then. Not a
        # field, so that the listing leaves it out.
        fault.released = threading.Event()
        if prepare is not None:
            prepare(fault)
        with self._lock:
            self._faults.append(fault)
        return fault

    def take(self, paths: tuple[str, ...], listener: str) -> Fault | None:
        """The oldest fault for a request to any of the paths, spending one of its count."""
        with self._lock:
            fault = next((f for f in self._faults if f.applies_to(paths, listener)), None)
            if fault is not None and fault.count is not None:
                fault.count -= 1
                if fault.count == 0:
                    self._faults.remove(fault)
                    self._spent.append(fault)
            return fault

    def clear(self, path: str | None = None):
        with self._lock:
            def cleared(fault):
                return path is None or fault.path == path
            for fault in self._faults + self._spent:
                if cleared(fault):
                    fault.released.set()
            self._faults = [f for f in self._faults if not cleared(f)]
            self._spent = [f for f in self._spent if not cleared(f)]

    def listing(self) -> list[dict]:
        with self._lock:
            return [asdict(f) for f in self._faults]
