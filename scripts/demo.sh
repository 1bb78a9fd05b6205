#!/usr/bin/env bash
# Lays out the sample BBS under BUILD/demo/ (demo/sample-board.sh, which the
# package installs as an example too), converts the sample release-0.31
# configuration with vdconv, makes up a year of its history, runs vardo
# there and shows the ANSI bulletin.
#   scripts/demo.sh [BUILD/bin]   the programs to run (default build-release/bin)
# The demo goes beside them, to BUILD/demo.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "${1:-$root/build-release/bin}" && pwd)
demo="$(dirname "$bin")/demo"

rm -rf "$demo"
VARDO_BIN="$bin" "$root/demo/sample-board.sh" "$demo"

echo
echo "LASTCALL.ANS as a caller with an ANSI terminal sees it:"
iconv -f CP437 -t UTF-8 "$demo/drive_c/EZY/TXT/LASTCALL.ANS" | sed 's/\x1b\[2J//; s/\x01$//'
printf '\033[0m\n\n'
echo "LASTNET.ANS, the network's callers:"
iconv -f CP437 -t UTF-8 "$demo/drive_c/EZY/TXT/LASTNET.ANS" | sed 's/\x1b\[2J//; s/\x01$//'
printf '\033[0m\n\n'
echo "All nine bulletins: $demo/drive_c/EZY/TXT/"
echo "The web page: $demo/lastcallers.html (the terminal look: lastcallers-terminal.html)"
echo "For programs: $demo/lastcallers.json"
echo "The history: $demo/VARDO.DB (sqlite3 -readonly), its bulletins HISTORY.ASC, .ANS and .AVT beside them"
