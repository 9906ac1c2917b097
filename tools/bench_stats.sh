#!/usr/bin/env bash
# tools/bench_stats.sh <build-dir> [<build-dir>...]: the unattended
# statistics run (vmconf /STATS:) over generated bases of 200,000 messages in
# 50 boards, once from 20,000 and once from 200,000 senders, per sender and
# per subject, against cat of MSGS.DB1 and the storage files
# MPUFFER.10..19. Before every round the base is copied fresh (and flushed),
# so that cat and the statistics read the same files in the same page layout
# from the page cache; cat and the runs take turns. Prints the median of
# RUNS rounds (default 5) in milliseconds, the ratios and the peak memory.
# With further build directories their programs take their turns in the
# same rounds (a comparison of two builds in one run).
set -euo pipefail
builds=()
for b in "$@"; do builds+=("$(cd "$b" && pwd)"); done
bin=${builds[0]}/bin
runs=${RUNS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ ! -x /usr/bin/time ]; then
  echo "bench_stats: /usr/bin/time fehlt (apt-get install time)" >&2
  exit 1
fi
mkdir -p "$work/vm"
cp "${builds[0]}/share/vmconf/VMCONF.LNG" "$work/vm/"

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
  local cat_t=() t0 t1 rss k mode bytes
  local -A times=() peak=()
  for ((r = 0; r < runs; r++)); do
    rm -rf "$work/xp"
    cp -r "$work/base" "$work/xp"
    sync
    local files=("$work/xp/MSGS.DB1" "$work/xp"/MPUFFER.*)
    # cat runs under /usr/bin/time as the statistics do, so that both
    # times hold the same start of one more program.
    t0=$(now_ns)
    /usr/bin/time -f '%M' -o "$work/rss.cat" cat "${files[@]}" > /dev/null
    t1=$(now_ns)
    cat_t+=($((t1 - t0)))
    for ((k = 0; k < ${#builds[@]}; k++)); do
      for mode in user subject; do
        rm -f "$work/xp/AUTOEXEC"/*
        t0=$(now_ns)
        VM="$work/vm" XP="$work/xp" /usr/bin/time -f '%M' -o "$work/rss" \
          "${builds[k]}/bin/vmconf" "/STATS:$mode.ini" < /dev/null
        t1=$(now_ns)
        test -s "$work/report-$mode.txt"
        # Every build must write the same report.
        if ((k == 0)); then
          cp "$work/report-$mode.txt" "$work/first-$mode.txt"
        elif ! cmp -s "$work/report-$mode.txt" "$work/first-$mode.txt"; then
          echo "bench_stats: ${builds[k]} schreibt einen anderen Bericht ($mode)" >&2
          exit 1
        fi
        rss=$(cat "$work/rss")
        times[$k.$mode]+="$((t1 - t0)) "
        ((rss > ${peak[$k.$mode]:-0})) && peak[$k.$mode]=$rss
      done
    done
  done
  bytes=$(cat "$work/xp/MSGS.DB1" "$work/xp"/MPUFFER.* | wc -c)
  local c m
  c=$(printf '%s\n' "${cat_t[@]}" | median)
  awk -v n="$senders" -v b="$bytes" -v c="$c" -v runs="$runs" 'BEGIN {
    printf "200000 messages, %d senders, %.1f MB: cat %.1f ms (median of %d)\n", n, b / 1048576, c / 1e6, runs }'
  for ((k = 0; k < ${#builds[@]}; k++)); do
    for mode in user subject; do
      m=$(printf '%s\n' ${times[$k.$mode]} | median)
      awk -v w="${builds[k]}" -v mode="$mode" -v c="$c" -v m="$m" -v p="${peak[$k.$mode]}" -v many="${#builds[@]}" 'BEGIN {
        printf "  statistics %-8s %7.1f ms  ratio %5.2f x cat  peak RSS %6.1f MB%s\n",
          mode ":", m / 1e6, m / c, p / 1024, (many > 1 ? "  (" w ")" : "") }'
    done
  done
}

bench 20000
bench 200000
