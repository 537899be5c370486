#!/usr/bin/env bash
# examples/php/thumbnail.php under load, on loopback, with the installed packages, behind
# nginx + PHP-FPM and then Apache + mod_php (scripts/serve-php.sh; pm = static,
# pm.max_requests = 0, MaxConnectionsPerChild 0; one worker a core):
#   - 64 clients send REQUESTS (default 20,000) thumbnail requests with a 2000x1500 JPEG
#     upload, one in 20 a broken picture: every answer must be 200 (422 for the broken
#     ones), no connection reset, timed out or refused;
#   - each worker's VmRSS after them all must be within 5% of its VmRSS after the first
#     1,000 (no leak in a long-lived worker), and no worker may have been replaced;
#   - then requests a second of the same page written with Imagick and with GD, on the
#     same server in the same run (JPEG uploads only, 200 wide at quality 85), COMPARE
#     (default 2,000) requests each, and the ratios.
#   bench/php_servers_load.sh [--requests N] [--compare N]
set -euo pipefail
shopt -s inherit_errexit
cd "$(dirname "$0")/.."
tree=$PWD
requests=20000 compare=2000 clients=64 warmup=1000
while [ $# -gt 0 ]; do
  case "$1" in
    --requests) requests=${2:?}; shift 2 ;;
    --compare) compare=${2:?}; shift 2 ;;
    -h | --help) sed -n '2,14s/^# \{0,1\}//p' "$0"; exit 0 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
