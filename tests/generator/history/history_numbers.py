#!/usr/bin/env python3
"""Prints the numbers of the history that a page (--html) or a JSON file
(--json) of vardo shows, one a line, as the history's driver prints its
series, so that a test can hold either to the calls it counted itself:

  day 2024-04-13 12        calls of each day of the last 30
  month 2024-4 340         calls of each month
  hour 20 14               log-ons in each hour of the day
  top Ann Lindqvist<TAB>7  the most frequent callers, in their order
  new 2024-4 3             new users of each month

The page is read from its History section: each figure's table of
numbers (a figure without a call has none, and gives no line). Prints
nothing when the page has no History section or the JSON's "history" is
null; exits 2 when the file is neither.

    history_numbers.py FILE
"""
import html.parser
import json
import re
import sys

MONTH = re.compile(r"^(\d{4})-(\d\d)$")


def month_key(text):
    m = MONTH.match(text)
    return "%s-%d" % (m.group(1), int(m.group(2)))


def from_json(path):
    history = json.load(open(path, encoding="utf-8")).get("history")
    if not history:
        return []
    lines = ["day %s %d" % (d["date"], d["calls"]) for d in history["perDay"]]
    lines += ["month %s %d" % (month_key(m["month"]), m["calls"]) for m in history["perMonth"]]
    lines += ["hour %d %d" % (h, n) for h, n in enumerate(history["logonsByHour"])]
    lines += ["top %s\t%d" % (c["name"], c["calls"]) for c in history["topCallers"]]
    lines += ["new %s %d" % (month_key(m["month"]), m["users"]) for m in history["newUsers"]]
    return lines


class Figures(html.parser.HTMLParser):
    """The rows of each figure's tables in the History section: the row
    header (its datetime where it has one) and the number in its cell."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.depth = 0        # inside <section class="history">: its nesting
        self.figures = []     # [title, [(header, number)]]
        self.where = None     # "h3", "th", "td" while in one
        self.header = ""
        self.cell = ""

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if self.depth == 0:
            if tag == "section" and "history" in (attrs.get("class") or "").split():
                self.depth = 1
            return
        self.depth += 1
        if tag == "figure":
            self.figures.append(["", []])
        elif tag == "h3":
            self.where = "h3"
        elif tag == "th" and attrs.get("scope") == "row":
            self.where, self.header = "th", ""
        elif tag == "time" and self.where == "th":
            self.header = attrs["datetime"]
            self.where = "time"
        elif tag == "td":
            self.where, self.cell = "td", ""

    def handle_endtag(self, tag):
        if self.depth == 0:
            return
        self.depth -= 1
        if tag == "h3" or tag == "th":
            self.where = None
        elif tag == "time":
            self.where = None
        elif tag == "td" and self.where == "td":
            number = int(re.sub(r"[^\d]", "", self.cell))
            self.figures[-1][1].append((self.header.strip(), number))
            self.where = None

    def handle_data(self, data):
        if self.where == "h3":
            self.figures[-1][0] += data
        elif self.where == "th":
            self.header += data
        elif self.where == "td":
            self.cell += data


def from_page(path):
    parser = Figures()
    parser.feed(open(path, encoding="utf-8").read())
    lines = []
    for title, rows in parser.figures:
        for header, number in rows:
            if title == "Calls per day":
                lines.append("day %s %d" % (header, number))
            elif title == "Calls per month":
                lines.append("month %s %d" % (month_key(header), number))
            elif title == "Busiest hours":
                lines.append("hour %d %d" % (int(header[:2]), number))
            elif title == "Most frequent callers":
                lines.append("top %s\t%d" % (header, number))
            elif title == "New users per month":
                lines.append("new %s %d" % (month_key(header), number))
            else:
                print("a figure titled %r" % title)
                sys.exit(3)
    return lines


def main(path):
    if path.endswith(".json"):
        lines = from_json(path)
    elif path.endswith(".html"):
        lines = from_page(path)
    else:
        print(__doc__)
        sys.exit(2)
    for line in lines:
        print(line)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(64)
    main(sys.argv[1])
