#!/usr/bin/python3
"""Browser tests of render's web back ends in headless Chromium: builds a small test page with
emscripten from the render units it tests, serves it on 127.0.0.1 and reads what it found.

    tests/web/render/render_test.py [--build DIR] [--junit FILE]

Checks WebGL drawing read back (orientation, mirroring, blending, the show-all bars, no dark
fringe at filtered edges), a render
target's premultiplied picture, PNG out and in through stb, damaged pictures, and the font face:
its line metrics and widths against SDL_ttf's for the same font (the desktop's numbers), and a
character missing from the shipped font drawn by the browser's fonts.
Debian's /usr/bin/python3 has python3-selenium; chromium and chromium-driver come from Debian too.
"""
import argparse
import os
import subprocess
import sys
import tempfile
import time
import xml.sax.saxutils

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import webtools  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
UNITS = [
    "engine/src/platform/Log.cpp",
    "engine/src/platform/FileUtils.cpp",
    "engine/src/core/Ref.cpp",
    "engine/src/core/Geometry.cpp",
    "engine/src/core/View.cpp",
    "engine/src/render/Canvas.cpp",
    "engine/src/render/Png.cpp",
    "engine/src/render/Texture.cpp",
    "engine/src/render/web/GlContext.cpp",
    "engine/src/render/web/WebCanvas.cpp",
    "engine/src/render/web/WebGlRenderer.cpp",
    "engine/src/render/web/WebRenderTarget.cpp",
    "engine/src/render/web/WebImageCodec.cpp",
    "engine/src/render/web/StbFontFace.cpp",
    "engine/src/render/web/WebFontFace.cpp",
    "tests/web/render/RenderPage.cpp",
]
PAGE = """<!doctype html>
<meta charset="utf-8">
<title>render test</title>
<canvas id="velumine-canvas" width="8" height="8"></canvas>
<script>var Module = { canvas: document.getElementById("velumine-canvas") };</script>
<script src="render.js"></script>
"""

# SDL_ttf's line height, line skip and width of "三月的雨，把海面揉成一片灰。" for
# wqy-microhei at these pixel sizes, as the desktop measures them.
DESKTOP_METRICS = {18: (22, 22, 252), 22: (26, 26, 308), 24: (29, 29, 336), 26: (31, 31, 364), 28: (33, 33, 392),
                   30: (36, 36, 420), 32: (38, 38, 448), 36: (43, 43, 504), 40: (47, 47, 560), 48: (57, 57, 672)}


def build(out):
    os.makedirs(out, exist_ok=True)
    font = os.path.join(out, "font.ttf")
    subprocess.run(["/usr/bin/python3", os.path.join(ROOT, "tools", "subset_font.py"),
                    "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", font, os.path.join(ROOT, "res"),
                    os.path.join(ROOT, "Classes")], check=True, stdout=subprocess.DEVNULL)
    webtools.build_page(out, UNITS, "render.js",
                        ["--embed-file", font + "@/content/font.ttf", "-sALLOW_MEMORY_GROWTH=1", "-sMIN_WEBGL_VERSION=1"],
                        libraries=("nlohmann", "stb"), includes=("engine/src",))
    with open(os.path.join(out, "index.html"), "w") as f:
        f.write(PAGE)


def findings(folder):
    server, base = webtools.serve(folder)
    driver = webtools.chromium(tempfile.mkdtemp(), ["--headless=new", "--use-angle=swiftshader", "--enable-unsafe-swiftshader"])
    try:
        driver.get(base + "index.html")
        end = time.time() + 60
        while time.time() < end:
            found = driver.execute_script("return window.velumineTest || null")
            if found is not None:
                return found, driver.execute_script("return window.velumineTestLog || []")
            time.sleep(0.05)
        raise AssertionError("the page reported nothing; log: %r" % driver.execute_script("return window.velumineTestLog"))
    finally:
        driver.quit()
        server.shutdown()


def near(a, b, slack=2):
    return len(a) == len(b) and all(abs(x - y) <= slack for x, y in zip(a, b))


def expect(cond, why):
    if not cond:
        raise AssertionError(why)


