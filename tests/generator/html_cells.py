#!/usr/bin/env python3
"""Reads a bulletin page with a strict HTML5 parser and prints what a
browser shows of it, cell by cell, for the generator's tests:

    ENCODING <encoding the parser used>
    LANG <lang of the html element>
    TITLE <text of the title element>
    DESCRIPTION <content of the meta description>
    H1 <text of a level-one heading>
    LINK <address>|<text> of a link to another page
    BLOCK <tabindex>|<role>|<aria-label>|<the landmark it stands in> of the pre block
    ROW <text of one row of the pre block>
    COL <the colour of each of its cells, "-" for the page's default>

Exits 2 with the parser's message when the page is not valid HTML5, 3
when it holds a script or loads anything from outside (a link to a page
beside it is no load), and 4 when its block is not one pre of coloured
spans.
"""
import re
import sys

from strict_page import fail, read


def main(path):
    document, encoding = read(path, local_links=True)
    style = "".join(s.text or "" for s in document.iter("style"))
    colours = dict(re.findall(r"\.(c\d+)\{color:(#[0-9a-f]{6})\}", style))

    blocks = list(document.iter("pre"))
    if len(blocks) != 1:
        fail(4, "expected one pre block, found %d" % len(blocks))
    cells = []  # (character, colour)

    def add(text, colour):
        for ch in text or "":
            cells.append((ch, colour))

    pre = blocks[0]
    add(pre.text, "-")
    for child in pre:
        if child.tag != "span" or len(child):
            fail(4, "unexpected %s inside the block" % child.tag)
        classes = child.get("class", "").split()
        if len(classes) != 1 or classes[0] not in colours:
            fail(4, "span without a colour class: %r" % child.get("class"))
        add(child.text, colours[classes[0]])
        add(child.tail, "-")

    print("ENCODING %s" % encoding)
    print("LANG %s" % document.get("lang", ""))
    titles = list(document.iter("title"))
    print("TITLE %s" % (titles[0].text if titles else ""))
    for meta in document.iter("meta"):
        if meta.get("name") == "description":
            print("DESCRIPTION %s" % meta.get("content"))
    for h1 in document.iter("h1"):
        print("H1 %s" % "".join(h1.itertext()))
    for link in document.iter("a"):
        print("LINK %s|%s" % (link.get("href"), "".join(link.itertext())))
    landmark = "".join(m.tag for m in document.iter("main") if pre in list(m.iter("pre")))
    print("BLOCK %s|%s|%s|%s" % (pre.get("tabindex", ""), pre.get("role", ""), pre.get("aria-label", ""), landmark))
    row = []
    for ch, colour in cells + [("\n", "-")]:
        if ch == "\n":
            print("ROW " + "".join(c for c, _ in row))
            print("COL " + " ".join(c for _, c in row))
            row = []
        else:
            row.append((ch, colour))


if __name__ == "__main__":
    main(sys.argv[1])
