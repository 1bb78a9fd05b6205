#!/usr/bin/env python3
"""Opens the pages in headless Chromium through WebDriver and checks them as
a reader would see them, at phone, tablet and desktop widths, in the light
and the dark scheme, at the text sizes a reader may set:

  overflow  nothing scrolls sideways: the document is no wider than the
            viewport (and no wider at any width from 320 to 1280 pixels);
  hidden    every caller's name, location and times are on the screen, not
            cut off, not hidden; so is every cell of the network's table;
  contrast  every text (pseudo-elements included) has a contrast of at
            least 4.5:1 against the background it is drawn on;
  cells     the table's cells are the callers of the plain bulletin
            (LASTCALL.ASC), row for row and column for column, but names
            and places whole and the columns left out that the JSON of the
            same run leaves out, and a mark ("2 calls") where its line
            rolls up calls;
  network   the network's table holds the callers of its plain bulletin
            (LASTNET.ASC, the case's "net"), row for row: each cell, in the
            PC's character set and cut to the bulletin's column, is the
            bulletin's, and a time of no zone is said to be theirs;
  name      every heading's accessible name is its own text, and every
            table's its caption's, nothing a style sheet adds;
  axe:RULE  axe-core (the engine, injected into the page) finds a violation
            of RULE, at 320, 390 and 1280 pixels, both schemes, 100 % and
            200 % text;
  text      (a terminal page) the bulletin's text is all there for a reader:
            selected whole, and in the accessibility tree a screen reader
            reads, each character of the plain text (--text) of the same
            run, those drawn in the background's colour too;
  requests  served over HTTP from a server of its own on 127.0.0.1, the
            page makes the browser ask for nothing but itself (an icon
            missing from the page costs a request for /favicon.ico);
  print:KIND  printed to PDF on A4 in either scheme (read with PyMuPDF,
            Debian's python3-fitz), and KIND is what is wrong on paper:
            contrast  a text lighter than 4.5:1 on the white paper (but the
                      dashes of the activities not done);
            done      a letter of an activity done not bold, or not darker
                      than every dash;
            head      a sheet with calls but without the table's head;
            edge      a text past the paper's edge, or the page made smaller
                      to fit the paper (its largest text smaller on paper than
                      its style sheet for print makes it);
            calls     not as many calls on paper as the bulletin lists;
            sheets    more sheets than the case allows.

A reader's text size is the browser's own font-size setting (Chromium's
default font sizes, 16 and 13 pixels at 100 %, set through DevTools):
what rem and em are, media queries included, follow it, as they do for a
reader who sets a larger text.

    page_in_browser.py MANIFEST       check the pages the manifest names
    page_in_browser.py --shots PAGE DIR   the README's screenshots (SHOTS)

The manifest is JSON: {"axe": path of axe.min.js, "cases": [{"name": ...,
"page": path, "asc": path or null, "json": path (for cells), "text": path
(for text), "net": path of LASTNET.ASC or null, "checks": [...] (default: overflow,
hidden, contrast, cells, name and axe), "pages": the most sheets a print
may take, "expect": ["overflow", "axe:region", ...] (the faults the page
must show; none for a good page), "allow": [...] (faults it may show or
not)}]}. Prints one line per case and what it
found, then the lowest contrast in each scheme among the good pages and
the sheets of each print; exits 0 when every case shows exactly the faults
expected, 1 otherwise, 2 when no browser could be started. One browser
session serves every case.
"""
import base64
import functools
import http.server
import json
import os
import re
import shutil
import sys
import tempfile
import threading
import time

SIZES = [(320, 640), (390, 844), (768, 1024), (1280, 800)]
SWEEP = range(320, 1281, 40)
SCHEMES = ["light", "dark"]
MIN_CONTRAST = 4.5
TEXT_SIZES = [100, 150, 200]
AXE_WIDTHS = [320, 390, 1280]
AXE_TEXT_SIZES = [100, 200]
PAGE_CHECKS = ["overflow", "hidden", "contrast", "cells", "name", "axe"]
A4_INCHES = (8.27, 11.69)
# A4 less margins of a centimetre, in CSS pixels: the width a page is laid
# out at for print.
A4_PRINT_WIDTH = 718
# How long a page that shows no icon has to ask for /favicon.ico: the
# browser asks within some 20 milliseconds of the page's load, here; a
# loaded machine is slow, never wrong.
ICON_WAIT = 2.0

CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"

# Runs in the page: the faults at the current size and scheme, and the
# lowest contrast found.
CHECK_SCRIPT = r"""
const width = arguments[0], minimum = arguments[1];
const faults = [];
const parse = (c) => {
  const m = c.match(/rgba?\(([\d.]+),\s*([\d.]+),\s*([\d.]+)(?:,\s*([\d.]+))?\)/);
  if (!m) return null;
  return [+m[1], +m[2], +m[3], m[4] === undefined ? 1 : +m[4]];
};
const over = (top, under) => {  // top drawn over an opaque under
  const a = top[3];
  return [0, 1, 2].map(i => top[i] * a + under[i] * (1 - a)).concat([1]);
};
const luminance = (c) => {
  const lin = c.slice(0, 3).map(v => { v /= 255; return v <= 0.04045 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4); });
  return 0.2126 * lin[0] + 0.7152 * lin[1] + 0.0722 * lin[2];
};
const ratio = (a, b) => {
  const la = luminance(a), lb = luminance(b);
  return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05);
};
// The colour behind an element: its own background and its ancestors',
// each drawn over the next, down to the canvas.
const canvas = () => {
  const html = parse(getComputedStyle(document.documentElement).backgroundColor);
  const body = document.body && parse(getComputedStyle(document.body).backgroundColor);
  if (html && html[3] > 0) return null;  // the root's own background is walked anyway
  if (body && body[3] === 1) return body;
  return matchMedia("(prefers-color-scheme: dark)").matches &&
         getComputedStyle(document.documentElement).colorScheme.includes("dark") ? [18, 18, 18, 1] : [255, 255, 255, 1];
};
const background = (element) => {
  const layers = [];
  for (let e = element; e; e = e.parentElement) {
    const style = getComputedStyle(e);
    if (style.backgroundImage !== "none") faults.push("contrast: a background image behind " + e.tagName);
    const c = parse(style.backgroundColor);
    if (c && c[3] > 0) { layers.push(c); if (c[3] === 1) break; }
  }
  let result = layers.length && layers[layers.length - 1][3] === 1 ? layers.pop() : (canvas() || [255, 255, 255, 1]);
  while (layers.length) result = over(layers.pop(), result);
  return result;
};
const shown = (e) => e.checkVisibility({opacityProperty: true, visibilityProperty: true});
let lowest = 21, lowestWhat = "", texts = 0;
const measure = (element, pseudo, what) => {
  const style = getComputedStyle(element, pseudo);
  const colour = parse(style.color);
  const behind = background(element);
  const value = ratio(over(colour, behind), behind);
  texts++;
  if (value < lowest) {
    lowest = value;
    lowestWhat = JSON.stringify(what.slice(0, 30)) + " in " + element.tagName.toLowerCase() + (pseudo || "") + ", " + style.color + " on rgb(" + behind.slice(0, 3).join(", ") + ")";
  }
  if (value < minimum)
    faults.push("contrast " + value.toFixed(2) + " of " + JSON.stringify(what.slice(0, 30)) + " (" + style.color + " on rgb(" + behind.slice(0, 3).join(", ") + "))");
};
for (const element of document.body.querySelectorAll("*")) {
  if (!shown(element)) continue;
  const rect = element.getBoundingClientRect();
  if (rect.width === 0 && rect.height === 0) continue;
  for (const node of element.childNodes)
    if (node.nodeType === Node.TEXT_NODE && node.textContent.trim()) measure(element, null, node.textContent.trim());
  for (const pseudo of ["::before", "::after"]) {
    const content = getComputedStyle(element, pseudo).content;
    if (content && content !== "none" && content !== "normal" && content !== '""') measure(element, pseudo, content);
  }
}
if (document.documentElement.scrollWidth > width)
  faults.push("overflow: the document is " + document.documentElement.scrollWidth + " pixels wide");
const callers = [];
const heads = [...document.querySelectorAll("table.calls thead th")].map(th => th.textContent);
for (const row of document.querySelectorAll("table.calls tbody tr")) {
  const cells = [...row.children];
  if (!row.querySelector("td")) continue;
  // The name without the mark of a line that rolls up calls, then the mark.
  const marks = [...cells[0].querySelectorAll("small")];
  const name = [...cells[0].childNodes].filter(n => !marks.includes(n)).map(n => n.textContent).join("");
  callers.push([name.trim()].concat(cells.slice(1).map(c => c.textContent.trim()), [marks.map(m => m.textContent).join(" ")]));
  // name, location, log-on, log-off
  const location = heads.indexOf("Location");
  for (const cell of [cells[0], location < 0 ? null : cells[location], cells[cells.length - 2], cells[cells.length - 1]]) {
    if (!cell) continue;
    const r = cell.getBoundingClientRect();
    const what = JSON.stringify(cell.textContent.slice(0, 30));
    if (!shown(cell) || r.width < 1 || r.height < 1) faults.push("hidden: " + what + " is not shown");
    else if (r.left < -0.5 || r.right > width + 0.5) faults.push("hidden: " + what + " is off the screen");
    else if (cell.scrollWidth > cell.clientWidth + 1) faults.push("hidden: " + what + " is cut off");
  }
}
const network = [];
for (const row of document.querySelectorAll("table.net tbody tr")) {
  const cells = [...row.children];
  network.push(cells.map(c => c.textContent.trim()));
  for (const cell of cells) {
    if (!cell.textContent.trim()) continue;  // a board that gave no location
    const r = cell.getBoundingClientRect();
    const what = JSON.stringify(cell.textContent.slice(0, 30));
    if (!shown(cell) || r.width < 1 || r.height < 1) faults.push("hidden: " + what + " of the network is not shown");
    else if (r.left < -0.5 || r.right > width + 0.5) faults.push("hidden: " + what + " of the network is off the screen");
    else if (cell.scrollWidth > cell.clientWidth + 1) faults.push("hidden: " + what + " of the network is cut off");
  }
}
return {faults: faults, lowest: lowest, lowestWhat: lowestWhat, texts: texts, callers: callers, network: network,
        viewport: document.documentElement.clientWidth};
"""


