#!/usr/bin/env python3
"""Opens the callers pages in headless Chromium through WebDriver and checks
them as a reader would see them, at phone, tablet and desktop widths, in
the light and the dark scheme:

  overflow  nothing scrolls sideways: the document is no wider than the
            viewport (and no wider at any width from 320 to 1280 pixels);
  hidden    every caller's name, location and times are on the screen, not
            cut off, not hidden;
  contrast  every text (pseudo-elements included) has a contrast of at
            least 4.5:1 against the background it is drawn on;
  cells     the table's cells are the callers of the plain bulletin
            (LASTCALL.ASC), row for row and column for column.

    page_in_browser.py MANIFEST       check the pages the manifest names
    page_in_browser.py --shots PAGE DIR   the README's screenshots (SHOTS)

The manifest is JSON: {"cases": [{"name": ..., "page": path, "asc": path
or null, "expect": ["overflow", ...] (the faults the page must show; none
for a good page)}]}. Prints one line per case and what it found, then the
lowest contrast in each scheme among the good pages; exits 0 when every
case shows exactly the faults expected, 1 otherwise, 2 when no browser
could be started. One browser session serves every case.
"""
import json
import os
import shutil
import sys
import tempfile
import time

SIZES = [(320, 640), (390, 844), (768, 1024), (1280, 800)]
SWEEP = range(320, 1281, 40)
SCHEMES = ["light", "dark"]
MIN_CONTRAST = 4.5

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
for (const row of document.querySelectorAll("table.calls tbody tr")) {
  const cells = [...row.children];
  if (!row.querySelector("td")) continue;
  callers.push(cells.map(c => c.textContent.trim()));
  // name, location, log-on, log-off
  for (const cell of [cells[0], cells[1], cells[5], cells[6]]) {
    if (!cell) continue;
    const r = cell.getBoundingClientRect();
    const what = JSON.stringify(cell.textContent.slice(0, 30));
    if (!shown(cell) || r.width < 1 || r.height < 1) faults.push("hidden: " + what + " is not shown");
    else if (r.left < -0.5 || r.right > width + 0.5) faults.push("hidden: " + what + " is off the screen");
    else if (cell.scrollWidth > cell.clientWidth + 1) faults.push("hidden: " + what + " is cut off");
  }
}
return {faults: faults, lowest: lowest, lowestWhat: lowestWhat, texts: texts, callers: callers,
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


def check_case(driver, case, lowest):
    found = {}  # kind -> first message
    def note(message):
        kind = message.split(":")[0].split(" ")[0]
        found.setdefault(kind, message)

    expected_callers = asc_callers(case["asc"]) if case.get("asc") else None
    driver.get("file://" + os.path.abspath(case["page"]))
    for scheme in SCHEMES:
        set_scheme(driver, scheme)
        for width, height in SIZES:
            set_size(driver, width, height)
            result = driver.execute_script(CHECK_SCRIPT, width, MIN_CONTRAST)
            for fault in result["faults"]:
                note("%s (%s, %dx%d)" % (fault, scheme, width, height))
            if result["texts"] == 0:
                note("contrast: no text found (%s, %dx%d)" % (scheme, width, height))
            if result["viewport"] != width:
                note("overflow: the viewport is %d pixels wide, not %d" % (result["viewport"], width))
            if not case.get("expect") and result["lowest"] < lowest.get(scheme, (21, ""))[0]:
                lowest[scheme] = (result["lowest"], "%s: %s" % (case["name"], result["lowestWhat"]))
            if expected_callers is not None and result["callers"] != expected_callers:
                got = result["callers"]
                diff = next((i for i in range(max(len(got), len(expected_callers)))
                             if i >= len(got) or i >= len(expected_callers) or got[i] != expected_callers[i]), None)
                note("cells: row %s is %r, the bulletin says %r (%s, %dx%d)" % (
                    diff + 1, got[diff] if diff < len(got) else None,
                    expected_callers[diff] if diff < len(expected_callers) else None, scheme, width, height))
    set_scheme(driver, "light")
    for width in SWEEP:
        set_size(driver, width, 800)
        wide = driver.execute_script("return document.documentElement.scrollWidth")
        if wide > width:
            note("overflow: %d pixels wide in a viewport of %d" % (wide, width))
    return found


def run_manifest(path, check=None):
    """Each case of the manifest checked by check (check_case unless
    given); check notes the lowest contrasts it finds in its last argument."""
    check = check or check_case
    manifest = json.load(open(path))
    started = time.monotonic()
    try:
        driver, profile = start_browser()
    except Exception as error:  # the browser, its driver or selenium missing
        print("NO BROWSER %s" % str(error).strip().splitlines()[0] if str(error).strip() else type(error).__name__)
        return 2
    ok = True
    lowest = {}
    try:
        for case in manifest["cases"]:
            found = check(driver, case, lowest)
            expected = set(case.get("expect", []))
            good = set(found) == expected
            ok = ok and good
            print("%s %s: %s" % ("PASS" if good else "FAIL", case["name"],
                                 "no fault" if not found else "found " + ", ".join(sorted(found))))
            if not good:
                for kind in sorted(set(found) - expected):
                    print("  unexpected: " + found[kind])
                for kind in sorted(expected - set(found)):
                    print("  not found: " + kind)
    finally:
        driver.quit()
        shutil.rmtree(profile, ignore_errors=True)
    for what in sorted(lowest):
        print("LOWEST CONTRAST %s %.2f (%s)" % (what, lowest[what][0], lowest[what][1]))
    print("SECONDS %.1f" % (time.monotonic() - started))
    return 0 if ok else 1


# The README's pictures: a phone in the dark, a desktop in the light.
SHOTS = [("page-phone.png", 390, "dark"), ("page-desktop.png", 1280, "light")]


def shots(page, directory):
    """The page whole, as SHOTS says."""
    driver, profile = start_browser()
    try:
        driver.get("file://" + os.path.abspath(page))
        for name, width, scheme in SHOTS:
            set_scheme(driver, scheme)
            set_size(driver, width, 800)
            height = driver.execute_script("return document.documentElement.scrollHeight")
            set_size(driver, width, height)
            target = os.path.join(directory, name)
            driver.save_screenshot(target)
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
