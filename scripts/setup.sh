#!/usr/bin/env bash
# Installs the Debian packages listed in scripts/packages.d/*.txt (or in the *.txt files of
# the folder given as the argument) that are missing. Safe to run again: it does nothing
# when everything is there.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
lists=${1:-$here/packages.d}
mapfile -t wanted < <(cat "$lists"/*.txt | sed 's/#.*//' | grep -v '^\s*$' | sort -u)
missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
