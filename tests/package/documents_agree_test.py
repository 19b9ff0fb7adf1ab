#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The documents say what the programs do. For quorvel and quorvel-render:
the options that --help lists are exactly those of the manual page's
OPTIONS and those the README's section on the program names; the exit
statuses of --help are exactly those of the manual page's EXIT STATUS and of
the program's column in the README's table. quorvel's environment variable
and the line a second copy prints are in all of them; the desktop entry says
how the program really ends; the README's picture is what quorvel-render
makes. The screens that quorvel --list-screens prints are those
quorvel-render --help lists, in the same order, and each is named in both
manual pages and the README's region table; every key is named in quorvel
--help, the manual page and the README.

    documents_agree_test.py QUORVEL QUORVEL_RENDER SOURCE_DIR MAN_DIR

The manual pages are read in their source: the heads of the tagged
paragraphs (.TP) of a section are its options or statuses; their prose is
read as groff prints it.
"""
import os
import re
import subprocess
import sys
import tempfile

OPTION = re.compile(r"(?<![\w-])--?[a-z][a-z-]*")


class Report:
    def __init__(self):
        self.failures = 0

    def same(self, name, left, right):
        if left == right:
            print(f"PASS  {name}: {' '.join(left)}")
        else:
            print(f"FAIL  {name}: [{' '.join(left)}] against [{' '.join(right)}]")
            self.failures += 1

    def holds(self, name, text, wanted):
        if wanted in text:
            print(f"PASS  {name}")
        else:
            print(f"FAIL  {name}: '{wanted}' is not there")
            self.failures += 1

    def true(self, name, ok, why=""):
        print(f"{'PASS' if ok else 'FAIL'}  {name}{'' if ok or not why else ': ' + why}")
        self.failures += 0 if ok else 1


def run_isolated(program, *args, runtime):
    """Runs a program with no display and a private runtime directory, so
    that nothing it does can reach a desktop or another copy."""
    env = {"PATH": "/usr/bin:/bin", "XDG_RUNTIME_DIR": runtime}
    if "LSAN_OPTIONS" in os.environ:
        env["LSAN_OPTIONS"] = os.environ["LSAN_OPTIONS"]
    return subprocess.run([program, *args], env=env, cwd=runtime, capture_output=True, timeout=60)


def help_options(text):
    """The options of the first column of the lines starting "  -"."""
    options = set()
    for line in text.splitlines():
        if line.startswith("  -"):
            options.update(OPTION.findall(re.split(r"\s{2,}", line.strip())[0]))
    return sorted(options)


def help_statuses(text):
    """The statuses listed under "Exit status:"."""
    lines = text.splitlines()
    if "Exit status:" not in lines:
        return []
    tail = lines[lines.index("Exit status:") + 1:]
    return sorted({m.group(1) for m in (re.match(r"^  (\d{1,3})  ", l) for l in tail) if m}, key=int)


def man_sections(source):
    """The page's source lines by section (.SH NAME)."""
    sections, current = {}, None
    for line in source.splitlines():
        if line.startswith(".SH "):
            current = line[4:].strip().strip('"')
            sections[current] = []
        elif current is not None:
            sections[current].append(line)
    return sections


def tagged_heads(lines):
    """The lines that head the tagged paragraphs, with roff's escapes and
    font requests taken off."""
    heads = []
    for before, line in zip(lines, lines[1:]):
        if before.startswith(".TP"):
            text = re.sub(r"^\.[A-Z]{1,2}\s+", "", line).replace("\\-", "-")
            heads.append(re.sub(r'\\f[BIRP]|"', "", text))
    return heads


def man_text(page, section):
    """The section as groff prints it, as plain text on one line."""
    source = "".join(f"{line}\n" for line in man_sections(open(page, encoding="utf-8").read())[section])
    page_head = open(page, encoding="utf-8").read().split("\n.SH ", 1)[0]
    out = subprocess.run(["groff", "-man", "-Tutf8", "-P-cbou"], input=(page_head + "\n.SH X\n" + source).encode(),
                         capture_output=True, check=True).stdout.decode()
    return " ".join(out.split())


def readme_sections(readme):
    sections, current = {}, None
    for line in readme.splitlines():
        if line.startswith("## "):
            current = line[3:]
            sections[current] = []
        elif current is not None:
            sections[current].append(line)
    return sections


def readme_options(lines):
    """Words starting with - or -- after a space, a backtick, a bracket or a bar."""
    found = set()
    for line in lines:
        found.update(m.group(1) for m in re.finditer(r"(?:^|[][ `|(])(--?[a-z][a-z-]*)", line))
    return sorted(found)


def readme_statuses(readme, program):
    """The statuses of the exit status table whose cell in the program's
    column is not "—"."""
    header, statuses = None, []
    for line in readme.splitlines():
        if not line.startswith("|"):
            header = None
            continue
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if header is None:
            header = cells
            continue
        if cells[0].isdigit() and f"`{program}`" in header:
            cell = cells[header.index(f"`{program}`")]
            if cell not in ("", "—"):
                statuses.append(cells[0])
    return sorted(statuses, key=int)


