#!/usr/bin/env bash
# tools/bench_stats.sh <build-dir>: the unattended statistics run
# (vmconf /STATS:) over generated bases of 200,000 messages in 50 boards,
# once from 20,000 and once from 200,000 senders, per sender and per
# subject, against cat of MSGS.DB1 and the storage files MPUFFER.10..19.
# Before every round the base is copied fresh (and flushed), so that cat and
# the statistics read the same files in the same page layout from the page
# cache; cat and the two runs take turns. Prints the median of RUNS rounds
# (default 5) in milliseconds, the ratios and the peak memory.
set -euo pipefail
build=$(cd "$1" && pwd)
bin=$build/bin
runs=${RUNS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ ! -x /usr/bin/time ]; then
  echo "bench_stats: /usr/bin/time fehlt (apt-get install time)" >&2
  exit 1
fi
mkdir -p "$work/vm"
cp "$build/share/vmconf/VMCONF.LNG" "$work/vm/"

now_ns() { date +%s%N; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

bench() {
  local senders=$1
  rm -rf "$work/base"
  mkdir -p "$work/base/AUTOEXEC"
  "$bin/gen_base" "$work/base" 200000 "$senders" 50 >/dev/null
  # Every board of the base, the whole year, the report into a file and
  # posted into a board (as a nightly cron job would do).
  local boards
  boards=$(python3 - "$work/base/BRETTER.DB1" <<'PY'
import struct, sys
d = open(sys.argv[1], 'rb').read()
r, h = struct.unpack_from('<HH', d, 34)
for o in range(h, len(d) - r + 1, r):
    n = d[o + 5]
    print('BRETT=' + d[o + 7:o + 6 + n].decode('cp437'))
PY
)
  for mode in user subject; do
    {
      echo "$boards"
      if [ "$mode" = user ]; then echo "USERSTATISTIK=JA"; else echo "BETREFFSTATISTIK=JA"; fi
      echo "ANFANG=01.01.2026"
      echo "ENDE=31.12.2026"
      echo "DATEINAME=$work/report-$mode.txt"
    } > "$work/vm/$mode.ini"
  done
  local cat_t=() user_t=() subject_t=() user_rss=0 subject_rss=0 bytes t0 t1 rss
  for ((r = 0; r < runs; r++)); do
    rm -rf "$work/xp"
    cp -r "$work/base" "$work/xp"
    sync
    local files=("$work/xp/MSGS.DB1" "$work/xp"/MPUFFER.*)
    t0=$(now_ns); cat "${files[@]}" > /dev/null; t1=$(now_ns)
    cat_t+=($((t1 - t0)))
    for mode in user subject; do
      rm -f "$work/xp/AUTOEXEC"/*
      t0=$(now_ns)
      VM="$work/vm" XP="$work/xp" /usr/bin/time -f '%M' -o "$work/rss" \
        "$bin/vmconf" "/STATS:$mode.ini" < /dev/null
      t1=$(now_ns)
      rss=$(cat "$work/rss")
      if [ "$mode" = user ]; then
        user_t+=($((t1 - t0))); ((rss > user_rss)) && user_rss=$rss
      else
        subject_t+=($((t1 - t0))); ((rss > subject_rss)) && subject_rss=$rss
      fi
    done
  done
  test -s "$work/report-user.txt" && test -s "$work/report-subject.txt"
  bytes=$(cat "$work/xp/MSGS.DB1" "$work/xp"/MPUFFER.* | wc -c)
  local c u s
  c=$(printf '%s\n' "${cat_t[@]}" | median)
  u=$(printf '%s\n' "${user_t[@]}" | median)
  s=$(printf '%s\n' "${subject_t[@]}" | median)
  awk -v n="$senders" -v b="$bytes" -v c="$c" -v u="$u" -v s="$s" -v ur="$user_rss" -v sr="$subject_rss" -v runs="$runs" 'BEGIN {
    printf "200000 messages, %d senders, %.1f MB: cat %.1f ms (median of %d)\n", n, b / 1048576, c / 1e6, runs
    printf "  statistics user:    %7.1f ms  ratio %5.2f x cat  peak RSS %6.1f MB\n", u / 1e6, u / c, ur / 1024
    printf "  statistics subject: %7.1f ms  ratio %5.2f x cat  peak RSS %6.1f MB\n", s / 1e6, s / c, sr / 1024
  }'
}

bench 20000
bench 200000
