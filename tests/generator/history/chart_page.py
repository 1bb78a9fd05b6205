#!/usr/bin/env python3
"""Reads a page of the history's charts as a strict HTML5 parser does and
checks how its figures are made:

  every figure opens with a figcaption that holds its heading (h3) and a
  sentence (p); every drawing is inline SVG of shapes and tooltips only,
  hidden from screen readers (aria-hidden) as a table holds its numbers:
  each figure with a drawing has a table with a caption, a header row and
  a row for every bar's place; a table that is its figure's only content
  has no caption (the figcaption says it) and is named by the figure's
  heading; nothing is fetched, nothing runs.

    chart_page.py PAGE

Prints "OK" and the number of figures and drawings; exits 2 when the page
is not valid HTML5, 3 when it holds what a page must not (strict_page.py),
4 when a figure is not made as above.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import strict_page  # noqa: E402

SVG = strict_page.SVG


def fail(message):
    print("FIGURE " + message)
    sys.exit(4)


def hidden(element, parents):
    for e in [element] + parents:
        if e.get("aria-hidden") == "true":
            return True
    return False


def main(path):
    document, _ = strict_page.read(path, one_style=True, inline_svg=True)
    parents = {child: parent for parent in document.iter() for child in parent}

    def ancestors(element):
        chain = []
        while element in parents:
            element = parents[element]
            chain.append(element)
        return chain

    figures = list(document.iter("figure"))
    drawings = 0
    for number, figure in enumerate(figures, 1):
        children = list(figure)
        if not children or children[0].tag != "figcaption":
            fail("%d does not open with a figcaption" % number)
        caption = children[0]
        if caption.find("h3") is None or caption.find("p") is None:
            fail("%d: its figcaption lacks a heading or a sentence" % number)
        title = "".join(caption.find("h3").itertext())
        svgs = [e for e in figure.iter() if e.tag == SVG + "svg"]
        for svg in svgs:
            drawings += 1
            if not hidden(svg, ancestors(svg)):
                fail("%s: a drawing is not hidden from screen readers" % title)
            if svg.get("viewBox") is None:
                fail("%s: a drawing without a viewBox does not scale" % title)
        tables = list(figure.iter("table"))
        if svgs and not tables:
            fail("%s: a drawing without a table of its numbers" % title)
        alone = len(children) == 2 and children[1].tag == "table"
        heading = caption.find("h3").get("id")
        for table in tables:
            if table.find("thead") is None:
                fail("%s: its table has no header row" % title)
            if alone and (table.find("caption") is not None or not heading or table.get("aria-labelledby") != heading):
                fail("%s: the figure's only table has a caption, or is not named by the figure's heading" % title)
            if not alone and table.find("caption") is None:
                fail("%s: its table has no caption" % title)
            rows = table.findall("tbody/tr")
            if not rows:
                fail("%s: its table has no rows" % title)
            for row in rows:
                if row.find("th") is None or row.find("th").get("scope") != "row":
                    fail("%s: a row without its header" % title)
            plots = [s for s in svgs if len(list(s)) and s.get("preserveAspectRatio") == "none" and "0 0 100 10" != s.get("viewBox")]
            for plot in plots:
                places = int(plot.get("viewBox").split()[2]) // 10
                if places != len(rows):
                    fail("%s: %d bars' places, %d rows of numbers" % (title, places, len(rows)))
    print("OK %d figures, %d drawings" % (len(figures), drawings))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(64)
    main(sys.argv[1])
