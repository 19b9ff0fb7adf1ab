#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The web page in headless Chromium, checked pixel for pixel.

usage: browser_test.py SITE --render QUORVEL_RENDER --compare SCREEN_COMPARE
                       --out DIR [--fixture]

SITE is the web build's folder (index.html, the .js and the .wasm). It is
served from a loopback port under a path of its own; at device scale factors
1, 1.5 and 2 (one browser each, --force-device-scale-factor, a 1920x1080
screen) and for each case of the table below the page must show, in a
screenshot of its canvas and in the canvas's own pixels, exactly what
quorvel-render draws for the canvas's size in device pixels; and it must
never ask for anything outside its folder.

With --fixture, SITE is the driver's stand-in page (tests/web/fixture), which
shows pattern-WxH.png rendered on demand, and the same cases run, followed by
the faults the driver must catch (FAULTS): a request outside the folder,
one wrong pixel, a canvas at CSS size instead of device size, a page that
ignores a resize, a note that covers the pattern. On the program's page, the
keys then step the test screens at scales 1 and 2, in the window and in
full screen, each screen equal to quorvel-render --screen; F1 and H show and
hide the help, after which the screen is exact again; and the note names
the keys and says that a browser cannot tell a monitor's native mode.

Exit status: 0 when every case passed, 1 when one failed (each failure is
one line on stderr), 77 when Chromium is not installed.
"""

import argparse
import base64
import math
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile

import cdp

SCALES = (1, 1.5, 2)
# The screen, in device pixels, at every scale.
SCREEN = (1920, 1080)
# Viewports in CSS px: the page is opened at each, then resized to the next.
SIZES = ((800, 600), (1280, 720), (1366, 768))
# A window size (frame included) whose viewport is not a whole number of
# device pixels at scale 1.5.
ODD_WINDOW = (1001, 801)
# The whole run's bound; ctest's own timeout is longer.
RUN_SECONDS = 240

STATE = "document.body.dataset.state"
CANVAS = "document.querySelector('canvas')"
# The page's text over the pattern, outside full screen.
NOTE = "document.getElementById('note')"
# At most this share of the canvas may lie under the note.
NOTE_SHARE = 0.1


class Run:
    """The tools, the output folder and the failures of one run."""

    def __init__(self, render, compare, out, probe=False):
        self.render = render
        self.compare = compare
        self.out = out
        self.probe = probe
        self.failures = []
        self.browser = "?"

    # Records a failure; a probe (a run that must fail) only notes it.
    def Fail(self, case, message):
        line = "%s: %s" % (case, message)
        self.failures.append(line)
        if self.probe:
            print("     (as it should) %s" % line, flush=True)
        else:
            print("FAIL " + line, file=sys.stderr, flush=True)

    def Pass(self, case, message):
        print("ok   %s: %s" % (case, message), flush=True)

    # quorvel-render of width x height (of `screen`, the pattern when None),
    # made once per run.
    def Expected(self, width, height, screen=None):
        path = os.path.join(self.out, "render-%s%dx%d.png"
                            % (screen + "-" if screen else "", width, height))
        if not os.path.exists(path):
            command = [self.render, "%dx%d" % (width, height), "-o", path]
            if screen:
                command += ["--screen", screen]
            subprocess.run(command, check=True, timeout=60)
        return path

    # The screens' names in key order, as quorvel-render --help lists them.
    def ScreenNames(self):
        text = subprocess.run([self.render, "--help"], capture_output=True, text=True,
                              check=True, timeout=60).stdout
        return [line.split()[1] for line in text.split("Screens:\n", 1)[1].splitlines()
                if line.strip()]

    # Compares the PNG `actual` at X,Y with quorvel-render of width x height;
    # returns None when they agree, else screen-compare's account of the
    # first bad pixel (it leaves the actual and a diff image in the folder).
    # Areas in `skips` (left, top, right, bottom, in the expected image) are
    # left out.
    def Compare(self, case, actual, at, width, height, skips=(), screen=None):
        path = os.path.join(self.out, case + "-screen.png")
        with open(path, "wb") as file:
            file.write(actual)
        command = [self.compare, path, self.Expected(width, height, screen), "--at", "%d,%d" % at,
                   "--out", self.out, "--name", case]
        for skip in skips:
            command += ["--skip", "%d,%d,%d,%d" % tuple(skip)]
        result = subprocess.run(command, capture_output=True, text=True, timeout=120)
        if result.returncode == 0:
            os.remove(path)
            return None
        return (result.stdout + result.stderr).strip().replace("\n", "; ")


# Waits until the page shows a pattern (of `expected` device pixels when
# given, else of the canvas's own device-pixel size); then compares a
# screenshot of the viewport at the canvas's place (but for the page's note,
# when it shows) and the canvas read back with quorvel-render of the
# canvas's size; with `whole` (full screen) the note must be hidden. Returns
# the size shown, or None after a failure.
def CheckPattern(run, page, case, expected=None, timeout=15, whole=False, screen=None):
    if expected is None:
        want = ("(r => %s.dataset.width == Math.round(r.width * devicePixelRatio) && "
                "%s.dataset.height == Math.round(r.height * devicePixelRatio))"
                "(%s.getBoundingClientRect())" % (CANVAS, CANVAS, CANVAS))
    else:
        want = "%s.dataset.width == %d && %s.dataset.height == %d" % (
            CANVAS, expected[0], CANVAS, expected[1])
    try:
        page.WaitFor("%s == 'pattern' && %s && %s" % (STATE, CANVAS, want),
                     "the pattern", timeout=timeout)
    except cdp.CdpError:
        seen = page.Eval("JSON.stringify([%s, %s && Object.assign({}, %s.dataset), "
                         "document.body.dataset.error])" % (STATE, CANVAS, CANVAS))
        if expected is not None or "width" not in seen:
            run.Fail(case, "no pattern of %s device px in %g s (state, canvas, error: %s)"
                     % (expected, timeout, seen))
            return None
    facts = page.Eval(
        "(() => { const c = %s, r = c.getBoundingClientRect(); return {"
        "width: +c.dataset.width, height: +c.dataset.height, dpr: +c.dataset.dpr,"
        "backing: [c.width, c.height], rect: [r.left, r.top, r.width, r.height],"
        "ratio: devicePixelRatio, viewport: [visualViewport.width, visualViewport.height],"
        "note: (n => n && n.getClientRects().length && getComputedStyle(n).visibility != 'hidden'"
        "       ? (b => [b.left, b.top, b.right, b.bottom])(n.getBoundingClientRect()) : null)"
        "      (%s)};"
        "})()" % (CANVAS, NOTE))
    dpr = facts["ratio"]
    size = (facts["width"], facts["height"])
    left, top, cssWidth, cssHeight = facts["rect"]
    device = (round(cssWidth * dpr), round(cssHeight * dpr))
    problems = []
    if facts["dpr"] != dpr:
        problems.append("data-dpr %s, devicePixelRatio %s" % (facts["dpr"], dpr))
    if list(size) != facts["backing"]:
        problems.append("data-width/height %s, canvas backing %s" % (size, facts["backing"]))
    if size != device:
        problems.append("canvas backing %dx%d, its box %gx%g CSS px = %dx%d device px"
                        % (size + (cssWidth, cssHeight) + device))
    if problems:
        run.Fail(case, "; ".join(problems))
        return None
    at = (round(left * dpr), round(top * dpr))
    skips = []
    if facts["note"] and whole:
        run.Fail(case, "the note shows over the pattern in full screen")
        return None
    if facts["note"]:
        # One device pixel more on each side, for the border's smoothing.
        noteLeft, noteTop, noteRight, noteBottom = facts["note"]
        skip = (math.floor(noteLeft * dpr) - at[0] - 1, math.floor(noteTop * dpr) - at[1] - 1,
                math.ceil(noteRight * dpr) - at[0] + 1, math.ceil(noteBottom * dpr) - at[1] + 1)
        if (skip[2] - skip[0]) * (skip[3] - skip[1]) > NOTE_SHARE * size[0] * size[1]:
            run.Fail(case, "the note covers more than %d%% of the pattern: %s"
                     % (NOTE_SHARE * 100, skip))
            return None
        skips.append(skip)
    width, height = facts["viewport"]
    shot = page.Screenshot(0, 0, width, height)
    difference = run.Compare(case, shot, at, *size, skips, screen=screen)
    if difference:
        run.Fail(case, "screenshot: " + difference)
        return None
    canvas = page.Eval("%s.toDataURL('image/png')" % CANVAS)
    difference = run.Compare(case + "-canvas", base64.b64decode(canvas.split(",", 1)[1]),
                             (0, 0), *size, screen=screen)
    if difference:
        run.Fail(case, "canvas read back: " + difference)
        return None
    run.Pass(case, "%dx%d device px at scale %g equal quorvel-render%s%s"
             % (size + (dpr, " --screen " + screen if screen else "",
                        " (but for the note)" if skips else "")))
    return size


# Fails the case when the page asked for anything outside its folder.
def CheckRequests(run, page, server, case):
    outside = page.outside + [server.origin + path for path in server.Outside()]
    if outside:
        hint = ""
        if any(url.endswith("/favicon.ico") for url in outside):
            hint = " (the browser asks for /favicon.ico when the page names no icon of its own)"
        run.Fail(case, "requests outside the page's folder: %s%s"
                 % (", ".join(sorted(set(outside))), hint))
    elif not page.requests:
        run.Fail(case, "the request guard saw no request at all")


# Fails the case unless the page's text comes to name the screen's size (in
# device pixels, or in the CSS pixels the browser gives, beside the scale) and the scale (as a
# factor or in per cent) within 5 s.
def CheckStartPage(run, page, case, scale, screen=SCREEN):
    device = [str(v) for v in screen]
    css = [str(v) for v in page.Eval("[screen.width, screen.height]")]
    factors = ["%g" % scale, "%g" % (scale * 100)]
    try:
        text = page.WaitFor(
            "(t => { const n = t.match(/\\d+(?:\\.\\d+)?/g) || [];"
            "        return (%s.every(v => n.includes(v)) || %s.every(v => n.includes(v))) &&"
            "               %s.some(v => n.includes(v)) && t; })(document.body.innerText)"
            % (device, css, factors), "the measured screen and scale", timeout=5)
        run.Pass(case, "states the screen and the scale: %r" % " ".join(text.split()))
    except cdp.CdpError:
        text = page.Eval("document.body.innerText")
        run.Fail(case, "the page does not state the screen %dx%d at scale %g: %r"
                 % (tuple(screen) + (scale, " ".join(text.split()))))


# From now on, records the page's visible text with what is true at that
# moment (the viewport, the scale, the screen, the state and the frame on the
# canvas) on every change of the text, every resize and every change of full
# screen: the moments a reader could see a stale size.
def WatchText(page):
    page.Eval(
        "(() => { const seen = window.quorvelTestTexts = [];"
        "  const note = () => seen.push({text: document.body.innerText,"
        "    state: document.body.dataset.state, viewport: [innerWidth, innerHeight],"
        "    ratio: devicePixelRatio, screen: [screen.width, screen.height],"
        "    frame: (c => c && [+c.dataset.width, +c.dataset.height])(%s),"
        "    full: !!document.fullscreenElement});"
        "  new MutationObserver(note).observe(document.body,"
        "    {subtree: true, childList: true, characterData: true, attributes: true});"
        "  addEventListener('resize', note);"
        "  document.addEventListener('fullscreenchange', note);"
        "  note(); })()" % CANVAS)


# Fails the case when the page's text, at any moment WatchText recorded,
# named a size (W × H) that was not true then: a size after the word
# "screen" must be the screen's (SCREEN in device pixels, or the CSS size the
# browser gives); any other must be the page's viewport (in device pixels, to
# one CSS pixel, or in CSS pixels) or, while the pattern shows, the frame on
# the canvas. First waits until two frames have been drawn, so that every
# measurement of a new size has been made.
def CheckTexts(run, page, case, screen=SCREEN):
    page.Eval("new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)))")
    wrong = []
    for seen in page.Eval("window.quorvelTestTexts"):
        ratio = seen["ratio"]
        viewport = seen["viewport"]
        text = " ".join(seen["text"].split())
        for match in re.finditer(r"(\d+) ?[×x] ?(\d+)", text):
            size = (int(match.group(1)), int(match.group(2)))
            before = re.findall(r"\w+", text[:match.start()].lower())
            if before[-1:] == ["screen"]:
                true = size == tuple(screen) or size == tuple(seen["screen"])
            else:
                true = (size == tuple(viewport)
                        or all(abs(v - w * ratio) <= ratio for v, w in zip(size, viewport))
                        or (seen["state"] == "pattern" and list(size) == seen["frame"]))
            if not true:
                wrong.append("%dx%d in %r (state %s, %s, viewport %gx%g CSS px at %g)"
                             % (size + (text, seen["state"],
                                        "full screen" if seen["full"] else "in its window")
                                + tuple(viewport) + (ratio,)))
    if wrong:
        run.Fail(case, "the page named a size that was not true: " + "; ".join(wrong[:2]))
    else:
        run.Pass(case, "every size the page named was true when shown")


# A left click in the middle of the canvas.
def Click(page):
    page.Click(*page.Eval("(r => [r.left + r.width / 2, r.top + r.height / 2])"
                          "(%s.getBoundingClientRect())" % CANVAS))


# Opens the page at a fresh viewport of `size` CSS px.
def Open(page, server, size, query=""):
    page.SetViewport(*size)
    page.Navigate(server.url + "index.html" + query)


# Every case at one scale, in one browser.
def RunScale(run, server, scale, log):
    with cdp.Browser(scale=scale, screen=SCREEN, log_path=log, scratch=run.out) as browser:
        run.browser = browser.Version()
        page = cdp.Page(browser, server.url)
        for index, size in enumerate(SIZES):
            case = "scale%g-%dx%d" % (scale, size[0], size[1])
            Open(page, server, size)
            CheckPattern(run, page, case, (round(size[0] * scale), round(size[1] * scale)))
            if index == 0:
                CheckStartPage(run, page, case + "-start-page", scale)
            resized = SIZES[(index + 1) % len(SIZES)]
            page.SetViewport(*resized)
            CheckPattern(run, page, case + "-resized-%dx%d" % resized,
                         (round(resized[0] * scale), round(resized[1] * scale)))
            CheckRequests(run, page, server, case)

        case = "scale%g-window-%dx%d" % ((scale,) + ODD_WINDOW)
        viewport = page.ResizeWindow(*ODD_WINDOW)
        if CheckPattern(run, page, case):
            run.Pass(case, "a real window resize to a viewport of %gx%g CSS px" % tuple(viewport))

        case = "scale%g-fullscreen" % scale
        Click(page)
        page.WaitFor("!!document.fullscreenElement", "a click to ask for full screen", timeout=10)
        run.Pass(case, "a click on the pattern in a window goes full screen")
        CheckPattern(run, page, case, SCREEN, whole=True)
        page.Key("Escape", "Escape", 27)
        try:
            page.WaitFor("!document.fullscreenElement", "Esc to leave full screen", timeout=10)
            run.Pass(case, "Esc leaves full screen")
        except cdp.CdpError as error:
            run.Fail(case, str(error))
        CheckPattern(run, page, case + "-left", tuple(round(v * scale) for v in viewport))

        case = "scale%g-click" % scale
        Click(page)
        page.WaitFor("!!document.fullscreenElement", "a click to ask for full screen", timeout=10)
        CheckPattern(run, page, case + "-fullscreen", SCREEN, whole=True)
        WatchText(page)
        Click(page)
        try:
            page.WaitFor("%s == 'ended'" % STATE, "a click to end the pattern", timeout=10)
            run.Pass(case, "a left click in full screen ends the pattern")
            page.WaitFor("!document.fullscreenElement", "the end to leave full screen",
                         timeout=10)
            run.Pass(case, "the end leaves full screen")
            CheckStartPage(run, page, "scale%g-ended" % scale, scale)
            page.WaitFor("quorvelTestTexts.some(t => !t.full && t.viewport[0] == innerWidth)",
                         "the page back in its window", timeout=10)
            CheckTexts(run, page, "scale%g-ended-text" % scale)
        except cdp.CdpError as error:
            run.Fail(case, str(error))

        case = "scale%g-again" % scale
        Click(page)
        try:
            page.WaitFor("%s == 'pattern'" % STATE, "a click to show the pattern again",
                         timeout=10)
            run.Pass(case, "a click after the end shows the pattern again")
            CheckPattern(run, page, case, tuple(round(v * scale) for v in viewport))
        except cdp.CdpError as error:
            run.Fail(case, str(error))
        CheckRequests(run, page, server, case)

        CheckNotOneToOne(run, page, scale, viewport)

        case = "scale%g-escape" % scale
        page.Key("Escape", "Escape", 27)
        try:
            page.WaitFor("%s == 'ended'" % STATE, "Esc in the window to end the pattern", timeout=10)
            run.Pass(case, "Esc outside full screen ends the pattern")
        except cdp.CdpError as error:
            run.Fail(case, str(error))


# Ways to show the page other than one to one: the case's name, and what
# makes it so and undoes it (a zoom of the page's style, a pinch zoom).
NOT_ONE_TO_ONE = (
    ("css-zoom", lambda page: page.Eval("document.documentElement.style.zoom = '1.25'"),
     lambda page: page.Eval("document.documentElement.style.zoom = ''")),
    ("pinch-zoom", lambda page: page.Call("Emulation.setPageScaleFactor", {"pageScaleFactor": 2}),
     lambda page: page.Call("Emulation.setPageScaleFactor", {"pageScaleFactor": 1})),
)
# The visible lines of the page's text that say it is not one to one.
NOT_ONE_TO_ONE_LINES = ("document.body.innerText.split('\\n')"
                        ".filter(l => /one to one/i.test(l)).length")


# With the pattern in the window: each way of NOT_ONE_TO_ONE makes the
# canvas's data-exact "false" and exactly one line of the page say so; undone,
# the line goes and the pattern of the window is exact again.
def CheckNotOneToOne(run, page, scale, viewport):
    for name, make, undo in NOT_ONE_TO_ONE:
        case = "scale%g-%s" % (scale, name)
        make(page)
        try:
            page.WaitFor("%s.dataset.exact == 'false' && %s == 1" % (CANVAS, NOT_ONE_TO_ONE_LINES),
                         "data-exact 'false' and one line saying so", timeout=10)
            run.Pass(case, "one line says the pattern is not one to one: %r"
                     % page.Eval("document.body.innerText.split('\\n')"
                                 ".find(l => /one to one/i.test(l))"))
        except cdp.CdpError as error:
            run.Fail(case, "%s (data-exact %s, text %r)" % (
                error, page.Eval("%s.dataset.exact" % CANVAS),
                " ".join(page.Eval("document.body.innerText").split())))
        undo(page)
        try:
            page.WaitFor("%s.dataset.exact == 'true' && %s == 0" % (CANVAS, NOT_ONE_TO_ONE_LINES),
                         "data-exact 'true' and no such line", timeout=10)
        except cdp.CdpError as error:
            run.Fail(case + "-undone", str(error))
        CheckPattern(run, page, case + "-undone", tuple(round(v * scale) for v in viewport))


# The keys as the DevTools protocol sends them: key, code, Windows key code.
KEYS = {
    "space": (" ", "Space", 32), "Right": ("ArrowRight", "ArrowRight", 39),
    "Down": ("ArrowDown", "ArrowDown", 40), "PageDown": ("PageDown", "PageDown", 34),
    "Left": ("ArrowLeft", "ArrowLeft", 37), "Up": ("ArrowUp", "ArrowUp", 38),
    "PageUp": ("PageUp", "PageUp", 33), "Backspace": ("Backspace", "Backspace", 8),
    "Home": ("Home", "Home", 36), "End": ("End", "End", 35), "F1": ("F1", "F1", 112),
    "h": ("h", "KeyH", 72), "8": ("8", "Digit8", 56), "9": ("9", "Digit9", 57),
}


# Presses `key` and waits (a few seconds at most) until the page shows
# screen `screen` exactly; then checks it as CheckPattern does.
def PressFor(run, page, case, key, screen, expected, whole=False):
    page.Key(*KEYS[key])
    for _ in range(20):
        probe = Run(run.render, run.compare, run.out, probe=True)
        probe.Pass = lambda *_: None
        probe.Fail = lambda _, message: probe.failures.append(message)
        if CheckPattern(probe, page, case, expected, timeout=2, whole=whole, screen=screen):
            break
        page.Eval("new Promise(r => setTimeout(r, 100))")
    return CheckPattern(run, page, case, expected, whole=whole, screen=screen)


# The test screens by the keys, at `scale`: forward through every screen in
# the window, back and by number in full screen, the help on and off; and
# the note names the keys, F1 and the native mode.
def RunScreens(run, server, scale, log):
    names = run.ScreenNames()
    last = len(names) - 1
    with cdp.Browser(scale=scale, screen=SCREEN, log_path=log, scratch=run.out) as browser:
        page = cdp.Page(browser, server.url)
        size = (800, 600)
        device = (round(size[0] * scale), round(size[1] * scale))
        Open(page, server, size)
        CheckPattern(run, page, "scale%g-screens-start" % scale, device)
        note = " ".join(page.Eval("%s.innerText" % NOTE).split())
        for words in ("Space", "arrows", "F1", "native mode", "cannot tell"):
            if words not in note:
                run.Fail("scale%g-note" % scale, "the note does not say %r: %r" % (words, note))
        forward = ("space", "Right", "Down", "PageDown")
        for index in range(1, last + 1):
            key = forward[index % len(forward)]
            PressFor(run, page, "scale%g-%s-%s" % (scale, key, names[index]), key, names[index],
                     device)
        PressFor(run, page, "scale%g-space-%s" % (scale, names[0]), "space", names[0], device)
        # A real window, so that full screen is the screen's size.
        page.ResizeWindow(*ODD_WINDOW)
        Click(page)
        page.WaitFor("!!document.fullscreenElement", "a click to ask for full screen", timeout=10)
        steps = (("Backspace", last), ("PageUp", last - 1), ("Up", last - 2), ("Left", last - 3),
                 ("Home", 0), ("End", last), ("8", 7), ("9", 8))
        for key, index in steps:
            PressFor(run, page, "scale%g-full-%s-%s" % (scale, key, names[index]), key,
                     names[index], SCREEN, whole=True)
        for key in ("F1", "h"):
            page.Key(*KEYS[key])
            PressFor(run, page, "scale%g-help-%s" % (scale, key), key, names[8], SCREEN,
                     whole=True)
        CheckRequests(run, page, server, "scale%g-screens" % scale)


# Scales at which the screen is a fraction of a CSS pixel: the page is
# opened at 800x600 CSS px, shows the pattern of its canvas's device size,
# states the screen and scale, and names no size that is not true (the
# screen's device size is not the browser's CSS size times the scale).
FRACTIONAL_SCALES = (1.1, 1.75)
# A screen whose CSS size times the scale is whole and still not its device
# size: 5760x3240 at 1.75 is 3291.4x1851.4 CSS px, which the browser gives as
# 3292x1852, and those times 1.75 make 5761x3241. The same checks, with the
# page's texts in full screen and back in the window as well.
ROUNDED_SCREEN = (5760, 3240)
ROUNDED_SCALE = 1.75


def RunFractional(run, server, log):
    screens = [(scale, SCREEN) for scale in FRACTIONAL_SCALES] + [(ROUNDED_SCALE, ROUNDED_SCREEN)]
    for scale, screen in screens:
        with cdp.Browser(scale=scale, screen=screen, log_path=log, scratch=run.out) as browser:
            page = cdp.Page(browser, server.url)
            case = "scale%g-800x600" % scale
            if screen != SCREEN:
                case = "scale%g-screen%dx%d-800x600" % ((scale,) + screen)
            Open(page, server, (800, 600))
            WatchText(page)
            CheckPattern(run, page, case)
            CheckStartPage(run, page, case + "-start-page", scale, screen)
            CheckTexts(run, page, case + "-text", screen)
            CheckRequests(run, page, server, case)
            if screen == SCREEN:
                continue
            # The browser's own window, which full screen can resize.
            page.Call("Emulation.clearDeviceMetricsOverride")
            Click(page)
            page.WaitFor("!!document.fullscreenElement", "a click to ask for full screen", timeout=10)
            # Headless Chromium makes a full-screen window a little larger
            # than the screen: the pattern of the canvas's size.
            CheckPattern(run, page, case + "-fullscreen", whole=True)
            page.Key("Escape", "Escape", 27)
            try:
                page.WaitFor("!document.fullscreenElement", "Esc to leave full screen", timeout=10)
            except cdp.CdpError as error:
                run.Fail(case + "-fullscreen", str(error))
            CheckPattern(run, page, case + "-back")
            CheckTexts(run, page, case + "-fullscreen-text", screen)


# The faults the driver must catch, on the fixture at scale 2, each opened
# at 800x600 CSS px and then, with `resize`, resized to 1280x720: each must
# fail with a message that holds the given words; a check that passes here
# is a broken check.
FAULTS = (
    ("outside", False, "requests outside"),
    ("wrong", False, "first bad pixel (5, 7)"),
    ("blur", False, "canvas backing 800x600"),
    ("still", True, "no pattern of (2560, 1440)"),
    ("cover", False, "the note covers"),
)


def RunFaults(run, server, log):
    with cdp.Browser(scale=2, screen=SCREEN, log_path=log, scratch=run.out) as browser:
        page = cdp.Page(browser, server.url)
        for fault, resize, expected in FAULTS:
            case = "fault-" + fault
            probe = Run(run.render, run.compare, run.out, probe=True)
            Open(page, server, (800, 600), "?" + fault)
            # Each fault shows in the first frame the page puts; the short
            # deadlines below are for a frame the page will never put.
            page.WaitFor("%s == 'pattern' && %s.dataset.width" % (STATE, CANVAS),
                         "the first frame of ?" + fault)
            if resize:
                CheckPattern(probe, page, case, (1600, 1200), timeout=2)
                page.SetViewport(1280, 720)
                CheckPattern(probe, page, case, (2560, 1440), timeout=2)
            else:
                CheckPattern(probe, page, case, timeout=2)
            CheckRequests(probe, page, server, case)
            page.outside.clear()
            server.paths.clear()
            if any(expected in line for line in probe.failures):
                run.Pass(case, "caught")
            else:
                run.Fail(case, "not caught (wanted a failure naming %r, had %s)"
                         % (expected, probe.failures))


# Ends a run that takes too long, or is told to end, through the same
# clean-up as a failure.
def Interrupt(signum, _):
    if signum == signal.SIGALRM:
        raise cdp.CdpError("the run took longer than %d s" % RUN_SECONDS)
    raise cdp.CdpError("ended by signal %d" % signum)


def Main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("site")
    parser.add_argument("--render", required=True)
    parser.add_argument("--compare", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--fixture", action="store_true")
    args = parser.parse_args()
    if not os.access(cdp.CHROMIUM, os.X_OK):
        print("browser_test: no Chromium at %s (apt-get install chromium)" % cdp.CHROMIUM,
              file=sys.stderr)
        return 77
    if not os.path.isfile(os.path.join(args.site, "index.html")):
        print("browser_test: no index.html in %s" % args.site, file=sys.stderr)
        return 1
    shutil.rmtree(args.out, ignore_errors=True)
    os.makedirs(args.out)
    run = Run(args.render, args.compare, args.out)
    for signum in (signal.SIGALRM, signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(signum, Interrupt)
    signal.alarm(RUN_SECONDS)

    with tempfile.TemporaryDirectory(prefix="site-", dir=args.out) as scratch:
        site = args.site
        make = None
        if args.fixture:
            site = os.path.join(scratch, "site")
            shutil.copytree(args.site, site)
            with open(os.path.join(scratch, "outside.txt"), "w") as file:
                file.write("beside the folder\n")

            def make(name):
                if name.startswith("pattern-") and name.endswith(".png"):
                    size = name[len("pattern-"):-len(".png")]
                    width, _, height = size.partition("x")
                    if width.isdigit() and height.isdigit():
                        shutil.copyfile(run.Expected(int(width), int(height)),
                                        os.path.join(site, name))
        log = os.path.join(args.out, "chromium.log")
        try:
            with cdp.StaticServer(site, make=make) as server:
                for scale in SCALES:
                    RunScale(run, server, scale, log)
                RunFractional(run, server, log)
                if args.fixture:
                    RunFaults(run, server, log)
                else:
                    for scale in (1, 2):
                        RunScreens(run, server, scale, log)
        except cdp.CdpError as error:
            run.Fail("run", str(error))
    signal.alarm(0)
    print("%s; %d failure(s)" % (run.browser, len(run.failures)))
    return 1 if run.failures else 0


if __name__ == "__main__":
    sys.exit(Main())
