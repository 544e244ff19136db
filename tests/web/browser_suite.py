#!/usr/bin/python3
"""The browser suite: the built site (scripts/web) served on 127.0.0.1 and played in Debian's
headless Chromium through selenium, with the script hook (?script=FILE, ?data=NAME).

Cases: the desktop's transcripts (play-through from the first start to the ending and the restart,
the Java side's calls, the keys) compared with their .expected files; a reload in the middle that
keeps the progress; touch input through the DevTools protocol that collects hearts with a sweep; a
damaged content file that leaves a usable game; every screen's screenshot compared with the
desktop launcher's headless one. Writes a JUnit report; exits 0 only when every case passed.

usage: browser_suite.py --site DIR --velumine LAUNCHER --junit FILE [--content DIR] [--work DIR] [--only NAME]
"""
import argparse
import base64
import http.server
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import traceback
import xml.sax.saxutils

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tools", "web"))
import pack_content  # noqa: E402

sys.path.insert(0, HERE)
try:
    import webtools  # noqa: E402
except ImportError:  # a pyenv python on PATH: Debian's has python3-selenium
    sys.stderr.write("browser suite: selenium is missing; run it with /usr/bin/python3 (python3-selenium)\n")
    raise

# Lines of the desktop's transcripts that the browser prints otherwise, each for a reason
# (docs/web.md): (pattern on the desktop's line, what the browser prints instead).
KNOWN_DIFFERENCES = []

# Screens whose pixels may differ where the text is drawn: the browser rasterises the same font
# with stb_truetype, the desktop with FreeType (SDL_ttf). A pixel "differs" when a channel is off
# by more than PIXEL_TOLERANCE; at most this share of a screen's pixels may differ.
PIXEL_TOLERANCE = 24
MOST_DIFFERING = 0.03


class SiteHandler(http.server.SimpleHTTPRequestHandler):
    """The site at /, the repository's test and screenshot scripts under /tests/ and /tools/, the
    site with a damaged content pack under /damaged/, without it under /missing/, and the suite's own pages (`pages`)."""

    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                          **{".wasm": "application/wasm", ".js": "text/javascript",
                             ".webmanifest": "application/manifest+json", ".vscript": "text/plain"})
    site = None
    damaged_pack = None
    pages = {}  # more pages of the suite's own: path -> file

    def translate_path(self, path):
        path = path.split("?", 1)[0].split("#", 1)[0]
        if path in self.pages:
            return self.pages[path]
        if path.startswith("/nowasm/"):  # the site as a server that lacks its program file
            rest = path[len("/nowasm/"):]
            if rest == "velumine.wasm":
                return os.path.join(self.site, "no-such-file")
            path = "/" + rest
        if path.startswith("/damaged/"):
            rest = path[len("/damaged/"):]
            if rest == "velumine.pack" and self.damaged_pack:
                return self.damaged_pack
            path = "/" + rest
        if path.startswith("/missing/"):  # the site without its content pack
            rest = path[len("/missing/"):]
            if rest == "velumine.pack":
                return os.path.join(self.site, "no-such-file")
            path = "/" + rest
        for prefix, folder in (("/tests/", os.path.join(ROOT, "tests")),
                               ("/tools/", os.path.join(ROOT, "tools"))):
            if path.startswith(prefix):
                return os.path.join(folder, os.path.normpath(path[len(prefix):]).lstrip("/."))
        return os.path.join(self.site, os.path.normpath(path).lstrip("/."))

    def end_headers(self):
        self.send_header("Cache-Control", "no-store")
        # A sandboxed frame's origin is opaque: its fetches of the site are cross-origin ones.
        self.send_header("Access-Control-Allow-Origin", "*")
        super().end_headers()

    def log_message(self, *args):
        pass


