#!/usr/bin/python3
"""Measures the browser build (after scripts/web) in Debian's headless Chromium:

- the site's size, each file raw and gzip-compressed as a web server would send it;
- start to the first frame: the page's first drawn frame against a blank emscripten page with a
  WebGL canvas (build/web/blank/), both from navigation start, loaded alternately, median of N;
- a still screen: over a few seconds of a screen where nothing moves, the animation frames, the
  frames the game drew and the WebGL calls made (drawing, clearing, uploads) per animation frame.

usage: tools/web/measure.py [--site build/web/site] [--blank build/web/blank] [--runs 7]
"""
import argparse
import functools
import gzip
import http.server
import os
import statistics
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
from browser_suite import Page, SiteHandler  # noqa: E402

# Counts the WebGL calls that do drawing work, from before the page's own scripts run.
COUNT_GL = """
window.glCalls = 0;
for (const proto of [WebGLRenderingContext.prototype, window.WebGL2RenderingContext && WebGL2RenderingContext.prototype]) {
  if (!proto) continue;
  for (const name of ['drawArrays', 'drawElements', 'clear', 'texImage2D', 'texSubImage2D', 'bufferData', 'bufferSubData', 'readPixels']) {
    const original = proto[name];
    if (!original) continue;
    proto[name] = function () { window.glCalls++; return original.apply(this, arguments); };
  }
}
window.animationFrames = 0;
(function count() { window.animationFrames++; requestAnimationFrame(count); })();
"""


def site_size(site):
    rows, raw_total, gz_total = [], 0, 0
    for name in sorted(os.listdir(site)):
        with open(os.path.join(site, name), "rb") as f:
            data = f.read()
        gz = len(gzip.compress(data, 9))
        rows.append((name, len(data), gz))
        raw_total += len(data)
        gz_total += gz
    return rows, raw_total, gz_total


class Handler(SiteHandler):
    blank = None

    def translate_path(self, path):
        if path.startswith("/blank/"):
            return os.path.join(self.blank, os.path.normpath(path[len("/blank/"):].split("?")[0]).lstrip("/."))
        return super().translate_path(path)


def wait_value(page, expression, timeout=60):
    end = time.time() + timeout
    while time.time() < end:
        value = page.driver.execute_script("return " + expression)
        if value:
            return value
        time.sleep(0.02)
    raise RuntimeError(f"{expression} never came ({page.console()})")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--site", default=os.path.join(ROOT, "build", "web", "site"))
    ap.add_argument("--blank", default=os.path.join(ROOT, "build", "web", "blank"))
    ap.add_argument("--runs", type=int, default=7)
    args = ap.parse_args()

    rows, raw, gz = site_size(args.site)
    print("site size (bytes, raw -> gzip -9):")
    for name, r, g in rows:
        print(f"  {name:24} {r:>10} -> {g:>10}")
    print(f"  {'total':24} {raw:>10} -> {gz:>10}  ({gz / 1e6:.2f} MB transferred)")

    Handler.site = os.path.abspath(args.site)
    Handler.blank = os.path.abspath(args.blank)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = f"http://127.0.0.1:{server.server_address[1]}"
    page = Page(base, 390, 844, 3, tempfile.mkdtemp(prefix="velumine-measure-"))
    try:
        game, blank = [], []
        for run in range(args.runs):
            page.driver.get(f"{base}/blank/index.html?run={run}")
            blank.append(wait_value(page, "window.blankFirstFrameMs"))
            page.driver.get(f"{base}/index.html?data=measure{run}")
            game.append(wait_value(page, "window.velumine && window.velumine.firstFrameMs"))
        g, b = statistics.median(game), statistics.median(blank)
        print(f"start to first frame (median of {args.runs}): game {g:.0f} ms, blank emscripten page {b:.0f} ms, "
              f"ratio {g / b:.2f}; fastest runs {min(game):.0f} ms and {min(blank):.0f} ms, "
              f"ratio {min(game) / min(blank):.2f}")

        # The history screen at rest: its texts are shown and nothing moves.
        page.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": COUNT_GL})
        page.open("?script=tests/web/still.vscript&data=still")
        page.wait_for(1)
        time.sleep(0.5)
        start = page.driver.execute_script("return [window.animationFrames, window.velumine.framesDrawn, window.glCalls]")
        time.sleep(3)
        end = page.driver.execute_script("return [window.animationFrames, window.velumine.framesDrawn, window.glCalls]")
        frames, drawn, calls = (e - s for s, e in zip(start, end))
        print(f"still screen over 3 s: {frames} animation frames, {drawn} frames drawn, {calls} WebGL calls "
              f"({calls / max(1, frames):.2f} per animation frame)")
    finally:
        page.close()
        server.shutdown()


if __name__ == "__main__":
    main()
