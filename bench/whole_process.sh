# Sourced by the whole-process comparisons: goes to the repository's root, installs the
# peer tools if missing, makes a work folder removed at exit ($work), names Debian's
# Python with numpy and PIL ($py) and checks that the Python package is built.
cd "$(dirname "${BASH_SOURCE[0]}")/.."
./scripts/setup.sh scripts/packages.bench >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
py=/usr/bin/python3
[ -d build/python/pictora ] || { echo "build the Python package first (cmake --build build)" >&2; exit 1; }