def case_drawing(found, log):
    p = found["pixels"]
    expect(p and p["w"] == 4 and p["h"] == 2, "the headless canvas read back %r" % p)
    px = [p["rgba"][i:i + 4] for i in range(0, len(p["rgba"]), 4)]
    red, green, black, blue_half = [255, 0, 0, 255], [0, 255, 0, 255], [0, 0, 0, 255], [0, 0, 128, 255]
    want = [red, green, blue_half, blue_half,  # top row first; the translucent box over black
            black, black, green, red]          # the mirrored picture bottom right
    for i, (got, w) in enumerate(zip(px, want)):
        expect(near(got, w), "pixel %d (x %d, y %d): %r, wanted %r" % (i, i % 4, i // 4, got, w))


def case_bars(found, log):
    row = [found["bars"][i:i + 4] for i in range(0, len(found["bars"]), 4)]
    # The 5-point design at 1 pixel a point sits at x 2.5 .. 7.5, snapped to pixels 3 .. 7.
    for x, got in enumerate(row):
        want = [255, 255, 255, 255] if 3 <= x <= 7 else [0, 0, 0, 255]
        expect(got == want, "column %d: %r, wanted %r" % (x, got, want))


def case_no_dark_fringe(found, log):
    row = [found["fringe"][i:i + 4] for i in range(0, len(found["fringe"]), 4)]
    expect(len(row) == 8, "the fringe canvas read back %r" % found["fringe"])
    for x, got in enumerate(row):
        expect(min(got[:3]) >= 250, "column %d of a white-to-transparent picture over white is %r" % (x, got))


def case_render_target(found, log):
    px = [found["target"][i:i + 4] for i in range(0, len(found["target"]), 4)]
    # Blended onto transparent black: colour premultiplied by alpha, as on the desktop.
    for i, got in enumerate(px):
        want = [128, 0, 0, 128] if i % 2 == 0 else [0, 0, 0, 0]
        expect(near(got, want), "target pixel %d: %r, wanted %r" % (i, got, want))


def case_codec(found, log):
    c = found["codec"]
    expect(c["encoded"] and c["decoded"], "PNG round trip failed: %r" % c)
    expect(c["same"], "the decoded PNG differs from the pixels encoded (alpha kept straight)")
    expect(not c["damagedDecoded"], "a damaged PNG decoded")
    expect(c["damagedError"], "no reason given for the damaged PNG")


def case_font_metrics(found, log):
    f = found["fonts"]
    expect("sizes" in f, "the shipped font did not open: %r" % f)
    for s in f["sizes"]:
        height, skip, width = DESKTOP_METRICS[s["px"]]
        expect((s["height"], s["skip"], s["width"]) == (height, skip, width),
               "%d px: height, skip, width %r; the desktop's %r" % (s["px"], (s["height"], s["skip"], s["width"]),
                                                                   (height, skip, width)))
        expect(s["fit"] == 5, "%d px: %d characters fit in 5.5 em, wanted 5" % (s["px"], s["fit"]))


def case_font_fallback(found, log):
    f = found["fonts"]["fallback"]
    expect(f["drawn"] and f["width"] > 5 and f["height"] == 31, "the missing character was not drawn: %r" % f)
    expect(f["inked"] > 10, "the browser's glyph left no ink: %r" % f)
    expect(any("U+263A" in line for line in log), "no log line names the missing character: %r" % log)
    expect(not found["fonts"]["missingOpened"] and found["fonts"]["missingError"], "a missing font file opened")


CASES = [case_drawing, case_bars, case_no_dark_fringe, case_render_target, case_codec, case_font_metrics, case_font_fallback]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(ROOT, "build", "web", "render-test"))
    ap.add_argument("--junit")
    args = ap.parse_args()
    start = time.time()
    build(args.build)
    found, log = findings(args.build)
    results = []
    for case in CASES:
        try:
            case(found, log)
            results.append((case.__name__, None))
            print("render: %s ok" % case.__name__)
        except AssertionError as e:
            results.append((case.__name__, str(e)))
            print("render: %s FAILED: %s" % (case.__name__, e))
    if args.junit:
        with open(args.junit, "w") as f:
            fails = sum(1 for _, e in results if e)
            f.write('<?xml version="1.0"?>\n<testsuite name="render_web" tests="%d" failures="%d" time="%.1f">\n'
                    % (len(results), fails, time.time() - start))
            for name, err in results:
                f.write('  <testcase name="%s">' % name)
                if err:
                    f.write('<failure message=%s/>' % xml.sax.saxutils.quoteattr(err))
                f.write("</testcase>\n")
            f.write("</testsuite>\n")
    return 1 if any(e for _, e in results) else 0


if __name__ == "__main__":
    sys.exit(main())
