"""A host that takes connections and never says a word: a TLS handshake with it never ends."""

import socket
import threading

# How long a connection is held at most; a test that outlives this is stuck anyway.
HOLD_SECONDS = 300
# How often the accepting thread looks whether the listener was closed.
POLL_SECONDS = 0.2


class SilentListener:
    """Listens on a free port of the address until closed."""

    def __init__(self, address: str):
        self._socket = socket.create_server((address, 0))
        self._socket.settimeout(POLL_SECONDS)
        self._closed = threading.Event()
        self._held: list[socket.socket] = []
        self._lock = threading.Lock()
        threading.Thread(target=self._accept, name="silent", daemon=True).start()

    @property
    def address(self) -> tuple[str, int]:
        return self._socket.getsockname()[:2]

    def close(self):
        self._closed.set()
        with self._lock:
            for connection in self._held:
                connection.close()
            self._held.clear()

    def _accept(self):
        while not self._closed.is_set():
            try:
                connection, _ = self._socket.accept()
            except socket.timeout:
                continue
            except OSError:
                break
            with self._lock:
                self._held.append(connection)
            threading.Timer(HOLD_SECONDS, self._let_go, (connection,)).start()
        self._socket.close()

    def _let_go(self, connection: socket.socket):
        with self._lock:
            if connection in self._held:
                self._held.remove(connection)
                connection.close()