def asc_callers(path):
    """The caller lines of a plain bulletin, cut into the page's seven cells."""
    lines = open(path, "rb").read().decode("cp437").split("\r\n")
    rules = [i for i, line in enumerate(lines) if line.startswith("\u2500" * 10)]
    callers = []
    for line in lines[rules[0] + 1:rules[1]]:
        callers.append([line[0:23].strip(), line[23:45].strip(), line[45:51].strip(), line[51:58].strip(),
                        line[58:66], line[68:73], line[74:79]])
    return callers


def asc_network(path):
    """The network's callers of its plain bulletin: caller, board, location,
    the mark of a time of no zone, and when."""
    lines = open(path, "rb").read().decode("cp437").split("\r\n")
    rules = [i for i, line in enumerate(lines) if line.startswith("\u2500" * 10)]
    return [[line[0:22].strip(), line[23:45].strip(), line[46:65].strip(), line[66:67], line[67:79].strip()]
            for line in lines[rules[0] + 1:rules[1]]]


def network_faults(got, expected):
    """Where the page's network table is not its bulletin's: a message, or
    nothing."""
    def shown(text, width):
        return text.encode("cp437", errors="replace").decode("cp437")[:width].strip()

    if len(got) != len(expected):
        return "network: %d calls on the page, %d in the bulletin" % (len(got), len(expected))
    for row, (page, asc) in enumerate(zip(got, expected), 1):
        caller, board, location, mark, when = asc
        if len(page) != 4 or [shown(page[0], 22), shown(page[1], 22), shown(page[2], 19)] != [caller, board, location]:
            return "network: row %d is %r, the bulletin says %r" % (row, page, asc)
        if not page[3].startswith(when) or page[3].endswith("their time") != (mark == "*"):
            return "network: the time of row %d is %r, the bulletin says %r" % (row, page[3], mark + when)
    return None


