"""Every relative link of README.md and docs/*.md leads to a file that exists, and every link to
a heading of a page of ours (PAGE.md#anchor, or #anchor on the page itself) to a heading there."""
import pathlib
import re
import sys

LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)\)")
CODE = re.compile(r"`[^`]*`")


def anchor(heading):
    """The anchor a heading gets on a rendered page: lower case, punctuation dropped, blanks as -."""
    text = heading.strip().lower()
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors(page):
    found = set()
    fenced = False
    for line in page.read_text(encoding="utf-8").splitlines():
        if line.startswith("```"):
            fenced = not fenced
        elif not fenced and line.startswith("#"):
            found.add(anchor(line.lstrip("#")))
    return found


def links(page):
    fenced = False
    for number, line in enumerate(page.read_text(encoding="utf-8").splitlines(), 1):
        if line.startswith("```"):
            fenced = not fenced
            continue
        if fenced:
            continue
        for target in LINK.findall(CODE.sub("", line)):
            yield number, target


def faults(root):
    pages = [root / "README.md", *sorted((root / "docs").glob("*.md"))]
    for page in pages:
        for number, target in links(page):
            if re.match(r"[a-z]+:", target):
                continue  # a web address: not checked here
            path, _, fragment = target.partition("#")
            goal = (page.parent / path).resolve() if path else page
            where = f"{page.relative_to(root)} line {number}: link '{target}'"
            if not goal.exists():
                yield f"{where}: {path} does not exist"
            elif fragment and goal.suffix == ".md" and fragment not in anchors(goal):
                yield f"{where}: no heading of {goal.name} has the anchor '{fragment}'"


def main():
    root = pathlib.Path(sys.argv[1])
    found = list(faults(root))
    for fault in found:
        print(fault)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
