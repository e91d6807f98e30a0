"""The reference service itself: requests signed as the client signs them, its
verdicts, its account and list answers, its faults and its file store.

Runs its own instance on free ports, so it needs neither the shared service
nor its lock. Result texts are read from the journal: deciphering "data" is
the client's business and is tested there.
"""

import base64
import gzip
import hashlib
import http.client
import io
import json
import os
import shutil
import socket
import ssl
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile
from pathlib import Path
from urllib.parse import quote, quote_plus, urlsplit

import huge_pictures
import kept_pictures
import ordinary_pictures

HERE = Path(__file__).resolve().parent
SALT = "Ab3dEf6hIj9kLm2N"
DATA_KEY = "Qr5sTu8vWx1yZa4B"
DEMO_MOBILE = "13800138000"
CHINESE_NAMED_TOKEN = "a81e4d6c2f0b9e3d7c5a1f8e4b2d6c90"


def client_encode(value: str) -> str:
    # The client leaves only letters, digits, "-", "_" and "." alone; Python's
    # encoder would also leave "~".
    return quote_plus(value.encode("utf-8"), safe="-_.").replace("~", "%7E")


def signed(query: str, salt: str = SALT) -> str:
    """The body for a query: the signature is over the query in small letters and the salt."""
    return query + "&sign=" + hashlib.md5((query.lower() + salt).encode("ascii")).hexdigest()


def client_body(params: list[tuple[str, str]], salt: str = SALT) -> str:
    """The body exactly as the client builds it."""
    return signed("&".join("%s=%s" % (key, value if key == "ts" else client_encode(value))
                           for key, value in params), salt)


def with_ts(*params: tuple[str, str]) -> list[tuple[str, str]]:
    """The parameters with "ts" in its place in ascending key order."""
    return sorted(list(params) + [("ts", str(int(time.time())))])


# The faults' pictures are made once, here, for every instance of the service
# and before any request asks for them: made inside a request, on a busy
# machine, they kept its answer past the requests' time limit. CTest names
# the build's store, which its fixture "refservice_pictures" has filled.
_own_picture_store = None


def picture_store() -> Path:
    global _own_picture_store
    named = os.environ.get("CALVERIN_PICTURE_STORE")
    if named:
        return Path(named)
    if _own_picture_store is None:
        _own_picture_store = Path(tempfile.mkdtemp(prefix="refservice-pictures-"))
    return _own_picture_store


def setUpModule():
    kept_pictures.keep_in(picture_store())
    kept_pictures.make_for_the_suite()


def tearDownModule():
    if _own_picture_store is not None:
        shutil.rmtree(_own_picture_store)


class ServiceTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.state_dir = Path(tempfile.mkdtemp(prefix="refservice-test-"))
        with open(cls.state_dir / "service.log", "wb") as log:
            cls.process = subprocess.Popen(
                [sys.executable, str(HERE / "main.py"), "--state-dir", str(cls.state_dir),
                 "--api-port", "0", "--fallback-port", "0", "--salt", SALT, "--data-key", DATA_KEY,
                 "--picture-store", str(picture_store())],
                stdout=subprocess.DEVNULL, stderr=log)
        ready = cls.state_dir / "ready.json"
        # A bound on a hang: the service is up within seconds on a busy machine.
        deadline = time.monotonic() + 120
        while not ready.exists():
            if cls.process.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError((cls.state_dir / "service.log").read_text())
            time.sleep(0.1)
        cls.addresses = {name: tuple(address) for name, address in json.loads(ready.read_text()).items()
                         if name != "pid"}

    @classmethod
    def tearDownClass(cls):
        cls.process.terminate()
        cls.process.wait(10)
        shutil.rmtree(cls.state_dir)

    def setUp(self):
        self.control("POST", "reset")

    def request(self, method, path, body=b"", listener="api", headers=None):
        """(status, headers, body) of one request; status 0 when no answer came."""
        address, port = self.addresses[listener]
        connection = http.client.HTTPSConnection(address, port, timeout=10,
                                                 context=ssl._create_unverified_context())
        try:
            connection.request(method, path, body=body, headers=headers or {})
            reply = connection.getresponse()
            return reply.status, dict(reply.getheaders()), reply.read()
        except (http.client.RemoteDisconnected, ConnectionError):
            return 0, {}, b""
        finally:
            connection.close()

    def control(self, method, name, value=None, raw=b""):
        body = json.dumps(value).encode() if value is not None else raw
        status, _, reply = self.request(method, "/__control/" + name, body)
        self.assertEqual(200, status, reply)
        return json.loads(reply)

    def call(self, path, params, listener="api", body=None):
        """Envelope of a signed POST, and the journal entry of that request."""
        status, _, reply = self.request(
            "POST", path, (body or client_body(params)).encode("ascii"), listener,
            {"Content-Type": "application/x-www-form-urlencoded"})
        self.assertEqual(200, status, reply)
        return json.loads(reply), self.control("GET", "journal")[-1]

    def sign_in(self, login_type, mobile, password="", token="", code=""):
        return self.call("/Box/User/login", with_ts(
            ("login_password", password), ("login_token", token), ("mobile", mobile),
            ("mobile_code", code), ("type", login_type)))


