#!/bin/sh
# Lays out the sample BBS described in sample-bbs.txt in a new directory,
# as a BBS under an emulator keeps it, with its view of the network's data
# echo (sample-network.txt), converts its configuration of release 0.31
# (vardo031.cfg) with vdconv, makes up a year of the board's history with
# vdbbs, and writes its bulletins, the network's and the history's, web
# pages and JSON with vardo:
#   sample-board.sh [DIR]      DIR: a directory not there yet (default sample-board)
# The files are taken from beside this script; the programs from the PATH,
# or from the directory VARDO_BIN names.
#
# What it makes in DIR:
#   drive_c/            drive C: of the configuration (VARDO_DRIVE_C)
#   drive_c/EZY/        C:\EZY: the call logs TODAY.BBS and YESTER.BBS and
#                       the system record SYSINFO.BBS
#   drive_c/EZY/USERBASE/  the user base, USERS.BBS and USERSEXT.BBS
#   drive_c/EZY/TXT/    the bulletins LASTCALL.ASC, .ANS and .AVT, the
#                       network's LASTNET.ASC, .ANS and .AVT, and the
#                       history's HISTORY.ASC, .ANS and .AVT
#   msgs/               the JAM base of the data echo, fsx_dat.jhr, .jdt, ...
#   VARDO.CFG           the configuration (VARDOOLD.CFG: the old text)
#   VARDO.INI           the settings that read the network's callers
#   VARDO.DB            the history: a made-up year of calls, and the logs'
#   lastcallers.html, lastcallers-terminal.html, lastcallers.json
set -eu
here=$(cd "$(dirname "$0")" && pwd)
board=${1:-sample-board}
bin=${VARDO_BIN:+$VARDO_BIN/}

if [ -e "$board" ]; then
  echo "$board is there already: name a new directory" >&2
  exit 1
fi
mkdir -p "$board/drive_c/EZY/USERBASE" "$board/drive_c/EZY/TXT"
board=$(cd "$board" && pwd)

"${bin}vdbbs" build "$here/sample-bbs.txt" "$board/new"
mv "$board/new/TODAY.BBS" "$board/new/YESTER.BBS" "$board/new/SYSINFO.BBS" "$board/drive_c/EZY/"
mv "$board/new/USERS.BBS" "$board/new/USERSEXT.BBS" "$board/drive_c/EZY/USERBASE/"
rmdir "$board/new"
# The calls other boards posted, tossed into the board's base a little
# before the run.
"${bin}vdbbs" build "$here/sample-network.txt" "$board/msgs"
# The BBS wrote each log at its last call, and renamed yesterday's at
# midnight, which kept its time: the web page takes the days from them.
touch -d "16:33 today" "$board/drive_c/EZY/TODAY.BBS"
touch -d "22:07 yesterday" "$board/drive_c/EZY/YESTER.BBS"

# The old release kept its configuration as DOS text: lines end in CR LF.
sed 's/$/\r/' "$here/vardo031.cfg" > "$board/VARDO.CFG"
cd "$board"
"${bin}vdconv"
printf '%s\n' '[board]' 'name = The Sample BBS' '[interbbs]' 'area = msgs/fsx_dat' 'read = yes' > VARDO.INI
# A year of calls before the logs' two days, for the history's charts.
"${bin}vdbbs" history "$board/VARDO.DB" 365 >/dev/null
VARDO_DRIVE_C="$board/drive_c" "${bin}vardo" --title "The Sample BBS" --network-bulletin --html "$board/lastcallers.html" \
  --html-terminal "$board/lastcallers-terminal.html" --json "$board/lastcallers.json" --history --history-bulletin
