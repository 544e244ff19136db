#!/usr/bin/python3
"""Browser tests of the platform's web back ends (the settings store, Web Audio) in headless
Chromium: builds a small test page with emscripten, serves it on 127.0.0.1 and drives it with
selenium.

    tests/web/platform/platform_test.py [--build DIR] [--junit FILE]
    tests/web/platform/platform_test.py --measure    (a flush's cost against a bare setItem)

Debian's /usr/bin/python3 has python3-selenium; chromium and chromium-driver come from Debian too.
"""
import argparse
import os
import shutil
import sys
import tempfile
import time
import traceback
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import webtools  # noqa: E402
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
UNITS = [
    "engine/src/platform/Log.cpp",
    "engine/src/platform/Clock.cpp",
    "engine/src/platform/Random.cpp",
    "engine/src/platform/Json.cpp",
    "engine/src/platform/JsonText.cpp",
    "engine/src/platform/FileUtils.cpp",
    "engine/src/platform/UserDefault.cpp",
    "engine/src/platform/web/WebStore.cpp",
    "engine/src/platform/web/WebAudio.cpp",
    "tests/web/platform/PlatformPage.cpp",
]
PAGE = """<!doctype html>
<meta charset="utf-8">
<title>platform test</title>
<body style="margin:0"><div id="touch" style="width:200px;height:200px;background:#fcd"></div>
<script src="platform.js"></script>
"""
# A page that holds the test page in a sandboxed frame: an opaque origin, whose storage the
# browser refuses, as in some private modes.
REFUSED = """<!doctype html>
<meta charset="utf-8">
<iframe id="frame" sandbox="allow-scripts" src="index.html?step=store-refused&path=/data/refused/settings"></iframe>
"""


def build(out):
    webtools.build_page(out, UNITS, "platform.js", ["--embed-file", os.path.join(ROOT, "res/sound") + "@/content/res/sound",
                                                     "-sALLOW_MEMORY_GROWTH=1"])
    with open(os.path.join(out, "index.html"), "w") as f:
        f.write(PAGE)
    with open(os.path.join(out, "refused.html"), "w") as f:
        f.write(REFUSED)


class Quiet(webtools.QuietHandler):
    # The sandboxed frame's origin is opaque: its fetch of the .wasm is a cross-origin one.
    def end_headers(self):
        self.send_header("Access-Control-Allow-Origin", "*")
        super().end_headers()


def serve(folder):
    return webtools.serve(folder, Quiet)


def browser(profile):
    return webtools.chromium(profile, ["--headless", "--disable-gpu", "--autoplay-policy=user-gesture-required"])


def findings(driver, timeout=20):
    end = time.time() + timeout
    while time.time() < end:
        result = driver.execute_script("return window.velumineTest || null")
        if result is not None:
            return result
        time.sleep(0.05)
    raise AssertionError("the page reported nothing; log: %r" % driver.execute_script("return window.velumineTestLog"))


def wait_for(what, check, timeout=10):
    end = time.time() + timeout
    value = check()
    while not value and time.time() < end:
        time.sleep(0.05)
        value = check()
    if not value:
        raise AssertionError("timed out waiting for " + what)
    return value


def expect(cond, why):
    if not cond:
        raise AssertionError(why)


WRITTEN = {"b": True, "i": -7, "max": 2147483647, "f": 1.5, "d": 0.1, "nan": "nan"}


def store_values(found):
    return {k: found[k] for k in WRITTEN}


