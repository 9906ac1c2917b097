#!/usr/bin/env bash
# scripts/fuzz.sh [seconds-per-target] [target...]: builds the fuzz targets
# with clang and libFuzzer (address + undefined sanitizers) in build-fuzz/
# and runs each for the given time (default 20 s) on a copy of its seed
# corpus, FUZZ_JOBS (default 4) targets at a time; the build uses
# FUZZ_BUILD_JOBS (default: every core). A crash, a hang (over
# 10 s for one input) or a memory blow-up (over 2 GB) fails the run and
# leaves the input in build-fuzz/findings/. The executions and the peak
# memory of each target are printed at the end (and kept in
# build-fuzz/<target>.log).
#
#   scripts/fuzz.sh 15      short run, part of scripts/test.sh
#   scripts/fuzz.sh 600     the long run
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${1:-20}; shift || true
jobs=${FUZZ_JOBS:-4}
scripts/install-deps.sh
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DVM_FUZZ=ON -DVM_WERROR=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=("$@")
if ((${#targets[@]} == 0)); then
  while IFS= read -r f; do targets+=("$(basename "$f" .cpp)"); done \
    < <(find common konvbuf kurbix vmconf -name '*_fuzz.cpp' | sort)
fi
cmake --build build-fuzz -j"${FUZZ_BUILD_JOBS:-$(nproc)}" --target "${targets[@]}" >build-fuzz/build.log 2>&1 || {
  tail -n 40 build-fuzz/build.log; echo "FEHLER: die Fuzz-Ziele lassen sich nicht bauen"; exit 1; }
mkdir -p build-fuzz/findings build-fuzz/corpus

# Runs one target; its inputs are written below a temporary directory of its
# own under /tmp, which goes afterwards. Where the host has /dev/shm, that
# directory is a link into it: file creation on a disk would slow the
# targets down eightfold, and the code under test sees a path under /tmp
# (the file layer takes paths under /dev/ for devices).
scratch_base=
if [ -d /dev/shm ] && [ -w /dev/shm ]; then scratch_base=/dev/shm; fi
run_one() {
  local t=$1 src seeds work scratch memory= rc=0
  src=$(find common konvbuf kurbix vmconf -name "$t.cpp" | head -n 1)
  seeds="$(dirname "$src")/${t}_corpus"
  work="build-fuzz/corpus/$t"
  mkdir -p "$work"
  if [ -d "$seeds" ]; then cp -n "$seeds"/* "$work"/ 2>/dev/null || true; fi
  scratch=$(mktemp -d /tmp/vmfuzz-"$t".XXXXXX)
  if [ -n "$scratch_base" ]; then
    memory=$(mktemp -d "$scratch_base"/vmfuzz-"$t".XXXXXX)
    rmdir "$scratch" && ln -s "$memory" "$scratch"
  fi
  TMPDIR="$scratch" build-fuzz/bin/"$t" "$work" -max_total_time="$secs" -timeout=10 \
    -rss_limit_mb=2048 -artifact_prefix=build-fuzz/findings/"$t"- -print_final_stats=1 \
    >build-fuzz/"$t".log 2>&1 || rc=$?
  if [ -n "$memory" ]; then rm -rf "$memory"; fi
  rm -rf "$scratch"
  echo "$rc" >build-fuzz/"$t".rc
}

fail=0
echo "== ${#targets[@]} Fuzz-Ziele, je $secs s, $jobs gleichzeitig"
for t in "${targets[@]}"; do
  while (($(jobs -rp | wc -l) >= jobs)); do wait -n || true; done
  rm -f build-fuzz/"$t".rc
  run_one "$t" &
done
wait
for t in "${targets[@]}"; do
  if [ "$(cat build-fuzz/"$t".rc 2>/dev/null)" = 0 ]; then
    execs=$(grep -oP 'stat::number_of_executed_units:\s+\K[0-9]+' build-fuzz/"$t".log || echo "?")
    rss=$(grep -oP 'stat::peak_rss_mb:\s+\K[0-9]+' build-fuzz/"$t".log || echo "?")
    printf '%-28s %12s Ausführungen  %5s MB\n' "$t" "$execs" "$rss"
  else
    echo "FEHLER: $t hat einen Fund (build-fuzz/findings/, Protokoll build-fuzz/$t.log)"
    grep -E 'ERROR|fuzz check failed|SUMMARY|Test unit written' build-fuzz/"$t".log | head -n 5
    fail=1
  fi
done
exit $fail
