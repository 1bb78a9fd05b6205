"""What the readers of the web pages share: the page parsed by a strict
HTML5 parser, refused when it holds a script or loads anything from
outside. The links allowed are the page's icon given inline, as a data:
URL, which loads nothing, and (where local_links asks) links to pages
beside it: a relative address without a scheme, which a reader follows
or not.

Exits 2 with the parser's message when the page is not valid HTML5, and 3
when it holds a script, loads anything from outside or (where one_style
asks) styles anything outside its one style sheet.
"""
import sys

import html5lib

FORBIDDEN_ELEMENTS = {"script", "link", "img", "iframe", "object", "embed", "audio", "video", "source", "base", "svg"}
# Where inline drawings are allowed (inline_svg), what they may hold: shapes
# and their tooltips, nothing that fetches, links or runs.
SVG_ELEMENTS = {"svg", "rect", "title"}
SVG = "{http://www.w3.org/2000/svg}"


def fail(code, message):
    print(message)
    sys.exit(code)


def inline_icon(element):
    return (element.tag == "link" and element.get("rel") == "icon" and set(element.attrib) == {"rel", "href"} and
            element.get("href", "").startswith("data:image/svg+xml;base64,"))


def local_link(element):
    """An a element whose address is a page of the same site: relative, no
    scheme, no host."""
    href = element.get("href", "")
    return (element.tag == "a" and set(element.attrib) == {"href"} and href != "" and not href.startswith("/") and
            ":" not in href.split("/")[0] and "\\" not in href)


def local_name(tag):
    """An element's name without its namespace (SVG elements have one)."""
    return tag.split("}")[-1]


def read(path, one_style=False, inline_svg=False, local_links=False):
    """The document's root element and the encoding the parser used."""
    parser = html5lib.HTMLParser(strict=True, namespaceHTMLElements=False)
    try:
        document = parser.parse(open(path, "rb").read())
    except html5lib.html5parser.ParseError as error:
        fail(2, "PARSE ERROR %s" % error)
    forbidden = ("src", "href", "srcset") + (("style",) if one_style else ())
    for element in document.iter():
        if not isinstance(element.tag, str):
            continue  # a comment
        if inline_icon(element) or (local_links and local_link(element)):
            continue
        name = local_name(element.tag)
        if element.tag.startswith(SVG):
            if not inline_svg or name not in SVG_ELEMENTS:
                fail(3, "FORBIDDEN element %s" % name)
        elif name in FORBIDDEN_ELEMENTS:
            fail(3, "FORBIDDEN element %s" % name)
        for attribute in element.attrib:
            attribute = local_name(attribute)
            if attribute in forbidden or attribute.startswith("on"):
                fail(3, "FORBIDDEN attribute %s" % attribute)
    sheets = list(document.iter("style"))
    if one_style and len(sheets) != 1:
        fail(3, "expected one style sheet, found %d" % len(sheets))
    style = "".join(s.text or "" for s in sheets)
    if "url(" in style or "@import" in style:
        fail(3, "FORBIDDEN outside resource in the style sheet")
    return document, parser.tokenizer.stream.charEncoding[0].name
