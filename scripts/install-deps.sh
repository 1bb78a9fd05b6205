#!/usr/bin/env bash
# Installs the Debian packages that one job needs, and no more (for the
# tests also the Latin-1 locale the editor's character-set tests run in,
# and the outside checkers of the web pages from npm):
#   build  the programs and tools (make, make demo)      the default
#   deb    the binary package (make deb)
#   test   every test, the sanitizer and fuzz builds and the package checks (make test)
# A second word, a Debian architecture other than this machine's (arm64,
# armhf), adds what a cross build for it needs: Debian's cross toolchain,
# the libraries below for that architecture (multiarch, which is turned on
# for it), and for test GoogleTest for it and the emulator that runs it.
# As root it installs what is missing; otherwise it names the packages to
# install. Elsewhere than on Debian it names them and leaves the rest to you.
set -euo pipefail

# The libraries the programs build against, as Debian's -dev packages,
# and pkg-config, which finds some of them; a cross build installs each
# for its architecture as well (NAME:arm64; pkg-config:arm64 is the
# aarch64-linux-gnu-pkg-config that reads that architecture's libraries),
# so a new library is one more word here (and in debian/control).
# libinih-dev: VARDO.INI is read with Debian's inih; libsqlite3-dev: the
# call history (VARDO.DB).
libraries=(libncurses-dev libinih-dev pkg-config libsqlite3-dev)
# What the test programs link besides, installed the same way.
test_libraries=(libgtest-dev)

build=(cmake ninja-build g++ "${libraries[@]}")
deb=("${build[@]}" build-essential debhelper)
# python3-html5lib: the tests read the web page back with a strict HTML5 parser;
# chromium, chromium-driver, python3-selenium: and look at it in a real browser.
# python3-fitz: and read its print (PDF); default-jre-headless: runs the Nu
# HTML Checker over every page the tests write.
# clang-format: the include order of every source (scripts/check-includes.sh).
# crashmail, binkd, qemu-user-static, libc6-armhf-cross: the InterBBS tests talk
# to a real tosser and mailer; the tosser's armhf build (see below) runs emulated.
# sqlite3: the history tests read and lock VARDO.DB as a sysop's own reader would.
test=("${deb[@]}" clang clang-format libclang-rt-14-dev "${test_libraries[@]}" tmux ncurses-term
      lintian man-db systemd python3 python3-html5lib locales sqlite3
      chromium chromium-driver python3-selenium python3-fitz default-jre-headless
      crashmail binkd qemu-user-static libc6-armhf-cross)
# npm, for the checkers below: Debian's, where no other is installed.
command -v npm >/dev/null || test+=(npm)
latin1_locale=de_DE.ISO-8859-1
# Debian's amd64 crashmail reads JAM header numbers as signed bytes; its armhf
# build reads and writes bases as the JAM document lays them out, so the tests
# unpack that one (never installed: only its files, run under qemu-arm-static).
armhf_root=/opt/vardo-test-tools/armhf
armhf_packages=(crashmail:armhf)
# The checkers of the web pages, at the versions tests/checkers/package-lock.json
# pins (axe-core, injected into Chromium; vnu-jar, the Nu HTML Checker), go
# into tests/checkers/node_modules, for no other program to use. Their own
# install scripts are not run: vnu-jar's would fetch a Java runtime, and
# Debian's is used.
checkers="$(cd "$(dirname "$0")/.." && pwd)/tests/checkers"

install_checkers() {
  [ "${1:-build}" = test ] || return 0
  # The same lock as at the last install: nothing to do.
  if cmp -s "$checkers/package-lock.json" "$checkers/node_modules/.installed-lock.json" 2>/dev/null; then return 0; fi
  if ! command -v npm >/dev/null; then
    echo "Missing: npm, to install the checkers in $checkers (Debian package npm)" >&2
    return 1
  fi
  (cd "$checkers" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
  cp "$checkers/package-lock.json" "$checkers/node_modules/.installed-lock.json"
}

# The lean jobs leave out what Debian merely recommends (documentation,
# extra compilers); the tests keep the usual set.
apt_options=(--no-install-recommends)
job=${1:-build}
case "$job" in
  build) packages=("${build[@]}") ;;
  deb) packages=("${deb[@]}") ;;
  test) packages=("${test[@]}"); apt_options=() ;;
  *) echo "usage: $0 [build|deb|test] [ARCH]" >&2; exit 2 ;;
