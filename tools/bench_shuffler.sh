#!/usr/bin/env bash
# tools/bench_shuffler.sh <build-dir>: rewrites an outgoing buffer of 20,000
# messages and 50 MB with one message changed, and compares the time with cp
# of the same file in the same run (best of three each). The rewrite ends
# with an fsync of the new buffer (it replaces the file atomically); cp does
# not sync, so "cp + sync" is shown as well. Then the same for a buffer of
# one message with a 200 MB body changed, with the rewrite's peak memory.
set -euo pipefail
bin=$(cd "$1" && pwd)/bin
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/vm" "$work/xp"
buffer="$work/xp/02400005.PP"
"$bin/shuffler_perftest" gen "$buffer" 20000 50
size=$(stat -c %s "$buffer")

now() { date +%s.%N; }
best() { printf '%s\n' "$@" | sort -g | head -1; }

cp_times=() cps_times=() rw_times=() peak=0
for run in 1 2 3; do
  t0=$(now); cp "$buffer" "$work/copy"; t1=$(now)
  cp_times+=("$(echo "$t1 - $t0" | bc -l)")
  rm -f "$work/copy"
  t0=$(now); cp "$buffer" "$work/copy"; sync "$work/copy"; t1=$(now)
  cps_times+=("$(echo "$t1 - $t0" | bc -l)")
  rm -f "$work/copy"
  out=$("$bin/shuffler_perftest" rewrite "$buffer" "$work/vm/" "MID: 10000@2:240/5789.12")
  rw_times+=("$(echo "$out" | awk '{print $2}')")
  peak=$(echo "$out" | awk '{print $4}')
done
cp_best=$(best "${cp_times[@]}")
cps_best=$(best "${cps_times[@]}")
rw_best=$(best "${rw_times[@]}")
printf 'buffer: %d bytes, 20000 messages\n' "$size"
printf 'cp:         %.3f s\n' "$cp_best"
printf 'cp + sync:  %.3f s\n' "$cps_best"
printf 'rewrite:    %.3f s   (peak RSS %d KB)\n' "$rw_best" "$peak"
printf 'ratio rewrite / cp:        %.2f\n' "$(echo "$rw_best / $cp_best" | bc -l)"
printf 'ratio rewrite / cp + sync: %.2f\n' "$(echo "$rw_best / $cps_best" | bc -l)"

# One message of 200 MB: the changed body is streamed, never held whole.
big="$work/xp/BIG.PP"
"$bin/shuffler_perftest" gen "$big" 1 200
big_size=$(stat -c %s "$big")
bc_times=() bcp_times=() brw_times=() bpeak=0
for run in 1 2 3; do
  t0=$(now); cp "$big" "$work/copy"; t1=$(now)
  bc_times+=("$(echo "$t1 - $t0" | bc -l)")
  rm -f "$work/copy"
  t0=$(now); cp "$big" "$work/copy"; sync "$work/copy"; t1=$(now)
  bcp_times+=("$(echo "$t1 - $t0" | bc -l)")
  rm -f "$work/copy"
  out=$("$bin/shuffler_perftest" rewrite "$big" "$work/vm/" "MID: 0@2:240/5789.12")
  brw_times+=("$(echo "$out" | awk '{print $2}')")
  kb=$(echo "$out" | awk '{print $4}')
  ((kb > bpeak)) && bpeak=$kb
done
bc_best=$(best "${bc_times[@]}")
bcp_best=$(best "${bcp_times[@]}")
brw_best=$(best "${brw_times[@]}")
printf 'buffer: %d bytes, one message\n' "$big_size"
printf 'cp:         %.3f s\n' "$bc_best"
printf 'cp + sync:  %.3f s\n' "$bcp_best"
printf 'rewrite:    %.3f s   (peak RSS %d KB)\n' "$brw_best" "$bpeak"
printf 'ratio rewrite / cp:        %.2f\n' "$(echo "$brw_best / $bc_best" | bc -l)"
printf 'ratio rewrite / cp + sync: %.2f\n' "$(echo "$brw_best / $bcp_best" | bc -l)"