class SignedRequestTest(ServiceTest):
    def test_verdicts_on_bodies_as_sent(self):
        ts = str(int(time.time()))
        good = client_body([("keywords", "星海 电信"), ("ts", ts)])
        cases = [
            ("encoded and signed like the client", good, 10001, True),
            ("signed with another salt", client_body([("keywords", "x"), ("ts", ts)], "0" * 16),
             10002, False),
            ("no signature", good[:good.index("&sign=")], 10002, False),
            ("ts before keywords", client_body([("ts", ts), ("keywords", "5")]), 10003, True),
            ("small hexadecimal digits", signed("keywords=%e6%98%9f&ts=" + ts), 10003, True),
            ("space as %20", signed("keywords=a%20b&ts=" + ts), 10003, True),
            ("tilde left unencoded", signed("keywords=a~b&ts=" + ts), 10003, True),
            ("letter encoded needlessly", signed("keywords=%41&ts=" + ts), 10003, True),
            ("ts with letters", signed("keywords=x&ts=" + ts + "a"), 10003, True),
        ]
        for name, body, code, sign_ok in cases:
            with self.subTest(name):
                envelope, entry = self.call("/Box/Game/searchGamesCategory", None, body=body)
                self.assertEqual(code, envelope["code"])
                self.assertEqual(sign_ok, entry["sign_ok"])
                self.assertEqual(body, entry["body"])
                self.assertEqual(code == 10001, entry["problem"] == "", entry["problem"])

    def test_search_matches_every_word_of_a_non_ascii_text(self):
        _, entry = self.call("/Box/Game/searchGamesCategory", with_ts(("keywords", "星海 电信")))
        self.assertEqual(["星海征途"], [c["name"] for c in json.loads(entry["result"])])

    def test_journal_keeps_header_lines_in_order_and_the_listener(self):
        own_lines = [("Userid", "0"), ("Clientuuid", "ab" * 16), ("Categoryid", "11"),
                     ("Version", "200"), ("Lang", "zh-cn")]
        self.request("POST", "/Box/Game/getSoftwares", client_body(with_ts()).encode(), "fallback",
                     dict(own_lines))
        entry = self.control("GET", "journal?path=/Box/Game/getSoftwares")[-1]
        self.assertEqual("fallback", entry["listener"])
        names = {name for name, _ in own_lines}
        self.assertEqual([list(line) for line in own_lines],
                         [line for line in entry["headers"] if line[0] in names])

    def test_journal_finds_an_encoded_download_address_by_either_form(self):
        self.request("HEAD", "/files/packages/xinghai%5Ffull.zip")
        for form in ("/files/packages/xinghai_full.zip", "/files/packages/xinghai%255Ffull.zip"):
            entries = self.control("GET", "journal?path=" + form)
            self.assertEqual(["/files/packages/xinghai%5Ffull.zip"], [e["path"] for e in entries], form)

    def test_report_code_must_match_its_four_numbers(self):
        def report(code):
            return self.call("/Box/Server/boxReport", with_ts(
                ("code", code), ("object_id", "37"), ("op_status", "0"), ("op_type", "2"),
                ("report_type", "1"), ("token", "t")))[0]["code"]
        self.assertEqual(10001, report("1112037"))
        self.assertEqual(10003, report("1112038"))