class Page:
    """One headless Chromium on the served site."""

    def __init__(self, base, width, height, ratio, profile):
        self.driver = webtools.chromium(
            profile,
            ["--headless=new", "--disable-dev-shm-usage", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
             "--autoplay-policy=no-user-gesture-required", "--hide-scrollbars",
             f"--window-size={width},{height}", f"--force-device-scale-factor={ratio}"],
            {"goog:loggingPrefs": {"browser": "ALL"}})
        self.base = base
        # The page's viewport exactly (the window's size counts the browser's own parts too); a
        # phone is a mobile viewport, which honours the page's viewport settings.
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": ratio, "mobile": ratio > 1})
        self.main = self.driver.current_window_handle

    def open(self, query="", prefix=""):
        # Tabs the game opened (the review's store page) are closed first.
        for handle in self.driver.window_handles:
            if handle != self.main:
                self.driver.switch_to.window(handle)
                self.driver.close()
        self.driver.switch_to.window(self.main)
        self.driver.get(f"{self.base}/{prefix}index.html{query}")

    def log(self):
        return self.driver.execute_script("return window.velumine ? window.velumine.log.slice() : []")

    def failed(self):
        return self.driver.execute_script("return window.velumine ? window.velumine.failed : 'no page'")

    def wait_until(self, ready, timeout=120.0):
        """The page log once `ready(lines)` holds, or at its first error line."""
        end = time.time() + timeout
        while time.time() < end:
            lines = self.log()
            if any(l.startswith("error:") for l in lines) or ready(lines):
                return lines
            time.sleep(0.05)
        raise AssertionError(f"the page did not get there within {timeout:.0f} s; log so far:\n"
                             + "\n".join(self.log()[-20:]) + "\nconsole:\n" + self.console())

    def wait_for(self, done_count=1, timeout=120.0):
        """The page log once `done_count` runs have said "script: done", or at its first error line."""
        return self.wait_until(lambda ls: sum(1 for l in ls if l == "script: done") >= done_count, timeout)

    def run(self, script, data, timeout=120.0, prefix=""):
        self.open(f"?script={script}&data={data}", prefix)
        return transcript(self.wait_for(timeout=timeout))

    def more(self, text, done_count, timeout=60.0):
        """Runs more of the script language after the page's script ended."""
        taken = self.driver.execute_script("return window.velumine.runScript(arguments[0])", text)
        if not taken:
            raise AssertionError("the page refused the script: " + "\n".join(self.log()[-3:]))
        return self.wait_for(done_count, timeout)

    def read_file(self, path):
        data = self.driver.execute_script("return window.velumine.readFile(arguments[0])", path)
        return base64.b64decode(data) if data else None

    def console(self):
        try:
            return "\n".join(e["message"][:400] for e in self.driver.get_log("browser"))
        except Exception:  # noqa: BLE001 - the log is a help, not a result
            return ""

    def close(self):
        self.driver.quit()


def transcript(lines):
    """What the driver printed: the page's log without its own end line."""
    if lines and lines[-1] == "script: done":
        lines = lines[:-1]
    return lines


def normalise(lines, data):
    """The store's folder reads as the desktop test's WORK/data/."""
    return [l.replace(f"/data/{data}/", "WORK/data/") for l in lines]


def compare_transcript(expected_file, actual):
    with open(expected_file, encoding="utf-8") as f:
        expected = f.read().splitlines()
    for pattern, replacement in KNOWN_DIFFERENCES:
        expected = [re.sub(pattern, replacement, l) for l in expected]
    if expected != actual:
        import difflib
        diff = "\n".join(difflib.unified_diff(expected, actual, "desktop", "browser", lineterm="", n=2))
        raise AssertionError("the browser's transcript differs from " + os.path.relpath(expected_file, ROOT) + ":\n" + diff)


# ---- the cases ------------------------------------------------------------------------------

def case_transcripts(ctx):
    for name in ("playthrough", "java_calls", "keys"):
        data = "t-" + name
        lines = ctx.page.run(f"tests/playthrough/{name}.vscript", data, timeout=240)
        compare_transcript(os.path.join(ROOT, "tests", "playthrough", name + ".expected"), normalise(lines, data))
        ctx.note(f"{name}: {len(lines)} lines as on the desktop")


