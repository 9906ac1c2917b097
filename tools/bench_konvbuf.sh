#!/usr/bin/env bash
# tools/bench_konvbuf.sh <build-dir> [megabytes]: converts a buffer of about
# 200 MB in both directions and prints the median time of several runs as a
# ratio against cp of the same file in the same run, and the peak resident
# memory; once more with the source coming through a pipe. Where the output
# is larger than the source (a message to several recipients becomes one
# message per recipient), cp of the source does fewer bytes than konvbuf
# must: then the same bytes, cp of the source with the output's extra bytes
# appended, are timed as well and the ratio against them printed too, and
# the ratio against cp's time scaled to the output's size. Not part of the
# tests.
set -euo pipefail
bin=$(cd "$1" && pwd)/bin
mb=${2:-200}
runs=${RUNS:-5}
work=$(mktemp -d "${TMPDIR:-/tmp}/bench_konvbuf.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

if [ ! -x /usr/bin/time ]; then
  echo "bench_konvbuf: /usr/bin/time fehlt (apt-get install time)" >&2
  exit 1
fi

"$bin/make_zbuf" z38 big.z38 "$mb" 7 >/dev/null
"$bin/make_zbuf" zer big.zer "$mb" 8 >/dev/null

# now_ns; run <rss-file> <cmd...>: wall time in ns on stdout.
now_ns() { date +%s%N; }
run() {
  local rss=$1; shift
  local t0 t1
  t0=$(now_ns)
  /usr/bin/time -f %M -o "$rss" "$@" >/dev/null
  t1=$(now_ns)
  echo $((t1 - t0))
}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

# bench <name> <option> <source> [pipe]: with "pipe" the source reaches
# konvbuf through a pipe on standard input (read into its spool file first).
bench() {
  local name=$1 option=$2 source=$3 via=${4:-file}
  local size out_size=0 extra=0 cp_times=() kb_times=() floor_times=() rss_max=0
  size=$(stat -c %s "$source")
  for ((i = 0; i < runs; i++)); do
    rm -f copy OUT
    cp_times+=("$(run cp.rss cp "$source" copy)")
    rm -f copy OUT
    if [ "$via" = pipe ]; then
      kb_times+=("$(run kb.rss sh -c 'cat "$1" | "$2" "$3" - OUT' sh "$source" "$bin/konvbuf" "$option")")
    else
      kb_times+=("$(run kb.rss "$bin/konvbuf" "$option" "$source" OUT)")
    fi
    if ((i == 0)); then
      out_size=$(stat -c %s OUT)
      extra=$((out_size > size ? out_size - size : 0))
    fi
    if ((extra > 0)); then
      rm -f copy
      floor_times+=("$(run floor.rss sh -c 'cp "$1" copy && head -c "$2" "$1" >> copy' sh "$source" "$extra")")
    fi
    local rss
    rss=$(cat kb.rss)
    ((rss > rss_max)) && rss_max=$rss
  done
  local cp_med kb_med floor_med=0
  cp_med=$(printf '%s\n' "${cp_times[@]}" | median)
  kb_med=$(printf '%s\n' "${kb_times[@]}" | median)
  ((extra > 0)) && floor_med=$(printf '%s\n' "${floor_times[@]}" | median)
  awk -v n="$name" -v s="$size" -v c="$cp_med" -v k="$kb_med" -v r="$rss_max" -v runs="$runs" 'BEGIN {
    printf "%-26s %6.1f MB  cp %7.3f s  konvbuf %7.3f s  ratio %5.2f x cp  peak RSS %6.1f MB  (median of %d)\n",
      n, s / 1048576, c / 1e9, k / 1e9, k / c, r / 1024, runs }'
  if ((extra > 0)); then
    awk -v o="$out_size" -v s="$size" -v c="$cp_med" -v f="$floor_med" -v k="$kb_med" 'BEGIN {
      printf "%-26s output %6.1f MB: cp + the extra bytes %7.3f s  ratio %5.2f x the same bytes;  %5.2f x cp scaled to the output size\n",
        "", o / 1048576, f / 1e9, k / f, k / (c * o / s) }'
  fi
}

bench "Zerberus 3.8 -> ZCONNECT" -3z big.z38
bench "ZCONNECT -> Zerberus 3.8" -z3 big.zer
TMPDIR=$work bench "Zerberus 3.8 -> ZC (pipe)" -3z big.z38 pipe