def page_callers(asc, json_path):
    """The cells the page shows of each call: the plain bulletin's, but the
    name and the place whole as the JSON of the same run has them, none of
    the columns the JSON leaves out, and the mark of a roll-up last."""
    calls = json.load(open(json_path, encoding="utf-8"))["callers"]
    rows = asc_callers(asc)
    if len(rows) != len(calls):
        raise ValueError("%d calls in the bulletin, %d in the JSON" % (len(rows), len(calls)))
    expected = []
    for cells, call in zip(rows, calls):
        # Stripped as the page's own text is (JavaScript's trim), no-break spaces too.
        row = [call["name"].strip()]
        row += [call["location"].strip()] if "location" in call else []
        row += [cells[2]] if "node" in call else []
        row += [cells[3]] if "baud" in call else []
        expected.append(row + cells[4:] + ["%d calls" % call["calls"] if call["calls"] > 1 else ""])
    return expected


def bulletin_rows(text_path):
    """The rows a terminal page shows: the plain text's (--text), the title
    one column further right as the ANSI bulletin has it."""
    rows = open(text_path, encoding="utf-8").read().split("\n")[:-1]
    return [" " + rows[0]] + rows[1:]


def start_browser():
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service

    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    profile = tempfile.mkdtemp(prefix="vd-chromium-")
    for argument in ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     "--hide-scrollbars", "--user-data-dir=" + profile]:
        options.add_argument(argument)
    try:
        driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
    except Exception:
        shutil.rmtree(profile, ignore_errors=True)
        raise
    # Generous: a loaded machine is slow, never wrong.
    driver.set_script_timeout(180)
    driver.set_page_load_timeout(180)
    return driver, profile


def set_size(driver, width, height):
    # Below a desktop's width the page is shown as a phone shows it, with
    # its viewport meta tag in force.
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": width < 1024})


def set_scheme(driver, scheme):
    driver.execute_cdp_cmd("Emulation.setEmulatedMedia",
                           {"features": [{"name": "prefers-color-scheme", "value": scheme}]})


def set_text_size(driver, percent):
    driver.execute_cdp_cmd("Page.setFontSizes",
                           {"fontSizes": {"standard": round(16 * percent / 100), "fixed": round(13 * percent / 100)}})


AXE_SCRIPT = r"""
const done = arguments[arguments.length - 1];
axe.run(document, {resultTypes: ["violations"]})
  .then(r => done(r.violations.map(v => [v.id, v.nodes.length, v.nodes[0].failureSummary.split("\n").slice(0, 2).join(" ")])))
  .catch(e => done([["axe-error", 0, String(e)]]));
"""


def check_screen(driver, case, checks, note, lowest):
    expected_callers = page_callers(case["asc"], case["json"]) if "cells" in checks else None
    expected_network = asc_network(case["net"]) if case.get("net") and "network" in checks else None
    for text_size in TEXT_SIZES:
        set_text_size(driver, text_size)
        for scheme in SCHEMES:
            set_scheme(driver, scheme)
            for width, height in SIZES:
                where = "%s, %dx%d, %d %% text" % (scheme, width, height, text_size)
                set_size(driver, width, height)
                result = driver.execute_script(CHECK_SCRIPT, width, MIN_CONTRAST)
                for fault in result["faults"]:
                    kind = fault.split(":")[0].split(" ")[0]
                    if kind in checks:
                        note(kind, "%s (%s)" % (fault, where))
                if result["texts"] == 0 and "contrast" in checks:
                    note("contrast", "contrast: no text found (%s)" % where)
                if result["viewport"] != width:
                    note("overflow", "overflow: the viewport is %d pixels wide, not %d" % (result["viewport"], width))
                if not case.get("expect") and result["lowest"] < lowest.get(scheme, (21, ""))[0]:
                    lowest[scheme] = (result["lowest"], "%s: %s (%d %% text)" % (case["name"], result["lowestWhat"], text_size))
                if expected_network is not None:
                    fault = network_faults(result["network"], expected_network)
                    if fault:
                        note("network", "%s (%s)" % (fault, where))
                if expected_callers is not None and result["callers"] != expected_callers:
                    got = result["callers"]
                    diff = next((i for i in range(max(len(got), len(expected_callers)))
                                 if i >= len(got) or i >= len(expected_callers) or got[i] != expected_callers[i]), None)
                    note("cells", "cells: row %s is %r, the bulletin says %r (%s)" % (
                        diff + 1, got[diff] if diff < len(got) else None,
                        expected_callers[diff] if diff < len(expected_callers) else None, where))
        set_scheme(driver, "light")
        for width in SWEEP:
            set_size(driver, width, 800)
            wide = driver.execute_script("return document.documentElement.scrollWidth")
            if wide > width:
                note("overflow", "overflow: %d pixels wide in a viewport of %d (%d %% text)" % (wide, width, text_size))
    set_text_size(driver, 100)


