#!/usr/bin/env bash
# Installs the Debian packages that one job needs, and no more (for the
# tests also the Latin-1 locale the editor's character-set tests run in):
#   build  the programs and tools (make, make demo)      the default
#   deb    the binary package (make deb)
#   test   every test, the sanitizer and fuzz builds and the package checks (make test)
# As root it installs what is missing; otherwise it names the packages to
# install. Elsewhere than on Debian it names them and leaves the rest to you.
set -euo pipefail

# libsqlite3-dev: the call history (VARDO.DB).
build=(cmake ninja-build g++ libncurses-dev libsqlite3-dev)
deb=("${build[@]}" build-essential debhelper)
# python3-html5lib: the tests read the web page back with a strict HTML5 parser;
# chromium, chromium-driver, python3-selenium: and look at it in a real browser.
# clang-format: the include order of every source (scripts/check-includes.sh).
# sqlite3: the history tests read and lock VARDO.DB as a sysop's own reader would.
test=("${deb[@]}" clang clang-format libclang-rt-14-dev libgtest-dev tmux ncurses-term
      lintian man-db systemd python3 python3-html5lib locales sqlite3
      chromium chromium-driver python3-selenium)
latin1_locale=de_DE.ISO-8859-1

# The lean jobs leave out what Debian merely recommends (documentation,
# extra compilers); the tests keep the usual set.
apt_options=(--no-install-recommends)
case "${1:-build}" in
  build) packages=("${build[@]}") ;;
  deb) packages=("${deb[@]}") ;;
  test) packages=("${test[@]}"); apt_options=() ;;
  *) echo "usage: $0 [build|deb|test]" >&2; exit 2 ;;
esac

if ! command -v dpkg-query >/dev/null || ! command -v apt-get >/dev/null; then
  echo "Not a Debian system: make sure the equivalents of these Debian packages are installed:" >&2
  echo "  ${packages[*]}" >&2
  exit 0
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# locale -a lists the locale as de_DE.iso88591.
need_locale=0
if [ "${1:-build}" = test ]; then
  need_locale=1
  if command -v locale >/dev/null && locale -a 2>/dev/null | grep -qix 'de_DE\.iso88591'; then need_locale=0; fi
fi
[ ${#missing[@]} -eq 0 ] && [ $need_locale -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  [ ${#missing[@]} -gt 0 ] && {
    echo "Missing packages: ${missing[*]}" >&2
    echo "Install them with: sudo apt-get install ${missing[*]}" >&2
  }
  [ $need_locale -eq 1 ] && echo "Missing locale: make it with: sudo localedef -i de_DE -f ISO-8859-1 $latin1_locale" >&2
  exit 1
fi
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${apt_options[@]}" "${missing[@]}"
fi
if [ $need_locale -eq 1 ]; then
  localedef -i de_DE -f ISO-8859-1 "$latin1_locale"
fi