def case_reload_keeps_progress(ctx):
    # Hearts collected by a finger while the game runs live, then the page reloaded before the
    # game saved them by itself (its next heart, seconds later): pagehide's background step must
    # have kept them for the next page of the same store.
    page = ctx.page
    page.open("?script=tests/web/to_collection.vscript&data=reload")
    money_before = int(transcript(page.wait_for(1))[-1].split("= ")[1])
    sweep(page)
    time.sleep(1)  # the hearts fly to the counter
    # What the store held before the page went away: the game also saves at each new heart.
    stored = page.driver.execute_script(
        "const v = localStorage.getItem('velumine:/data/reload/settings.db');"
        "return v ? JSON.parse(v).rows.money[1] : null")
    page.open("?script=tests/web/reload_second.vscript&data=reload")
    after = transcript(page.wait_for(1))
    money_after = int(after[-2].split("= ")[1])
    if money_after <= money_before or after[-1] != "key story_scene = 3":
        raise AssertionError(f"after the reload {after}; money {money_before} before the sweep")
    how = "by the page's going away" if stored is not None and stored < money_after else "by the game before it"
    ctx.note(f"kept over the reload: money {money_before} -> {money_after} (stored {how}), {after[-1]}")


def dispatch_touch(driver, kind, points):
    driver.execute_cdp_cmd("Input.dispatchTouchEvent", {
        "type": kind, "touchPoints": [{"x": x, "y": y, "id": i} for i, (x, y) in enumerate(points)]})


def design_to_page(page):
    """A function from a design point (origin bottom left) to the page's pixels on the canvas."""
    left, top, width, height = page.driver.execute_script(
        "const r = document.getElementById('velumine-canvas').getBoundingClientRect();"
        "return [r.left, r.top, r.width, r.height];")
    return lambda dx, dy: (left + dx * width / 640.0, top + (1136.0 - dy) * height / 1136.0)


def sweep(page):
    """Two fingers at once over the whole collection screen, one on each half, as a phone's touch
    screen sends them."""
    at = design_to_page(page)
    page.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
    dispatch_touch(page.driver, "touchStart", [at(20, 240), at(340, 240)])
    # Steps of 60 points: less than a heart, so none is passed over.
    for y in range(250, 1051, 60):
        for x in range(20, 301, 60):
            dispatch_touch(page.driver, "touchMove", [at(x, y), at(x + 320, y)])
    dispatch_touch(page.driver, "touchEnd", [])


def set_visibility(driver, hidden):
    """The page hidden or shown as a phone's switch of apps does. Headless Chromium keeps a tab
    visible whatever happens, so the page's view of it is set and the event sent by hand."""
    driver.execute_script(
        "const h = arguments[0];"
        "Object.defineProperty(document, 'visibilityState', {configurable: true, get: () => h ? 'hidden' : 'visible'});"
        "Object.defineProperty(document, 'hidden', {configurable: true, get: () => h});"
        "document.dispatchEvent(new Event('visibilitychange'));", hidden)


def case_touch_sweep(ctx):
    # To the collection screen by script; then two fingers sweep it through the DevTools protocol,
    # as a phone's touch screen would, while the game runs live.
    page = ctx.page
    page.open("?script=tests/web/to_collection.vscript&data=sweep")
    lines = transcript(page.wait_for(1))
    hearts_before = int(lines[-2].split("= ")[1])
    money_before = int(lines[-1].split("= ")[1])
    if hearts_before == 0:
        raise AssertionError("no hearts on the collection screen: " + repr(lines))
    sweep(page)
    time.sleep(0.5)
    after = transcript(page.more("wait 2\nprint hearts\nprint money\n", 2))[-2:]
    hearts_after = int(after[0].split("= ")[1])
    money_after = int(after[1].split("= ")[1])
    if money_after <= money_before or hearts_after >= hearts_before:
        raise AssertionError(f"the sweep collected nothing: hearts {hearts_before} -> {hearts_after}, "
                             f"money {money_before} -> {money_after}")
    ctx.note(f"the sweep collected {money_after - money_before} (hearts {hearts_before} -> {hearts_after})")


