#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Web start-up benchmark: in headless Chromium at scale 1, the time from
navigation to the finished pattern on the web page, at 1920x1080 and
3840x2160, beside the floor (bench/web/floor.html: one putImageData of a
prepared buffer of the same size), in interleaved rounds; and the sizes of
the page's files.

usage: bench/web_startup.py [-r ROUNDS] [-w WARMUP] [--site DIR] [--sizes WxH,...]
  ROUNDS  measured rounds (default 9); each round opens every page at every
          size once, in a fresh browser context (nothing cached)
  WARMUP  discarded rounds before them (default 1)
  DIR     the web build's page folder (default build/web/www)

Each time is read in the page: performance.now() (which counts from the
start of the navigation) when the canvas holds a whole frame of the
viewport's device size ("put"), and after the next frame was presented
("shown": a task queued from the requestAnimationFrame callback after it).
Prints medians with min-max, in ms. Needs chromium and python3.
"""

import argparse
import gzip
import os
import statistics
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
import cdp  # noqa: E402

# Run in the page before its own scripts: resolves window.quorvelTimes once
# body's data-state is "pattern" with a frame of the expected size.
WATCH = """
window.quorvelTimes = new Promise(done => {
  const watcher = new MutationObserver(() => {
    const canvas = document.querySelector("canvas");
    if (!document.body || document.body.dataset.state !== "pattern" || !canvas ||
        canvas.dataset.width != %d || canvas.dataset.height != %d) return;
    watcher.disconnect();
    const put = performance.now();
    requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => done({put, shown: performance.now()});
      channel.port2.postMessage(0);
    });
  });
  watcher.observe(document, {subtree: true, childList: true, attributes: true,
                             attributeFilter: ["data-state", "data-width", "data-height"]});
});
"""


# Opens `url` in a fresh browser context at a viewport of width x height
# and returns the page's {put, shown} times in ms.
def Measure(browser, url, prefix, width, height):
    context = browser.Call("Target.createBrowserContext")["browserContextId"]
    page = None
    try:
        page = cdp.Page(browser, prefix, context=context, hold=False)
        page.SetViewport(width, height)
        page.Call("Page.addScriptToEvaluateOnNewDocument", {"source": WATCH % (width, height)})
        page.Navigate(url)
        times = page.Eval("Promise.race([window.quorvelTimes, new Promise((_, fail) => "
                          "setTimeout(() => fail(new Error('no pattern in 30 s')), 30000))])",
                          timeout=40)
        times["outside"] = list(page.outside)
        return times
    finally:
        if page:
            page.Close()
        browser.Call("Target.disposeBrowserContext", {"browserContextId": context})


def Summary(values):
    return "%.1f [%.1f-%.1f]" % (statistics.median(values), min(values), max(values))


def Main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("-r", "--rounds", type=int, default=9)
    parser.add_argument("-w", "--warmup", type=int, default=1)
    parser.add_argument("--site", default=os.path.join(ROOT, "build", "web", "www"))
    parser.add_argument("--sizes", default="1920x1080,3840x2160")
    args = parser.parse_args()
    sizes = [tuple(int(v) for v in size.split("x")) for size in args.sizes.split(",")]
    if not os.path.isfile(os.path.join(args.site, "index.html")):
        sys.exit("web_startup.py: no index.html in %s (cmake --build --preset web)" % args.site)
    if not os.access(cdp.CHROMIUM, os.X_OK):
        sys.exit("web_startup.py: no Chromium at %s (apt-get install chromium)" % cdp.CHROMIUM)

    pages = (("floor", os.path.join(ROOT, "bench", "web"), "floor.html"),
             ("quorvel", args.site, "index.html"))
    biggest = (max(w for w, _ in sizes), max(h for _, h in sizes))
    results = {}
    with cdp.StaticServer(pages[0][1]) as floorServer, \
            cdp.StaticServer(pages[1][1]) as siteServer, \
            cdp.Browser(scale=1, screen=biggest) as browser:
        servers = {"floor": floorServer, "quorvel": siteServer}
        version = browser.Version()
        for round in range(args.warmup + args.rounds):
            for size in sizes:
                for name, _, file in pages:
                    server = servers[name]
                    times = Measure(browser, server.url + file, server.url, *size)
                    if round >= args.warmup:
                        results.setdefault((name, size), []).append(times)

    outside = sorted({url for runs in results.values() for run in runs for url in run["outside"]})
    if outside:
        print("web_startup.py: requests outside the page's folder: %s" % ", ".join(outside),
              file=sys.stderr)
    print("%s, %d rounds after %d warm-up, medians [min-max] in ms from navigation"
          % (version, args.rounds, args.warmup))
    print("| Viewport | Floor: put | shown | Quorvel: put | shown | shown ÷ floor |")
    print("|---|---|---|---|---|---|")
    for size in sizes:
        floor = results[("floor", size)]
        quorvel = results[("quorvel", size)]
        floorShown = [t["shown"] for t in floor]
        quorvelShown = [t["shown"] for t in quorvel]
        print("| %d×%d | %s | %s | %s | %s | %.1f |" % (
            size + (Summary([t["put"] for t in floor]), Summary(floorShown),
                    Summary([t["put"] for t in quorvel]), Summary(quorvelShown),
                    statistics.median(quorvelShown) / statistics.median(floorShown))))
    print()
    print("| File | Bytes | gzip -9 |")
    print("|---|---|---|")
    for file in sorted(os.listdir(args.site)):
        path = os.path.join(args.site, file)
        with open(path, "rb") as data:
            content = data.read()
        print("| %s | %d | %d |" % (file, len(content), len(gzip.compress(content, 9))))


if __name__ == "__main__":
    Main()
