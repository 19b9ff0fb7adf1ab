# SPDX-License-Identifier: MIT
"""A small driver for headless Chromium over the DevTools protocol.

Chromium is started with --remote-debugging-pipe: it reads NUL-terminated
JSON messages on its fd 3 and writes its answers and events on fd 4. Only
Python's standard library is used. A static server on a loopback port serves
one folder under one path prefix and records every request it gets; the page
is watched through the Fetch domain, which sees every request the page makes,
so a test can assert that nothing is fetched from outside that folder.

Every wait has a deadline, and the browser cannot outlive the driver: it runs
in its own process group, which is killed on every exit path, it gets SIGKILL
when the driver dies (PR_SET_PDEATHSIG), and it ends by itself when its pipe
closes.
"""

import base64
import contextlib
import ctypes
import functools
import http.server
import json
import os
import shutil
import signal
import subprocess
import tempfile
import threading
import time
import urllib.parse

CHROMIUM = os.environ.get("CHROMIUM", "/usr/lib/chromium/chromium")

# What every run passes: no GPU, no first-run pages, nothing the browser
# fetches for itself (component updates, sync, field trials, QUIC probes).
BASE_FLAGS = [
    "--headless=new",
    "--disable-gpu",
    "--no-first-run",
    "--no-default-browser-check",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--disable-quic",
    "--disable-extensions",
    "--disable-default-apps",
    "--metrics-recording-only",
    # The headless screen has no colour profile; sRGB makes the output the
    # identity mapping of an sRGB monitor, so canvas pixels reach the
    # screenshot unchanged.
    "--force-color-profile=srgb",
    "--remote-debugging-pipe",
]


class CdpError(Exception):
    """A protocol error, a timeout or a browser that went away."""


