#!/usr/bin/env bash
# Installs the Debian packages that building and testing need. As root it
# installs what is missing; otherwise it names the packages to install.
set -euo pipefail

# python3-html5lib: the tests read the web page back with a strict HTML5 parser.
packages=(cmake ninja-build g++ clang libclang-rt-14-dev libgtest-dev libncurses-dev tmux ncurses-term python3 python3-html5lib)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages: ${missing[*]}" >&2
  echo "Install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq "${missing[@]}"
