#!/usr/bin/env bash
# Makes the README's pictures of the demo's web page (docs/page-phone.png,
# docs/page-desktop.png, its network's section, docs/page-network.png,
# and its History section, docs/history-phone.png, docs/history-desktop.png)
# with the browser the tests use: make demo first.
#   scripts/screenshots.sh [BUILD/demo]   the demo to show (default build-release/demo)
# pngquant, where installed, makes them a third of the size.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
demo=$(cd "${1:-$root/build-release/demo}" && pwd)

/usr/bin/python3 -B "$root/tests/generator/page_in_browser.py" --shots "$demo/lastcallers.html" "$root/docs"
if command -v pngquant >/dev/null; then
  for png in "$root"/docs/{page,history}-{phone,desktop}.png "$root/docs/page-network.png"; do
    pngquant --quality 60-90 --speed 1 --strip --force --output "$png" "$png"
  done
fi
ls -l "$root"/docs/{page,history}-{phone,desktop}.png "$root/docs/page-network.png"
