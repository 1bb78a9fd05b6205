#!/usr/bin/env bash
# make deb: the binary package, built by dpkg-buildpackage and debhelper
# from a copy of the tree in build-deb/, where the .deb, .buildinfo and
# .changes land (dpkg-buildpackage writes beside the source directory,
# which would otherwise be the clone's parent). The copy is the working
# tree as it is, uncommitted changes included, without build directories
# and the test checkers that npm installs.
#   scripts/build-deb.sh [ARCH]   ARCH: a Debian architecture to cross-build
#                                 for (arm64, armhf); default this machine's
# Each architecture's files are replaced on their own, so the packages of
# several stay side by side.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/build-deb"
version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
arch=${1:-$(dpkg --print-architecture)}
cross=()
[ "$arch" = "$(dpkg --print-architecture)" ] || cross=(--host-arch "$arch")
src="$out/vardo-$version-$arch"

rm -rf "$src" "$out"/vardo*_"$version"_"$arch".*
mkdir -p "$src"
tar -C "$root" --exclude-vcs --exclude='./build' --exclude='./build-*' --exclude='./tests/checkers/node_modules' \
  -cf - . | tar -C "$src" -xf -
(cd "$src" && dpkg-buildpackage --build=binary --no-sign "${cross[@]}")
rm -rf "$src"
echo "Package: $out/vardo_${version}_$arch.deb"
