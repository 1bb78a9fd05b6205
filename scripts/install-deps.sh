#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, and the
# Latin-1 locale the editor's character-set tests run in. As root it
# installs what is missing; otherwise it names what to install.
set -euo pipefail

# python3-html5lib: the tests read the web page back with a strict HTML5 parser.
packages=(cmake ninja-build g++ clang libclang-rt-14-dev libgtest-dev libncurses-dev tmux ncurses-term python3 python3-html5lib locales)
latin1_locale=de_DE.ISO-8859-1

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# locale -a lists the locale as de_DE.iso88591.
need_locale=1
if command -v locale >/dev/null && locale -a 2>/dev/null | grep -qix 'de_DE\.iso88591'; then need_locale=0; fi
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
  apt-get install -y -qq "${missing[@]}"
fi
if [ $need_locale -eq 1 ]; then
  localedef -i de_DE -f ISO-8859-1 "$latin1_locale"
fi
