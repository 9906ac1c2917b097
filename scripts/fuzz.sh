#!/usr/bin/env bash
# scripts/fuzz.sh [seconds-per-target] [target...]: builds the fuzz targets
# with clang and libFuzzer (address + undefined sanitizers) in build-fuzz/
# and runs each for the given time (default 20 s) on a copy of its seed
# corpus. A crash, a hang (over 10 s for one input) or a memory blow-up
# (over 2 GB) fails the run and leaves the input in build-fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${1:-20}; shift || true
scripts/install-deps.sh
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DVM_FUZZ=ON -DVM_WERROR=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j"$(nproc)"
targets=("$@")
if ((${#targets[@]} == 0)); then
  while IFS= read -r f; do targets+=("$(basename "$f" .cpp)"); done \
    < <(find common konvbuf kurbix vmconf -name '*_fuzz.cpp' | sort)
fi
mkdir -p build-fuzz/findings build-fuzz/corpus
fail=0
for t in "${targets[@]}"; do
  src=$(find common konvbuf kurbix vmconf -name "$t.cpp" | head -n 1)
  seeds="$(dirname "$src")/${t}_corpus"
  work="build-fuzz/corpus/$t"
  mkdir -p "$work"
  [ -d "$seeds" ] && cp -n "$seeds"/* "$work"/ 2>/dev/null || true
  echo "== $t ($secs s)"
  if ! build-fuzz/bin/"$t" "$work" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 \
       -artifact_prefix=build-fuzz/findings/"$t"- -print_final_stats=1 2>build-fuzz/"$t".log; then
    echo "FEHLER: $t hat einen Fund (build-fuzz/findings/, Protokoll build-fuzz/$t.log)"
    tail -n 30 build-fuzz/"$t".log
    fail=1
  else
    grep -E 'stat::number_of_executed_units|stat::peak_rss_mb' build-fuzz/"$t".log | tr '\n' ' '; echo
  fi
done
exit $fail
