#!/usr/bin/env bash
# tools/bench_stats.sh <build-dir>: the unattended statistics run
# (vmconf /STATS:) over a generated base of 200,000 messages from 20,000
# senders in 50 boards, per sender and per subject, against reading all of
# MSGS.DB1 and the storage files MPUFFER.10..19 with cat in the same run
# (best of five each, warm cache). Prints the ratios and the peak memory.
set -euo pipefail
build=$(cd "$1" && pwd)
bin=$build/bin
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/vm" "$work/xp/AUTOEXEC"
"$bin/gen_base" "$work/xp" 200000 20000 50 >/dev/null
sync  # the new base on the disk first: no writeback during the runs
cp "$build/share/vmconf/VMCONF.LNG" "$work/vm/"
files=("$work/xp/MSGS.DB1" "$work/xp"/MPUFFER.*)
bytes=$(cat "${files[@]}" | wc -c)

# Every board of the base, the whole year, the report into a file and
# posted into a board (as a nightly cron job would do).
boards=$(python3 - "$work/xp/BRETTER.DB1" <<'PY'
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

now() { date +%s.%N; }
best() { printf '%s\n' "$@" | sort -g | head -1; }
cat "${files[@]}" > /dev/null  # warm the cache

cat_times=() user_times=() subject_times=() user_rss=0 subject_rss=0
for run in 1 2 3 4 5; do
  t0=$(now); cat "${files[@]}" > /dev/null; t1=$(now)
  cat_times+=("$(echo "$t1 - $t0" | bc -l)")
  for mode in user subject; do
    rm -f "$work/xp/AUTOEXEC"/*
    t0=$(now)
    VM="$work/vm" XP="$work/xp" /usr/bin/time -f '%M' -o "$work/rss" \
      "$bin/vmconf" "/STATS:$mode.ini" < /dev/null
    t1=$(now)
    rss=$(cat "$work/rss")
    if [ "$mode" = user ]; then
      user_times+=("$(echo "$t1 - $t0" | bc -l)"); user_rss=$((rss > user_rss ? rss : user_rss))
    else
      subject_times+=("$(echo "$t1 - $t0" | bc -l)"); subject_rss=$((rss > subject_rss ? rss : subject_rss))
    fi
  done
done
test -s "$work/report-user.txt" && test -s "$work/report-subject.txt"
cat_best=$(best "${cat_times[@]}")
user_best=$(best "${user_times[@]}")
subject_best=$(best "${subject_times[@]}")
printf 'base: 200000 messages, 20000 senders, %d bytes in MSGS.DB1 and MPUFFER.*\n' "$bytes"
printf 'cat:                %.3f s\n' "$cat_best"
printf 'statistics user:    %.3f s   (peak RSS %d KB)\n' "$user_best" "$user_rss"
printf 'statistics subject: %.3f s   (peak RSS %d KB)\n' "$subject_best" "$subject_rss"
printf 'ratio user / cat:    %.2f\n' "$(echo "$user_best / $cat_best" | bc -l)"
printf 'ratio subject / cat: %.2f\n' "$(echo "$subject_best / $cat_best" | bc -l)"