class Browser:
    """One Chromium process driven over its DevTools pipe."""

    # The profile is a new folder in `scratch` (default: the system's
    # temporary folder), removed on close.
    def __init__(self, scale=1, screen=None, extra_flags=(), log_path=None, scratch=None):
        self.userDataDir = tempfile.mkdtemp(prefix="quorvel-chromium-", dir=scratch)
        flags = BASE_FLAGS + ["--user-data-dir=" + self.userDataDir,
                              "--force-device-scale-factor=%g" % scale]
        if screen:
            flags.append("--screen-info={%dx%d}" % screen)
        if os.geteuid() == 0:
            flags.append("--no-sandbox")
        flags += list(extra_flags)
        toBrowserRead, self._toBrowser = os.pipe()
        self._fromBrowser, fromBrowserWrite = os.pipe()
        self._log = open(log_path or os.devnull, "ab")
        self.process = subprocess.Popen(
            [CHROMIUM] + flags + ["about:blank"],
            stdin=subprocess.DEVNULL, stdout=self._log, stderr=self._log,
            pass_fds=(3, 4), start_new_session=True,
            preexec_fn=functools.partial(_ChildSetUp, toBrowserRead, fromBrowserWrite))
        os.close(toBrowserRead)
        os.close(fromBrowserWrite)
        self._lock = threading.Condition()
        self._nextId = 1
        self._answers = {}
        self._unawaited = set()
        self._events = []
        self._listeners = []
        self._closed = False
        self._reader = threading.Thread(target=self._ReadLoop, daemon=True)
        self._reader.start()

    # Reads messages from the browser until its pipe closes.
    def _ReadLoop(self):
        pending = b""
        while True:
            try:
                chunk = os.read(self._fromBrowser, 1 << 20)
            except OSError:
                chunk = b""
            if not chunk:
                with self._lock:
                    self._closed = True
                    self._lock.notify_all()
                return
            pending += chunk
            while b"\0" in pending:
                raw, pending = pending.split(b"\0", 1)
                message = json.loads(raw)
                if "id" in message:
                    with self._lock:
                        if message["id"] in self._unawaited:
                            self._unawaited.discard(message["id"])
                        else:
                            self._answers[message["id"]] = message
                            self._lock.notify_all()
                    continue
                for listener in list(self._listeners):
                    listener(self, message)
                with self._lock:
                    self._events.append(message)
                    self._lock.notify_all()

    # Writes one command to the pipe and returns its id; answers to ids in
    # `self._unawaited` are dropped as they come.
    def _Send(self, method, params, session, awaited):
        with self._lock:
            commandId = self._nextId
            self._nextId += 1
            if not awaited:
                self._unawaited.add(commandId)
        message = {"id": commandId, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self._toBrowser, json.dumps(message).encode() + b"\0")
        return commandId

    # Sends one command and waits for its answer; raises CdpError on an
    # error answer, a closed pipe or after `timeout` seconds.
    def Call(self, method, params=None, session=None, timeout=30):
        try:
            commandId = self._Send(method, params, session, True)
        except OSError as error:
            raise CdpError("%s: the browser's pipe is closed (%s)" % (method, error))
        deadline = time.monotonic() + timeout
        with self._lock:
            while commandId not in self._answers:
                left = deadline - time.monotonic()
                if self._closed:
                    raise CdpError("%s: the browser closed its pipe" % method)
                if left <= 0:
                    raise CdpError("%s: no answer in %g s" % (method, timeout))
                self._lock.wait(left)
            answer = self._answers.pop(commandId)
        if "error" in answer:
            raise CdpError("%s: %s" % (method, answer["error"].get("message")))
        return answer.get("result", {})

    # Sends one command without waiting for its answer (for event handlers,
    # which run on the reader thread and must not wait for it).
    def Post(self, method, params=None, session=None):
        with contextlib.suppress(OSError):
            self._Send(method, params, session, False)

    # Calls `listener(browser, message)` for every event, on the reader thread.
    def Listen(self, listener):
        self._listeners.append(listener)

    def Unlisten(self, listener):
        with contextlib.suppress(ValueError):
            self._listeners.remove(listener)

    # Waits for the first event named `method` (from `session` when given)
    # for which `match` holds, from `start` in the event log on; returns it.
    def WaitEvent(self, method, session=None, match=None, start=0, timeout=30):
        deadline = time.monotonic() + timeout
        with self._lock:
            index = start
            while True:
                while index < len(self._events):
                    event = self._events[index]
                    index += 1
                    if event.get("method") != method:
                        continue
                    if session and event.get("sessionId") != session:
                        continue
                    if match is None or match(event.get("params", {})):
                        return event
                left = deadline - time.monotonic()
                if self._closed:
                    raise CdpError("waiting for %s: the browser closed its pipe" % method)
                if left <= 0:
                    raise CdpError("no %s in %g s" % (method, timeout))
                self._lock.wait(left)

    # How many events have arrived so far (a start for WaitEvent).
    def EventCount(self):
        with self._lock:
            return len(self._events)

    def Version(self):
        return self.Call("Browser.getVersion")["product"]

    # Closes the browser: politely, then by killing its process group.
    def Close(self):
        with contextlib.suppress(CdpError):
            self.Call("Browser.close", timeout=5)
        with contextlib.suppress(OSError):
            os.close(self._toBrowser)
        try:
            self.process.wait(5)
        except subprocess.TimeoutExpired:
            pass
        with contextlib.suppress(ProcessLookupError, PermissionError):
            os.killpg(self.process.pid, signal.SIGKILL)
        with contextlib.suppress(subprocess.TimeoutExpired):
            self.process.wait(5)
        self._reader.join(5)
        with contextlib.suppress(OSError):
            os.close(self._fromBrowser)
        self._log.close()
        shutil.rmtree(self.userDataDir, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.Close()


# In the browser's process before exec: its pipe ends on fds 3 and 4, and
# SIGKILL when the driver dies.
def _ChildSetUp(readEnd, writeEnd):
    readCopy = os.dup(readEnd)
    writeCopy = os.dup(writeEnd)
    os.dup2(readCopy, 3)
    os.dup2(writeCopy, 4)
    prSetPdeathsig = 1
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(prSetPdeathsig, signal.SIGKILL, 0, 0, 0)


class Page:
    """One tab, attached over a flat session, with every request it makes
    checked against the allowed URL prefix: held by the Fetch domain and
    failed when outside it, or with `hold` false (for timing) only seen in
    the Network domain's events."""

    def __init__(self, browser, allowedPrefix, width=None, height=None, context=None, hold=True):
        self.browser = browser
        self.allowedPrefix = allowedPrefix
        self.requests = []
        self.outside = []
        params = {"url": "about:blank"}
        if width:
            params.update(width=width, height=height, newWindow=True)
        if context:
            params["browserContextId"] = context
        self.targetId = browser.Call("Target.createTarget", params)["targetId"]
        self.session = browser.Call("Target.attachToTarget",
                                    {"targetId": self.targetId, "flatten": True})["sessionId"]
        browser.Listen(self._OnEvent)
        if hold:
            self.Call("Fetch.enable", {"patterns": [{"urlPattern": "*", "requestStage": "Request"}]})
        self.Call("Network.enable")
        self.Call("Page.enable")
        self.Call("Runtime.enable")

    # Stops watching the tab and closes it.
    def Close(self):
        self.browser.Unlisten(self._OnEvent)
        with contextlib.suppress(CdpError):
            self.browser.Call("Target.closeTarget", {"targetId": self.targetId}, timeout=10)

    # Lets a paused request through when it is inside the allowed prefix and
    # fails it otherwise; records every URL either way (data: URLs are
    # content, not fetches, and never reach Fetch).
    def _OnEvent(self, browser, message):
        if message.get("sessionId") != self.session:
            return
        method = message.get("method")
        params = message.get("params", {})
        if method == "Fetch.requestPaused":
            url = params["request"]["url"]
            self._Note(url)
            if self.Allowed(url):
                browser.Post("Fetch.continueRequest", {"requestId": params["requestId"]},
                             self.session)
            else:
                browser.Post("Fetch.failRequest", {"requestId": params["requestId"],
                                                   "errorReason": "BlockedByClient"},
                             self.session)
        elif method == "Network.requestWillBeSent":
            url = params["request"]["url"]
            if not url.startswith("data:"):
                self._Note(url)
        elif method == "Network.webSocketCreated":
            self._Note(params["url"])

    # Records a requested URL once, and once more among the outside ones
    # when it lies outside the prefix.
    def _Note(self, url):
        if url not in self.requests:
            self.requests.append(url)
        if not self.Allowed(url) and url not in self.outside:
            self.outside.append(url)

    # Whether `url` lies inside the served folder (no "..", no query games:
    # the normalised path must start with the prefix).
    def Allowed(self, url):
        if url == "about:blank" or url.startswith("blob:" + self.allowedPrefix):
            return True
        parts = urllib.parse.urlsplit(url)
        prefix = urllib.parse.urlsplit(self.allowedPrefix)
        if (parts.scheme, parts.netloc) != (prefix.scheme, prefix.netloc):
            return False
        path = os.path.normpath(urllib.parse.unquote(parts.path))
        if parts.path.endswith("/"):
            path += "/"
        return path.startswith(prefix.path)

    def Call(self, method, params=None, timeout=30):
        return self.browser.Call(method, params, self.session, timeout)

    # Navigates and waits for the load event.
    def Navigate(self, url, timeout=30):
        start = self.browser.EventCount()
        result = self.Call("Page.navigate", {"url": url}, timeout)
        if result.get("errorText"):
            raise CdpError("navigating to %s: %s" % (url, result["errorText"]))
        self.browser.WaitEvent("Page.loadEventFired", self.session, start=start, timeout=timeout)

    # Evaluates a JavaScript expression (promises awaited) and returns its
    # value; with userGesture, as if the user had just clicked.
    def Eval(self, expression, timeout=30, userGesture=False):
        result = self.Call("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                "awaitPromise": True,
                                                "userGesture": userGesture}, timeout)
        if "exceptionDetails" in result:
            details = result["exceptionDetails"]
            text = details.get("exception", {}).get("description") or details.get("text")
            raise CdpError("evaluating %r: %s" % (expression[:60], text))
        return result["result"].get("value")

    # Evaluates `expression` every 20 ms until it is truthy; returns its value.
    def WaitFor(self, expression, what, timeout=15):
        deadline = time.monotonic() + timeout
        while True:
            value = self.Eval(expression)
            if value:
                return value
            if time.monotonic() > deadline:
                raise CdpError("waited %g s for %s" % (timeout, what))
            time.sleep(0.02)

    # A PNG of the area at CSS pixels x, y, width, height, at device pixels.
    def Screenshot(self, x, y, width, height):
        result = self.Call("Page.captureScreenshot", {
            "format": "png", "captureBeyondViewport": False, "fromSurface": True,
            "clip": {"x": x, "y": y, "width": width, "height": height, "scale": 1}})
        return base64.b64decode(result["data"])

    # A left click at CSS pixels x, y: press and release.
    def Click(self, x, y):
        for kind in ("mousePressed", "mouseReleased"):
            self.Call("Input.dispatchMouseEvent", {"type": kind, "x": x, "y": y,
                                                   "button": "left", "buttons": 1,
                                                   "clickCount": 1})

    # Presses and releases one key given by its DOM key name and code.
    def Key(self, key, code, keyCode):
        for kind in ("rawKeyDown", "keyUp"):
            self.Call("Input.dispatchKeyEvent", {"type": kind, "key": key, "code": code,
                                                 "windowsVirtualKeyCode": keyCode,
                                                 "nativeVirtualKeyCode": keyCode})

    # The window that holds the tab: its id and bounds.
    def Window(self):
        return self.browser.Call("Browser.getWindowForTarget", {"targetId": self.targetId})

    # Makes the page's viewport exactly width x height CSS px, keeping the
    # browser's own device scale factor.
    def SetViewport(self, width, height, timeout=10):
        self.Call("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": 0, "mobile": False})
        self.WaitFor("innerWidth == %d && innerHeight == %d" % (width, height),
                     "a viewport of %dx%d" % (width, height), timeout)

    # Resizes the tab's window to width x height CSS px, frame included (the
    # window snaps to device pixels, so the viewport may end up a fraction of
    # a CSS pixel off), and waits until the page's viewport fills the new
    # window and holds still for 100 ms. Returns the viewport's [width, height].
    def ResizeWindow(self, width, height, timeout=10):
        self.Call("Emulation.clearDeviceMetricsOverride")
        windowId = self.Window()["windowId"]
        self.browser.Call("Browser.setWindowBounds", {"windowId": windowId,
                                                      "bounds": {"width": width, "height": height}})
        deadline = time.monotonic() + timeout
        last = None
        while True:
            bounds = self.Window()["bounds"]
            seen = self.Eval("[outerWidth, outerHeight, innerWidth, visualViewport.width, "
                             "visualViewport.height]")
            settled = (abs(bounds["width"] - width) <= 1 and abs(bounds["height"] - height) <= 1
                       and seen[:2] == [bounds["width"], bounds["height"]] and seen[2] == seen[0])
            if settled and seen == last:
                return seen[3:]
            last = seen if settled else None
            if time.monotonic() > deadline:
                raise CdpError("asked for a window of %dx%d, have %s, the page sees %s"
                               % (width, height, bounds, seen))
            time.sleep(0.1)