done
[ "$requests" -gt "$warmup" ] || { echo "--requests must be more than $warmup" >&2; exit 2; }
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
./scripts/setup.sh scripts/packages.bench
# The packages, built from this tree and installed for the run when they are not there
# (then purged at the end: once installed, the extension is on for every php, also the
# test command's, which loads it from the build folder).
installed_here=""
if ! php -m | grep -x pictora >/dev/null; then
  ./scripts/package.sh
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq ./dist/*.deb
  installed_here=1
fi

work=$(mktemp -d /tmp/pictora-load.XXXXXX)
server_pid=""
cleanup() {
  trap '' INT TERM
  if [ -n "$server_pid" ]; then kill -TERM "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
  if [ -n "$installed_here" ]; then
    DEBIAN_FRONTEND=noninteractive $sudo apt-get purge -y -qq php8.2-pictora php-pictora python3-pictora >/dev/null
  fi
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
chmod 755 "$work"
mkdir "$work/www"
cp examples/php/*.php bench/php/*.php "$work/www/"
chmod -R a+rX "$work/www"
/usr/bin/python3 bench/make_photo.py 2000 1500 "$work/photo.jpg"
head -c "$(($(stat -c %s "$work/photo.jpg") / 2))" "$work/photo.jpg" >"$work/broken.jpg"
port=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
# The upload bodies: the multipart form the page takes, with the photo or the broken one.
boundary=pictora-bench-boundary
for name in photo broken; do
  {
    printf -- '--%s\r\nContent-Disposition: form-data; name="width"\r\n\r\n200\r\n' "$boundary"
    printf -- '--%s\r\nContent-Disposition: form-data; name="picture"; filename="p.jpg"\r\n' "$boundary"
    printf 'Content-Type: image/jpeg\r\n\r\n'
    cat "$work/$name.jpg"
    printf -- '\r\n--%s--\r\n' "$boundary"
  } >"$work/$name.body"
done

# ApacheBench on PAGE: N requests from C clients with the upload BODY (photo or broken);
# its report in $work/ab-TAG. Fails on a socket error (a reset, a refused connection).
ab_run() {
  local page=$1 n=$2 c=$3 body=$4 tag=$5
  ab -q -n "$n" -c "$c" -s 120 -p "$work/$body.body" -T "multipart/form-data; boundary=$boundary" \
    "http://127.0.0.1:$port/$page" >"$work/ab-$tag" 2>&1 ||
    { echo "FAIL: ab on $page:" >&2; tail -5 "$work/ab-$tag" >&2; exit 1; }
}
# A field of an ab report ("Complete requests", "Failed requests", ...), 0 when absent.
field() { awk -F': *' -v f="$2" '$1 == f { split($2, v, " "); print v[1]; found = 1 } END { if (!found) print 0 }' "$work/ab-$1"; }
# N requests from 64 clients, one in 20 of them with the broken upload (60 clients send
# photos, 4 send broken ones, side by side). Checks that every request was answered, the
# photos with 200 and the broken ones with 422; prints the photos' requests a second.
mixed_load() {
  local n=$1 name=$2 broken=$(($1 / 20))
  ab_run thumbnail.php $((n - broken)) 60 photo good &
  local good_pid=$!
  ab_run thumbnail.php "$broken" 4 broken bad
  wait "$good_pid"
  check good $((n - broken)) 0 "$name"
  check bad "$broken" "$broken" "$name, broken uploads"
  field good "Requests per second"
}
# An ab report TAG: N complete, no failed request, NON2XX answers not 200 (all of the
# broken uploads, none of the photos).
check() {
  local tag=$1 n=$2 non2xx=$3 name=$4
  local complete failed other
  complete=$(field "$tag" "Complete requests") failed=$(field "$tag" "Failed requests") other=$(field "$tag" "Non-2xx responses")
  if [ "$complete" -ne "$n" ] || [ "$failed" -ne 0 ] || [ "$other" -ne "$non2xx" ]; then
    echo "FAIL: $name: $complete of $n answered, $failed failed, $other not 200 (expected $non2xx)" >&2
    exit 1
  fi
}
# "pid VmRSS-in-kB" of each worker of the server whose master is $1.
workers_rss() {
  local pid
  for pid in $(ps --ppid "$1" -o pid= | sort -n); do
    echo "$pid $(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status")"
  done
}
# The width, height and bytes of the thumbnail a page answers.
answer_of() {
  curl -s -o "$work/answer.jpg" -F "picture=@$work/photo.jpg" -F width=200 "http://127.0.0.1:$port/$1"
  /usr/bin/python3 -c 'import sys; from PIL import Image; i = Image.open(sys.argv[1]); print(f"{i.width}x{i.height}")' \
    "$work/answer.jpg" | tr '\n' ' '
  stat -c '%s bytes' "$work/answer.jpg"
}

echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg); $requests requests, $clients clients, photo $(stat -c %s "$work/photo.jpg") bytes"
for server in nginx apache; do
  flag=()
  [ "$server" = nginx ] || flag=(--apache)
  ./scripts/serve-php.sh "${flag[@]}" --port "$port" --root "$work/www" >"$work/serve.log" 2>&1 &
  server_pid=$!
  for _ in $(seq 300); do grep -q '^Serving' "$work/serve.log" && break; sleep 0.1; done
  grep '^Serving' "$work/serve.log" || { cat "$work/serve.log" >&2; exit 1; }
  # The PHP master: PHP-FPM's (the first pid) or Apache's, whose children are the workers.
  master=$(sed -n 's/.*(pids \([0-9]*\).*/\1/p' "$work/serve.log")

  # The broken upload's answer, once: the page's own 422.
  status=$(curl -s -o /dev/null -w '%{http_code}' -F "picture=@$work/broken.jpg" "http://127.0.0.1:$port/thumbnail.php")
  [ "$status" = 422 ] || { echo "FAIL: $server: a broken upload answered $status, not 422" >&2; exit 1; }
  mixed_load "$warmup" "$server warm-up" >/dev/null
  workers_rss "$master" >"$work/rss-first"
  rate=$(mixed_load $((requests - warmup)) "$server load")
  workers_rss "$master" >"$work/rss-last"
  echo "$server: $requests requests from $clients clients answered (1 in 20 a broken upload, each answered 422), no socket errors; $rate photo requests/s"
  join "$work/rss-first" "$work/rss-last" >"$work/rss"
  [ "$(wc -l <"$work/rss")" -eq "$(wc -l <"$work/rss-first")" ] && [ "$(wc -l <"$work/rss")" -eq "$(wc -l <"$work/rss-last")" ] ||
    { echo "FAIL: $server: workers were replaced during the load" >&2; exit 1; }
  awk -v server="$server" '{ growth = ($3 - $2) * 100 / $2; if (growth > worst) worst = growth; if (-growth > worst_down) worst_down = -growth
         printf "  worker %d: VmRSS %d kB after the first %s, %d kB after all (%+.1f%%)\n", $1, $2, "'"$warmup"'", $3, growth }
       END { if (worst > 5) { printf "FAIL: %s: a worker grew by %.1f%%\n", server, worst; exit 1 } }' "$work/rss"

  # The same page with Imagick and with GD, JPEG uploads only.
  declare -A rates=()
  for page in thumbnail.php thumbnail_imagick.php thumbnail_gd.php; do
    ab_run "$page" "$compare" "$clients" photo compare
    check compare "$compare" 0 "$server $page"
    rates[$page]=$(field compare "Requests per second")
    printf '  %-22s %8s requests/s   answer %s\n' "$page" "${rates[$page]}" "$(answer_of "$page")"
  done
  awk -v p="${rates[thumbnail.php]}" -v i="${rates[thumbnail_imagick.php]}" -v g="${rates[thumbnail_gd.php]}" -v s="$server" \
    'BEGIN { printf "  %s: Pictora %.2fx Imagick, %.2fx GD\n", s, p / i, p / g }'
  unset rates
  kill -TERM "$server_pid"
  wait "$server_pid" || true
  server_pid=""
done
