#!/usr/bin/env python3
"""Content lint for the story data: story.json and subtitle.json.

The screens address page records by position and step from a scene's first record to the next
page by adding 1, so the record order is load-bearing. This lint checks it, the member types and
the text lengths that the text boxes can hold, and names the file and the fault for each problem.
It also checks the writers' rules that a program can see (docs/story.md): texts read one right
after the other do not open alike (the last page and the ending layer among them), and the
continuity facts below hold.

Usage: lint_story.py [JSON_DIR] [--story FILE] [--subtitle FILE] [--ending FILE]
JSON_DIR defaults to res/json beside this tool's folder; the ending layer to
JSON_DIR/../layer/OsimaiLayer.csb, checked when it is there. Exit status: 0 clean, 1 faults found,
2 bad usage.
"""

import argparse
import json
import os
import re
import sys

LAST_SCENE = 14
# Scenes played message by message in the story reader; each needs at least one record.
READER_SCENES = (0, 2, 4, 6, 8, 10, 12, 13)
# Longest texts, in characters: a main-screen page fills a text box of about 560 x 300 points at
# font size 26; a reader message is revealed character by character and must stay short.
MAX_MAIN_PAGE_CHARS = 110
MAX_READER_MSG_CHARS = 80
# Titles are shown on the history scene's chapter buttons at font size 36.
MAX_TITLE_CHARS = 12
CHAPTER_COUNT = 8
# Two texts read one after the other that open with this many equal characters read as a stutter.
ECHO_CHARS = 4
# Continuity: (pattern, most pages that may hold it, why). Each is a fact the story keeps straight.
CONTINUITY = (
    (r"[两三四五]个纸箱", 0, "she comes with her suitcase and one box, as the prologue's picture shows"),
    (r"[两三]盏", 0, "he hands her one lantern at the festival; they float that one"),
    (r"只(剩|有)七颗", 1, "the seven hearts left in the box are counted once, not told again"),
)


class Faults:
    def __init__(self):
        self.lines = []

    def add(self, path, where, what):
        self.lines.append(f"{path}: {where}: {what}" if where else f"{path}: {what}")


def reject_constant(name):
    # NaN and Infinity are not JSON; the game's parser refuses them.
    raise ValueError(f"{name} is not valid JSON")


def load(path, faults):
    """Parse one file strictly; returns (ok, document)."""
    try:
        with open(path, "rb") as f:
            raw = f.read()
    except OSError as e:
        faults.add(path, "", f"cannot read: {e.strerror}")
        return False, None
    try:
        text = raw.decode("utf-8")
    except UnicodeDecodeError as e:
        faults.add(path, "", f"not UTF-8 at byte {e.start}")
        return False, None
    if text.startswith("\ufeff"):
        faults.add(path, "", "starts with a byte order mark")
        return False, None
    duplicates = []

    def pairs(items):
        seen = {}
        for key, value in items:
            if key in seen:
                duplicates.append(key)
            seen[key] = value
        return seen

    try:
        doc = json.loads(text, object_pairs_hook=pairs, parse_constant=reject_constant)
    except ValueError as e:
        faults.add(path, "", f"not valid JSON: {e}")
        return False, None
    for key in duplicates:
        faults.add(path, "", f'member "{key}" appears twice in one object')
    return True, doc


def is_int(value):
    # bool is an int in Python but not a JSON number; 3.0 is a JSON number of another type.
    return isinstance(value, int) and not isinstance(value, bool)


def text_fault(value, limit):
    """Why a text member is unusable, or None."""
    if not isinstance(value, str):
        return "is not a string"
    try:
        value.encode("utf-8")
    except UnicodeEncodeError:
        return "holds an unpaired surrogate escape"
    if len(value) > limit:
        return f"has {len(value)} characters, more than {limit}"
    return None


def lint_story(path, faults):
    ok, doc = load(path, faults)
    if not ok:
        return
    if not isinstance(doc, list):
        faults.add(path, "", "top level is not an array")
        return

    counts = {}
    prev_scene = None   # scene of the previous record with a usable "scene_no"
    prev_no = 0
    closed = set()      # scenes whose run of records has ended
    for pos, rec in enumerate(doc):
        where = f"record {pos}"
        if not isinstance(rec, dict):
            faults.add(path, where, "is not an object")
            continue
        scene = rec.get("scene_no")
        no = rec.get("no")
        scene_ok = is_int(scene) and 0 <= scene <= LAST_SCENE
        no_ok = is_int(no)
        if scene_ok and no_ok:
            where = f"record {pos} (scene {scene}, page {no})"
        elif scene_ok:
            where = f"record {pos} (scene {scene})"
        if not is_int(scene):
            faults.add(path, where, '"scene_no" is missing or not an integer')
        elif not scene_ok:
            faults.add(path, where, f'"scene_no" {scene} is outside 0..{LAST_SCENE}')
        if not no_ok:
            faults.add(path, where, '"no" is missing or not an integer')
        limit = MAX_READER_MSG_CHARS if scene_ok and scene in READER_SCENES else MAX_MAIN_PAGE_CHARS
        why = text_fault(rec.get("msg"), limit)
        if why:
            faults.add(path, where, f'"msg" {why}')
        if not scene_ok:
            continue

        counts[scene] = counts.get(scene, 0) + 1
        if scene != prev_scene:
            if scene in closed:
                faults.add(path, where, f"records of scene {scene} do not stand together")
            elif prev_scene is not None and scene < prev_scene:
                faults.add(path, where, f"scene {scene} comes after scene {prev_scene}; "
                                        "scenes must ascend")
            if prev_scene is not None:
                closed.add(prev_scene)
            expected = 1
        else:
            expected = prev_no + 1
        if no_ok and no != expected:
            faults.add(path, where, f'"no" is {no}, expected {expected} '
                                    '(pages rise from 1 by 1)')
        # A mistyped "no" is reported once; the pages after it are judged as if it were right.
        prev_scene, prev_no = scene, (no if no_ok else expected)

    for scene in READER_SCENES:
        if counts.get(scene, 0) == 0:
            faults.add(path, "", f"reader scene {scene} has no record")
    return [r for r in doc if isinstance(r, dict) and is_int(r.get("scene_no")) and is_int(r.get("no"))
            and isinstance(r.get("msg"), str)]


