#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks of the files of a staged install or a package, for the package
checks (check-packages.sh), which run one at a time:

    package_files.py png FILE WIDTH HEIGHT      a PNG of that size
    package_files.py icons HICOLOR_DIR          the icons: RGBA PNGs of their folder's size
    package_files.py copyright FILE LICENSE     DEP-5, with the licence text of LICENSE
    package_files.py man-title VERSION PAGE.gz...  title lines naming VERSION, month and year
    package_files.py windows-text FILE [VERSION | --same-as FILE]
                                                CR LF on every line; names VERSION, or is
                                                FILE with Windows line ends
    package_files.py metainfo ROOT SOURCE_DIR VERSION
                                                the AppStream entry agrees with the install

Each prints what is wrong and exits 1, or exits 0.
"""
import configparser
import gzip
import os
import re
import struct
import sys
import xml.etree.ElementTree as ElementTree

ICON_SIZES = (32, 64, 128, 256)
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
RGBA = 6


class Fault(Exception):
    pass


def png_header(path):
    """Width, height and colour type of a PNG."""
    with open(path, "rb") as f:
        header = f.read(26)
    if len(header) < 26 or header[:8] != PNG_SIGNATURE or header[12:16] != b"IHDR":
        raise Fault(f"{path} is not a PNG")
    width, height = struct.unpack(">II", header[16:24])
    return width, height, header[25]


def check_png(path, width, height):
    found = png_header(path)[:2]
    return [] if found == (int(width), int(height)) else [f"{path} is {found[0]}x{found[1]}, expected {width}x{height}"]


def check_icons(folder):
    faults = []
    for size in ICON_SIZES:
        path = os.path.join(folder, f"{size}x{size}/apps/quorvel.png")
        if not os.path.isfile(path):
            faults.append(f"no {size}x{size} icon")
        elif png_header(path) != (size, size, RGBA):
            faults.append(f"{size}x{size}: width, height and colour type {png_header(path)}")
    return faults


def paragraphs(text):
    """The paragraphs of a Debian control-style file: field to value, with
    continuation lines joined by newlines."""
    result = []
    for block in re.split(r"\n\s*\n", text.strip()):
        fields, name = {}, None
        for line in block.splitlines():
            if line[:1] in (" ", "\t") and name:
                fields[name] += "\n" + line[1:]
            elif ":" in line:
                name, value = line.split(":", 1)
                fields[name] = value.strip()
        result.append(fields)
    return result


def check_copyright(path, licence_path):
    """Machine-readable (DEP-5): a header with the format's address, a Files: *
    paragraph of the Quorvel contributors under MIT, and the MIT text in a
    paragraph of its own, the text of LICENSE from "Permission" on."""
    text = open(path, encoding="utf-8").read()
    header, *rest = paragraphs(text)
    faults = []
    if header.get("Format") != "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/":
        faults.append("no DEP-5 Format line in the first paragraph")
    files = [p for p in rest if p.get("Files") == "*"]
    if not files or files[0].get("License") != "MIT" or \
            not re.fullmatch(r"\d{4} Quorvel contributors", files[0].get("Copyright", "")):
        faults.append("no paragraph 'Files: *' with 'Copyright: YEAR Quorvel contributors' and 'License: MIT'")
    licences = [p["License"] for p in rest if "License" in p and "Files" not in p]
    body = licences[0].split("\n", 1) if licences else []
    if not licences or body[0] != "MIT" or len(body) < 2:
        faults.append("no paragraph with the MIT licence's text")
    else:
        written = "\n".join("" if line == "." else line for line in body[1].split("\n"))
        licence = open(licence_path, encoding="utf-8").read()
        if written.strip() != licence[licence.index("Permission"):].strip():
            faults.append("the licence text differs from LICENSE")
    return faults


def check_man_titles(version, *pages):
    faults = []
    for page in pages:
        titles = [l for l in gzip.open(page, "rt", encoding="utf-8") if l.startswith(".TH ")]
        pattern = rf'\.TH [A-Z-]+ 1 "[A-Z][a-z]+ \d{{4}}" "Quorvel {re.escape(version)}".*'
        if len(titles) != 1 or not re.fullmatch(pattern, titles[0].strip()):
            faults.append(f"{os.path.basename(page)}: title lines {titles}")
    return faults


def check_windows_text(path, *what):
    data = open(path, "rb").read()
    lines = data.split(b"\n")
    faults = []
    if lines[-1] != b"" or not all(line.endswith(b"\r") for line in lines[:-1]):
        faults.append(f"not every line of {os.path.basename(path)} ends in CR LF")
    if what[:1] == ("--same-as",):
        if data.replace(b"\r\n", b"\n") != open(what[1], "rb").read():
            faults.append(f"{os.path.basename(path)} is not {what[1]} with Windows line ends")
    elif what and what[0].encode() not in data:
        faults.append(f"version {what[0]} not named")
    return faults


def readme_picture(source_dir):
    with open(os.path.join(source_dir, "README.md"), encoding="utf-8") as f:
        for line in f:
            m = re.fullmatch(r"!\[(.*)\]\((docs/[^)]+\.png)\)", line.rstrip("\n"))
            if m:
                return m.group(1), os.path.join(source_dir, m.group(2))
    return None, None


def check_metainfo(root, source_dir, version):
    """The AppStream entry of a staged install agrees with the rest of it:
    the one file of usr/share/metainfo, named after its id, has a summary, a
    description, the MIT licence, a content rating and a release of VERSION;
    it launches a desktop entry of the install, has that entry's categories,
    provides exactly the programs of usr/bin, and its screenshot is the
    README's picture, with the README's words as its caption and the
    picture's size."""
    faults = []
    folder = os.path.join(root, "usr/share/metainfo")
    entries = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
    if len(entries) != 1 or not entries[0].endswith(".metainfo.xml"):
        return [f"usr/share/metainfo holds {entries}, not one .metainfo.xml"]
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
        size = png_header(picture)[:2]
        if image is not None:
            expect("screenshot size", (int(image.get("width", 0)), int(image.get("height", 0))), size)

    return faults


CHECKS = {
    "png": (check_png, 3),
    "icons": (check_icons, 1),
    "copyright": (check_copyright, 2),
    "man-title": (check_man_titles, None),
    "windows-text": (check_windows_text, None),
    "metainfo": (check_metainfo, 3),
}


def main(argv):
    if not argv or argv[0] not in CHECKS or (CHECKS[argv[0]][1] not in (None, len(argv) - 1)):
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    try:
        faults = CHECKS[argv[0]][0](*argv[1:])
    except (Fault, OSError, ElementTree.ParseError) as error:
        faults = [str(error)]
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