def test_store_survives_reload_and_closed_tab(driver, base):
    driver.get(base + "index.html?step=store-write&path=/data/a/settings")
    found = findings(driver)
    expect(found["flushed"] and not found["failing"] and found["pending"] == 0, "the flush failed: %r" % found)
    expect(driver.execute_script("return Module.velumineStorage.kept") is True, "the page was not told it is kept")
    driver.get(base + "index.html?step=store-read&path=/data/a/settings")
    expect(store_values(findings(driver)) == WRITTEN, "another page lost values")
    driver.refresh()
    expect(store_values(findings(driver)) == WRITTEN, "a reload lost values")
    # A new tab, the old one closed: the values are the browser's, not the tab's.
    first = driver.current_window_handle
    driver.switch_to.new_window("tab")
    driver.switch_to.window(first)
    driver.close()
    driver.switch_to.window(driver.window_handles[0])
    driver.get(base + "index.html?step=store-read&path=/data/a/settings")
    expect(store_values(findings(driver)) == WRITTEN, "closing the tab lost values")
    # Another run's store is apart, and a change keeps the keys it did not touch.
    driver.get(base + "index.html?step=store-read&path=/data/b/settings")
    other = findings(driver)
    expect(other["i"] == 0 and other["b"] is False, "the runs share a store: %r" % other)
    driver.get(base + "index.html?step=store-change&path=/data/a/settings")
    expect(findings(driver)["flushed"], "the change was not flushed")
    driver.get(base + "index.html?step=store-read&path=/data/a/settings")
    expect(store_values(findings(driver)) == dict(WRITTEN, i=42), "a change lost the other keys")


def test_damaged_store_is_set_aside(driver, base):
    driver.get(base + "index.html?step=none")
    findings(driver)
    cases = ["not json at all", '{"rows": {"i": ["int", 5]}}', '[1, 2, 3]']
    for n, text in enumerate(cases, start=1):
        driver.execute_script("localStorage.clear(); localStorage.setItem(arguments[0], arguments[1])",
                              "velumine:/data/c/settings", text)
        driver.get(base + "index.html?step=store-read&path=/data/c/settings")
        found = findings(driver)
        expect(found["i"] == 0 and not found["failing"], "%r: not read as empty: %r" % (text, found))
        kept = driver.execute_script("return localStorage.getItem('velumine:/data/c/settings.broken-1')")
        expect(kept == text, "%r: not set aside, found %r" % (text, kept))
        log = driver.execute_script("return window.velumineTestLog")
        expect(any("set aside as velumine:/data/c/settings.broken-1" in line for line in log), "no log line: %r" % log)
    # Rows of ours that cannot be read are skipped; the rest stand.
    driver.execute_script("localStorage.setItem(arguments[0], arguments[1])", "velumine:/data/d/settings",
                          '{"store":"velumine settings","version":1,"rows":{"i":["int",9],"max":["int",1e12],'
                          '"b":["int",true],"d":["double","much"]}}')
    driver.get(base + "index.html?step=store-read&path=/data/d/settings")
    found = findings(driver)
    expect(found["i"] == 9 and found["max"] == 0 and found["b"] is False and found["d"] == 0, "rows: %r" % found)


FILL = """
let size = 1 << 22, n = 0;
const chunk = (k) => "x".repeat(k);
while (size >= 16) {
  try { localStorage.setItem("junk-" + n, chunk(size)); n++; } catch (e) { size >>= 1; }
}
return n;
"""


def test_full_storage_reads_and_keeps_changes_in_memory(driver, base):
    driver.get(base + "index.html?step=store-write&path=/data/e/settings")
    expect(findings(driver)["flushed"], "the first write failed")
    expect(driver.execute_script(FILL) > 0, "the storage could not be filled")
    driver.get(base + "index.html?step=store-change&path=/data/e/settings")
    found = findings(driver)
    expect(not found["flushed"] and found["failing"] and found["pending"] == 1,
           "a full storage took the write: %r" % found)
    expect(store_values(found) == dict(WRITTEN, i=42), "the stored values were not read: %r" % found)
    storage = driver.execute_script("return Module.velumineStorage")
    expect(storage["kept"] is False and "full" in storage["reason"], "the page was not told: %r" % storage)
    # Room again: what was stored is intact, the change that failed is not there.
    driver.execute_script("for (const k of Object.keys(localStorage)) if (k.startsWith('junk-')) localStorage.removeItem(k)")
    driver.get(base + "index.html?step=store-read&path=/data/e/settings")
    expect(store_values(findings(driver)) == WRITTEN, "the full storage damaged the store")


