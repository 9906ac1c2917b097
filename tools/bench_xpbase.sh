#!/usr/bin/env bash
# tools/bench_xpbase.sh <build-dir>: reads a synthetic message base of
# 200,000 messages (about 180 MB) the way the statistics do -- every record,
# every header line, every text -- and compares the time with cat of the same
# files (MSGS.DB1 and the storage files) in the same run, best of three each.
set -euo pipefail
bin=$(cd "$1" && pwd)/bin
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bin/gen_base" "$work" 200000 20000 >/dev/null
files=("$work"/MSGS.DB1 "$work"/MPUFFER.*)
size=$(cat "${files[@]}" | wc -c)

now() { date +%s.%N; }
best() { printf '%s\n' "$@" | sort -g | head -1; }

cat_times=() scan_times=() peak=0 found=0
for run in 1 2 3; do
  t0=$(now); cat "${files[@]}" >/dev/null; t1=$(now)
  cat_times+=("$(echo "$t1 - $t0" | bc -l)")
  out=$("$bin/xpscan" "$work")
  scan_times+=("$(echo "$out" | awk '{print $4}')")
  peak=$(echo "$out" | awk '{print $6}')
  found=$(echo "$out" | awk '{print $2}')
done
cat_best=$(best "${cat_times[@]}")
scan_best=$(best "${scan_times[@]}")
printf 'base: %d bytes, %d messages found\n' "$size" "$found"
printf 'cat:   %.3f s\n' "$cat_best"
printf 'scan:  %.3f s   (peak RSS %d KB)\n' "$scan_best" "$peak"
printf 'ratio scan / cat: %.2f\n' "$(echo "$scan_best / $cat_best" | bc -l)"