def check_names(driver, note):
    from selenium.webdriver.common.by import By

    # On a phone the tables are laid out as blocks: they must still be
    # read as tables with their captions.
    for width in (390, 1280):
        set_size(driver, width, 800)
        named = [(h, h) for h in driver.find_elements(By.CSS_SELECTOR, "h1, h2, h3, h4, h5, h6")]
        for table in driver.find_elements(By.CSS_SELECTOR, "table"):
            named += [(table, caption) for caption in table.find_elements(By.CSS_SELECTOR, ":scope > caption")]
        for element, text_of in named:
            text = " ".join(text_of.get_attribute("textContent").split())
            name = " ".join(element.accessible_name.split())
            if name != text:
                note("name", "name: the %s %r is read as %r (%d pixels)" % (element.tag_name, text, name, width))


# Runs in the page: the bulletin's block selected whole, as a reader
# copying it would, and its text as the selection gives it.
SELECTED_SCRIPT = r"""
const block = document.querySelector("pre");
if (!block) return null;
const selection = getSelection();
selection.selectAllChildren(block);
const text = selection.toString();
selection.removeAllRanges();
return text;
"""


def accessible_text(driver):
    """The text a screen reader reads inside the page's pre block: the names
    of the accessibility tree's text nodes below it that are not ignored."""
    document = driver.execute_cdp_cmd("DOM.getDocument", {"depth": 0})
    found = driver.execute_cdp_cmd("DOM.querySelector", {"nodeId": document["root"]["nodeId"], "selector": "pre"})
    if not found.get("nodeId"):
        return ""
    block = driver.execute_cdp_cmd("DOM.describeNode", {"nodeId": found["nodeId"]})["node"]["backendNodeId"]
    nodes = driver.execute_cdp_cmd("Accessibility.getFullAXTree", {})["nodes"]
    by_id = {node["nodeId"]: node for node in nodes}
    top = [node for node in nodes if node.get("backendDOMNodeId") == block]
    if not top or top[0].get("ignored"):
        return ""
    out = []

    def walk(node):
        if node.get("ignored"):
            return
        if node.get("role", {}).get("value") == "StaticText":
            out.append(node.get("name", {}).get("value", ""))
            return
        for child in node.get("childIds", []):
            if child in by_id:
                walk(by_id[child])

    walk(top[0])
    return "".join(out)


def check_text(driver, case, note):
    rows = bulletin_rows(case["text"])
    expected = "\n".join(rows)
    selected = driver.execute_script(SELECTED_SCRIPT)
    if selected is None:
        note("text", "text: no bulletin block on the page")
        return
    if selected.rstrip("\n") != expected:
        lines = selected.rstrip("\n").split("\n")
        row = next((i for i in range(max(len(lines), len(rows))) if i >= len(lines) or i >= len(rows) or lines[i] != rows[i]), 0)
        note("text", "text: selected, row %d reads %r, the bulletin %r" % (
            row + 1, lines[row] if row < len(lines) else None, rows[row] if row < len(rows) else None))
    read = "".join(accessible_text(driver).split())
    if read != "".join(expected.split()):
        wanted = "".join(expected.split())
        at = next((i for i in range(max(len(read), len(wanted))) if i >= len(read) or i >= len(wanted) or read[i] != wanted[i]), 0)
        note("text", "text: a screen reader reads %r where the bulletin has %r" % (read[max(0, at - 10):at + 20],
                                                                                 wanted[max(0, at - 10):at + 20]))


