#!/usr/bin/env bash
# Installs the Debian packages listed in scripts/packages.d/*.txt (or in the *.txt files of
# the folder given as the argument) that are missing. Safe to run again: it does nothing
# when everything is there.
#
# When another program is using the package manager (unattended upgrades, apt in a second
# terminal), it says so and waits for it, up to 10 minutes: for the locks of dpkg, of the
# package cache and of apt-get update's lists. apt waits for the dpkg lock itself
# (DPkg::Lock::Timeout); the others it would refuse at once, so they are watched here, in
# /proc/locks, which lists both kinds of lock (fcntl, as apt takes them, and flock).
# For its own test: PICTORA_APT_GET replaces the apt-get command (run without sudo),
# PICTORA_APT_LOCKS the lock files watched, PICTORA_APT_LOCK_TIMEOUT the 600 seconds.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
lists=${1:-$here/packages.d}
mapfile -t wanted < <(cat "$lists"/*.txt | sed 's/#.*//' | grep -v '^\s*$' | sort -u)
missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

timeout=${PICTORA_APT_LOCK_TIMEOUT:-600}
read -r -a locks <<<"${PICTORA_APT_LOCKS:-/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock \
/var/cache/apt/archives/lock /var/lib/apt/lists/lock}"
if [ -n "${PICTORA_APT_GET:-}" ]; then
  apt=("$PICTORA_APT_GET")
else
  apt=(apt-get)
  [ "$(id -u)" -eq 0 ] || apt=(sudo apt-get)
fi
deadline=$((SECONDS + timeout))

# The pid holding a lock on the file, if any (nothing when the file is not there).
lock_holder() {
  [ -e "$1" ] || return 0
  local id
  id=$(printf '%02x:%02x:%s' "$(stat -c %Hd "$1")" "$(stat -c %Ld "$1")" "$(stat -c %i "$1")")
  # "1: POSIX  ADVISORY  WRITE 4242 fe:00:123 0 EOF"; a waiter's line has "->" after "1:".
  awk -v id="$id" '$2 != "->" && $6 == id { print $5; exit }' /proc/locks
}

# Waits until no watched lock is held; fails once the deadline has passed.
wait_for_locks() {
  local lock holder said=""
  for lock in "${locks[@]}"; do
    while holder=$(lock_holder "$lock") && [ -n "$holder" ]; do
      if [ "$SECONDS" -ge "$deadline" ]; then
        echo "The package manager is still busy ($lock held by process $holder) after" \
          "$timeout seconds; run this again when it has finished." >&2
        return 1
      fi
      if [ "$said" != "$lock" ]; then
        echo "Waiting for the package manager: $lock is held by process $holder" \
          "($(cat "/proc/$holder/comm" 2>/dev/null || echo "?")); waiting up to $timeout seconds..."
        said=$lock
      fi
      sleep 1
    done
  done
}

# apt-get, which itself waits for the dpkg lock as long; a refusal of a lock that someone
# took in between is waited for and tried again.
run_apt() {
  local status lock busy
  while :; do
    wait_for_locks
    status=0
    DEBIAN_FRONTEND=noninteractive "${apt[@]}" -o "DPkg::Lock::Timeout=$timeout" "$@" || status=$?
    [ "$status" -ne 0 ] || return 0
    busy=""
    for lock in "${locks[@]}"; do [ -z "$(lock_holder "$lock")" ] || busy=1; done
    [ -n "$busy" ] && [ "$SECONDS" -lt "$deadline" ] || return "$status"
  done
}

echo "Installing: ${missing[*]}"
run_apt update -qq
run_apt install -y -qq "${missing[@]}"
