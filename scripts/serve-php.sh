#!/usr/bin/env bash
# Serves the PHP example pages (examples/php) on 127.0.0.1 with the installed packages
# (./scripts/package.sh && sudo apt install ./dist/*.deb), configured from examples/deploy:
# nginx + PHP-FPM, or Apache + mod_php with --apache. Runs until Ctrl+C, then stops them.
#   ./scripts/serve-php.sh [--apache] [--port N] [--workers N] [--root DIR] [--site N:SETTINGS]
# --workers: PHP workers (default: the cores); --root: the pages to serve (default: a copy
# of examples/php); --site N:pictora.max_pixels=1000000,...: one more site on port N whose
# pool (or Apache site) sets these values with php_admin_value, to try per-site limits.
set -euo pipefail
cd "$(dirname "$0")/.."
tree=$PWD
server=nginx port=8000 workers=$(nproc) root="" sites=()
usage() { echo "usage: $0 [--apache] [--port N] [--workers N] [--root DIR] [--site N:NAME=VALUE,...]" >&2; exit 2; }
number() { case "$1" in '' | *[!0-9]*) echo "$2 needs a number, not '$1'" >&2; exit 2 ;; esac; }
while [ $# -gt 0 ]; do
  case "$1" in
    --apache) server=apache; shift ;;
    --port) number "${2:-}" --port; port=$2; shift 2 ;;
    --workers) number "${2:-}" --workers; workers=$2; shift 2 ;;
    --root) root=$(cd "${2:?--root needs a folder}" && pwd); shift 2 ;;
    --site) [[ "${2:-}" =~ ^[0-9]+:.+=.* ]] || usage; sites+=("$2"); shift 2 ;;
    -h | --help) sed -n '2,8s/^# \{0,1\}//p' "$0"; exit 0 ;;
    *) usage ;;
  esac
done
[ "$workers" -ge 1 ] || usage
php -m 2>/dev/null | grep -x pictora >/dev/null || {
  echo "the pictora extension is not installed: ./scripts/package.sh && sudo apt install ./dist/*.deb" >&2
  exit 1
}
./scripts/setup.sh scripts/packages.serve
for p in "$port" "${sites[@]%%:*}"; do
  ! curl -s -o /dev/null "http://127.0.0.1:$p/" || { echo "port $p is taken: something answers there" >&2; exit 1; }
done

run=$(mktemp -d /tmp/pictora-serve.XXXXXX)
pids=()
stop() {
  local pid
  trap '' INT TERM
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$run"
}
trap stop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
chmod 755 "$run"
if [ -z "$root" ]; then
  root=$run/www
  mkdir "$root"
  cp "$tree"/examples/php/*.php "$root"/
  chmod -R a+rX "$root"
fi
# As root the workers run as the web server's user; otherwise as the one who started this.
if [ "$(id -u)" -eq 0 ]; then user=www-data group=www-data; else user=$(id -un) group=$(id -gn); fi

# A file of examples/deploy with its @NAMES@ filled in, for the site $1 on port $2.
fill() {
  sed -e "s|@SITE@|$1|g" -e "s|@PORT@|$2|g" -e "s|@ROOT@|$root|g" -e "s|@RUN@|$run|g" \
    -e "s|@WORKERS@|$workers|g" -e "s|@USER@|$user|g" -e "s|@GROUP@|$group|g" "$3"
}
# The file filled in for the site $1 on port $2 ($3), its php_admin_value lines for the
# settings "NAME=VALUE,..." $4 put in place of the example's own for those names.
fill_with() {
  local names
  names=$(tr , '\n' <<<"$4" | sed 's/=.*//; s/[.]/[.]/g' | paste -sd'|')
  fill "$1" "$2" "$3" | grep -vE "^ *php_admin_value[[ ](${names})[] ]"
}
# The php_admin_value lines of the settings "NAME=VALUE,..." in the form $2 (fpm or apache).
settings() {
  local pair
  IFS=, read -ra pairs <<<"$1"
  for pair in "${pairs[@]}"; do
    if [ "$2" = fpm ]; then echo "php_admin_value[${pair%%=*}] = ${pair#*=}"; else echo "    php_admin_value ${pair%%=*} ${pair#*=}"; fi
  done
}
listed=("pictora:$port:")
for site in "${sites[@]}"; do listed+=("pictora-${site%%:*}:${site%%:*}:${site#*:}"); done