def test_refused_storage_keeps_the_store_in_memory(driver, base):
    driver.get(base + "refused.html")
    frame = driver.find_element(By.ID, "frame")
    driver.switch_to.frame(frame)
    try:
        found = findings(driver)
        expect(found["i"] == -7 and found["b"] is True, "the values are not kept in memory: %r" % found)
        expect(not found["flushed"] and found["failing"], "a refused store said it was saved: %r" % found)
        storage = driver.execute_script("return Module.velumineStorage")
        expect(storage["kept"] is False and "refuses storage" in storage["reason"], "the page was not told: %r" % storage)
        log = driver.execute_script("return window.velumineTestLog")
        expect(any("progress will not be kept" in line for line in log), "no log line: %r" % log)
    finally:
        driver.switch_to.default_content()


def audio_probe(driver):
    return driver.execute_script("return Module.velumineAudio.probe()")


def test_audio_waits_for_the_first_touch(driver, base):
    driver.get(base + "index.html?step=audio")
    expect(findings(driver)["audio"], "no Web Audio in Chromium")
    op = lambda n: driver.execute_script("return Module._velumine_test_audio(arguments[0])", n)
    # Headless Chromium starts every context running, whatever the autoplay policy says; a
    # phone's browser starts it suspended, which is what the context is made here.
    driver.execute_script("return Module.velumineAudio.ctx.suspend()")
    expect(audio_probe(driver)["state"] == "suspended", "the context did not stop")
    op(1)  # the music asked for before the touch
    expect(op(6) == 0, "an effect before the touch was not dropped")
    wait_for("the music to decode", lambda: driver.execute_script(
        "const a = Module.velumineAudio; return a.sounds[1] && a.sounds[1].buffer !== null"))
    p = audio_probe(driver)
    expect(p["effectsStarted"] == 0 and p["effectsDropped"] == 1, "effects: %r" % p)
    ActionChains(driver).click(driver.find_element(By.ID, "touch")).perform()
    wait_for("the unlock", lambda: audio_probe(driver)["state"] == "running")
    p = audio_probe(driver)
    expect(p["music"]["playing"] and p["music"]["loop"], "the music did not start on unlock: %r" % p)

    # pause, resume, stop, volume
    op(2)
    expect(audio_probe(driver)["music"] == {"sound": 1, "loop": True, "paused": True, "playing": False, "ended": False},
           "pause: %r" % audio_probe(driver))
    op(3)
    expect(audio_probe(driver)["music"]["playing"], "resume")
    op(5)
    expect(abs(audio_probe(driver)["volume"] - 0.2) < 1e-6, "volume")
    op(4)
    expect(audio_probe(driver)["music"] is None, "stop")
    op(3)
    expect(audio_probe(driver)["music"] is None, "a resume after stop played")

    # effects: their settings reach the nodes, in the browser's ranges
    cases = [(6, {"sound": 2, "loop": False, "rate": 1.5, "pan": -0.5, "gain": 0.3}),
             (9, {"sound": 3, "loop": True, "rate": 4, "pan": 1, "gain": 0})]
    for n, want in cases:
        effect = op(n)
        expect(effect > 0, "effect %d gave no id" % n)
        last = wait_for("effect %d" % n, lambda: (lambda p: p["lastEffect"] if p["lastEffect"] and
                                                   p["lastEffect"]["sound"] == want["sound"] else None)(audio_probe(driver)))
        got = {k: (round(v, 4) if isinstance(v, float) else v) for k, v in last.items()}
        expect(got == want, "effect %d: %r" % (n, got))

    # a missing file and bytes no decoder takes: a log line each, the game goes on
    expect(op(7) == 0, "a missing effect gave an id")
    op(8)
    log = wait_for("the decode failure", lambda: (lambda log: log if any("cannot be decoded" in l for l in log) else None)(
        driver.execute_script("return window.velumineTestLog")))
    expect(any('effect "missing.mp3" not found' in line for line in log), "no line for the missing file: %r" % log)
    expect(any("broken.mp3" in line and "cannot be decoded" in line for line in log), "decode: %r" % log)
    expect(op(8) == 0, "an undecodable effect gave an id")


