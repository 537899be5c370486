#!/usr/bin/env bash
# Builds the Debian packages php8.2-pictora, php-pictora and python3-pictora into dist/
# (installing the build's packages first), then: sudo apt install ./dist/*.deb
#   ./scripts/package.sh
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-}" in
  -h|--help) sed -n '2,4s/^# \{0,1\}//p' "$0"; exit 0 ;;
  ?*) echo "unknown argument: $1" >&2; exit 2 ;;
esac
./scripts/setup.sh
dpkg-checkbuilddeps
version=$(dpkg-parsechangelog -SVersion)
arch=$(dpkg-architecture -qDEB_HOST_ARCH)
mkdir -p dist
rm -f dist/*.deb dist/*.changes dist/*.buildinfo
# No debug-symbol packages, no test run inside (the test command runs the tests), all cores.
export DEB_BUILD_OPTIONS="noautodbgsym nocheck parallel=$(nproc) ${DEB_BUILD_OPTIONS:-}"
PICTORA_DEB_DESTDIR="$PWD/dist" dpkg-buildpackage -b -us -uc \
  --changes-file="dist/pictora_${version}_${arch}.changes" \
  --buildinfo-file="dist/pictora_${version}_${arch}.buildinfo" \
  --changes-option=-udist --buildinfo-option=-udist
ls -l dist/*.deb
