#!/usr/bin/env python3
"""Reads the callers page (--html) with a strict HTML5 parser and prints
what it says, for the generator's tests:

    ENCODING <encoding the parser used>
    LANG <lang of the html element>
    TITLE <text of the title element>
    DESCRIPTION <content of the meta description>
    ICON <the SVG of the inline icon, decoded>
    H1 <text of the heading>
    UPDATED <datetime>|<text> of the time in the header
    DAY <text of a day's heading row>|<datetime of its time>
    CALLER <the cells of one call, separated by tabs; the name without its mark>
    MARK <the mark of the call before ("2 calls"), where it has one>
    ABBR <letter>=<title> for every activity letter marked up
    STAT <label>|<value>
    KEY <letter>=<meaning>
    NETWORK <the four cells of a network's call, separated by tabs>|<datetime of its time, or nothing>
    NETWORK-NOTE <what the network's section says instead of a table>

Exits 2 with the parser's message when the page is not valid HTML5, 3 when
it holds a script, loads anything from outside or styles outside its one
style sheet, and 4 when its table is not built as a table should be.
"""
import base64
import sys

from strict_page import fail, inline_icon, read


def text(element):
    return "".join(element.itertext())


def name_and_mark(cell):
    """A row header's name, and the mark (a small element) after it, if any."""
    marks = cell.findall("small")
    name = (cell.text or "") + "".join(("" if child in marks else text(child)) + (child.tail or "") for child in cell)
    return name, " ".join(text(m) for m in marks)


def main(path):
    document, encoding = read(path, one_style=True)

    print("ENCODING %s" % encoding)
    print("LANG %s" % document.get("lang", ""))
    print("TITLE %s" % "".join(text(t) for t in document.iter("title")))
    for meta in document.iter("meta"):
        if meta.get("name") == "description":
            print("DESCRIPTION %s" % meta.get("content"))
    for link in document.iter("link"):
        if inline_icon(link):
            print("ICON %s" % base64.b64decode(link.get("href").split(",", 1)[1], validate=True).decode("utf-8"))
    print("H1 %s" % "".join(text(h) for h in document.iter("h1")))
    for header in document.iter("header"):
        for time in header.iter("time"):
            print("UPDATED %s|%s" % (time.get("datetime"), text(time)))

    for th in document.iter("th"):
        if th.get("scope") not in ("col", "row", "rowgroup"):
            fail(4, "a header cell without scope: %r" % text(th))
    tables = [t for t in document.iter("table") if "calls" in t.get("class", "").split()]
    for table in tables:
        if table.find("caption") is None or table.find("thead") is None:
            fail(4, "the calls table needs a caption and a head")
        columns = len(table.find("thead").findall("tr/th"))
        for body in table.findall("tbody"):
            rows = body.findall("tr")
            heading = rows[0].findall("*") if rows else []
            if len(heading) != 1 or heading[0].tag != "th" or heading[0].get("scope") != "rowgroup":
                fail(4, "a group of calls without its day's heading")
            times = list(heading[0].iter("time"))
            print("DAY %s|%s" % (text(heading[0]), times[0].get("datetime") if times else ""))
            for row in rows[1:]:
                cells = row.findall("*")
                if len(cells) != columns or cells[0].tag != "th" or any(c.tag != "td" for c in cells[1:]):
                    fail(4, "a call's row is not a row header and %d cells" % (columns - 1))
                # Blanks at either end are the bulletin's fill as much as the caller's.
                name, mark = name_and_mark(cells[0])
                print("CALLER " + "\t".join([name.strip(" ")] + [text(c).strip(" ") for c in cells[1:]]))
                if mark:
                    print("MARK " + mark)
                for abbr in row.iter("abbr"):
                    print("ABBR %s=%s" % (text(abbr), abbr.get("title")))
    for table in document.iter("table"):
        if "stats" in table.get("class", "").split():
            for row in table.iter("tr"):
                print("STAT %s" % "|".join(text(c) for c in row))
    for entry in document.iter("dl"):
        for term, meaning in zip(entry.iter("dt"), entry.iter("dd")):
            print("KEY %s=%s" % (text(term), text(meaning)))
    for section in document.iter("section"):
        if "network" not in section.get("class", "").split():
            continue
        for note in section.findall("p"):
            print("NETWORK-NOTE %s" % text(note))
        for table in section.findall("table"):
            if table.find("thead") is None or table.get("aria-labelledby") is None:
                fail(4, "the network's table needs a head and a name")
            for row in table.find("tbody").findall("tr"):
                cells = row.findall("*")
                if len(cells) != 4 or cells[0].tag != "th" or any(c.tag != "td" for c in cells[1:]):
                    fail(4, "a network's call is not a row header and 3 cells")
                times = list(cells[3].iter("time"))
                print("NETWORK %s|%s" % ("\t".join(text(c) for c in cells), times[0].get("datetime") if times else ""))


if __name__ == "__main__":
    main(sys.argv[1])
