#!/usr/bin/env bash
# tools/bench_rules.sh <build-dir> [rounds]: the filter-file editor's file
# work on a filter file of just under 32000 bytes (its size limit): read,
# sort the lines, take every rule apart and build it again, build the bytes
# to save; `rounds` times in one process. Prints the median of several runs
# as a ratio against cp of a file holding the same bytes `rounds` times, the
# peak resident memory, and the time of one atomic (flushed) save.
# Not part of the tests.
set -euo pipefail
bin=$(cd "$1" && pwd)/bin
rounds=${2:-2000}
runs=${RUNS:-5}
work=$(mktemp -d "${TMPDIR:-/tmp}/bench_rules.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
if [ ! -x /usr/bin/time ]; then
  echo "bench_rules: /usr/bin/time fehlt (apt-get install time)" >&2
  exit 1
fi
"$bin/bench_filter" make REGELN.TXT
for ((i = 0; i < rounds; i++)); do cat REGELN.TXT; done > all.txt
now_ns() { date +%s%N; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
cp_t=() ed_t=()
for ((r = 0; r < runs; r++)); do
  rm -f copy OUT.TXT
  t0=$(now_ns); cp all.txt copy; t1=$(now_ns); cp_t+=($((t1 - t0)))
  t0=$(now_ns); /usr/bin/time -f %M -o ed.rss "$bin/bench_filter" run REGELN.TXT OUT.TXT "$rounds" >/dev/null; t1=$(now_ns)
  ed_t+=($((t1 - t0)))
  cmp -s REGELN.TXT OUT.TXT || { echo "bench_rules: saved file differs" >&2; exit 1; }
done
t0=$(now_ns); "$bin/bench_filter" run REGELN.TXT OUT.TXT 50 save >/dev/null; t1=$(now_ns)
save_ms=$(awk -v t=$((t1 - t0)) 'BEGIN { printf "%.2f", t / 50 / 1e6 }')
cp_m=$(printf '%s\n' "${cp_t[@]}" | median)
ed_m=$(printf '%s\n' "${ed_t[@]}" | median)
size=$(stat -c %s REGELN.TXT)
awk -v s="$size" -v n="$rounds" -v c="$cp_m" -v e="$ed_m" -v m="$(cat ed.rss)" 'BEGIN {
  printf "filter file %d bytes x %d: editor %.1f ms, cp %.1f ms, ratio %.1f, peak %d KB\n",
         s, n, e / 1e6, c / 1e6, e / c, m }'
echo "one atomic save (written, flushed, renamed): $save_ms ms"