def case_hidden_mid_touch(ctx):
    # A finger on 返回 when the player switches apps, lifted while the page is hidden: the game
    # never sees that lift, so the press must end when the page hides, not leave the button held.
    page = ctx.page
    page.open("?script=tests/web/to_collection.vscript&data=hidden")
    page.wait_for(1)
    at = design_to_page(page)
    page.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
    dispatch_touch(page.driver, "touchStart", [at(320, 172)])
    time.sleep(0.3)
    held = transcript(page.more("print node Panel_ui/btn_return\n", 2))[-1]
    set_visibility(page.driver, True)
    dispatch_touch(page.driver, "touchEnd", [])
    set_visibility(page.driver, False)
    lines = transcript(page.more("frames 10\nprint node Panel_ui/btn_return\nprint scene\n", 3))
    if "scale=1.10" not in held:
        raise AssertionError("the finger did not press 返回 to begin with: " + held)
    if "scale=1.00,1.00" not in lines[-2] or lines[-1] != "scene = GetScene":
        raise AssertionError("after the page was hidden mid-press: " + repr(lines[-2:]))
    # The next finger works as the first did.
    dispatch_touch(page.driver, "touchStart", [at(320, 172)])
    dispatch_touch(page.driver, "touchEnd", [])
    after = transcript(page.more("wait 0.6\nprint scene\n", 4))[-1]
    if after != "scene = GameScene":
        raise AssertionError("a tap on 返回 after the page came back did not go back: " + after)
    ctx.note("a press held as the page hid was let go; the next tap went back")


def case_damaged_content(ctx):
    # The main screen's background picture cut in half: the game says so and still plays.
    lines = ctx.page.run("tests/web/damaged.vscript", "damaged", prefix="damaged/")
    joined = "\n".join(lines)
    if "scene = GameScene" not in lines or "scene = GetScene" not in lines:
        raise AssertionError("the damaged game did not play on:\n" + joined)
    if "bg_main.png" not in joined:
        raise AssertionError("no log line names the damaged file:\n" + joined)
    ctx.note("plays on with res/bg_main.png cut short: " + next(l for l in lines if "bg_main.png" in l))


# Screens compared in the page: both PNGs decoded by the browser, channel differences counted.
COMPARE_JS = """
const [a, b, tolerance, done] = [arguments[0], arguments[1], arguments[2], arguments[arguments.length - 1]];
function pixels(b64) {
  return new Promise((resolve, reject) => {
    const img = new Image();
    img.onload = () => {
      const c = document.createElement('canvas');
      c.width = img.width; c.height = img.height;
      const g = c.getContext('2d');
      g.drawImage(img, 0, 0);
      resolve(g.getImageData(0, 0, img.width, img.height));
    };
    img.onerror = () => reject('undecodable');
    img.src = 'data:image/png;base64,' + b64;
  });
}
Promise.all([pixels(a), pixels(b)]).then(([x, y]) => {
  if (x.width !== y.width || x.height !== y.height) { done({size: [x.width, x.height, y.width, y.height]}); return; }
  let differing = 0, sum = 0, most = 0;
  for (let i = 0; i < x.data.length; i += 4) {
    let d = 0;
    for (let k = 0; k < 3; ++k) d = Math.max(d, Math.abs(x.data[i + k] - y.data[i + k]));
    sum += d; most = Math.max(most, d);
    if (d > tolerance) ++differing;
  }
  const n = x.data.length / 4;
  done({differing: differing / n, mean: sum / n, most: most});
}, (e) => done({error: String(e)}));
"""


