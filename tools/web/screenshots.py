#!/usr/bin/python3
"""The browser build's pictures for the README (after scripts/web): the page as the player sees it
in headless Chromium, a phone (390 x 844 at device pixel ratio 3) and a desktop window (1280 x 800),
on the story reader of a first start and on the main screen of a game under way.

usage: tools/web/screenshots.py [--site build/web/site] [--out docs/screenshots]
"""
import argparse
import http.server
import json
import os
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
from browser_suite import Page, SiteHandler  # noqa: E402

# A game under way, as the settings store in the browser keeps it.
UNDER_WAY = {"story_scene": ["int", 3], "tutorial_step1": ["bool", True], "tutorial_step2": ["bool", True],
             "money": ["double", 120.0], "review_cnt": ["int", 1]}


def shoot(page, base, name, rows, out, settle):
    store = "readme-" + name
    page.driver.get(f"{base}/favicon.ico")  # same origin, before the game's page, to preset the store
    key = f"velumine:/data/{store}/settings.db"
    if rows:
        value = json.dumps({"rows": rows, "store": "velumine settings", "version": 1})
        page.driver.execute_script("localStorage.setItem(arguments[0], arguments[1])", key, value)
    else:
        page.driver.execute_script("localStorage.removeItem(arguments[0])", key)
    page.driver.get(f"{base}/index.html?data={store}")
    time.sleep(settle)
    page.driver.save_screenshot(os.path.join(out, f"web_{name}.png"))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--site", default=os.path.join(ROOT, "build", "web", "site"))
    ap.add_argument("--out", default=os.path.join(ROOT, "docs", "screenshots"))
    args = ap.parse_args()
    os.makedirs(args.out, exist_ok=True)
    SiteHandler.site = os.path.abspath(args.site)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), SiteHandler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = f"http://127.0.0.1:{server.server_address[1]}"
    for device, (w, h, ratio) in {"phone": (390, 844, 3), "desktop": (1280, 800, 1)}.items():
        page = Page(base, w, h, ratio, tempfile.mkdtemp(prefix="velumine-shots-"))
        try:
            shoot(page, base, f"{device}_story", None, args.out, 6)
            shoot(page, base, f"{device}_main", UNDER_WAY, args.out, 6)
        finally:
            page.close()
    server.shutdown()
    print("\n".join(sorted(f for f in os.listdir(args.out) if f.startswith("web_"))))


if __name__ == "__main__":
    main()
