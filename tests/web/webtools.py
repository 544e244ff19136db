"""What the browser tests share: emscripten's environment, building a small test page from engine
units, serving a folder on 127.0.0.1 and starting Debian's headless Chromium under selenium."""
import functools
import http.server
import os
import shutil
import subprocess
import threading

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))

# Flags every run needs on this kind of machine: no first-run work and none of the background
# connections a closed network refuses.
BASE_ARGS = ["--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"]


def emscripten_env():
    """The environment for em++: Debian's acorn for its optimiser, and a writable cache (the
    system's where it may be written, else the copy scripts/web keeps in build/web/)."""
    env = dict(os.environ)
    env.setdefault("NODE_PATH", "/usr/share/nodejs")
    system = "/usr/share/emscripten/cache"
    if "EM_CACHE" not in env and not os.access(system, os.W_OK):
        cache = os.path.join(ROOT, "build", "web", "em-cache")
        if not os.path.isdir(cache):
            os.makedirs(os.path.dirname(cache), exist_ok=True)
            shutil.copytree(system, cache + ".tmp", symlinks=True)
            os.rename(cache + ".tmp", cache)
        env["EM_CACHE"] = cache
    return env


def build_page(out, units, output, link_args, libraries=("nlohmann",), includes=()):
    """Compiles `units` (paths under the repository) into out/`output` (a .js and its .wasm),
    with the engine's public headers, `includes` and the system header libraries named."""
    os.makedirs(out, exist_ok=True)
    env = emscripten_env()
    include = os.path.join(out, "include")
    os.makedirs(include, exist_ok=True)
    for lib in libraries:  # only these of /usr/include, not the desktop's headers
        link = os.path.join(include, lib)
        if not os.path.exists(link):
            os.symlink("/usr/include/" + lib, link)
    flags = ["-I", os.path.join(ROOT, "engine/include")]
    for extra in includes:
        flags += ["-I", os.path.join(ROOT, extra)]
    objects = []
    for unit in units:
        obj = os.path.join(out, os.path.basename(unit) + ".o")
        subprocess.run(["em++", "-std=c++20", "-O1", "-Wall", "-Wextra", *flags, "-I", include, "-c",
                        os.path.join(ROOT, unit), "-o", obj], check=True, env=env)
        objects.append(obj)
    subprocess.run(["em++", "-O1", *objects, "-o", os.path.join(out, output), *link_args], check=True, env=env)


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map, **{".wasm": "application/wasm"})

    def log_message(self, *args):
        pass


def serve(folder, handler=QuietHandler):
    """Serves `folder` on a free port of 127.0.0.1: the server (shut it down) and its base URL."""
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(handler, directory=folder))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, "http://127.0.0.1:%d/" % server.server_address[1]


def chromium(profile, args, capabilities=None):
    """Headless Chromium from Debian with a fresh profile folder, BASE_ARGS and `args`; --no-sandbox
    only when running as root, where Chromium will not start without it."""
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    for arg in [*BASE_ARGS, *args, "--user-data-dir=" + profile]:
        options.add_argument(arg)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    for key, value in (capabilities or {}).items():
        options.set_capability(key, value)
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
