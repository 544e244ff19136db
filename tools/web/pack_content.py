#!/usr/bin/env python3
"""Packs a content folder into one file for the browser build, which the page fetches with a
loading bar and writes into the file system before the game starts.

Layout: b"VELUPACK", a little-endian uint32 N, N bytes of UTF-8 JSON
{"files": [{"path": "res/x.png", "offset": O, "size": S}, ...]}, then the files' bytes; each
offset counts from the first byte after the JSON.

usage: pack_content.py FOLDER OUT   (paths are stored under FOLDER's own name, e.g. res/...)
"""
import json
import os
import struct
import sys

MAGIC = b"VELUPACK"


def pack(folder, out_path):
    folder = os.path.normpath(folder)
    base = os.path.basename(folder)
    entries, blobs, offset = [], [], 0
    for here, dirs, files in os.walk(folder):
        dirs.sort()
        for name in sorted(files):
            full = os.path.join(here, name)
            with open(full, "rb") as f:
                data = f.read()
            rel = os.path.relpath(full, folder).replace(os.sep, "/")
            entries.append({"path": base + "/" + rel, "offset": offset, "size": len(data)})
            blobs.append(data)
            offset += len(data)
    index = json.dumps({"files": entries}, ensure_ascii=False, separators=(",", ":")).encode("utf-8")
    tmp = out_path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(MAGIC)
        f.write(struct.pack("<I", len(index)))
        f.write(index)
        for blob in blobs:
            f.write(blob)
    os.replace(tmp, out_path)
    return len(entries), offset


def main(argv):
    if len(argv) != 3 or not os.path.isdir(argv[1]):
        sys.stderr.write("usage: pack_content.py FOLDER OUT\n")
        return 2
    count, size = pack(argv[1], argv[2])
    print(f"pack: {count} files, {size} bytes -> {argv[2]}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