class StaticServer:
    """Serves `folder` at http://127.0.0.1:PORT/PREFIX/ on a port the system
    picks, and records the path of every request; anything outside the
    prefix gets 404. `make(name)`, when given, is called before a file of
    the folder is served, to create files on demand."""

    def __init__(self, folder, prefix="/site/", make=None):
        self.folder = os.path.abspath(folder)
        self.prefix = prefix
        self.paths = []
        self.make = make
        server = self

        class Handler(http.server.SimpleHTTPRequestHandler):
            extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                                  **{".wasm": "application/wasm", ".js": "text/javascript"})

            def __init__(self, *args, **kwargs):
                super().__init__(*args, directory=server.folder, **kwargs)

            def translate_path(self, path):
                server.paths.append(path)
                clean = urllib.parse.urlsplit(path).path
                if not clean.startswith(server.prefix):
                    return os.path.join(server.folder, "\0missing")
                name = clean[len(server.prefix):]
                if server.make and "/" not in name and not name.startswith("."):
                    server.make(name)
                return super().translate_path("/" + name)

            def end_headers(self):
                self.send_header("Cache-Control", "no-store")
                super().end_headers()

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.origin = "http://127.0.0.1:%d" % self.httpd.server_address[1]
        self.url = self.origin + prefix
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    # Paths requested that lie outside the served prefix.
    def Outside(self):
        return [path for path in self.paths
                if not os.path.normpath(urllib.parse.urlsplit(path).path).startswith(
                    self.prefix.rstrip("/"))]

    def Close(self):
        self.httpd.shutdown()
        self.httpd.server_close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.Close()