class AccountTest(ServiceTest):
    def send_code(self, mobile, code_type):
        envelope, _ = self.call("/Box/User/sendCode", with_ts(
            ("area_code", "+86"), ("object", mobile), ("type", code_type)))
        self.assertEqual(10001, envelope["code"])
        return self.control("GET", "sms?mobile=" + mobile)["code"]

    def test_first_sign_in_by_code_then_password_then_saved_token(self):
        mobile = "13700137000"
        code = self.send_code(mobile, "1")
        wrong_code = "%06d" % ((int(code) + 1) % 1000000)
        self.assertEqual(10004, self.sign_in("1", mobile, code=wrong_code)[0]["code"])
        envelope, entry = self.sign_in("1", mobile, code=code)
        self.assertEqual(10001, envelope["code"])
        first = json.loads(entry["result"])
        self.assertEqual((1, mobile), (first["is_first"], first["username"]))
        self.assertEqual(10004, self.sign_in("1", mobile, code=code)[0]["code"], "a code is spent")

        self.assertEqual(10004, self.sign_in("2", mobile, password="secret")[0]["code"])
        self.assertEqual(10001, self.call("/Box/User/setPass", with_ts(
            ("password", "secret"), ("token", first["token"])))[0]["code"])
        envelope, entry = self.sign_in("2", mobile, password="secret")
        self.assertEqual((10001, 0), (envelope["code"], json.loads(entry["result"])["is_first"]))

        envelope, entry = self.sign_in("3", mobile, token=first["token"])
        self.assertEqual(first["user_id"], json.loads(entry["result"])["user_id"])

    def test_saved_token_sign_in_with_the_chinese_user_name(self):
        envelope, entry = self.sign_in("3", "张伟", token=CHINESE_NAMED_TOKEN)
        self.assertEqual(10001, envelope["code"])
        self.assertEqual("张伟", json.loads(entry["result"])["username"])
        self.assertIn("%E5%BC%A0%E4%BC%9F", entry["body"])
        self.assertEqual(10011, self.sign_in("3", "李四", token=CHINESE_NAMED_TOKEN)[0]["code"])

    def test_binding_needs_a_binding_code_for_the_account_and_a_live_token(self):
        token = self.control("GET", "user?mobile=" + DEMO_MOBILE)["token"]

        def bind(code, software_id="2", session=token):
            return self.call("/Box/User/bindSpeed", with_ts(
                ("code", code), ("software_id", software_id), ("software_username", "13600136000"),
                ("token", session)))[0]["code"]

        sign_in_code = self.send_code("13600136000", "1")
        self.assertEqual(10004, bind(sign_in_code))
        code = self.send_code("13600136000", "2")
        self.assertEqual(10011, bind(code, session="stale"))
        self.assertEqual(10007, bind(code, software_id="9"))
        self.assertEqual(10001, bind(code))
        user = self.control("GET", "user?mobile=" + DEMO_MOBILE)
        self.assertEqual(("2", "13600136000"), (user["software_id"], user["software_username"]))

    def test_own_categories_follow_additions_and_reset(self):
        token = self.control("GET", "user?mobile=" + DEMO_MOBILE)["token"]

        def own():
            envelope, entry = self.call("/Box/Game/ownerGamesCategory", with_ts(("token", token)))
            return [c["category_id"] for c in json.loads(entry["result"])]

        self.assertEqual([1, 3], own())
        self.assertEqual(10006, self.call("/Box/Game/addOwnerGamesCategory", with_ts(
            ("category_id", "99"), ("token", token)))[0]["code"])
        self.call("/Box/Game/addOwnerGamesCategory", with_ts(("category_id", "2"), ("token", token)))
        self.assertEqual([1, 3, 2], own())
        self.control("POST", "reset")
        self.assertEqual([1, 3], own())

    def test_added_test_games_join_their_category_until_reset(self):
        def games():
            _, entry = self.call("/Box/Game/getGames", with_ts(("category_id", "3")))
            return {g["game_id"]: g for g in json.loads(entry["result"])}

        added = self.control("POST", "game?category_id=3",
                             {"game_id": 901, "name": "CON<>", "lnk_app": "..\\out.exe"})
        listed = games()[901]
        self.assertEqual(added, listed)
        self.assertEqual(("CON<>", "..\\out.exe"), (listed["name"], listed["lnk_app"]))
        self.assertEqual(games()[301]["file_url"], listed["file_url"])
        self.assertEqual(games()[301]["file_md5"], listed["file_md5"])
        wrong = self.control("POST", "game?category_id=3",
                             {"game_id": 904, "name": "wrong digest", "file_md5": "0" * 32, "size": "7"})
        self.assertEqual(("0" * 32, "7"), (wrong["file_md5"], wrong["size"]))
        self.assertEqual(wrong, games()[904])
        for bad in ({"name": "no id"}, {"game_id": 902, "name": "x", "colour": "red"}):
            status, _, _ = self.request("POST", "/__control/game?category_id=3", json.dumps(bad).encode())
            self.assertEqual(400, status)
        status, _, _ = self.request("POST", "/__control/game?category_id=99",
                                    json.dumps({"game_id": 903, "name": "x"}).encode())
        self.assertEqual(400, status)
        self.control("POST", "reset")
        self.assertNotIn(901, games())

    def test_encry_link_gives_back_the_address_sent(self):
        url = "https://127.0.0.1/files/packages/a%5Fb.zip"
        token = self.control("GET", "user?mobile=" + DEMO_MOBILE)["token"]
        envelope, entry = self.call("/Box/Game/getEncryLink", with_ts(
            ("cdn_url_type", "1"), ("file_url", base64.b64encode(url.encode()).decode()),
            ("token", token)))
        self.assertEqual(url, json.loads(entry["result"])["encry_file_url"])