def test_json_numbers_read_as_on_the_desktop(driver, base):
    driver.get(base + "index.html?step=json")
    # text, the double, the int, read without fault; as the desktop's reader gives them
    want = [["0.5", "0.5", 0, True], ["-2.25e3", "-2250", -2250, True], ["1e400", "0", 0, False],
            ["1e-400", "0", 0, True], ["-0.0", "-0", 0, True],
            ["123456789012345678901234", "1.2345678901234569e+23", 2147483647, True],
            ["3.14159265358979", "3.14159265358979", 3, True], ["2147483648", "2147483648", 2147483647, True],
            ["-7", "-7", -7, True]]
    got = findings(driver)["numbers"]
    expect(got == want, "numbers: %r" % got)


def test_clock_and_random_source_are_the_browsers(driver, base):
    draws = []
    for _ in range(2):
        driver.get(base + "index.html?step=clock")
        found = findings(driver)
        page_now = driver.execute_script("return Date.now() / 1000")
        expect(abs(found["now"] - page_now) < 5, "the clock says %r, the page %r" % (found["now"], page_now))
        draws.append(found["random"])
    expect(draws[0] != draws[1], "two page loads drew the same numbers: %r" % draws)


TESTS = [
    test_clock_and_random_source_are_the_browsers,
    test_json_numbers_read_as_on_the_desktop,
    test_store_survives_reload_and_closed_tab,
    test_damaged_store_is_set_aside,
    test_full_storage_reads_and_keeps_changes_in_memory,
    test_refused_storage_keeps_the_store_in_memory,
    test_audio_waits_for_the_first_touch,
]


def measure(base):
    profile = tempfile.mkdtemp(prefix="velumine-chromium-")
    driver = browser(profile)
    try:
        runs = []
        for _ in range(5):
            driver.get(base + "index.html?step=measure-store&path=/data/measure/settings")
            runs.append(findings(driver))
        flush = sorted(r["flushMs"] for r in runs)[2]
        bare = sorted(r["bareMs"] for r in runs)[2]
        print("settings flush of one key in 20: %.4f ms; a bare setItem of the same size: %.4f ms; %.2f x (median of 5)"
              % (flush, bare, flush / bare))
    finally:
        driver.quit()
        shutil.rmtree(profile, ignore_errors=True)
    return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "web-platform-test"))
    parser.add_argument("--junit")
    parser.add_argument("--measure", action="store_true")
    args = parser.parse_args()
    build(args.build)
    server, base = serve(args.build)
    if args.measure:
        return measure(base)
    results = []
    for test in TESTS:
        profile = tempfile.mkdtemp(prefix="velumine-chromium-")
        driver = browser(profile)
        started = time.time()
        try:
            test(driver, base)
            results.append((test.__name__, None, time.time() - started))
            print("PASS", test.__name__)
        except Exception:
            results.append((test.__name__, traceback.format_exc(), time.time() - started))
            print("FAIL", test.__name__)
            print(traceback.format_exc())
        finally:
            driver.quit()
            shutil.rmtree(profile, ignore_errors=True)
    server.shutdown()
    failed = sum(1 for _, fault, _ in results if fault)
    if args.junit:
        suite = ET.Element("testsuite", name="web_platform", tests=str(len(results)), failures=str(failed),
                           errors="0", skipped="0")
        for name, fault, seconds in results:
            case = ET.SubElement(suite, "testcase", classname="web_platform", name=name, time="%.2f" % seconds)
            if fault:
                ET.SubElement(case, "failure", message=fault.splitlines()[-1]).text = fault
        ET.ElementTree(suite).write(args.junit, encoding="utf-8", xml_declaration=True)
    print("web platform: %d passed, %d failed" % (len(results) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