if [ "$server" = nginx ]; then
  {
    printf '[global]\npid = %s\nerror_log = %s\ndaemonize = no\n' "$run/php-fpm.pid" "$run/php-fpm.log"
    for entry in "${listed[@]}"; do
      IFS=: read -r name p values <<<"$entry"
      if [ -z "$values" ]; then
        fill "$name" "$p" examples/deploy/php-fpm-pool.conf
      else
        fill_with "$name" "$p" examples/deploy/php-fpm-pool.conf "$values"
        settings "$values" fpm
      fi
    done
  } >"$run/php-fpm.conf"
  {
    [ "$(id -u)" -eq 0 ] && echo "user $user $group;"
    cat <<EOF
worker_processes auto;
daemon off;
pid $run/nginx.pid;
error_log $run/nginx-error.log warn;
events { worker_connections 1024; }
http {
    include /etc/nginx/mime.types;
    access_log off;
    client_body_temp_path $run/nginx-body;
    fastcgi_temp_path $run/nginx-fastcgi;
    proxy_temp_path $run/nginx-proxy;
    scgi_temp_path $run/nginx-scgi;
    uwsgi_temp_path $run/nginx-uwsgi;
EOF
    for entry in "${listed[@]}"; do
      IFS=: read -r name p values <<<"$entry"
      fill "$name" "$p" examples/deploy/nginx-site.conf
    done
    echo "}"
  } >"$run/nginx.conf"
  ln -s /etc/nginx/fastcgi_params "$run/fastcgi_params"  # the site's include, beside the conf
  # Each server in a session of its own (Apache signals its whole process group when it
  # stops, and Ctrl+C is for this script alone); setsid keeps the pid.
  setsid /usr/sbin/php-fpm8.2 --nodaemonize --fpm-config "$run/php-fpm.conf" &
  pids+=($!)
  setsid /usr/sbin/nginx -p "$run" -c "$run/nginx.conf" &
  pids+=($!)
  what="nginx + PHP-FPM ($workers workers a site)"
else
  {
    cat <<EOF
ServerRoot $run
DefaultRuntimeDir $run
PidFile $run/apache2.pid
Mutex file:$run default
ErrorLog $run/apache2-error.log
LogLevel warn
ServerName 127.0.0.1
EOF
    [ "$(id -u)" -eq 0 ] && printf 'User %s\nGroup %s\n' "$user" "$group"
    for module in mpm_prefork authz_core dir mime; do
      echo "LoadModule ${module}_module /usr/lib/apache2/modules/mod_$module.so"
    done
    cat <<EOF
LoadModule php_module /usr/lib/apache2/modules/libphp8.2.so
TypesConfig /etc/mime.types
<FilesMatch ".+\.php$">
    SetHandler application/x-httpd-php
</FilesMatch>
EOF
    fill pictora "$port" examples/deploy/apache-prefork.conf
    for entry in "${listed[@]}"; do
      IFS=: read -r name p values <<<"$entry"
      if [ -z "$values" ]; then
        fill "$name" "$p" examples/deploy/apache-site.conf
      else
        # The site's own values, after the example's, inside its VirtualHost.
        fill_with "$name" "$p" examples/deploy/apache-site.conf "$values" | sed '/^<\/VirtualHost>/,$d'
        settings "$values" apache
        echo "</VirtualHost>"
      fi
    done
  } >"$run/apache2.conf"
  setsid /usr/sbin/apache2 -f "$run/apache2.conf" -DFOREGROUND &
  pids+=($!)
  what="Apache + mod_php ($workers processes)"
fi

# Ready when every site answers through PHP (nginx answers 502 until PHP-FPM's socket is
# there); a server that exits before that is a failure.
answers() {
  case "$(curl -s -o /dev/null -w '%{http_code}' "http://127.0.0.1:$1/")" in 000 | 502 | 503 | 504) return 1 ;; esac
}
for entry in "${listed[@]}"; do
  IFS=: read -r _ p _ <<<"$entry"
  for _ in $(seq 100); do
    answers "$p" && break
    for pid in "${pids[@]}"; do
      kill -0 "$pid" 2>/dev/null || { echo "a server exited; its log:" >&2; tail -n 20 "$run"/*.log >&2; exit 1; }
    done
    sleep 0.1
  done
  answers "$p" || { echo "PHP does not answer on port $p" >&2; tail -n 20 "$run"/*.log >&2; exit 1; }
done
echo "Serving $what on http://127.0.0.1:$port/ (pids ${pids[*]}; logs in $run); Ctrl+C stops"
for entry in "${listed[@]:1}"; do
  IFS=: read -r _ p values <<<"$entry"
  echo "  and on http://127.0.0.1:$p/ with $values"
done
# Until one of the servers exits, or this script is stopped (a signal's trap runs when the
# short sleep ends).
while kill -0 "${pids[@]}" 2>/dev/null; do sleep 0.5; done
echo "a server exited; its log:" >&2
tail -n 20 "$run"/*.log >&2
exit 1
