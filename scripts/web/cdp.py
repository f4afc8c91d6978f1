"""A small Chromium driver over --remote-debugging-pipe (the DevTools protocol as NUL-separated
JSON on file descriptors 3 and 4): no WebDriver or npm package needed, only Debian's chromium."""
import base64
import fcntl
import json
import os
import struct
import subprocess
import threading
import time
import zlib


class Browser:
    def __init__(self, chromium, profile, width=1280, height=720, extra_flags=()):
        to_chrome_r, self._to_chrome = os.pipe()
        self._from_chrome, from_chrome_w = os.pipe()
        flags = [chromium, "--headless=new", "--no-sandbox", "--remote-debugging-pipe",
                 f"--user-data-dir={profile}", f"--window-size={width},{height}",
                 "--no-first-run", "--no-default-browser-check", "--disable-extensions",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--mute-audio", "--hide-scrollbars",
                 # Software GL: what the figures are measured on, and what CI has.
                 "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
                 "--ignore-gpu-blocklist", *extra_flags, "about:blank"]

        def hand_over():
            # Chromium reads commands on fd 3 and writes on fd 4; move out of the way first.
            r = fcntl.fcntl(to_chrome_r, fcntl.F_DUPFD, 10)
            w = fcntl.fcntl(from_chrome_w, fcntl.F_DUPFD, 10)
            os.dup2(r, 3)
            os.dup2(w, 4)

        self.proc = subprocess.Popen(flags, preexec_fn=hand_over, close_fds=False,
                                     stdout=subprocess.DEVNULL,
                                     stderr=open(os.path.join(profile, "chromium.log"), "wb"))
        os.close(to_chrome_r)
        os.close(from_chrome_w)
        self._next = 0
        self._lock = threading.Condition()
        self._replies = {}
        self.events = []  # (time, session, method, params)
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()
        self.session = None

    def _read(self):
        buf = b""
        while True:
            chunk = os.read(self._from_chrome, 1 << 16)
            if not chunk:
                break
            buf += chunk
            while b"\0" in buf:
                raw, buf = buf.split(b"\0", 1)
                msg = json.loads(raw)
                with self._lock:
                    if "id" in msg:
                        self._replies[msg["id"]] = msg
                    else:
                        self.events.append((time.monotonic(), msg.get("sessionId"),
                                            msg["method"], msg.get("params", {})))
                    self._lock.notify_all()
        with self._lock:
            self._closed = True
            self._lock.notify_all()

    def call(self, method, params=None, session="page", timeout=30):
        with self._lock:
            self._next += 1
            ident = self._next
        msg = {"id": ident, "method": method, "params": params or {}}
        if session == "page":
            session = self.session
        if session:
            msg["sessionId"] = session
        os.write(self._to_chrome, json.dumps(msg).encode() + b"\0")
        deadline = time.monotonic() + timeout
        with self._lock:
            while ident not in self._replies:
                left = deadline - time.monotonic()
                if left <= 0 or getattr(self, "_closed", False):
                    raise TimeoutError(f"no answer to {method}")
                self._lock.wait(left)
            reply = self._replies.pop(ident)
        if "error" in reply:
            raise RuntimeError(f"{method}: {reply['error']}")
        return reply.get("result", {})

    def open_page(self):
        targets = self.call("Target.getTargets", session=None)["targetInfos"]
        page = next(t for t in targets if t["type"] == "page")
        self.session = self.call("Target.attachToTarget",
                                 {"targetId": page["targetId"], "flatten": True},
                                 session=None)["sessionId"]
        for domain in ("Page", "Runtime", "Log", "Network"):
            self.call(f"{domain}.enable")

    def wait_event(self, predicate, timeout, since=0.0):
        """The first event after `since` (a monotonic time) for which predicate holds."""
        deadline = time.monotonic() + timeout
        with self._lock:
            while True:
                for ev in self.events:
                    if ev[0] >= since and predicate(ev):
                        return ev
                left = deadline - time.monotonic()
                if left <= 0:
                    return None
                self._lock.wait(min(left, 0.5))

    def console_lines(self, since=0.0):
        """(time, level, text) of console calls, in order."""
        out = []
        with self._lock:
            for t, _, method, p in self.events:
                if t >= since and method == "Runtime.consoleAPICalled":
                    text = " ".join(str(a.get("value", a.get("description", "")))
                                    for a in p.get("args", []))
                    out.append((t, p.get("type"), text))
        return out

    def wait_console(self, pattern, timeout, since=0.0):
        import re
        rx = re.compile(pattern)
        deadline = time.monotonic() + timeout
        while True:
            for t, _, text in self.console_lines(since):
                m = rx.search(text)
                if m:
                    return t, m
            if time.monotonic() > deadline:
                return None
            time.sleep(0.1)

    def errors(self, since=0.0):
        """Console errors, uncaught exceptions and the browser's own error log lines."""
        out = []
        with self._lock:
            for t, _, method, p in self.events:
                if t < since:
                    continue
                if method == "Runtime.consoleAPICalled" and p.get("type") in ("error", "assert"):
                    out.append(" ".join(str(a.get("value", a.get("description", "")))
                                        for a in p.get("args", [])))
                elif method == "Runtime.exceptionThrown":
                    d = p["exceptionDetails"]
                    out.append(d.get("exception", {}).get("description", d.get("text", "")))
                elif method == "Log.entryAdded" and p["entry"].get("level") == "error":
                    out.append(p["entry"].get("text", "") + " " + p["entry"].get("url", ""))
        return out

    def navigate(self, url):
        since = time.monotonic()
        self.call("Page.navigate", {"url": url})
        return since

    def reload(self):
        since = time.monotonic()
        self.call("Page.reload", {"ignoreCache": False})
        return since

    def evaluate(self, expression):
        r = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                           "awaitPromise": True})
        if "exceptionDetails" in r:
            raise RuntimeError(r["exceptionDetails"].get("text"))
        return r["result"].get("value")

    def screenshot(self, path):
        data = base64.b64decode(self.call("Page.captureScreenshot", {"format": "png"})["data"])
        with open(path, "wb") as f:
            f.write(data)
        return data

    def touch(self, x, y, hold=0.1):
        point = [{"x": x, "y": y, "id": 0, "radiusX": 4, "radiusY": 4, "force": 1}]
        self.call("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": point})
        time.sleep(hold)
        self.call("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})

    def close(self):
        try:
            self.call("Browser.close", session=None, timeout=5)
        except Exception:
            pass
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()


def png_pixels(data):
    """(width, height, rows of RGB(A) bytes) of an 8-bit, non-interlaced PNG."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat, width = 8, b"", 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, color = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and color in (2, 6), "only 8-bit RGB or RGBA"
            channels = 3 if color == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    return width, height, channels, rows


def colour_count(data, step=4):
    """Distinct colours among every step-th pixel of every step-th row of a PNG."""
    w, h, ch, rows = png_pixels(data)
    seen = set()
    for y in range(0, h, step):
        r = rows[y]
        for x in range(0, w, step):
            seen.add(r[x * ch:x * ch + 3])
    return len(seen)