def page_name(rec):
    return f"scene {rec['scene_no']}, page {rec['no']}"


def lint_continuity(path, pages, faults):
    """The writers' rules on the texts themselves; `pages` are the well-formed records."""
    ordered = sorted(pages, key=lambda r: (r["scene_no"], r["no"]))
    for a, b in zip(ordered, ordered[1:]):
        if a["scene_no"] == b["scene_no"] and len(a["msg"]) >= ECHO_CHARS and \
                a["msg"][:ECHO_CHARS] == b["msg"][:ECHO_CHARS]:
            faults.add(path, page_name(b), f'opens as the page before it does ("{b["msg"][:ECHO_CHARS]}")')
    for pattern, most, why in CONTINUITY:
        holding = [r for r in ordered if re.search(pattern, r["msg"])]
        for r in holding[most:]:
            faults.add(path, page_name(r), f'"{re.search(pattern, r["msg"]).group(0)}": {why}')


def texts_of(node):
    if isinstance(node, dict):
        if isinstance(node.get("text"), str) and node["text"]:
            yield node["text"]
        for child in node.get("children", []) if isinstance(node.get("children"), list) else []:
            yield from texts_of(child)


def lint_ending(path, pages, faults):
    """The ending layer comes right after the last page: none of its texts may open as that page does."""
    ok, doc = load(path, faults)
    if not ok or not pages:
        return
    last = max(pages, key=lambda r: (r["scene_no"], r["no"]))
    opening = last["msg"][:ECHO_CHARS]
    for text in texts_of(doc.get("root", doc) if isinstance(doc, dict) else None):
        if len(opening) == ECHO_CHARS and text.startswith(opening):
            faults.add(path, "", f'"{text}" opens as the last page ({page_name(last)}) does, right before it')


def lint_subtitle(path, faults):
    ok, doc = load(path, faults)
    if not ok:
        return
    if not isinstance(doc, list):
        faults.add(path, "", "top level is not an array")
        return
    if len(doc) < CHAPTER_COUNT:
        faults.add(path, "", f"has {len(doc)} titles, needs at least {CHAPTER_COUNT}")
    for pos, el in enumerate(doc):
        where = f"element {pos}"
        if not isinstance(el, dict):
            faults.add(path, where, "is not an object")
            continue
        why = text_fault(el.get("subtitle"), MAX_TITLE_CHARS)
        if why:
            faults.add(path, where, f'"subtitle" {why}')
        elif el["subtitle"] == "":
            faults.add(path, where, '"subtitle" is empty')


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description="Check story.json and subtitle.json.")
    parser.add_argument("json_dir", nargs="?", default=os.path.join(here, "..", "res", "json"),
                        help="folder holding story.json and subtitle.json")
    parser.add_argument("--story", help="story file (default: JSON_DIR/story.json)")
    parser.add_argument("--subtitle", help="subtitle file (default: JSON_DIR/subtitle.json)")
    parser.add_argument("--ending", help="ending layer (default: JSON_DIR/../layer/OsimaiLayer.csb, "
                                         "when it is there)")
    args = parser.parse_args(argv)

    story = args.story or os.path.join(args.json_dir, "story.json")
    subtitle = args.subtitle or os.path.join(args.json_dir, "subtitle.json")
    ending = args.ending or os.path.join(args.json_dir, "..", "layer", "OsimaiLayer.csb")
    faults = Faults()
    pages = lint_story(os.path.normpath(story), faults) or []
    lint_continuity(os.path.normpath(story), pages, faults)
    lint_subtitle(os.path.normpath(subtitle), faults)
    if args.ending or os.path.exists(ending):
        lint_ending(os.path.normpath(ending), pages, faults)
    for line in faults.lines:
        print(line)
    if faults.lines:
        print(f"{len(faults.lines)} fault(s)", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
