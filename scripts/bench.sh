#!/usr/bin/env bash
# Benchmarks, not part of the tests: scripts/bench.sh [name...] runs
# tools/bench_<name>.sh (all of them without a name) on a release build.
# Each prints its time as a ratio against cp/cat of the same data in the same
# run, and its peak memory.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build-bench -DCMAKE_BUILD_TYPE=Release
names=("$@")
if ((${#names[@]} == 0)); then
  for f in tools/bench_*.sh; do [ -e "$f" ] && names+=("$(basename "$f" .sh | sed 's/^bench_//')"); done
fi
# BEFORE=<build-dir> (a release build of another version) compares the two
# in one run: the statistics benchmark times both in the same rounds, the
# others run once with the other build and once with this one.
for n in "${names[@]}"; do
  if [ -n "${BEFORE:-}" ] && [ "$n" = stats ]; then
    echo "== $n (before: $BEFORE, after: build-bench)"
    tools/bench_"$n".sh "$BEFORE" build-bench
  elif [ -n "${BEFORE:-}" ]; then
    echo "== $n before ($BEFORE)"
    tools/bench_"$n".sh "$BEFORE"
    echo "== $n after (build-bench)"
    tools/bench_"$n".sh build-bench
  else
    echo "== $n"
    tools/bench_"$n".sh build-bench
  fi
done