class FaultTest(ServiceTest):
    PATH = "/Box/Version/checkVersion"

    def fault(self, **fields):
        return self.control("POST", "fault", dict(path=self.PATH, **fields))

    def raw_call(self, listener="api"):
        return self.request("POST", self.PATH, client_body(with_ts()).encode(), listener)

    def test_each_kind_shapes_the_answer(self):
        def envelope_of(body):
            value = json.loads(body)
            return value["code"], value["message"], value["data"]

        cases = [
            ({"kind": "status", "status": 500}, 500, lambda body: body == b"injected status"),
            ({"kind": "status", "status": 301}, 301, lambda body: body == b"injected status"),
            ({"kind": "empty"}, 200, lambda body: body == b""),
            ({"kind": "drop"}, 0, lambda body: body == b""),
            ({"kind": "not_json"}, 200, lambda body: body.startswith(b"<html>")),
            ({"kind": "json_array"}, 200, lambda body: isinstance(json.loads(body), list)),
            ({"kind": "null"}, 200, lambda body: body == b"null"),
            ({"kind": "code_string", "message": "m"}, 200,
             lambda body: envelope_of(body)[:2] == ("10001", "m") and envelope_of(body)[2]),
            ({"kind": "code", "code": 10013, "message": "过期"}, 200,
             lambda body: envelope_of(body) == (10013, "过期", "")),
            ({"kind": "empty_data"}, 200, lambda body: envelope_of(body) == (10001, "", "")),
            ({"kind": "raw", "body": "<p>x</p>"}, 200, lambda body: body == b"<p>x</p>"),
            ({"kind": "nested"}, 200, lambda body: body == b"[" * 1100 + b"]" * 1100),
        ]
        for fields, status, body_is_right in cases:
            with self.subTest(fields["kind"]):
                self.fault(count=1, **fields)
                got_status, headers, body = self.raw_call()
                self.assertEqual(status, got_status)
                self.assertNotIn("Location", headers)
                self.assertTrue(body_is_right(body), body)
                self.assertEqual(fields["kind"], self.control("GET", "journal")[-1]["fault"])
                self.assertEqual(10001, json.loads(self.raw_call()[2])["code"], "count 1 is spent")

    def test_fault_keeps_to_its_listener_and_lasts_until_cleared(self):
        self.fault(kind="status", status=500, listener="api")
        self.assertEqual([500, 500, 200], [self.raw_call("api")[0], self.raw_call("api")[0],
                                           self.raw_call("fallback")[0]])
        self.control("POST", "clear-faults", {"path": self.PATH})
        self.assertEqual(200, self.raw_call("api")[0])

    def test_only_a_usable_answer_carries_the_request_out(self):
        self.PATH = "/Box/User/sendCode"
        body = client_body(with_ts(("area_code", "86"), ("object", "13500135000"), ("type", "1")))
        self.fault(kind="status", status=500, count=1)
        self.request("POST", self.PATH, body.encode())
        self.assertEqual(404, self.request("GET", "/__control/sms?mobile=13500135000")[0])
        self.fault(kind="status", status=300, count=1)
        status, _, reply = self.request("POST", self.PATH, body.encode())
        self.assertEqual((300, 10001), (status, json.loads(reply)["code"]))
        self.control("GET", "sms?mobile=13500135000")

    def test_result_and_slow_and_gzip(self):
        self.control("POST", "config", {"update_text": "/S /url https://x/u.exe"})
        self.fault(kind="result", text="[1, 2]", count=1)
        self.raw_call()
        self.assertEqual("[1, 2]", self.control("GET", "journal")[-1]["result"])
        self.fault(kind="nested_result", count=1)
        self.raw_call()
        self.assertEqual("[" * 1100 + "]" * 1100, self.control("GET", "journal")[-1]["result"])
        self.fault(kind="long_list_result", entries=3, entry='{"id":"{n}"}', count=1)
        self.raw_call()
        self.assertEqual('[{"id":"0"},{"id":"1"},{"id":"2"}]', self.control("GET", "journal")[-1]["result"])
        self.fault(kind="long_message", code=10020, message="长", characters=100000, count=1)
        envelope = json.loads(self.raw_call()[2])
        self.assertEqual((10020, "长" * 100000), (envelope["code"], envelope["message"]))
        self.fault(kind="slow", seconds=1, count=1)
        started = time.monotonic()
        self.raw_call()
        self.assertGreaterEqual(time.monotonic() - started, 1)
        self.fault(kind="gzip", count=1)
        _, headers, body = self.raw_call()
        self.assertEqual("gzip", headers["Content-Encoding"])
        self.assertEqual(10001, json.loads(gzip.decompress(body))["code"])
        self.assertEqual("/S /url https://x/u.exe", self.control("GET", "journal")[-1]["result"])

    def test_bad_fault_requests_are_refused(self):
        for fields in ({"kind": "teapot"}, {"kind": "drop", "listener": "both2"},
                       {"kind": "drop", "colour": "red"}, {"kind": "drop", "count": "2"}):
            with self.subTest(fields):
                status, _, _ = self.request("POST", "/__control/fault",
                                            json.dumps(dict(path=self.PATH, **fields)).encode())
                self.assertEqual(400, status)


