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
if ! php -m | grep -qx pictora; then
  ./scripts/package.sh
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq ./dist/*.deb
fi

work=$(mktemp -d /tmp/pictora-load.XXXXXX)
server_pid=""
cleanup() {
  trap '' INT TERM
  if [ -n "$server_pid" ]; then kill -TERM "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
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
threads=4
port=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')

# wrk on PAGE for TOTAL answers, a broken upload every EVERY-th request (0: none); its
# summary ("status CODE N", "errors connect read write timeout status", "answers N in S s").
load() {
  local page=$1 total=$2 every=$3
  UPLOAD=$work/photo.jpg BROKEN=$work/broken.jpg EVERY=$every TOTAL=$total THREADS=$threads \
    wrk -t "$threads" -c "$clients" -d 900s --timeout 60s -s bench/php/uploads.lua \
    "http://127.0.0.1:$port/$page" | grep -E '^(status|errors|answers) '
}
# Checks a summary: TOTAL answers at least, only 200 and (with broken uploads) 422, and no
# socket error. Prints the requests a second.
check() {
  local summary=$1 total=$2 name=$3
  local answers seconds
  read -r _ answers _ seconds _ <<<"$(grep '^answers' <<<"$summary")"
  read -r _ connect read write timeout _ <<<"$(grep '^errors' <<<"$summary")"
  if [ "$answers" -lt "$total" ] || [ $((connect + read + write + timeout)) -ne 0 ] ||
    grep '^status' <<<"$summary" | grep -vqE '^status (200|422) '; then
    echo "FAIL: $name: $answers answers of $total; socket errors connect $connect read $read write $write timeout $timeout" >&2
    grep '^status' <<<"$summary" >&2
    exit 1
  fi
  awk -v n="$answers" -v s="$seconds" 'BEGIN { printf "%.1f", n / s }'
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

  load thumbnail.php "$warmup" 20 >"$work/warmup"
  check "$(cat "$work/warmup")" "$warmup" "$server warm-up" >/dev/null
  workers_rss "$master" >"$work/rss-first"
  summary=$(load thumbnail.php $((requests - warmup)) 20)
  rate=$(check "$summary" $((requests - warmup)) "$server load")
  workers_rss "$master" >"$work/rss-last"
  broken=$(awk '/^status 422 / { n += $3 } END { print n + 0 }' "$work/warmup" - <<<"$summary")
  echo "$server: $requests requests answered ($broken of them 422 for the broken uploads), no socket errors; $rate requests/s"
  join "$work/rss-first" "$work/rss-last" >"$work/rss"
  [ "$(wc -l <"$work/rss")" -eq "$(wc -l <"$work/rss-first")" ] && [ "$(wc -l <"$work/rss")" -eq "$(wc -l <"$work/rss-last")" ] ||
    { echo "FAIL: $server: workers were replaced during the load" >&2; exit 1; }
  awk -v server="$server" '{ growth = ($3 - $2) * 100 / $2; if (growth > worst) worst = growth; if (-growth > worst_down) worst_down = -growth
         printf "  worker %d: VmRSS %d kB after the first %s, %d kB after all (%+.1f%%)\n", $1, $2, "'"$warmup"'", $3, growth }
       END { if (worst > 5) { printf "FAIL: %s: a worker grew by %.1f%%\n", server, worst; exit 1 } }' "$work/rss"

  # The same page with Imagick and with GD, JPEG uploads only.
  declare -A rates=()
  for page in thumbnail.php thumbnail_imagick.php thumbnail_gd.php; do
    summary=$(load "$page" "$compare" 0)
    rates[$page]=$(check "$summary" "$compare" "$server $page")
    printf '  %-22s %8s requests/s   answer %s\n' "$page" "${rates[$page]}" "$(answer_of "$page")"
  done
  awk -v p="${rates[thumbnail.php]}" -v i="${rates[thumbnail_imagick.php]}" -v g="${rates[thumbnail_gd.php]}" -v s="$server" \
    'BEGIN { printf "  %s: Pictora %.2fx Imagick, %.2fx GD\n", s, p / i, p / g }'
  unset rates
  kill -TERM "$server_pid"
  wait "$server_pid" || true
  server_pid=""
done