def main(argv):
    if len(argv) != 4:
        print("usage: documents_agree_test.py QUORVEL QUORVEL_RENDER SOURCE_DIR MAN_DIR", file=sys.stderr)
        return 2
    quorvel, render, source_dir, man_dir = (os.path.realpath(a) for a in argv)
    readme = open(os.path.join(source_dir, "README.md"), encoding="utf-8").read()
    sections = readme_sections(readme)
    report = Report()
    with tempfile.TemporaryDirectory(prefix="quorvel-documents.") as runtime:
        os.chmod(runtime, 0o700)
        programs = {
            "quorvel": (quorvel, "The quorvel command"),
            "quorvel-render": (render, "Rendering to a file"),
        }
        for program, (binary, section) in programs.items():
            help_text = run_isolated(binary, "--help", runtime=runtime).stdout.decode()
            page = man_sections(open(os.path.join(man_dir, f"{program}.1"), encoding="utf-8").read())
            options = help_options(help_text)
            report.true(f"{program} --help lists options", bool(options))
            man_options = sorted({o for h in tagged_heads(page.get("OPTIONS", [])) for o in OPTION.findall(h)})
            report.same(f"{program}: options of --help and of {program}(1)", options, man_options)
            report.same(f"{program}: options of --help and of the README's \"{section}\"", options,
                        readme_options(sections.get(section, [])))
            statuses = help_statuses(help_text)
            report.true(f"{program} --help lists exit statuses", bool(statuses))
            man_statuses = sorted({h.split()[0] for h in tagged_heads(page.get("EXIT STATUS", []))
                                   if h.split() and h.split()[0].isdigit()}, key=int)
            report.same(f"{program}: exit statuses of --help and of {program}(1)", statuses, man_statuses)
            report.same(f"{program}: exit statuses of --help and of the README's table", statuses,
                        readme_statuses(readme, program))

        quorvel_page = os.path.join(man_dir, "quorvel.1")
        quorvel_help = run_isolated(quorvel, "--help", runtime=runtime).stdout.decode()
        variable = "QUORVEL_DISPLAY=wayland|x11|sdl"
        report.holds(f"quorvel --help names {variable}", quorvel_help, variable)
        report.holds(f"quorvel(1) ENVIRONMENT names {variable}", man_text(quorvel_page, "ENVIRONMENT"), variable)
        report.holds(f"the README names {variable}", readme, variable)
        second = "quorvel: another copy is already showing the pattern on :1"
        report.holds("quorvel(1) quotes the second copy's line", man_text(quorvel_page, "DESCRIPTION"), second)
        report.holds("the README quotes the second copy's line", readme, second)
        desktop = open(os.path.join(source_dir, "packaging/quorvel.desktop"), encoding="utf-8").read()
        report.holds("the desktop entry says a left click ends it", desktop, "left click")

        screens = [line.split()[0] for line in
                   run_isolated(quorvel, "--list-screens", runtime=runtime).stdout.decode().splitlines() if line.strip()]
        report.true("quorvel --list-screens lists screens", bool(screens))
        render_help = run_isolated(render, "--help", runtime=runtime).stdout.decode().splitlines()
        render_screens = []
        if "Screens:" in render_help:
            for line in render_help[render_help.index("Screens:") + 1:]:
                if len(line.split()) < 2:
                    break
                render_screens.append(line.split()[1])
        report.same("screens of quorvel --list-screens and of quorvel-render --help", screens, render_screens)
        quorvel_man = man_text(quorvel_page, "DESCRIPTION") + " " + " ".join(
            man_text(quorvel_page, s) for s in man_sections(open(quorvel_page, encoding="utf-8").read()))
        render_page = os.path.join(man_dir, "quorvel-render.1")
        render_man = " ".join(man_text(render_page, s)
                              for s in man_sections(open(render_page, encoding="utf-8").read()))
        region_rows = "\n".join(line for line in readme.splitlines() if line.startswith("| Screen"))
        for screen in screens:
            if screen == "pattern":
                continue
            report.holds(f"quorvel(1) names the screen {screen}", quorvel_man, screen)
            report.holds(f"quorvel-render(1) names the screen {screen}", render_man, screen)
            report.holds(f"the README's region table names the screen {screen}", region_rows, f"`{screen}`")
        for key in ["Space", "Right", "Down", "Page Down", "Left", "Up", "Page Up", "Backspace", "Home", "End",
                    "F1", "H"]:
            report.holds(f"quorvel --help names the key {key}", quorvel_help, key)
            report.holds(f"quorvel(1) names the key {key}", quorvel_man, key)
            report.holds(f"the README names the key {key}", readme, key)

        made = run_isolated(render, "1920x1080", "-o", "-", runtime=runtime)
        with open(os.path.join(source_dir, "docs/quorvel-1920x1080.png"), "rb") as f:
            picture = f.read()
        report.true("the README's picture is what quorvel-render 1920x1080 makes", made.stdout == picture,
                    made.stderr.decode().strip() or "the pictures differ")

    if report.failures:
        print(f"FAIL: {report.failures} checks")
        return 1
    print("PASS: the documents agree with the programs")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