def case_screenshots(ctx):
    scripts = sorted(f for f in os.listdir(os.path.join(ROOT, "tools", "screenshots")) if f.endswith(".vscript"))
    desktop = os.path.join(ctx.work, "desktop_shots")
    report, worst = [], []
    # The desktop's pictures are taken meanwhile, each run in a fresh folder of its own.
    runs = {}
    for name in scripts:
        run_dir = os.path.join(desktop, name[:-8])
        shutil.rmtree(run_dir, ignore_errors=True)  # a fresh store, as the browser's
        os.makedirs(run_dir)
        runs[name] = subprocess.Popen(
            [ctx.velumine, "--headless", "--no-java", "--data", os.path.join(run_dir, "data"),
             "--script", os.path.join(ROOT, "tools", "screenshots", name)],
            cwd=run_dir, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for name in scripts:
        script = os.path.join(ROOT, "tools", "screenshots", name)
        run_dir = os.path.join(desktop, name[:-8])
        ctx.page.run("tools/screenshots/" + name, "shot-" + name[:-8])
        if runs[name].wait(timeout=120) != 0:
            raise AssertionError(f"{name}: the desktop launcher failed ({runs[name].returncode})")
        with open(script, encoding="utf-8") as f:
            shots = [l.split()[1] for l in f if l.startswith("screenshot ")]
        for shot in shots:
            web_png = ctx.page.read_file("/shots/" + shot)
            if not web_png:
                raise AssertionError(f"{name}: the browser wrote no {shot}")
            with open(os.path.join(ctx.work, "web_" + shot), "wb") as f:
                f.write(web_png)
            with open(os.path.join(run_dir, shot), "rb") as f:
                desk_png = f.read()
            result = ctx.page.driver.execute_async_script(
                COMPARE_JS, base64.b64encode(web_png).decode(), base64.b64encode(desk_png).decode(), PIXEL_TOLERANCE)
            if "differing" not in result:
                raise AssertionError(f"{shot}: cannot compare: {result}")
            report.append(f"{shot}: {result['differing'] * 100:.2f}% of pixels differ by more than "
                          f"{PIXEL_TOLERANCE}, mean {result['mean']:.2f}, most {result['most']}")
            if result["differing"] > MOST_DIFFERING:
                worst.append(report[-1])
    for line in report:
        ctx.note(line)
    if worst:
        raise AssertionError("screens differ from the desktop's beyond the tolerance:\n" + "\n".join(worst))


def case_refused_storage(ctx):
    # The site in a sandboxed frame, whose storage the browser refuses as some private modes do:
    # the game starts and plays from memory, and the page says progress will not be kept.
    page = ctx.page
    driver = page.driver
    page.driver.get(f"{page.base}/refused.html")
    driver.switch_to.frame(driver.find_element("id", "f"))
    try:
        lines = transcript(page.wait_for(1))
        if lines != ["scene = StoryScene"]:
            raise AssertionError("the game did not play without storage: " + repr(lines))
        storage = driver.execute_script("return Module.velumineStorage")
        if not storage or storage["kept"] is not False:
            raise AssertionError("the store did not say it keeps nothing: " + repr(storage))
        shown = driver.execute_script(
            "const n = document.getElementById('velumine-notice');"
            "return n && getComputedStyle(n).display !== 'none' ? n.textContent : null")
        if not shown or "Progress will not be kept" not in shown:
            raise AssertionError("the page shows no notice")
        ctx.note("no storage: the game starts, the page says: " + shown)
    finally:
        driver.switch_to.default_content()


# The browser's answers to a share, as the page's stand-ins for navigator.share and a download:
# (what happens, JS that sets it up, whether the share counts as finished).
SHARE_CASES = [
    ("a phone's share sheet, shared", """
        navigator.canShare = (data) => !!(data && data.files && data.files.length);
        navigator.share = (data) => {
          const f = data.files[0];
          window.shareSeen = {how: 'sheet', name: f.name, type: f.type, size: f.size, text: data.text};
          return Promise.resolve();
        };""", True),
    ("a phone's share sheet, closed", """
        navigator.canShare = () => true;
        navigator.share = (data) => {
          window.shareSeen = {how: 'sheet', name: data.files[0].name};
          return Promise.reject(new DOMException('closed', 'AbortError'));
        };""", False),
    ("no file sharing: a download", """
        navigator.canShare = undefined;
        HTMLAnchorElement.prototype.click = function () {
          window.shareSeen = {how: 'download', name: this.download, href: this.href.slice(0, 5)};
        };""", True),
]


def case_share(ctx):
    # The main screen's share button with the page's real calls (the script hook's stand-in
    # switched off): the picture reaches the share sheet or a download, and a finished share ends
    # the bonus cool-down through the same work as the Java side's report.
    page = ctx.page
    driver = page.driver
    lines = transcript(page.run("tests/web/share_ready.vscript", "share"))
    if lines != ["scene = GameScene", "key bo2bai_last = 1"]:
        raise AssertionError("not on the main screen in the cool-down: " + repr(lines))
    done = 1
    for n, (what, setup, finished) in enumerate(SHARE_CASES):
        if n > 0:  # a new main screen in the cool-down again
            done += 1
            page.more("set bo2bai_last bool 1\nset 2baitime int 1767225500\ntap Panel_ui/btn_history\nwait 0.6\n"
                      "tap Panel_ui/btn_return\nwait 0.6\n", done)
        driver.execute_script("window.shareSeen = null; window.velumine.scripted = false;" + setup)
        done += 1
        after = transcript(page.more("tap Panel_ui/btn_tweet\nwait 1\nprint key bo2bai_last bool\n", done))
        driver.execute_script("window.velumine.scripted = true")
        seen = driver.execute_script("return window.shareSeen")
        if not seen or not re.fullmatch(r"share_\d+\.png", seen.get("name", "")):
            raise AssertionError(f"{what}: the picture did not get there: {seen!r}")
        if seen["how"] == "sheet" and finished and (seen["type"] != "image/png" or seen["size"] < 1000
                                                     or "#Velumine" not in seen["text"]):
            raise AssertionError(f"{what}: the sheet got {seen!r}")
        want = "key bo2bai_last = " + ("0" if finished else "1")
        if after[-1] != want:
            raise AssertionError(f"{what}: {after[-1]}, not {want}")
        ctx.note(f"{what}: {seen['how']} of {seen['name']}, cool-down {'ended' if finished else 'goes on'}")


def refused_page(work):
    """A page holding the site in a sandboxed frame: an opaque origin, refused any storage."""
    path = os.path.join(work, "refused.html")
    with open(path, "w", encoding="utf-8") as f:
        f.write("<!doctype html><body style='margin:0'><iframe id='f' sandbox='allow-scripts' "
                "style='border:0;width:100vw;height:100vh' "
                "src='index.html?script=tests/web/refused.vscript&data=refused'></iframe>\n")
    return path


def case_sound_after_first_touch(ctx):
    # A page played by hand sounds through Web Audio from the first touch on. Headless Chromium
    # starts audio unlocked whatever the autoplay policy, so the context is put back to where a
    # phone's browser starts it before the touch.
    page = ctx.page
    driver = page.driver
    page.open("?data=sound")
    page.wait_until(lambda ls: driver.execute_script("return (window.velumine.framesDrawn || 0) > 0"))
    if not driver.execute_script("return !!Module.velumineAudio"):
        raise AssertionError("the page plays without Web Audio")
    driver.execute_script("return Module.velumineAudio.ctx.suspend()")
    if driver.execute_script("return Module.velumineAudio.probe().state") == "running":
        raise AssertionError("the sound could not be stopped for the test")
    # A finger, as on a phone, on the canvas's top bar (no button there).
    driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
    dispatch_touch(driver, "touchStart", [(195, 20)])
    dispatch_touch(driver, "touchEnd", [])
    end = time.time() + 10
    while driver.execute_script("return Module.velumineAudio.probe().state") != "running":
        if time.time() > end:
            raise AssertionError("the first touch did not unlock the sound")
        time.sleep(0.05)
    # The first start's story page: once it is revealed, its go-on button acts with the tap
    # sound (until then the button is off, and a tap does nothing).
    left, top, width, height = driver.execute_script(
        "const r = document.getElementById('velumine-canvas').getBoundingClientRect();"
        "return [r.left, r.top, r.width, r.height];")
    button = (left + 320 * width / 640.0, top + (1136.0 - 364) * height / 1136.0)
    end = time.time() + 20
    while not driver.execute_script("return Module.velumineAudio.probe().effectsStarted > 0"):
        if time.time() > end:
            raise AssertionError("the tap sound did not play: " + repr(driver.execute_script(
                "return Module.velumineAudio.probe()")))
        dispatch_touch(driver, "touchStart", [button])
        dispatch_touch(driver, "touchEnd", [])
        time.sleep(0.5)
    ctx.note("sound unlocked by the first touch; the next tap's sound played")


# What the player is told when the game cannot start: (what, a script run before the page's own,
# the site's folder, what the message must say).
PAGE_MESSAGES = [
    ("no WebGL at all", "delete window.WebGLRenderingContext;", "", "This browser cannot run the game"),
    ("WebGL refused", "HTMLCanvasElement.prototype.getContext = function () { return null; };", "",
     "This browser cannot run the game"),
    ("the content pack missing", None, "missing/", "velumine.pack is missing"),
    # The runtime's own abort text tells the builder to rebuild with assertions: not the player's.
    ("the program file missing", None, "nowasm/", "velumine.wasm is missing"),
]


def case_page_messages(ctx):
    driver = ctx.page.driver
    for what, before, prefix, expected in PAGE_MESSAGES:
        added = driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": before}) if before else None
        try:
            ctx.page.open("?data=messages", prefix)
            end = time.time() + 30
            shown = ""
            while time.time() < end and expected not in shown:
                shown = driver.execute_script(
                    "const m = document.getElementById('velumine-message');"
                    "return m && getComputedStyle(m).display !== 'none' ? m.textContent : ''")
                time.sleep(0.05)
        finally:
            if added:
                driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", {"identifier": added["identifier"]})
        if expected not in shown:
            raise AssertionError(f"{what}: the page shows {shown!r}, not {expected!r}")
        ctx.note(f"{what}: {shown}")


# Viewports the canvas must fill sharply: (CSS width, height, device pixel ratio).
VIEWPORTS = [(390, 844, 3), (1280, 800, 1), (800, 600, 2)]


def case_canvas_fits(ctx):
    # The element is the largest 640 x 1136 box the viewport holds and its buffer has the box's
    # device pixels. (A ratio changed by DevTools under a running page fires neither resize nor
    # the resolution query's change, so that path is not played here.)
    driver = ctx.page.driver

    def check(w, h, ratio):
        end = time.time() + 20
        got = None
        while time.time() < end:
            got = driver.execute_script(
                "const c = document.getElementById('velumine-canvas'), r = c.getBoundingClientRect();"
                "return window.velumine && window.velumine.framesDrawn ? [r.width, r.height, c.width, c.height] : null")
            if got and abs(got[2] - got[0] * ratio) <= 1.5:
                break
            time.sleep(0.05)
        if not got:
            raise AssertionError(f"{w}x{h}@{ratio}: the game drew nothing")
        box_w, box_h, buf_w, buf_h = got
        scale = min(w / 640, h / 1136)
        if abs(box_w - 640 * scale) > 1.5 or abs(box_h - 1136 * scale) > 1.5:
            raise AssertionError(f"{w}x{h}@{ratio}: the canvas is {box_w}x{box_h}, not the 640 x 1136 box")
        if abs(buf_w - box_w * ratio) > 1.5 or abs(buf_h - box_h * ratio) > 1.5:
            raise AssertionError(f"{w}x{h}@{ratio}: a {buf_w}x{buf_h} buffer for {box_w}x{box_h} points")
        return f"{w}x{h}@{ratio}: {box_w:.0f}x{box_h:.0f} points, {buf_w}x{buf_h} pixels"

    try:
        for w, h, ratio in VIEWPORTS:
            driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                   {"width": w, "height": h, "deviceScaleFactor": ratio, "mobile": ratio > 1})
            ctx.page.open("?data=fits")
            ctx.note(check(w, h, ratio))
    finally:
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                               {"width": 390, "height": 844, "deviceScaleFactor": 3, "mobile": True})


