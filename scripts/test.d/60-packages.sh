#!/usr/bin/env bash
# The Debian packages as a system administrator meets them: builds them
# (scripts/package.sh), lints them, installs them, and then, with the build folder moved
# away, checks the installed files alone: `php -m`, `import pictora`, `pictora-thumbnail`,
# and examples/php/thumbnail.php under nginx + PHP-FPM and Apache + mod_php answering a
# JPEG, a HEIC and a broken upload with the bytes and statuses of `php -S`; then that a
# pool's and a site's pictora.* values hold in a long-lived worker that serves two sites.
# A trap stops the servers by their pids, purges the packages and checks that none of
# their files is left. Installing needs root: elsewhere the step is skipped.
set -euo pipefail
cd "$(dirname "$0")/../.."
tree=$PWD
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: the package test installs packages and needs root (CI runs it as root)"
  exit 0
fi
started=$SECONDS
packages=(php8.2-pictora php-pictora python3-pictora)
hidden=$tree/build.hidden-by-package-test
[ ! -e "$hidden" ] || { echo "$hidden is left from a run that was killed: move it back to build/" >&2; exit 1; }

./scripts/setup.sh scripts/packages.serve
./scripts/package.sh >/tmp/pictora-package-build.log 2>&1 || { tail -40 /tmp/pictora-package-build.log; exit 1; }
echo "built in $((SECONDS - started)) s: $(cd dist && echo *.deb)"
lintian --fail-on error,warning dist/*.changes
echo "lintian: no errors or warnings"

work=$(mktemp -d /tmp/pictora-package-test.XXXXXX)
chmod 755 "$work"
servers=()
cleanup() {
  local status=$? pid path
  trap '' INT TERM
  for pid in "${servers[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in "${servers[@]}"; do wait "$pid" 2>/dev/null || true; done
  if [ -s "$work/installed-files" ]; then
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq "${packages[@]}" >/dev/null
    # Nothing of theirs may stay: no file they held, no folder only they made, no ini link.
    while read -r path; do
      if [ -e "$path" ] || [ -L "$path" ]; then echo "left behind after the purge: $path" >&2; status=1; fi
    done <"$work/installed-files"
    if [ -n "$(find /etc/php -name '*pictora*' 2>/dev/null)" ]; then
      echo "left behind after the purge: $(find /etc/php -name '*pictora*')" >&2
      status=1
    fi
  fi
  [ ! -e "$hidden" ] || mv "$hidden" "$tree/build"
  rm -rf "$work"
  [ "$status" -eq 0 ] && echo "packages purged, nothing of theirs left; the step took $((SECONDS - started)) s"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$tree"/dist/*.deb >/dev/null
# What the purge must take away: the packages' files and links, and the folders that are
# theirs alone (a folder another package also lists stays).
dpkg -L "${packages[@]}" | sort -u >"$work/listed"
while read -r path; do
  if [ -d "$path" ] && [ ! -L "$path" ]; then
    owners=$(dpkg -S "$path" 2>/dev/null | sed 's/: .*//' | tr ', ' '\n\n' | grep -c . || true)
    [ "$owners" -gt 1 ] || [ "$path" = / ] || echo "$path"
  else
    echo "$path"
  fi
done <"$work/listed" | grep -v '^/\.$' >"$work/installed-files"
# The tree's build is out of reach: only the installed files can answer now.
[ ! -e build ] || mv build "$hidden"
cd "$work"
unset PYTHONPATH

fail() { echo "FAIL: $*" >&2; exit 1; }
php -m | grep -x pictora >/dev/null || fail "php -m does not list pictora"
/usr/sbin/php-fpm8.2 -m | grep -x pictora >/dev/null || fail "php-fpm8.2 -m does not list pictora"
/usr/bin/python3 -c "import pictora; assert pictora.__file__.startswith('/usr/lib/python3/dist-packages/'), pictora.__file__" ||
  fail "Debian's python3 does not import the installed pictora"
pictora-thumbnail --help | grep '^usage: pictora-thumbnail' >/dev/null || fail "pictora-thumbnail --help"
man -w pictora-thumbnail >/dev/null || fail "no man page for pictora-thumbnail"

