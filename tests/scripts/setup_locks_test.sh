#!/usr/bin/env bash
# scripts/setup.sh with a busy package manager: a lock held by flock or by fcntl (as apt
# takes it) is waited for, with a message, before apt-get runs; a lock held past the time
# allowed makes it give up without running apt-get. apt-get is replaced by a recorder.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/lists"
echo "pictora-test-no-such-package" >"$work/lists/test.txt"
cat >"$work/apt-get" <<'FAKE'
#!/usr/bin/env bash
echo "$(date +%s.%N) $*" >>"$(dirname "$0")/calls"
FAKE
chmod +x "$work/apt-get"
fail() { echo "FAIL: $*" >&2; exit 1; }

# Holds $work/lock for $1 seconds by the kind $2, then writes the time it let go.
hold() {
  local seconds=$1 kind=$2
  : >"$work/lock"
  if [ "$kind" = flock ]; then
    flock "$work/lock" sh -c "echo held >'$work/held'; sleep $seconds; date +%s.%N >'$work/released'" &
  else
    /usr/bin/python3 -c "
import fcntl, sys, time
f = open(sys.argv[1], 'w'); fcntl.lockf(f, fcntl.LOCK_EX)
open(sys.argv[2], 'w').write('held'); time.sleep($seconds)
open(sys.argv[3], 'w').write('%.9f' % time.time())" "$work/lock" "$work/held" "$work/released" &
  fi
  holder=$!
  for _ in $(seq 100); do [ -e "$work/held" ] && return; sleep 0.05; done
  fail "the lock was not taken"
}

setup() {
  PICTORA_APT_GET="$work/apt-get" PICTORA_APT_LOCKS="$work/lock" PICTORA_APT_LOCK_TIMEOUT=$1 \
    bash "$root/scripts/setup.sh" "$work/lists" >"$work/out" 2>&1
}

for kind in flock fcntl; do
  rm -f "$work/calls" "$work/held" "$work/released"
  hold 2 "$kind"
  setup 600 || { cat "$work/out"; fail "$kind: setup.sh failed"; }
  wait "$holder"
  grep -q "Waiting for the package manager: $work/lock is held by process $holder" "$work/out" ||
    { cat "$work/out"; fail "$kind: no word that it waits"; }
  first=$(head -1 "$work/calls" | cut -d' ' -f1)
  awk -v a="$first" -v r="$(cat "$work/released")" 'BEGIN { exit !(a >= r) }' ||
    fail "$kind: apt-get ran while the lock was held"
  cut -d' ' -f2- "$work/calls" >"$work/args"
  diff -u - "$work/args" <<ARGS || fail "$kind: apt-get's arguments"
-o DPkg::Lock::Timeout=600 update -qq
-o DPkg::Lock::Timeout=600 install -y -qq pictora-test-no-such-package
ARGS
done

# Held for longer than allowed: it gives up, says why, and apt-get never runs.
rm -f "$work/calls" "$work/held"
hold 4 flock
status=0
setup 1 || status=$?
kill "$holder" 2>/dev/null || true
wait "$holder" 2>/dev/null || true
[ "$status" -ne 0 ] || fail "setup.sh succeeded with the lock held"
grep -q "still busy" "$work/out" || { cat "$work/out"; fail "no word that it gave up"; }
[ ! -e "$work/calls" ] || fail "apt-get ran although the lock stayed held"
echo "setup.sh waits for the package manager's locks"