def check_axe(driver, axe, note):
    for text_size in AXE_TEXT_SIZES:
        set_text_size(driver, text_size)
        for scheme in SCHEMES:
            set_scheme(driver, scheme)
            for width in AXE_WIDTHS:
                set_size(driver, width, 800)
                driver.execute_script(axe)
                for rule, nodes, summary in driver.execute_async_script(AXE_SCRIPT):
                    note("axe:" + rule, "axe %s: %d elements; %s (%s, %d pixels, %d %% text)" % (
                        rule, nodes, summary, scheme, width, text_size))
    set_text_size(driver, 100)


class Recorder(http.server.SimpleHTTPRequestHandler):
    """Serves one directory and records every path asked for."""

    def log_message(self, format, *args):
        self.server.asked.append(self.path)


def check_requests(driver, case, note):
    # A server of the case's own: a browser asks each origin for its icon
    # only once.
    directory = os.path.dirname(os.path.abspath(case["page"]))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Recorder, directory=directory))
    server.asked = []
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    try:
        page = "/" + os.path.basename(case["page"])
        driver.get("http://127.0.0.1:%d%s" % (server.server_address[1], page))
        waited = time.monotonic()
        while time.monotonic() - waited < ICON_WAIT and all(p == page for p in server.asked):
            time.sleep(0.02)
        for path in server.asked:
            if path != page:
                note("requests", "requests: the page made the browser ask for %s" % path)
    finally:
        server.shutdown()
        server.server_close()
        driver.get("about:blank")


CLOCK = re.compile(r"^\d\d:\d\d$")
# Runs in the page: the head of its (first) table of calls as print shows
# it, in upper case.
PRINT_HEAD_SCRIPT = r"""
const head = document.querySelector("table.calls thead") || document.querySelector("thead");
return head ? [...head.querySelectorAll("th")].map(th => th.textContent.toUpperCase()).join(" ") : "";
"""


def luminance(rgb):
    lin = [v / 255 / 12.92 if v / 255 <= 0.04045 else ((v / 255 + 0.055) / 1.055) ** 2.4 for v in rgb]
    return 0.2126 * lin[0] + 0.7152 * lin[1] + 0.0722 * lin[2]


def on_paper(rgb):
    """The contrast of a colour on white paper."""
    return 1.05 / (luminance(rgb) + 0.05)


def print_lines(page):
    """The lines of a PDF page, top to bottom, nothing clipped at the page's
    edge: each a list of its characters (x0, x1, char, rgb, bold), left to
    right, blanks included."""
    import fitz

    rows = {}
    flags = fitz.TEXTFLAGS_RAWDICT & ~fitz.TEXT_MEDIABOX_CLIP
    for block in page.get_text("rawdict", flags=flags)["blocks"]:
        for line in block.get("lines", []):
            for span in line["spans"]:
                colour = span["color"]
                rgb = (colour >> 16 & 255, colour >> 8 & 255, colour & 255)
                bold = bool(span["flags"] & 16) or "Bold" in span["font"]
                for char in span["chars"]:
                    rows.setdefault(round(char["origin"][1]), []).append(
                        (char["bbox"][0], char["bbox"][2], char["c"], rgb, bold))
    return [sorted(rows[y]) for y in sorted(rows)]


def words(chars):
    """The words of a line: (x0, text), split at blanks and where the
    characters leave a gap (between the cells of a table)."""
    out, blank = [], True
    for x0, x1, c, _, _ in chars:
        if c.isspace():
            blank = True
        elif not blank and x0 - out[-1][2] <= 2.5:
            out[-1][1] += c
            out[-1][2] = x1
        else:
            out.append([x0, c, x1])
            blank = False
    return [(x0, text) for x0, text, _ in out]


# Runs in the page: the font size, in CSS pixels, of its largest text.
LARGEST_TEXT_SCRIPT = r"""
let largest = 0;
for (const element of document.body.querySelectorAll("*"))
  for (const node of element.childNodes)
    if (node.nodeType === Node.TEXT_NODE && node.textContent.trim() && element.checkVisibility())
      largest = Math.max(largest, parseFloat(getComputedStyle(element).fontSize));
return largest;
"""


