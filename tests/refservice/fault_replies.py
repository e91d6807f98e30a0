"""How each fault kind shapes the answer to a request."""

import base64
import re

import wire
import xxtea
from faults import ANNOUNCED_BYTES, NESTING_DEPTH, STALL_SECONDS, Fault
from response import Response, json_response, text_response

NESTED_ARRAYS = "[" * NESTING_DEPTH + "]" * NESTING_DEPTH
_CONTENT_RANGE = re.compile(r"bytes (\d+)-(\d+)/(\d+)")

ERROR_PAGE = ("<html><head><title>502 Bad Gateway</title></head>"
              "<body><h1>502 Bad Gateway</h1></body></html>")


def replacing_reply(fault: Fault, data_key: bytes) -> Response:
    """The answer of a fault that stands in for the service's own answer."""
    kind = fault.kind
    if kind == "status":
        return text_response(fault.status_or(500), "injected status")
    if kind == "empty":
        return Response(200, b"")
    if kind == "drop":
        return Response(drop=True)
    if kind == "not_json":
        return text_response(200, ERROR_PAGE, "text/html")
    if kind == "json_array":
        return json_response(200, b'[{"code":10001,"message":"","data":""}]')
    if kind == "null":
        return json_response(200, b"null")
    if kind == "code_string":
        return json_response(200, wire.envelope(str(wire.SUCCESS), fault.message,
                                                xxtea.make_data_text(b"{}", data_key)))
    if kind == "bad_data":
        return _success_with_data(_undecipherable_data(data_key))
    if kind == "short_data":
        return _success_with_data(base64.b64encode(xxtea.encrypt(b"short", data_key)).decode())
    if kind == "prefix_only":
        return _success_with_data(xxtea.make_data_text(b"", data_key), result="")
    if kind == "empty_data":
        return _success_with_data("")
    if kind == "code":
        return json_response(200, wire.failure(fault.code, fault.message))
    if kind == "long_message":
        repeats = fault.characters // max(len(fault.message), 1) + 1
        return json_response(200, wire.failure(fault.code, (fault.message * repeats)[:fault.characters]))
    if kind in ("result", "heavy_tiles"):
        return _success_with_data(xxtea.make_data_text(fault.text.encode("utf-8"), data_key),
                                  result=fault.text)
    if kind == "raw":
        return text_response(fault.status_or(200), fault.body)
    if kind == "nested":
        return json_response(200, NESTED_ARRAYS.encode())
    if kind == "nested_result":
        return _success_with_data(xxtea.make_data_text(NESTED_ARRAYS.encode(), data_key), result=NESTED_ARRAYS)
    if kind == "long_list_result":
        text = long_list(fault.entries, fault.entry)
        return _success_with_data(xxtea.make_data_text(text.encode("utf-8"), data_key), result=text)
    if kind == "redirect":
        return Response(fault.status_or(302), b"", [("Location", fault.location)])
    if kind == "large":
        return Response(200, headers=[("Content-Type", "image/png")], filler=max(fault.bytes, 1))
    if kind == "gzip_large":
        return Response(200, headers=[("Content-Type", "image/png"), ("Content-Encoding", "gzip")],
                        gzip_filler=max(fault.bytes, 1))
    if kind == "longer_than_announced":
        return Response(200, headers=[("Content-Type", "application/zip")],
                        endless_after=fault.bytes if fault.bytes > 0 else ANNOUNCED_BYTES)
    if kind == "unannounced":
        return Response(200, headers=[("Content-Type", "application/zip")], endless_after=ANNOUNCED_BYTES,
                        announced=False)
    if kind == "reset":
        # The length promises a body that never comes.
        reply = json_response(200, wire.failure(fault.code, fault.message))
        reply.reset = True
        return reply
    raise ValueError("fault kind %s does not replace the answer" % kind)


def long_list(entries: int, entry: str) -> str:
    """A JSON array of that many entries, each the entry text with every "{n}" made its index.

    The text is made whole: the data's cipher works on the whole block.
    """
    return "[" + ",".join(entry.replace("{n}", str(n)) for n in range(max(entries, 0))) + "]"


def shaped_reply(fault: Fault, reply: Response) -> Response:
    """The service's own answer, sent the way the fault asks."""
    kind = fault.kind
    if kind == "status":
        reply.status = fault.status_or(500)
    elif kind == "slow":
        reply.delay = fault.seconds
    elif kind == "gzip":
        reply.gzipped()
    elif kind == "truncate":
        reply.send_only = fault.bytes if fault.bytes > 0 else len(reply.body) // 2
    elif kind == "throttle":
        reply.rate = max(fault.rate, 1)
    elif kind == "stall":
        reply.hold = fault.released
        reply.hold_seconds = fault.seconds if fault.seconds > 0 else STALL_SECONDS
    elif kind.startswith("range_") and reply.status == 206:
        _answer_range_oddly(kind, fault.bytes, reply)
    return reply


def _answer_range_oddly(kind: str, short_bytes: int, reply: Response):
    """A file's answer to a range, reshaped; answers to whole files stay as they are."""
    header = next(i for i, (name, _) in enumerate(reply.headers) if name == "Content-Range")
    first, _, size = (int(n) for n in _CONTENT_RANGE.fullmatch(reply.headers[header][1]).groups())
    if kind in ("range_416", "range_416_bare"):
        reply.status, reply.body = 416, b""
        reply.headers[header] = ("Content-Range", "bytes */%d" % size)
        if kind == "range_416_bare":
            del reply.headers[header]
    elif kind == "range_short_200":
        # As long as what the client holds already, so that it may take the
        # file for complete; the bytes themselves are not the file's.
        reply.status, reply.body = 200, bytes(first)
        del reply.headers[header]
    else:
        count = short_bytes if 0 < short_bytes < len(reply.body) else len(reply.body) // 2
        reply.body = reply.body[:count]
        reply.headers[header] = ("Content-Range", "bytes %d-%d/%d" % (first, first + count - 1, size))


def _success_with_data(data: str, result: str | None = None) -> Response:
    response = json_response(200, wire.envelope(wire.SUCCESS, "", data))
    response.result = result
    return response


def _undecipherable_data(data_key: bytes) -> str:
    # A whole block under the right key whose length word names more bytes
    # than the block holds, so only the length check can refuse it.
    words = xxtea.plaintext_words(b"0123456789{}")
    words[-1] = 4 * len(words) + 64
    return base64.b64encode(xxtea.pack_words(xxtea.encrypt_words(words, data_key))).decode()
