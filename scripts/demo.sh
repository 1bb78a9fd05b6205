#!/usr/bin/env bash
# Lays out the sample BBS under BUILD/demo/, converts the sample release-0.31
# configuration with vdconv, runs vardo there and shows the ANSI bulletin.
#   scripts/demo.sh [BUILD/bin]   the programs to run (default build-release/bin)
# The demo goes beside them, to BUILD/demo.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "${1:-$root/build-release/bin}" && pwd)
demo="$(dirname "$bin")/demo"

rm -rf "$demo"
mkdir -p "$demo/drive_c/EZY/USERBASE" "$demo/drive_c/EZY/TXT"
# The BBS lives on drive C: of the configuration; here that is a folder.
export VARDO_DRIVE_C="$demo/drive_c"

"$bin/vdbbs" build "$root/demo/sample-bbs.txt" "$demo/bbs"
mv "$demo/bbs/TODAY.BBS" "$demo/bbs/YESTER.BBS" "$demo/bbs/SYSINFO.BBS" "$demo/drive_c/EZY/"
mv "$demo/bbs/USERS.BBS" "$demo/bbs/USERSEXT.BBS" "$demo/drive_c/EZY/USERBASE/"
rmdir "$demo/bbs"
# The BBS wrote each log at its last call, and renamed yesterday's at
# midnight, which kept its time: the web page takes the days from them.
touch -d "16:33 today" "$demo/drive_c/EZY/TODAY.BBS"
touch -d "22:07 yesterday" "$demo/drive_c/EZY/YESTER.BBS"

# The old release kept its configuration as DOS text: lines end in CR LF.
sed 's/$/\r/' "$root/demo/vardo031.cfg" > "$demo/VARDO.CFG"
cd "$demo"
"$bin/vdconv"
"$bin/vardo" --title "The Sample BBS" --html "$demo/lastcallers.html" \
  --html-terminal "$demo/lastcallers-terminal.html" --json "$demo/lastcallers.json"

echo
echo "LASTCALL.ANS as a caller with an ANSI terminal sees it:"
iconv -f CP437 -t UTF-8 "$demo/drive_c/EZY/TXT/LASTCALL.ANS" | sed 's/\x1b\[2J//; s/\x01$//'
printf '\033[0m\n\n'
echo "All three bulletins: $demo/drive_c/EZY/TXT/"
echo "The web page: $demo/lastcallers.html (the terminal look: lastcallers-terminal.html)"
echo "For programs: $demo/lastcallers.json"
