# Sourced by the benchmark scripts that time whole commands themselves. Each command's
# standard output is discarded (redirect its errors where they are not wanted either).
#   wall_us COMMAND...         the wall time of one run, in microseconds
#   best_us RUNS COMMAND...    the best wall time of RUNS runs, in microseconds
#   best_ms RUNS COMMAND...    the same in milliseconds
wall_us() {
  local t0
  t0=$(date +%s%N)
  "$@" >/dev/null
  echo $(( ($(date +%s%N) - t0) / 1000 ))
}
best_us() {
  local runs=$1 best="" us
  shift
  for _ in $(seq "$runs"); do
    us=$(wall_us "$@")
    if [ -z "$best" ] || [ "$us" -lt "$best" ]; then best=$us; fi
  done
  echo "$best"
}
best_ms() { echo $(( $(best_us "$@") / 1000 )); }
