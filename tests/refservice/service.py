"""The whole service behind both listeners: state, journal, faults and dispatch."""

import hashlib
import re
import ssl
import threading
from pathlib import Path
from urllib.parse import unquote, urlsplit

import costly_pictures
import fault_replies
import heavy_pictures
import huge_pictures
import ordinary_pictures
import wire
from accounts import Accounts
from box_api import BoxApi, StartupConfig
from catalogue import Catalogue
from control import Control
from faults import FaultTable
from file_store import FileStore, content_type
from http_listener import TlsListener
from journal import Journal
from response import Response, json_response, text_response
from silent_listener import SilentListener

CONTROL_PREFIX = "/__control/"
FILES_PREFIX = "/files/"
_RANGE = re.compile(r"bytes=(\d+)-(\d*)")
# Another loopback host than any build's API or fallback listener: a stand-in
# for a host that a reply may send the client to.
OTHER_HOST_ADDRESS = "127.0.0.99"
# The journal's name for requests that reached it.
OTHER_LISTENER = "other"
OTHER_HOST_SCHEMES = ("http", "https")


class Service:
    def __init__(self, salt: bytes, data_key: bytes, base_url: str, files_dir: Path,
                 *generated_dirs: Path, tls: ssl.SSLContext | None = None, log=print):
        self.data_key = data_key
        self.base_url = base_url
        self.store = FileStore(files_dir, *generated_dirs)
        self.accounts = Accounts()
        self.faults = FaultTable()
        self.journal = Journal()
        self.config = StartupConfig()
        self.box = BoxApi(self.accounts, Catalogue(base_url, self.store), self.config, salt)
        self.control = Control(self)
        self._silent: SilentListener | None = None
        self._tls = tls
        self._log = log
        self._other_hosts: dict[tuple[str, bool], TlsListener] = {}
        self.reset()

    def reset(self):
        """Back to the demo state with an empty journal and no faults."""
        self.accounts.reset()
        self.faults.clear()
        self.journal.clear()
        self.store.forget_added()
        self.box.catalogue.forget_added_games()
        self.config.update_text = ""
        self.config.service = self.base_url + "/files/pages/service.html"
        self.config.upload_plugins = self.base_url + "/files/pages/upload_plugins.html"
        if self._silent is not None:
            self._silent.close()
            self._silent = None
        for listener in self._other_hosts.values():
            listener.shutdown()
            listener.server_close()
        self._other_hosts.clear()

    def silent_host(self) -> str:
        """The address of a host on the API listener's address that never answers, until the next reset."""
        if self._silent is None:
            self._silent = SilentListener(urlsplit(self.base_url).hostname)
        return "https://%s:%d" % self._silent.address

    def other_host(self, scheme: str, on_api_address: bool) -> str:
        """The address of a host that speaks the scheme on another loopback
        address, or on another port of the API's, until the next reset. It
        records what it receives in the journal as the listener "other" and
        answers as the service would, without faults."""
        if scheme not in OTHER_HOST_SCHEMES:
            raise ValueError("an other host speaks %s" % " or ".join(OTHER_HOST_SCHEMES))
        key = (scheme, on_api_address)
        if key not in self._other_hosts:
            address = urlsplit(self.base_url).hostname if on_api_address else OTHER_HOST_ADDRESS
            listener = TlsListener(OTHER_LISTENER, (address, 0), self._tls if scheme == "https" else None,
                                   self._log)
            listener.bind_waiting(0)
            listener.service = self
            threading.Thread(target=listener.serve_forever, args=(0.1,), name="other-" + scheme,
                             daemon=True).start()
            self._other_hosts[key] = listener
        return "%s://%s:%d" % ((scheme,) + self._other_hosts[key].server_address[:2])

    def prepare_fault(self, fault):
        """Makes what a fault serves before it is in force; ValueError for a fault that cannot be."""
        if fault.kind == "heavy_tiles":
            self._prepare_heavy_tiles(fault)
            return
        if fault.kind == "ordinary_pictures":
            self._prepare_ordinary_pictures(fault)
            return
        if fault.kind == "huge_pictures":
            width, height, frames = huge_pictures.shape(fault.picture, fault.width, fault.height, fault.frames)
            content = huge_pictures.picture_bytes(fault.picture, width, height, frames)
            name = "huge/%s%s" % (hashlib.md5(content).hexdigest(), huge_pictures.EXTENSIONS[fault.picture])
        elif fault.kind == "costly_pictures":
            numbers = costly_pictures.shape(fault.picture, fault.width, fault.height, fault.frames, fault.bytes)
            content = costly_pictures.picture_bytes(fault.picture, *numbers)
            name = "costly/%s%s" % (hashlib.md5(content).hexdigest(), costly_pictures.EXTENSIONS[fault.picture])
        else:
            return
        # Under its digest, as the client's cache expects; gone at the next reset.
        self.store.add(name, content)
        # Not a field, so that the listing leaves it out.
        fault.picture_url = self.base_url + FILES_PREFIX + name

    def _prepare_ordinary_pictures(self, fault):
        fault.picture_urls = {}
        for form in ordinary_pictures.FORMATS:
            for field in ordinary_pictures.SIZES:
                content = ordinary_pictures.picture_bytes(form, field)
                name = "ordinary/%s%s" % (hashlib.md5(content).hexdigest(), ordinary_pictures.EXTENSIONS[form])
                self.store.add(name, content)
                fault.picture_urls[(form, field)] = self.base_url + FILES_PREFIX + name

    def _prepare_heavy_tiles(self, fault):
        entries, width, height, scans = heavy_pictures.check(fault.picture, fault.entries, fault.width,
                                                             fault.height, fault.frames)
        urls = []
        for index in range(entries):
            content = heavy_pictures.picture_bytes(fault.picture, index, width, height, scans)
            name = "heavy/%s%s" % (hashlib.md5(content).hexdigest(), heavy_pictures.EXTENSIONS[fault.picture])
            self.store.add(name, content)
            urls.append(self.base_url + FILES_PREFIX + name)
        fault.text = heavy_pictures.category_list(urls)

    def handle(self, listener: str, method: str, path: str, query: str,
               headers: list[tuple[str, str]], body: bytes) -> Response:
        if path.startswith(CONTROL_PREFIX):
            return self.control.handle(listener, method, path[len(CONTROL_PREFIX):], query, body)
        entry = self.journal.add(listener, method, path, query, headers, body)
        verdict = self._verdict(method, path, body)
        # Download addresses arrive percent-encoded (even "_" becomes %5F); a
        # fault may name either form.
        fault = None if listener == OTHER_LISTENER else self.faults.take((path, unquote(path)), listener)
        if fault is not None and fault.kind == "ignore_range":
            headers = [(name, value) for name, value in headers if name.lower() != "range"]
        if fault is not None and not fault.carries_out_request():
            reply = fault_replies.replacing_reply(fault, self.data_key)
        else:
            reply = self._own_reply(method, path, verdict, headers, fault)
            if fault is not None:
                reply = fault_replies.shaped_reply(fault, reply)
        self.journal.update(entry, sign_ok=verdict.sign_ok if verdict else None,
                            problem=verdict.problem if verdict else "",
                            fault=fault.kind if fault else None,
                            status=None if reply.drop else reply.status, result=reply.result)
        return reply

    def _verdict(self, method: str, path: str, body: bytes) -> wire.SignedQuery | None:
        if method != "POST" or not self.box.knows(path):
            return None
        return self.box.check(path, body)

    def _own_reply(self, method: str, path: str, verdict: wire.SignedQuery | None,
                   headers: list[tuple[str, str]], fault) -> Response:
        if verdict is not None:
            outcome = self.box.answer(path, verdict)
            if outcome.code != wire.SUCCESS:
                return json_response(200, wire.failure(outcome.code, outcome.message))
            if fault is not None and fault.kind in ("huge_pictures", "costly_pictures") and outcome.result:
                outcome.result = huge_pictures.with_pictures(outcome.result, fault.picture_url)
            if fault is not None and fault.kind == "ordinary_pictures" and outcome.result:
                outcome.result = ordinary_pictures.with_pictures(outcome.result, fault.picture_urls)
            reply = json_response(200, wire.success(outcome.result, self.data_key))
            reply.result = outcome.result
            return reply
        if self.box.knows(path):
            return text_response(405, "use POST")
        if path.startswith(FILES_PREFIX) and method in ("GET", "HEAD"):
            return self._file_reply(unquote(path[len(FILES_PREFIX):]), headers)
        return text_response(404, "not found")

    def _file_reply(self, name: str, headers: list[tuple[str, str]]) -> Response:
        content = self.store.read(name)
        if content is None:
            return text_response(404, "no such file")
        base_headers = [("Content-Type", content_type(name)), ("Accept-Ranges", "bytes"),
                        ("ETag", '"%s"' % hashlib.md5(content).hexdigest())]
        return self._ranged(content, _header(headers, "Range"), base_headers)

    @staticmethod
    def _ranged(content: bytes, range_header: str | None, headers: list) -> Response:
        match = _RANGE.fullmatch(range_header.strip()) if range_header else None
        if match is None:
            return Response(200, content, headers)
        first = int(match.group(1))
        last = min(int(match.group(2)), len(content) - 1) if match.group(2) else len(content) - 1
        if first >= len(content) or last < first:
            return Response(416, b"", headers + [("Content-Range", "bytes */%d" % len(content))])
        return Response(206, content[first:last + 1],
                        headers + [("Content-Range", "bytes %d-%d/%d" % (first, last, len(content)))])


def _header(headers: list[tuple[str, str]], name: str) -> str | None:
    return next((value for key, value in headers if key.lower() == name.lower()), None)
