#!/usr/bin/env python3
"""Cuts the game's Chinese font down to the characters its content and code can show.

Usage: subset_font.py FONT OUT ROOT...
FONT is the desktop's font file (a .ttc: its first face); OUT the subset written (TrueType);
every text file under each ROOT (content, game sources) gives its characters, together with
printable ASCII and U+FFFD (what a damaged text shows). Characters outside the subset are drawn
by the browser's own fonts at run time, so a text added later still shows.
Needs fontTools (Debian's python3-fonttools; run with /usr/bin/python3 where the PATH's
python3 lacks it).
"""
import os
import sys

TEXT_SUFFIXES = (".json", ".csb", ".plist", ".txt", ".cpp", ".h", ".vscript")


def characters(roots):
    chars = {chr(c) for c in range(0x20, 0x7F)} | {"\ufffd"}
    for root in roots:
        paths = [root] if os.path.isfile(root) else (
            os.path.join(d, f) for d, _, files in os.walk(root) for f in files)
        for path in paths:
            if not path.endswith(TEXT_SUFFIXES):
                continue
            with open(path, encoding="utf-8", errors="ignore") as f:
                chars.update(c for c in f.read() if ord(c) >= 0x20 and c != "\x7f")
    return chars


def main(argv):
    if len(argv) < 4:
        sys.exit(__doc__)
    font, out, roots = argv[1], argv[2], argv[3:]
    try:
        from fontTools import subset
        from fontTools.ttLib import TTFont
    except ImportError:
        sys.exit("subset_font: fontTools is missing (apt install python3-fonttools)")
    chars = characters(roots)
    options = subset.Options()
    options.font_number = 0
    options.hinting = True  # the desktop draws hinted glyphs; keep what it has
    options.layout_features = ["*"]
    options.name_IDs = ["*"]
    options.notdef_outline = True
    loaded = subset.load_font(font, options)
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=[ord(c) for c in chars])
    subsetter.subset(loaded)
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    tmp = out + ".tmp"
    subset.save_font(loaded, tmp, options)
    os.replace(tmp, out)
    kept = len(TTFont(out).getBestCmap())
    print(f"subset_font: {kept} of {len(chars)} characters kept in {out} ({os.path.getsize(out)} bytes)")


if __name__ == "__main__":
    main(sys.argv)
