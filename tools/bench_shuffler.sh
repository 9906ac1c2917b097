#!/usr/bin/env bash
# tools/bench_shuffler.sh <build-dir>: rewrites an outgoing buffer of 20,000
# messages and 50 MB with one message changed, and compares the time with cp
# of the same file in the same run (best of three each). The rewrite ends
# with an fsync of the new buffer (it replaces the file atomically); cp does
# not sync, so "cp + sync" is shown as well. The rewrite also replaces the
# old buffer, whose pages the kernel gives back when its last handle is
# closed (milliseconds at 50 MB); cp into a fresh file does not, so
# "cp + sync + replace" (the copy renamed over an old copy still in the page
# cache) is shown too. Then the same for a buffer of one message with a
# 200 MB body changed, with the rewrite's peak memory. Each rewrite starts
# from the buffer as generated (put back, and synced, before the timing), so
# every run is a first change: the changed message's length differs from the
# old one and what follows it lies at other offsets. Last, for information,
# the first rewrite of a buffer whose headers have MAILER: in front of MID:
# (as CrossPoint writes them), where every message is written anew.
set -euo pipefail
bin=$(cd "$1" && pwd)/bin
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/vm" "$work/xp"

now() { date +%s.%N; }
best() { printf '%s\n' "$@" | sort -g | head -1; }

# measure <buffer> <mid> <what>: best of three of cp, cp + sync and the
# rewrite of the message <mid>, with the rewrite's highest peak memory.
measure() {
  local buffer=$1 mid=$2 what=$3
  local generated="$work/generated"
  local size t0 t1 out kb cp_best cps_best cpr_best rw_best
  local cp_times=() cps_times=() cpr_times=() rw_times=() peak=0
  size=$(stat -c %s "$buffer")
  cp "$buffer" "$generated"
  for run in 1 2 3; do
    t0=$(now); cp "$buffer" "$work/copy"; t1=$(now)
    cp_times+=("$(echo "$t1 - $t0" | bc -l)")
    rm -f "$work/copy"
    t0=$(now); cp "$buffer" "$work/copy"; sync "$work/copy"; t1=$(now)
    cps_times+=("$(echo "$t1 - $t0" | bc -l)")
    rm -f "$work/copy"
    cp "$buffer" "$work/old"
    t0=$(now); cp "$buffer" "$work/copy"; sync "$work/copy"; mv -f "$work/copy" "$work/old"; t1=$(now)
    cpr_times+=("$(echo "$t1 - $t0" | bc -l)")
    rm -f "$work/old"
    cp "$generated" "$buffer"
    sync "$buffer"
    out=$("$bin/shuffler_perftest" rewrite "$buffer" "$work/vm/" "$mid")
    rw_times+=("$(echo "$out" | awk '{print $2}')")
    kb=$(echo "$out" | awk '{print $4}')
    if ((kb > peak)); then peak=$kb; fi
  done
  cp_best=$(best "${cp_times[@]}")
  cps_best=$(best "${cps_times[@]}")
  cpr_best=$(best "${cpr_times[@]}")
  rw_best=$(best "${rw_times[@]}")
  printf 'buffer: %d bytes, %s\n' "$size" "$what"
  printf 'cp:         %.3f s\n' "$cp_best"
  printf 'cp + sync:  %.3f s\n' "$cps_best"
  printf 'cp + sync + replace: %.3f s\n' "$cpr_best"
  printf 'rewrite:    %.3f s   (peak RSS %d KB)\n' "$rw_best" "$peak"
  printf 'ratio rewrite / cp:        %.2f\n' "$(echo "$rw_best / $cp_best" | bc -l)"
  printf 'ratio rewrite / cp + sync: %.2f (target: at most 1.3)\n' "$(echo "$rw_best / $cps_best" | bc -l)"
  printf 'ratio rewrite / cp + sync + replace: %.2f\n' "$(echo "$rw_best / $cpr_best" | bc -l)"
  rm -f "$generated"
}

buffer="$work/xp/02400005.PP"
"$bin/shuffler_perftest" gen "$buffer" 20000 50
measure "$buffer" "MID: 10000@2:240/5789.12" "20000 messages"

# One message of 200 MB: the changed body is streamed, never held whole.
big="$work/xp/BIG.PP"
"$bin/shuffler_perftest" gen "$big" 1 200
measure "$big" "MID: 0@2:240/5789.12" "one message"

rm -f "$big"
"$bin/shuffler_perftest" gen "$work/rewritten" 20000 50
perl -0pe 's/(MID: [^\r]*\r\n)(MAILER: [^\r]*\r\n)/$2$1/g' "$work/rewritten" >"$buffer"
rm -f "$work/rewritten"
measure "$buffer" "MID: 10000@2:240/5789.12" "20000 messages, MAILER: in front of MID:"