CASES = [
    ("transcripts", case_transcripts),
    ("reload_keeps_progress", case_reload_keeps_progress),
    ("touch_sweep", case_touch_sweep),
    ("hidden_mid_touch", case_hidden_mid_touch),
    ("damaged_content", case_damaged_content),
    ("page_messages", case_page_messages),
    ("canvas_fits", case_canvas_fits),
    ("screenshots", case_screenshots),
    ("refused_storage", case_refused_storage),
    ("share", case_share),
    ("sound_after_first_touch", case_sound_after_first_touch),
]


class Context:
    def __init__(self, page, work, velumine):
        self.page, self.work, self.velumine = page, work, velumine
        self.notes = []

    def note(self, line):
        self.notes.append(line)
        print("  " + line, flush=True)


def damaged_pack(work, content):
    """The site's content (`content`, the res/ folder scripts/web packed) with res/bg_main.png
    cut to half its length."""
    res = os.path.join(work, "damaged", "res")
    shutil.rmtree(os.path.dirname(res), ignore_errors=True)
    shutil.copytree(content, res)
    scene = os.path.join(res, "bg_main.png")
    with open(scene, "rb") as f:
        data = f.read()
    with open(scene, "wb") as f:
        f.write(data[: len(data) // 2])
    out = os.path.join(work, "damaged", "velumine.pack")
    pack_content.pack(res, out)
    return out


def write_junit(path, results, seconds):
    failures = sum(1 for r in results if r[2])
    with open(path, "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n')
        f.write(f'<testsuite name="browser" tests="{len(results)}" failures="{failures}" errors="0" skipped="0" '
                f'time="{seconds:.1f}">\n')
        for name, took, failure, notes in results:
            f.write(f'  <testcase classname="browser" name="{name}" time="{took:.1f}">')
            if failure:
                f.write('<failure message="failed">' + xml.sax.saxutils.escape(failure) + "</failure>")
            if notes:
                f.write("<system-out>" + xml.sax.saxutils.escape("\n".join(notes)) + "</system-out>")
            f.write("</testcase>\n")
        f.write("</testsuite>\n")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--site", required=True)
    ap.add_argument("--velumine", required=True, help="the desktop launcher, for the reference screenshots")
    ap.add_argument("--junit", required=True)
    ap.add_argument("--content", default=os.path.join(ROOT, "build", "web", "content", "res"),
                    help="the content folder scripts/web packed")
    ap.add_argument("--work")
    ap.add_argument("--only", action="append")
    args = ap.parse_args()
    work = args.work or tempfile.mkdtemp(prefix="velumine-browser-")
    os.makedirs(work, exist_ok=True)
    start = time.time()

    SiteHandler.site = os.path.abspath(args.site)
    SiteHandler.damaged_pack = damaged_pack(work, args.content)
    SiteHandler.pages = {"/refused.html": refused_page(work)}
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), SiteHandler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = f"http://127.0.0.1:{server.server_address[1]}"

    results = []
    page = None
    try:
        # A phone: 390 x 844 CSS pixels at three device pixels each.
        # A fresh profile: no store of an earlier run.
        profile = os.path.join(work, "profile")
        shutil.rmtree(profile, ignore_errors=True)
        page = Page(base, 390, 844, 3, profile)
        for name, case in CASES:
            if args.only and name not in args.only:
                continue
            print(f"browser: {name}", flush=True)
            ctx = Context(page, work, os.path.abspath(args.velumine))
            t0 = time.time()
            failure = None
            try:
                case(ctx)
            except Exception as e:  # noqa: BLE001 - every case is reported, the next one runs
                failure = f"{e}\n{traceback.format_exc(limit=3)}"
                print("  FAILED: " + str(e)[:2000], flush=True)
            results.append((name, time.time() - t0, failure, ctx.notes))
    except Exception as e:  # noqa: BLE001 - no browser at all: every case failed
        results.append(("browser_start", 0.0, f"{e}\n{traceback.format_exc(limit=3)}", []))
        print("browser: cannot start Chromium: " + str(e), flush=True)
    finally:
        if page:
            page.close()
        server.shutdown()
    write_junit(args.junit, results, time.time() - start)
    failed = sum(1 for r in results if r[2])
    print(f"browser: {len(results) - failed} passed, {failed} failed ({time.time() - start:.0f} s)")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
