#!/usr/bin/env bash
# make deb: the binary package, built by dpkg-buildpackage and debhelper
# from a copy of the tree in build-deb/, where the .deb, .buildinfo and
# .changes land (dpkg-buildpackage writes beside the source directory,
# which would otherwise be the clone's parent). The copy is the working
# tree as it is, uncommitted changes included, without build directories
# and the test checkers that npm installs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/build-deb"
version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
src="$out/vardo-$version"

rm -rf "$out"
mkdir -p "$src"
tar -C "$root" --exclude-vcs --exclude='./build' --exclude='./build-*' --exclude='./tests/checkers/node_modules' \
  -cf - . | tar -C "$src" -xf -
(cd "$src" && dpkg-buildpackage --build=binary --no-sign)
rm -rf "$src"
echo "Package: $(ls "$out"/vardo_"$version"_*.deb)"