class FileStoreTest(ServiceTest):
    def test_added_file_with_ranges_and_broken_transfer(self):
        content = bytes(range(256)) * 40
        added = self.control("POST", "file?name=packages/t.zip", raw=content)
        self.assertEqual(hashlib.md5(content).hexdigest(), added["md5"])
        path = "/files/packages/t.zip"
        self.assertEqual((200, content), (self.request("GET", path)[0], self.request("GET", path)[2]))
        status, headers, body = self.request("GET", path, headers={"Range": "bytes=1000-"})
        self.assertEqual((206, content[1000:]), (status, body))
        self.assertEqual("bytes 1000-10239/10240", headers["Content-Range"])
        self.assertEqual(416, self.request("GET", path, headers={"Range": "bytes=10240-"})[0])
        status, headers, body = self.request("HEAD", path)
        self.assertEqual(("10240", b""), (headers["Content-Length"], body))

        self.control("POST", "fault", {"path": path, "kind": "truncate", "bytes": 100, "count": 1})
        with self.assertRaises(http.client.IncompleteRead):
            self.request("GET", path)

    def test_whole_file_for_a_range_reset_after_headers_and_stall_until_cleared(self):
        content = bytes(range(256)) * 8
        self.control("POST", "file?name=packages/s.zip", raw=content)
        path = "/files/packages/s.zip"
        self.control("POST", "fault", {"path": path, "kind": "ignore_range", "count": 1})
        self.assertEqual((200, content), self.request("GET", path, headers={"Range": "bytes=100-"})[::2])

        self.control("POST", "fault", {"path": path, "kind": "reset", "count": 1})
        with self.assertRaises((http.client.IncompleteRead, ConnectionError)):
            self.request("GET", path)

        # A stall whose count its own request spent is released by the clear
        # all the same.
        for count in ({}, {"count": 1}):
            with self.subTest(**count):
                self.control("POST", "fault", {"path": path, "kind": "stall", "seconds": 60, **count})
                address, port = self.addresses["api"]
                connection = http.client.HTTPSConnection(address, port, timeout=10,
                                                         context=ssl._create_unverified_context())
                try:
                    connection.request("GET", path)
                    reply = connection.getresponse()
                    self.assertEqual(200, reply.status)
                    self.control("POST", "clear-faults")
                    self.assertEqual(content, reply.read())
                finally:
                    connection.close()

    def test_large_picture_is_made_while_it_is_sent(self):
        path = "/files/large.png"
        self.control("POST", "fault", {"path": path, "kind": "large", "bytes": 1000003, "count": 1})
        status, headers, body = self.request("GET", path)
        self.assertEqual((200, "image/png", "1000003"), (status, headers["Content-Type"], headers["Content-Length"]))
        self.assertEqual(1000003, len(body))
        self.assertEqual(bytes(range(256)), body[256:512])
        self.assertEqual(404, self.request("GET", path)[0], "count 1 is spent")

    def test_gzip_stream_that_decodes_large_is_made_while_it_is_sent(self):
        path = "/files/bomb.png"
        self.control("POST", "fault", {"path": path, "kind": "gzip_large", "bytes": 20000003, "count": 1})
        status, headers, body = self.request("GET", path)
        self.assertEqual((200, "gzip"), (status, headers["Content-Encoding"]))
        self.assertNotIn("Content-Length", headers)
        self.assertLess(len(body), 200000)
        self.assertEqual(bytes(20000003), gzip.decompress(body))

    def test_a_body_longer_than_announced_has_no_length_and_ends_only_with_the_connection(self):
        path = "/files/packages/endless.zip"
        self.control("POST", "fault", {"path": path, "kind": "longer_than_announced", "bytes": 1000})
        status, headers, _ = self.request("HEAD", path)
        self.assertEqual((200, "1000"), (status, headers["Content-Length"]))
        address, port = self.addresses["api"]
        connection = http.client.HTTPSConnection(address, port, timeout=10,
                                                 context=ssl._create_unverified_context())
        try:
            connection.request("GET", path)
            reply = connection.getresponse()
            self.assertEqual(200, reply.status)
            self.assertIsNone(reply.getheader("Content-Length"))
            self.assertEqual(bytes(3000), reply.read(3000), "goes on past the announced length")
        finally:
            connection.close()

    def test_an_unannounced_body_has_no_length_even_to_a_head(self):
        path = "/files/packages/endless.zip"
        self.control("POST", "fault", {"path": path, "kind": "unannounced"})
        status, headers, _ = self.request("HEAD", path)
        self.assertEqual(200, status)
        self.assertNotIn("Content-Length", headers)

    def test_odd_answers_to_a_range_leave_whole_files_alone(self):
        content = bytes(range(256)) * 8
        self.control("POST", "file?name=packages/r.zip", raw=content)
        path = "/files/packages/r.zip"
        cases = [
            ({"kind": "range_416"}, 416, b"", "bytes */2048"),
            ({"kind": "range_416_bare"}, 416, b"", None),
            ({"kind": "range_short_200"}, 200, bytes(1000), None),
            ({"kind": "range_short_206", "bytes": 100}, 206, content[1000:1100], "bytes 1000-1099/2048"),
            ({"kind": "range_short_206"}, 206, content[1000:1524], "bytes 1000-1523/2048"),
        ]
        for fields, status, body, content_range in cases:
            with self.subTest(fields):
                self.control("POST", "fault", dict(path=path, **fields))
                self.assertEqual((200, content), self.request("GET", path)[::2])
                self.assertEqual("2048", self.request("HEAD", path)[1]["Content-Length"])
                got_status, headers, got_body = self.request("GET", path, headers={"Range": "bytes=1000-"})
                self.assertEqual((status, body), (got_status, got_body))
                self.assertEqual(content_range, headers.get("Content-Range"))
                self.control("POST", "clear-faults")

    def test_percent_encoded_names_reach_the_file(self):
        self.control("POST", "file?name=" + quote("packages/星海_full.zip"), raw=b"zip")
        self.control("POST", "fault", {"path": "/files/packages/星海_full.zip", "kind": "status",
                                       "status": 503, "count": 1})
        encoded = "/files/packages/%E6%98%9F%E6%B5%B7%5Ffull.zip"
        self.assertEqual(503, self.request("GET", encoded)[0])
        self.assertEqual((200, b"zip"), self.request("GET", encoded)[::2])

    def test_catalogue_pictures_are_named_by_their_digest(self):
        _, entry = self.call("/Box/Game/getGamesCategory", with_ts())
        for category in json.loads(entry["result"]):
            name = category["icon"].rsplit("/", 1)[1]
            status, _, body = self.request("GET", category["icon"].split(":%d" % self.addresses["api"][1], 1)[1])
            if status == 200:
                self.assertEqual(hashlib.md5(body).hexdigest(), name.split(".")[0])

    def test_huge_pictures_are_small_files_that_declare_huge_canvases(self):
        def declared(body):
            if body.startswith(b"GIF89a"):
                return struct.unpack("<HH", body[6:10]) + (body.count(b"\x21\xF9\x04"),)
            return struct.unpack(">II", body[16:24]) + (0,)

        categories = "/Box/Game/getGamesCategory"
        cases = [
            (categories, (), {"picture": "gif"}, (23000, 23000, 0), 100),
            (categories, (), {"picture": "png"}, (23170, 23170, 0), 1 << 20),
            ("/Box/Game/searchGamesCategory", (("keywords", "星海"),), {"picture": "frames"}, (1000, 1000, 500),
             12000),
            ("/Box/Game/getGames", (("category_id", "1"),),
             {"picture": "frames", "width": 300, "height": 200, "frames": 128}, (300, 200, 128), 4000),
        ]
        for path, params, fields, shape, most_bytes in cases:
            with self.subTest(path=path, **fields):
                self.control("POST", "fault", dict(path=path, kind="huge_pictures", count=1, **fields))
                _, entry = self.call(path, with_ts(*params))
                entries = json.loads(entry["result"])
                fields_seen = [key for e in entries for key in e if key in huge_pictures.PICTURE_FIELDS]
                urls = {e[key] for e in entries for key in huge_pictures.PICTURE_FIELDS if key in e}
                self.assertTrue(fields_seen)
                self.assertEqual(1, len(urls), urls)
                url = urls.pop()
                status, _, body = self.request("GET", url.split(":%d" % self.addresses["api"][1], 1)[1])
                self.assertEqual(200, status)
                self.assertEqual(hashlib.md5(body).hexdigest(), url.rsplit("/", 1)[1].split(".")[0])
                self.assertEqual(shape, declared(body))
                self.assertLess(len(body), most_bytes)
        _, entry = self.call(categories, with_ts())
        self.assertNotIn("/huge/", entry["result"], "count 1 is spent")
        for fields in ({"picture": "jpeg"}, {"picture": "gif", "width": 70000}, {"picture": "frames", "frames": -1}):
            with self.subTest(**fields):
                status, _, _ = self.request("POST", "/__control/fault", json.dumps(
                    dict(path="/Box/Game/getGames", kind="huge_pictures", **fields)).encode())
                self.assertEqual(400, status)

    def test_ordinary_pictures_give_each_entry_one_format_at_each_field_size(self):
        def described(body):
            # (kind, width, height, frames, how the picture is stored)
            if body.startswith(b"GIF89a"):
                return ("gif",) + struct.unpack("<HH", body[6:10]) + (body.count(b"\x21\xF9\x04"), "")
            if body.startswith(b"\x89PNG"):
                frames = struct.unpack(">I", body[body.index(b"acTL") + 4:][:4])[0]
                return ("png",) + struct.unpack(">II", body[16:24]) + (frames, "")
            at = body.index(b"\xFF\xC2" if b"\xFF\xC2" in body else b"\xFF\xC0")
            height, width, components = struct.unpack(">HHB", body[at + 5:at + 10])
            store = ("progressive " if body[at + 1] == 0xC2 else "") + {1: "grey", 3: "colour", 4: "cmyk"}[components]
            if b"Adobe" in body:
                store += " adobe"
            return ("jpeg", width, height, 1, store)

        kinds = {"progressive_jpeg": ("jpeg", 1, "progressive colour"), "cmyk_jpeg": ("jpeg", 1, "cmyk adobe"),
                 "grey_jpeg": ("jpeg", 1, "grey"), "gif_30": ("gif", 30, ""), "gif_100": ("gif", 100, ""),
                 "apng": ("png", 12, "")}
        path = "/Box/Game/getGamesCategory"
        own = json.loads(self.call(path, with_ts())[1]["result"])
        self.control("POST", "fault", dict(path=path, kind="ordinary_pictures", count=1))
        entries = json.loads(self.call(path, with_ts())[1]["result"])
        # Four categories, given again until each of the six formats has one.
        self.assertEqual([e["category_id"] for e in own] + [e["category_id"] for e in own[:2]],
                         [e["category_id"] for e in entries])
        for entry, form in zip(entries, ordinary_pictures.FORMATS):
            for field, (width, height) in ordinary_pictures.SIZES.items():
                with self.subTest(form=form, field=field):
                    status, _, body = self.request("GET", urlsplit(entry[field]).path)
                    self.assertEqual(200, status)
                    self.assertIn("/files/ordinary/", entry[field])
                    self.assertEqual(hashlib.md5(body).hexdigest(), entry[field].rsplit("/", 1)[1].split(".")[0])
                    kind, frames, store = kinds[form]
                    self.assertEqual((kind, width, height, frames, store), described(body))
        self.assertNotIn("/ordinary/", self.call(path, with_ts())[1]["result"], "count 1 is spent")

    def test_costly_pictures_are_small_files_that_are_dear_to_decode(self):
        def gif_frames(body):
            # Each image descriptor's place and size, by walking the blocks.
            at, frames = 13 + 3 * (2 << (body[10] & 7)), []
            while body[at] != 0x3B:
                if body[at] == 0x21:
                    at += 2
                else:
                    frames.append(struct.unpack("<HHHH", body[at + 1:at + 9]) + (body[at + 9] & 0x40,))
                    at += 11
                while body[at]:
                    at += body[at] + 1
                at += 1
            return frames

        def picture(fields):
            self.control("POST", "fault", dict(path="/Box/Game/getGamesCategory", kind="costly_pictures", count=1,
                                               **fields))
            _, entry = self.call("/Box/Game/getGamesCategory", with_ts())
            urls = {e[key] for e in json.loads(entry["result"]) for key in huge_pictures.PICTURE_FIELDS if key in e}
            self.assertEqual(1, len(urls), urls)
            url = urls.pop()
            self.assertIn("/files/costly/", url)
            status, _, body = self.request("GET", urlsplit(url).path)
            self.assertEqual(200, status)
            self.assertEqual(hashlib.md5(body).hexdigest(), url.rsplit("/", 1)[1].split(".")[0])
            return body

        scans = picture({"picture": "scans"})
        self.assertEqual(struct.pack(">HH", 2048, 2048), scans[scans.index(b"\xFF\xC2") + 5:][:4])
        self.assertEqual(1000, scans.count(b"\xFF\xDA"))
        self.assertLess(len(scans), 12000)
        self.assertEqual(5, picture({"picture": "scans", "width": 64, "height": 64, "frames": 5}).count(b"\xFF\xDA"))

        overhang = picture({"picture": "overhang", "bytes": 5000})
        self.assertEqual((64, 64), struct.unpack("<HH", overhang[6:10]))
        self.assertEqual([(0, 0, 65535, 65535, 0x40)], gif_frames(overhang))
        self.assertTrue(5000 < len(overhang) < 6000)

        animation = picture({"picture": "animation"})
        self.assertEqual((800, 600), struct.unpack("<HH", animation[6:10]))
        frames = gif_frames(animation)
        self.assertEqual(30, len(frames))
        self.assertEqual((0, 0, 800, 600, 0), frames[0])
        self.assertTrue(all(left + w <= 800 and top + h <= 600 for left, top, w, h, _ in frames))
        self.assertEqual(29, len({(left, top) for left, top, *_ in frames[1:]}), "the box moves")
        for fields in ({"picture": "huge"}, {"picture": "scans", "frames": -1}, {"picture": "overhang", "bytes": -1}):
            with self.subTest(**fields):
                status, _, _ = self.request("POST", "/__control/fault", json.dumps(
                    dict(path="/Box/Game/getGames", kind="costly_pictures", **fields)).encode())
                self.assertEqual(400, status)

    def test_a_redirect_to_its_own_path_is_a_loop(self):
        self.control("POST", "fault", dict(path="/files/loop.png", kind="redirect", location="/files/loop.png"))
        for _ in range(3):
            status, headers, _ = self.request("GET", "/files/loop.png")
            self.assertEqual((302, "/files/loop.png"), (status, headers.get("Location")))

    def test_heavy_tiles_are_categories_of_distinct_pictures_dear_to_decode(self):
        categories = "/Box/Game/getGamesCategory"
        cases = [
            ({"picture": "distinct_png", "entries": 3}, b"\x89PNG", (2048, 2048), 30000),
            ({"picture": "progressive_jpeg", "entries": 2, "frames": 10}, b"\xFF\xD8", 10, 1000),
            ({"picture": "overhanging_gif", "entries": 2}, b"GIF89a", (64, 64), 100),
            ({"picture": "animation", "entries": 2}, b"GIF89a", (800, 600), 10000),
        ]
        for fields, signature, shape, most_bytes in cases:
            with self.subTest(**fields):
                self.control("POST", "fault", dict(path=categories, kind="heavy_tiles", count=1, **fields))
                _, entry = self.call(categories, with_ts())
                entries = json.loads(entry["result"])
                self.assertEqual(fields["entries"], len(entries))
                urls = [e["big_icon"] for e in entries]
                self.assertEqual(len(urls), len(set(urls)), "each tile's picture is its own")
                for e in entries:
                    self.assertEqual({e[key] for key in huge_pictures.PICTURE_FIELDS}, {e["big_icon"]})
                for index, url in enumerate(urls):
                    status, _, body = self.request("GET", url.split(":%d" % self.addresses["api"][1], 1)[1])
                    self.assertEqual(200, status)
                    self.assertEqual(hashlib.md5(body).hexdigest(), url.rsplit("/", 1)[1].split(".")[0])
                    self.assertTrue(body.startswith(signature))
                    self.assertLess(len(body), most_bytes)
                    if signature == b"\xFF\xD8":
                        self.assertEqual(shape + index, body.count(b"\xFF\xDA"), "scans")
                    elif fields["picture"] == "animation":
                        self.assertEqual(shape, struct.unpack("<HH", body[6:10]))
                        self.assertEqual(30, body.count(b"\x21\xF9\x04"), "frames")
                    elif signature == b"GIF89a":
                        self.assertEqual(shape, struct.unpack("<HH", body[6:10]))
                        self.assertEqual((0xFFFF - index,) * 2, struct.unpack("<HH", body[24:28]))
                    else:
                        self.assertEqual(shape, struct.unpack(">II", body[16:24]))
        _, entry = self.call(categories, with_ts())
        self.assertNotIn("/heavy/", entry["result"], "count 1 is spent")
        status, _, _ = self.request("POST", "/__control/fault", json.dumps(
            dict(path=categories, kind="heavy_tiles", picture="webp")).encode())
        self.assertEqual(400, status)

    def test_installers_put_in_place_after_the_start_are_listed_with_their_size(self):
        installer = b"MZ" + bytes(range(256)) * 12
        folder = self.state_dir / "files" / "installers"
        folder.mkdir(parents=True, exist_ok=True)
        (folder / "tamsk_setup.exe").write_bytes(installer)
        try:
            _, entry = self.call("/Box/Game/getSoftwares", with_ts())
            tamsk = next(s for s in json.loads(entry["result"]) if s["software_id"] == "3")
            self.assertEqual((str(len(installer)), hashlib.md5(installer).hexdigest()),
                             (tamsk["size"], tamsk["file_md5"]))
        finally:
            (folder / "tamsk_setup.exe").unlink()

    def test_demo_packages_are_encrypted_archives_named_in_utf8_and_gbk(self):
        expected = {"1": ("xh2024", "XingHai/data/地图/星图.pak", True),
                    "2": ("lw-88", "LongWen/资源/界面.dat", False)}
        for category_id, (password, name, utf8) in expected.items():
            _, entry = self.call("/Box/Game/getGames", with_ts(("category_id", category_id)))
            game = json.loads(entry["result"])[0]
            body = self.request("GET", game["file_url"].split(":%d" % self.addresses["api"][1], 1)[1])[2]
            self.assertEqual((game["size"], game["file_md5"]), (str(len(body)), hashlib.md5(body).hexdigest()))
            archive = zipfile.ZipFile(io.BytesIO(body))
            info = next(i for i in archive.infolist() if i.filename.endswith((".pak", ".dat")))
            raw_name = info.filename if info.flag_bits & 0x800 else info.filename.encode("cp437").decode("gbk")
            self.assertEqual((name, utf8), (raw_name, bool(info.flag_bits & 0x800)))
            self.assertEqual((1, zipfile.ZIP_DEFLATED), (info.flag_bits & 1, info.compress_type))
            self.assertGreater(len(archive.read(info, pwd=password.encode())), info.compress_size)