def largest_text(pdf):
    """The size, in points, of the largest text in a print (PDF bytes)."""
    import fitz

    sizes = [span["size"] for page in fitz.open(stream=pdf, filetype="pdf")
             for block in page.get_text("dict")["blocks"] for line in block.get("lines", []) for span in line["spans"]]
    return max(sizes, default=0)


def print_faults(pdf, calls, most_sheets, unshrunk, head):
    """What is wrong with a print (PDF bytes) of a page of calls: a line
    with two times, a log-on and a log-off, is a call. unshrunk: the size,
    in points, of the largest text as the style sheet for print sets it;
    head: the words of the calls table's head, the columns the page
    shows."""
    import fitz

    faults = []
    document = fitz.open(stream=pdf, filetype="pdf")
    if largest_text(pdf) < unshrunk * 0.99:
        faults.append(("print:edge", "made smaller to fit the paper: its largest text %.1f points, not %.1f" % (
            largest_text(pdf), unshrunk)))
    done, dashes, printed = [], [], 0
    for number, page in enumerate(document, 1):
        activities = None  # from "DID" to the "LOG" of log-on, in the table's head
        for chars in print_lines(page):
            line = words(chars)
            if " ".join(text for _, text in line) == head:
                did = [text for _, text in line].index("DID")
                activities = (line[did][0] - 2, line[did + 2][0] - 2)
            chars = [char for char in chars if not char[2].isspace()]
            for x0, x1, c, rgb, bold in chars:
                if x1 > page.rect.width + 0.5 or x0 < -0.5:
                    faults.append(("print:edge", "%r past the edge of sheet %d" % (c, number)))
            # Its log-on and log-off: two times (the axis of the History
            # section's hours has three).
            call = sum(1 for _, text in line if CLOCK.match(text)) == 2
            if call:
                printed += 1
                if activities is None:
                    faults.append(("print:head", "a call on sheet %d without the table's head above it" % number))
            for x0, x1, c, rgb, bold in chars:
                activity = call and activities is not None and activities[0] <= x0 < activities[1]
                if activity and c == "-":
                    dashes.append(luminance(rgb))
                    continue
                if activity:
                    done.append((luminance(rgb), bold))
                if on_paper(rgb) < MIN_CONTRAST:
                    faults.append(("print:contrast", "%r at %.2f:1 on sheet %d" % (c, on_paper(rgb), number)))
    if printed and not done and not dashes:
        faults.append(("print:done", "no activity found on paper"))
    if printed != calls:
        faults.append(("print:calls", "%d calls on paper, %d in the bulletin" % (printed, calls)))
    if not all(bold for _, bold in done):
        faults.append(("print:done", "a letter of an activity done is not bold"))
    if done and dashes and max(l for l, _ in done) >= min(dashes):
        faults.append(("print:done", "an activity done (luminance %.3f) is not darker than every dash (%.3f)" % (
            max(l for l, _ in done), min(dashes))))
    if most_sheets is not None and document.page_count > most_sheets:
        faults.append(("print:sheets", "%d sheets, more than %d" % (document.page_count, most_sheets)))
    return faults, document.page_count


def print_pdf(driver, paper):
    pdf = driver.execute_cdp_cmd("Page.printToPDF", {"paperWidth": paper[0], "paperHeight": paper[1]})
    return base64.b64decode(pdf["data"])


def check_print(driver, case, note, sheets):
    calls = len(asc_callers(case["asc"])) if case.get("asc") else 0
    driver.get("file://" + os.path.abspath(case["page"]))
    head = driver.execute_script(PRINT_HEAD_SCRIPT)
    for scheme in SCHEMES:
        set_scheme(driver, scheme)
        pdf = print_pdf(driver, A4_INCHES)
        # The page laid out for print on A4 as the browser would lay it out
        # without making it smaller.
        driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {
            "media": "print", "features": [{"name": "prefers-color-scheme", "value": scheme}]})
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                               {"width": A4_PRINT_WIDTH, "height": 1000, "deviceScaleFactor": 1, "mobile": False})
        unshrunk = driver.execute_script(LARGEST_TEXT_SCRIPT) * 0.75
        driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": ""})
        set_size(driver, 1280, 800)
        faults, count = print_faults(pdf, calls, case.get("pages"), unshrunk, head)
        for kind, fault in faults:
            note(kind, "%s: %s (%s)" % (kind, fault, scheme))
        sheets.append("%s %s %d" % (case["name"], scheme, count))