esac

if ! command -v dpkg-query >/dev/null || ! command -v apt-get >/dev/null; then
  echo "Not a Debian system: make sure the equivalents of these Debian packages are installed:" >&2
  echo "  ${packages[*]}${2:+ (and a cross toolchain and libraries for $2)}" >&2
  exit 0
fi

# A cross build: the toolchain runs here, the libraries are the target's.
arch=${2:-}
[ "$arch" = "$(dpkg --print-architecture)" ] && arch=
add_arch=0
if [ -n "$arch" ]; then
  if ! [[ "$arch" =~ ^[a-z0-9][a-z0-9-]*$ ]] ||
     { command -v dpkg-architecture >/dev/null && ! dpkg-architecture -a "$arch" -qDEB_HOST_GNU_TYPE >/dev/null 2>&1; }; then
    echo "$0: $arch is not a Debian architecture" >&2
    exit 2
  fi
  # The package's dependencies are read off the target's own runtime
  # libraries (dpkg-shlibdeps): the C++ runtime is the one the cross
  # toolchain does not bring as a package of that architecture.
  packages+=("crossbuild-essential-$arch" "libstdc++6:$arch")
  cross_libraries=("${libraries[@]}")
  if [ "$job" = test ]; then
    cross_libraries+=("${test_libraries[@]}")
    packages+=(qemu-user-static)
  fi
  for p in "${cross_libraries[@]}"; do packages+=("$p:$arch"); done
  dpkg --print-foreign-architectures | grep -qx "$arch" || add_arch=1
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# locale -a lists the locale as de_DE.iso88591.
need_locale=0
if [ "$job" = test ]; then
  need_locale=1
  if command -v locale >/dev/null && locale -a 2>/dev/null | grep -qix 'de_DE\.iso88591'; then need_locale=0; fi
fi
need_armhf=0
if [ "${1:-build}" = test ] && [ ! -x "$armhf_root/usr/bin/crashmail" ]; then need_armhf=1; fi
if [ ${#missing[@]} -eq 0 ] && [ $need_locale -eq 0 ] && [ $need_armhf -eq 0 ]; then
  install_checkers "${1:-build}"
  exit
fi

if [ "$(id -u)" -ne 0 ]; then
  [ $add_arch -eq 1 ] && echo "Packages for $arch are not enabled: sudo dpkg --add-architecture $arch && sudo apt-get update" >&2
  [ ${#missing[@]} -gt 0 ] && {
    echo "Missing packages: ${missing[*]}" >&2
    echo "Install them with: sudo apt-get install ${missing[*]}" >&2
  }
  [ $need_locale -eq 1 ] && echo "Missing locale: make it with: sudo localedef -i de_DE -f ISO-8859-1 $latin1_locale" >&2
  [ $need_armhf -eq 1 ] && echo "Missing the armhf crashmail in $armhf_root: run this script as root" >&2
  exit 1
fi
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  [ $add_arch -eq 1 ] && dpkg --add-architecture "$arch"
  apt-get update -qq
  apt-get install -y -qq "${apt_options[@]}" "${missing[@]}"
fi
if [ $need_locale -eq 1 ]; then
  localedef -i de_DE -f ISO-8859-1 "$latin1_locale"
fi
if [ $need_armhf -eq 1 ]; then
  export DEBIAN_FRONTEND=noninteractive
  if ! dpkg --print-foreign-architectures | grep -qx armhf; then
    dpkg --add-architecture armhf
    apt-get update -qq
  fi
  debs=$(mktemp -d)
  chmod a+rwx "$debs"  # apt downloads as its own user
  if ! (cd "$debs" && apt-get download -qq "${armhf_packages[@]}"); then
    apt-get update -qq
    (cd "$debs" && apt-get download -qq "${armhf_packages[@]}")
  fi
  mkdir -p "$armhf_root"
  for deb in "$debs"/*.deb; do dpkg-deb -x "$deb" "$armhf_root"; done
  rm -rf "$debs"
fi
install_checkers "${1:-build}"