if __name__ == "__main__":
    unittest.main()


class SilentHostTest(ServiceTest):
    def test_takes_connections_never_answers_and_goes_with_the_reset(self):
        url = urlsplit(self.control("POST", "silent-host")["url"])
        self.assertEqual(url.hostname, self.addresses["api"][0])
        with socket.create_connection((url.hostname, url.port), timeout=10) as raw:
            tls = ssl._create_unverified_context().wrap_socket(raw, do_handshake_on_connect=False)
            tls.settimeout(1)
            with self.assertRaises(socket.timeout):
                tls.do_handshake()
        self.assertEqual(url.netloc, urlsplit(self.control("POST", "silent-host")["url"]).netloc, "one host until reset")
        self.control("POST", "reset")
        deadline = time.monotonic() + 10
        while True:
            try:
                socket.create_connection((url.hostname, url.port), timeout=10).close()
            except ConnectionRefusedError:
                break
            self.assertLess(time.monotonic(), deadline, "the host still listens after the reset")
            time.sleep(0.1)


class OtherHostTest(ServiceTest):
    def test_records_what_reaches_it_answers_without_faults_and_goes_with_the_reset(self):
        self.control("POST", "fault", {"path": "/Box/User/login", "kind": "status", "status": 500})
        for scheme in ("http", "https"):
            with self.subTest(scheme):
                url = urlsplit(self.control("POST", "other-host", {"scheme": scheme})["url"])
                self.assertEqual(scheme, url.scheme)
                self.assertNotIn(url.hostname, (self.addresses["api"][0], self.addresses["fallback"][0]))
                self.assertEqual(url.netloc, urlsplit(self.control("POST", "other-host", {"scheme": scheme})["url"]).netloc,
                                 "one host a scheme until reset")
                connection = (http.client.HTTPConnection(url.hostname, url.port, timeout=10) if scheme == "http" else
                              http.client.HTTPSConnection(url.hostname, url.port, timeout=10,
                                                          context=ssl._create_unverified_context()))
                body = client_body(with_ts(("login_password", "demo1234"), ("login_token", ""),
                                           ("mobile", DEMO_MOBILE), ("mobile_code", ""), ("type", "2")))
                connection.request("POST", "/Box/User/login", body=body.encode("ascii"),
                                   headers={"Userid": "0", "Content-Type": "application/x-www-form-urlencoded"})
                reply = connection.getresponse()
                self.assertEqual(200, reply.status)
                self.assertEqual(10001, json.loads(reply.read())["code"], "the fault is the service's only")
                connection.close()
                entry = self.control("GET", "journal")[-1]
                self.assertEqual(("other", body, None), (entry["listener"], entry["body"], entry["fault"]))
                self.assertIn(["Userid", "0"], entry["headers"])
        on_api = urlsplit(self.control("POST", "other-host", {"scheme": "http", "address": "api"})["url"])
        self.assertEqual(self.addresses["api"][0], on_api.hostname)
        self.assertNotEqual(self.addresses["api"][1], on_api.port)
        self.control("POST", "reset")
        with self.assertRaises(ConnectionRefusedError):
            socket.create_connection((url.hostname, url.port), timeout=10).close()
        self.assertEqual(400, self.request("POST", "/__control/other-host", b'{"scheme": "ftp"}')[0])