def check_case(driver, case, axe, lowest, sheets):
    found = {}  # kind -> first message

    def note(kind, message):
        found.setdefault(kind, message)

    checks = case.get("checks", PAGE_CHECKS)
    if "requests" in checks:
        check_requests(driver, case, note)
    driver.get("file://" + os.path.abspath(case["page"]))
    if {"overflow", "hidden", "contrast", "cells", "network"} & set(checks):
        check_screen(driver, case, checks, note, lowest)
    if "name" in checks:
        check_names(driver, note)
    if "text" in checks:
        check_text(driver, case, note)
    if "axe" in checks:
        check_axe(driver, axe, note)
    if "print" in checks:
        check_print(driver, case, note, sheets)
    set_scheme(driver, "light")
    return found


def run_manifest(path, check=None):
    """Each case of the manifest checked by check (check_case, with axe-core
    and the print check, unless given); check notes the lowest contrasts it
    finds in its last argument."""
    manifest = json.load(open(path))
    axe = open(manifest["axe"]).read() if manifest.get("axe") else None
    started = time.monotonic()
    try:
        driver, profile = start_browser()
    except Exception as error:  # the browser, its driver or selenium missing
        print("NO BROWSER %s" % str(error).strip().splitlines()[0] if str(error).strip() else type(error).__name__)
        return 2
    ok = True
    lowest = {}
    sheets = []
    try:
        for case in manifest["cases"]:
            found = check(driver, case, lowest) if check else check_case(driver, case, axe, lowest, sheets)
            expected = set(case.get("expect", []))
            allowed = set(case.get("allow", []))
            good = set(found) - allowed == expected - allowed
            ok = ok and good
            print("%s %s: %s" % ("PASS" if good else "FAIL", case["name"],
                                 "no fault" if not found else "found " + ", ".join(sorted(found))))
            if not good:
                for kind in sorted(set(found) - expected - allowed):
                    print("  unexpected: " + found[kind])
                for kind in sorted(expected - set(found) - allowed):
                    print("  not found: " + kind)
    finally:
        driver.quit()
        shutil.rmtree(profile, ignore_errors=True)
    for what in sorted(lowest):
        print("LOWEST CONTRAST %s %.2f (%s)" % (what, lowest[what][0], lowest[what][1]))
    for line in sheets:
        print("SHEETS " + line)
    print("SECONDS %.1f" % (time.monotonic() - started))
    return 0 if ok else 1


# The README's pictures: a phone in the dark, a desktop in the light, the
# whole page but for its History section; and the network's section and
# the History section on their own, where the page has them.
SHOTS = [("page-phone.png", 390, "dark", None), ("page-desktop.png", 1280, "light", None),
         ("page-network.png", 1024, "light", "section.network"),
         ("history-phone.png", 390, "dark", ".history"), ("history-desktop.png", 1280, "light", ".history")]


def shots(page, directory):
    """The page as SHOTS says: whole but for its History section, or the
    part of it named."""
    from selenium.webdriver.common.by import By

    driver, profile = start_browser()
    try:
        for name, width, scheme, part in SHOTS:
            driver.get("file://" + os.path.abspath(page))
            if part is None:
                driver.execute_script("for (const e of document.querySelectorAll('.history')) e.remove()")
            set_scheme(driver, scheme)
            set_size(driver, width, 800)
            height = driver.execute_script("return document.documentElement.scrollHeight")
            set_size(driver, width, height)
            target = os.path.join(directory, name)
            if part is None:
                driver.save_screenshot(target)
            elif driver.find_elements(By.CSS_SELECTOR, part):
                driver.find_element(By.CSS_SELECTOR, part).screenshot(target)
            else:
                continue
            print(target)
    finally:
        driver.quit()
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "--shots":
        shots(sys.argv[2], sys.argv[3])
    elif len(sys.argv) == 2:
        sys.exit(run_manifest(sys.argv[1]))
    else:
        print(__doc__)
        sys.exit(64)