# The pictures: a JPEG, the same as a HEIC, and the JPEG cut short (a broken upload).
/usr/bin/python3 - <<'EOF'
from PIL import Image
w, h = 640, 480
picture = Image.new("RGB", (w, h))
picture.putdata([(x * 255 // w, y * 255 // h, (x ^ y) & 255) for y in range(h) for x in range(w)])
picture.save("photo.jpg", quality=90)
picture.save("photo.png")
with open("photo.jpg", "rb") as f:
    data = f.read()
with open("broken.jpg", "wb") as f:
    f.write(data[: len(data) // 2])
EOF
heif-enc -q 80 -o phone.heic photo.png >/dev/null
pictora-thumbnail photo.jpg phone.heic -o thumbs -s 100 2>/dev/null || fail "pictora-thumbnail made no thumbnails"
[ -s thumbs/photo.jpg ] && [ -s thumbs/phone.jpg ] || fail "pictora-thumbnail wrote no thumbs/photo.jpg and thumbs/phone.jpg"

# N free ports on loopback, all different.
free_ports() {
  /usr/bin/python3 -c 'import socket, sys
held = [socket.socket() for _ in range(int(sys.argv[1]))]
for s in held: s.bind(("127.0.0.1", 0))
print(*(s.getsockname()[1] for s in held))' "$1"
}
# Posts $2 to the page at $1; prints the status, the answer in $3.
post() { curl -s -o "$3" -w '%{http_code}' -F "picture=@$2" -F width=160 "$1"; }
# Starts scripts/serve-php.sh with the arguments given, in the background, until it serves.
serve() {
  "$tree/scripts/serve-php.sh" "$@" >"$work/serve.log" 2>&1 &
  servers+=($!)
  for _ in $(seq 200); do
    grep -q '^Serving' "$work/serve.log" && return 0
    kill -0 "${servers[-1]}" 2>/dev/null || break
    sleep 0.1
  done
  cat "$work/serve.log" >&2
  fail "serve-php.sh $* did not start"
}
# Stops the last server started, by its pid, and checks its port is closed.
stop_server() {
  local pid=${servers[-1]}
  kill -TERM "$pid"
  wait "$pid" || true
  unset 'servers[-1]'
  ! curl -s -o /dev/null "http://127.0.0.1:$1/" || fail "port $1 still answers after the server stopped"
}

# The reference: PHP's own server on the page, with the installed extension.
port=$(free_ports 1)
php -d upload_max_filesize=8M -d post_max_size=12M -S "127.0.0.1:$port" "$tree/examples/php/thumbnail.php" \
  >"$work/php-s.log" 2>&1 &
servers+=($!)
for _ in $(seq 100); do curl -s -o /dev/null "http://127.0.0.1:$port/" && break; sleep 0.1; done
for picture in photo.jpg phone.heic broken.jpg; do
  echo "$(post "http://127.0.0.1:$port/thumbnail.php" "$picture" "reference-$picture.out")" >"reference-$picture.status"
done
stop_server "$port"
[ "$(cat reference-photo.jpg.status) $(cat reference-phone.heic.status) $(cat reference-broken.jpg.status)" = "200 200 422" ] ||
  fail "php -S answered $(cat reference-*.status | tr '\n' ' ') for the JPEG, the HEIC and the broken upload"

for server in nginx apache; do
  flag=()
  [ "$server" = nginx ] || flag=(--apache)
  port=$(free_ports 1)
  serve "${flag[@]}" --port "$port" --workers 2
  for picture in photo.jpg phone.heic broken.jpg; do
    status=$(post "http://127.0.0.1:$port/thumbnail.php" "$picture" "$server-$picture.out")
    [ "$status" = "$(cat "reference-$picture.status")" ] || fail "$server answered $status for $picture, php -S $(cat "reference-$picture.status")"
    cmp -s "$server-$picture.out" "reference-$picture.out" || fail "$server's answer for $picture differs from php -S's"
  done
  stop_server "$port"
  echo "$server: the JPEG, the HEIC and the broken upload answered as by php -S"
done

# Per-pool and per-site limits in long-lived workers: the example site (40 million pixels)
# and a second one allowed 100,000, one worker each (Apache: one process serving both).
# The probe page tries to raise the limit, then reads a 640x480 picture.
mkdir www
cp "$tree"/examples/php/*.php www/
cp photo.jpg www/probe.jpg
cat >www/probe.php <<'EOF'
<?php
$raised = ini_set('pictora.max_pixels', '268435456');
$r = new COM('Pictora.Resize');
$r->LoadSoucePic(__DIR__ . '/probe.jpg');
// ini_get_all, not ini_get: OPcache folds ini_get() of a system setting into the compiled
// page, which every pool and site of the server shares.
echo getmypid(), ' ', ini_get_all('pictora', false)['pictora.max_pixels'], ' ', var_export($raised, true), ' ',
    is_object($r->OutputBinary(64, 0, 1)) ? 'read' : 'refused';  // a byte array, or null
EOF
chmod -R a+rX www
for server in nginx apache; do
  flag=()
  [ "$server" = nginx ] || flag=(--apache)
  read -r port small < <(free_ports 2)
  serve "${flag[@]}" --port "$port" --workers 1 --root "$work/www" --site "$small:pictora.max_pixels=100000"
  answers=()
  for _ in 1 2 3; do
    answers+=("$(curl -s "http://127.0.0.1:$port/probe.php")" "$(curl -s "http://127.0.0.1:$small/probe.php")")
  done
  stop_server "$port"
  pids=$(printf '%s\n' "${answers[@]}" | cut -d' ' -f1 | sort -u | wc -l)
  seen=$(printf '%s\n' "${answers[@]}" | cut -d' ' -f2- | paste -sd'|')
  want="40000000 false read|100000 false refused"
  [ "$seen" = "$want|$want|$want" ] || fail "$server: the sites answered '$seen', not '$want' three times"
  # nginx: each pool's one worker served all its requests; Apache: one process served both.
  if [ "$server" = nginx ]; then [ "$pids" -eq 2 ] || fail "nginx: $pids workers answered, not one a pool"; fi
  if [ "$server" = apache ]; then [ "$pids" -eq 1 ] || fail "apache: $pids processes answered, not one"; fi
  echo "$server: each site's pictora.max_pixels held in its long-lived worker, and ini_set could not raise it"
done
