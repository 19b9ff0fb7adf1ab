#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The AppStream entry of a staged install agrees with the rest of it:

    metainfo_agrees.py ROOT SOURCE_DIR VERSION

ROOT is the staged install (with usr/), SOURCE_DIR the tree with the README.
The entry is the one file of usr/share/metainfo, named after its id; it has
a summary, a description, the MIT licence, a content rating and a release of
VERSION; it launches a desktop entry of the install, has that entry's
categories, provides exactly the programs of usr/bin, and its screenshot is
the README's picture, with the README's words as its caption and the
picture's size. Prints what disagrees and exits 1, or exits 0.
"""
import configparser
import os
import re
import struct
import sys
import xml.etree.ElementTree as ElementTree


def readme_picture(source_dir):
    with open(os.path.join(source_dir, "README.md"), encoding="utf-8") as f:
        for line in f:
            m = re.fullmatch(r"!\[(.*)\]\((docs/[^)]+\.png)\)", line.rstrip("\n"))
            if m:
                return m.group(1), os.path.join(source_dir, m.group(2))
    return None, None


def png_size(path):
    with open(path, "rb") as f:
        header = f.read(24)
    if header[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    return struct.unpack(">II", header[16:24])


def main(argv):
    if len(argv) != 3:
        print("usage: metainfo_agrees.py ROOT SOURCE_DIR VERSION", file=sys.stderr)
        return 2
    root, source_dir, version = argv
    faults = []
    folder = os.path.join(root, "usr/share/metainfo")
    entries = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
    if len(entries) != 1 or not entries[0].endswith(".metainfo.xml"):
        print(f"usr/share/metainfo holds {entries}, not one .metainfo.xml")
        return 1
    component = ElementTree.parse(os.path.join(folder, entries[0])).getroot()

    def text(path):
        found = component.find(path)
        return "" if found is None or found.text is None else found.text.strip()

    def expect(what, actual, expected):
        if actual != expected:
            faults.append(f"{what}: {actual!r}, expected {expected!r}")

    expect("component type", component.get("type"), "desktop-application")
    expect("file name", entries[0], text("id") + ".metainfo.xml")
    expect("project licence", text("project_license"), "MIT")
    if not text("summary"):
        faults.append("no summary")
    if component.find("description/p") is None:
        faults.append("no description paragraph")
    rating = component.find("content_rating")
    expect("content rating", None if rating is None else rating.get("type"), "oars-1.1")
    releases = [r.get("version") for r in component.findall("releases/release")]
    expect("releases", releases[:1], [version])

    launchable = component.find("launchable[@type='desktop-id']")
    desktop_id = "" if launchable is None else launchable.text.strip()
    desktop = os.path.join(root, "usr/share/applications", desktop_id)
    if not desktop_id or not os.path.isfile(desktop):
        faults.append(f"launchable {desktop_id!r} is no desktop entry of the install")
    else:
        entry = configparser.ConfigParser(interpolation=None)
        entry.optionxform = str
        entry.read(desktop, encoding="utf-8")
        desktop_categories = [c for c in entry["Desktop Entry"].get("Categories", "").split(";") if c]
        expect("categories (against the desktop entry)",
               [c.text for c in component.findall("categories/category")], desktop_categories)

    programs = sorted(os.listdir(os.path.join(root, "usr/bin")))
    expect("provided binaries (against usr/bin)",
           sorted(b.text for b in component.findall("provides/binary")), programs)

    caption, picture = readme_picture(source_dir)
    screenshots = component.findall("screenshots/screenshot")
    if picture is None:
        faults.append("the README shows no picture of docs/")
    elif len(screenshots) != 1:
        faults.append(f"{len(screenshots)} screenshots, expected the README's one")
    else:
        shot = screenshots[0]
        expect("screenshot caption (against the README)", (shot.findtext("caption") or "").strip(), caption)
        image = shot.find("image")
        url = "" if image is None else image.text.strip()
        expect("screenshot picture (against the README)", url.rsplit("/", 1)[-1], os.path.basename(picture))
        size = png_size(picture)
        if image is not None and size is not None:
            expect("screenshot size", (int(image.get("width", 0)), int(image.get("height", 0))), size)

    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
