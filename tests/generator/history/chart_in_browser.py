#!/usr/bin/env python3
"""Opens pages of the history's charts in headless Chromium (through
page_in_browser.py's session) and checks them as a reader sees them, at
phone, tablet and desktop widths, light and dark, with the reader's text
size at 100, 150 and 200 %:

  overflow  nothing scrolls sideways (at any width from 320 to 1280 pixels)
  contrast  every text reads at 4.5:1 against what it is drawn on
            (page_in_browser.py's own check)
  bars      every bar of a drawing stands out at 3:1 against the page

    chart_in_browser.py MANIFEST   {"cases": [{"name", "page", "expect": [...]}]}

Prints one line per case; exits 0 when every case shows exactly the faults
expected, 1 otherwise, 2 when no browser could be started.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import page_in_browser as browser  # noqa: E402

TEXT_SIZES = [100, 150, 200]
MIN_BAR_CONTRAST = 3.0

# The bars against the page's own background (the charts draw on it).
BAR_SCRIPT = r"""
const minimum = arguments[0];
const parse = (c) => { const m = c.match(/rgba?\(([\d.]+),\s*([\d.]+),\s*([\d.]+)/); return m ? [+m[1], +m[2], +m[3]] : null; };
const luminance = (c) => {
  const lin = c.map(v => { v /= 255; return v <= 0.04045 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4); });
  return 0.2126 * lin[0] + 0.7152 * lin[1] + 0.0722 * lin[2];
};
const ratio = (a, b) => { const x = luminance(a), y = luminance(b); return (Math.max(x, y) + 0.05) / (Math.min(x, y) + 0.05); };
const page = parse(getComputedStyle(document.documentElement).backgroundColor);
const faults = [];
let lowest = 21, bars = 0;
for (const rect of document.querySelectorAll("svg rect")) {
  const fill = parse(getComputedStyle(rect).fill);
  const box = rect.getBoundingClientRect();
  bars++;
  if (!fill) { faults.push("bars: a bar without a colour"); continue; }
  const value = ratio(fill, page);
  lowest = Math.min(lowest, value);
  if (value < minimum) faults.push("bars: contrast " + value.toFixed(2) + " of a bar (" + getComputedStyle(rect).fill + ")");
  if (box.right > document.documentElement.clientWidth + 0.5) faults.push("overflow: a bar beyond the screen's edge");
}
return {faults: faults, lowest: lowest, bars: bars};
"""


def set_text_size(driver, percent):
    # A reader's text size is the browser's own setting (page_in_browser.py
    # sets it): every rem and em of the page follows it, media queries too.
    browser.set_text_size(driver, percent)


def check_case(driver, case, lowest):
    found = {}

    def note(message):
        found.setdefault(message.split(":")[0].split(" ")[0], message)

    driver.get("file://" + os.path.abspath(case["page"]))
    for percent in TEXT_SIZES:
        set_text_size(driver, percent)
        for scheme in browser.SCHEMES:
            browser.set_scheme(driver, scheme)
            for width, height in browser.SIZES:
                browser.set_size(driver, width, height)
                where = "%s, %dx%d, %d %%" % (scheme, width, height, percent)
                texts = driver.execute_script(browser.CHECK_SCRIPT, width, browser.MIN_CONTRAST)
                for fault in texts["faults"]:
                    note("%s (%s)" % (fault, where))
                bars = driver.execute_script(BAR_SCRIPT, MIN_BAR_CONTRAST)
                for fault in bars["faults"]:
                    note("%s (%s)" % (fault, where))
                if bars["bars"] == 0:
                    note("bars: no bar found (%s)" % where)
                if not case.get("expect"):
                    for what, value in (("text", texts["lowest"]), ("bars", bars["lowest"])):
                        if value < lowest.get(what, (21, ""))[0]:
                            lowest[what] = (value, "%s, %s" % (case["name"], where))
        browser.set_scheme(driver, "light")
        for width in browser.SWEEP:
            browser.set_size(driver, width, 800)
            wide = driver.execute_script("return document.documentElement.scrollWidth")
            if wide > width:
                note("overflow: %d pixels wide in a viewport of %d at %d %%" % (wide, width, percent))
    set_text_size(driver, 100)
    return found


if __name__ == "__main__":
    if len(sys.argv) == 2:
        sys.exit(browser.run_manifest(sys.argv[1], check_case))
    else:
        print(__doc__)
        sys.exit(64)
